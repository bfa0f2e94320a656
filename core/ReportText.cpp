/*
 * Holds the report as a string with a parallel vector of one style per character, plus a caret, so
 * that every edit goes into both at the same position. Failure lines go in at the caret. The stop
 * line and the broken-by-user line go to the end. FinishReport's header goes in front, pushing
 * everything written before it down. Runs then groups neighbouring characters of one style.
 */
#include "core/ReportText.h"

namespace {

const QString kLineEnd = QStringLiteral("\n");

} // namespace

void TReportText::Clear()
{
    FText.clear();
    FStyles.clear();
    FCaret = 0;
    FCurrent = TReportStyle::Plain;
}

void TReportText::Insert(const QString& text)
{
    FText.insert(FCaret, text);
    // Styles are inserted at the same index as the text, which keeps FStyles exactly as long as
    // FText.
    FStyles.insert(FStyles.begin() + FCaret, std::size_t(text.size()), FCurrent);
    FCaret += text.size();
}

void TReportText::MoveToStart()
{
    FCaret = 0;
    FCurrent = FStyles.empty() ? TReportStyle::Plain : FStyles.front();
}

void TReportText::MoveToEnd()
{
    FCaret = FText.size();
    FCurrent = FStyles.empty() ? TReportStyle::Plain : FStyles.back();
}

// For example "Bob" (3 characters) gets three tabs, "Account" (7) two, and a 13-character name
// one.
QString TReportText::Filler(const QString& name)
{
    if (name.size() < 6)
        return QStringLiteral("\t\t\t");
    if (name.size() <= 12)
        return QStringLiteral("\t\t");
    return QStringLiteral("\t");
}

void TReportText::ReportError(const QString& name, const QString& text)
{
    Insert(name + QLatin1Char(':') + Filler(name));
    ChooseStyle(TReportStyle::Italic);
    Insert(text);
    Insert(kLineEnd);
}

void TReportText::ReportStop(const QString& reason)
{
    MoveToEnd();
    Insert(kLineEnd);
    ChooseStyle(TReportStyle::Bold);
    Insert(QStringLiteral("**** Stopped: %1 ****").arg(reason));
    Insert(kLineEnd);
}

void TReportText::FinishReport(const QString& safeboxName, int ok, int errors, bool aborted)
{
    // The broken-by-user line is added at the end before the header goes in front, so it stays the
    // last line.
    if (aborted) {
        MoveToEnd();
        Insert(kLineEnd);
        ChooseStyle(TReportStyle::Bold);
        Insert(QStringLiteral("**** Broken by user ****"));
        Insert(kLineEnd);
    }
    // Each following Insert pushes the older text right while the caret follows it, so the header
    // lines come out in reading order.
    MoveToStart();
    Insert(QStringLiteral("Imported to "));
    ChooseStyle(TReportStyle::Bold);
    Insert(safeboxName);
    Insert(kLineEnd);
    Insert(kLineEnd);
    Insert(QStringLiteral("OK:\t\t"));
    ChooseStyle(TReportStyle::Bold);
    Insert(QString::number(ok));
    Insert(kLineEnd);
    Insert(QStringLiteral("Errors:\t"));
    ChooseStyle(TReportStyle::Bold);
    Insert(QString::number(errors));
    Insert(kLineEnd);
    Insert(kLineEnd);
    ChooseStyle(TReportStyle::Underline);
    Insert(QStringLiteral("Details:") + kLineEnd);
    Insert(kLineEnd);
}

std::vector<TReportRun> TReportText::Runs() const
{
    std::vector<TReportRun> runs;
    qsizetype start = 0;
    // The loop goes up to the text's size so the last run is closed; for "ab" styled Plain then
    // Bold, it gives "a" at i=1 and "b" at i=2.
    for (qsizetype i = 1; i <= FText.size(); ++i) {
        if (i == FText.size() || FStyles[std::size_t(i)] != FStyles[std::size_t(start)]) {
            runs.push_back({FText.mid(start, i - start), FStyles[std::size_t(start)]});
            start = i;
        }
    }
    return runs;
}
