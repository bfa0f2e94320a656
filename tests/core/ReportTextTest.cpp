#include "core/ReportText.h"

#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Found by GoogleTest next to the type, so it must not be local to this file's namespace.
void PrintTo(const TReportRun& run, std::ostream* os);
void PrintTo(const TReportRun& run, std::ostream* os)
{
    static const char* const names[] = {"plain", "bold", "italic", "underline"};
    *os << names[int(run.Style)] << ' ';
    PrintTo(run.Text, os);
}

namespace {

using S = TReportStyle;

TEST(ReportTextTest, FillerDependsOnTheNameLength)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "\t\t\t"},           {"abcde", "\t\t\t"},     {"abcdef", "\t\t"},
        {"abcdefghijkl", "\t\t"}, {"abcdefghijklm", "\t"}, {"a very long account title", "\t"},
    };
    for (const auto& [name, filler] : cases)
        EXPECT_EQ(TReportText::Filler(name), filler) << name.toStdString();
}

struct TReportCase
{
    const char* label;
    std::vector<std::pair<QString, QString>> failures;
    int ok;
    int errors;
    bool aborted;
    std::vector<TReportRun> runs;
};

const std::vector<TReportRun> kHeader = {
    {"Imported to ", S::Plain},
    {"Box one\n\nOK:\t\t3\nErrors:\t2\n\n", S::Bold},
    {"Details:\n\n", S::Underline},
};

std::vector<TReportRun> HeaderThen(std::vector<TReportRun> rest)
{
    auto runs = kHeader;
    runs.insert(runs.end(), rest.begin(), rest.end());
    return runs;
}

class ReportTextRuns : public testing::TestWithParam<TReportCase>
{
};

TEST_P(ReportTextRuns, TextAndStylesFollowTheCaretRules)
{
    const auto& c = GetParam();
    TReportText report;
    for (const auto& [name, text] : c.failures)
        report.ReportError(name, text);
    report.FinishReport(QStringLiteral("Box one"), c.ok, c.errors, c.aborted);

    EXPECT_EQ(report.Runs(), c.runs);
    QString joined;
    for (const auto& run : c.runs)
        joined += run.Text;
    EXPECT_EQ(report.PlainText(), joined);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTextRuns,
    testing::Values(TReportCase{"no failures", {}, 3, 2, false, kHeader},
                    // Only the first failure's name and filler are plain: the italic of its
                    // text stays current for everything inserted behind it.
                    TReportCase{"two failures",
                                {{"Mail", "Error: one"}, {"Bank account", "Account name is not unique"}},
                                3,
                                2,
                                false,
                                HeaderThen({{"Mail:\t\t\t", S::Plain},
                                            {"Error: one\nBank account:\t\tAccount name is not unique\n", S::Italic}})},
                    TReportCase{"aborted without failures",
                                {},
                                3,
                                2,
                                true,
                                HeaderThen({{"\n", S::Plain}, {"**** Broken by user ****\n", S::Bold}})},
                    // The empty line in front of the marker takes the style of the text before it.
                    TReportCase{"aborted after a failure with an empty name",
                                {{"", "Error: "}},
                                3,
                                2,
                                true,
                                HeaderThen({{":\t\t\t", S::Plain},
                                            {"Error: \n\n", S::Italic},
                                            {"**** Broken by user ****\n", S::Bold}})}),
    [](const auto& info) {
        QString label = QString::fromLatin1(info.param.label);
        label.replace(QLatin1Char(' '), QLatin1Char('_'));
        return label.toStdString();
    });

TEST(ReportTextTest, ClearStartsAPlainEmptyReport)
{
    TReportText report;
    report.ReportError(QStringLiteral("Old"), QStringLiteral("text"));
    report.FinishReport(QStringLiteral("Box"), 0, 1, true);
    report.Clear();
    EXPECT_TRUE(report.Runs().empty());

    report.ReportError(QStringLiteral("New"), QStringLiteral("why"));
    const std::vector<TReportRun> expected = {{"New:\t\t\t", S::Plain}, {"why\n", S::Italic}};
    EXPECT_EQ(report.Runs(), expected);
}

} // namespace
