#pragma once

#include <QString>

#include <vector>

// The character styles of the report. A choice is exactly one of them.
enum class TReportStyle
{
    Plain,
    Bold,
    Italic,
    Underline,
};

// A stretch of report text in one style. Line ends are "\n".
struct TReportRun
{
    QString Text;
    TReportStyle Style = TReportStyle::Plain;

    bool operator==(const TReportRun&) const = default;
};

// The import report as a styled text, built the way a rich-text view builds
// it: every insertion goes in at the caret in the current style; choosing a
// style makes exactly that style current until the next choice or caret move;
// moving the caret makes current the style of the text there (the first
// character at the start, the last at the end, plain when empty); after an
// insertion the caret stands behind it.
//
// The report window keeps one, renders Runs() into its view, and the terminal
// prints PlainText(): both hold the same text.
class TReportText
{
public:
    // Empty, caret at the start, style plain.
    void Clear();

    // "name:" plus a tab filler (three tabs for names under 6 characters, two
    // for 6 to 12, one for longer ones), then the text in italic and a line end.
    void ReportError(const QString& name, const QString& text);

    // A run that stopped by itself: a line end and a bold
    // "**** Stopped: <reason> ****" line at the end.
    void ReportStop(const QString& reason);

    // After an abort a line end and a bold "**** Broken by user ****" line at
    // the end; then in front of everything: "Imported to " and the safebox name
    // in bold, an empty line, "OK:\t\t" and the count, "Errors:\t" and the count
    // (counts bold), an empty line, "Details:" underlined and an empty line.
    void FinishReport(const QString& safeboxName, int ok, int errors, bool aborted);

    // The text with "\n" line ends, tabs kept.
    const QString& PlainText() const { return FText; }
    // The text cut where the style changes, in order; nothing for an empty report.
    std::vector<TReportRun> Runs() const;

    static QString Filler(const QString& name);

    // The editing steps the two operations are made of.
    void Insert(const QString& text);
    void ChooseStyle(TReportStyle style) { FCurrent = style; }
    void MoveToStart();
    void MoveToEnd();

private:
    QString FText;
    std::vector<TReportStyle> FStyles; // one per character of FText
    qsizetype FCaret = 0;
    TReportStyle FCurrent = TReportStyle::Plain;
};
