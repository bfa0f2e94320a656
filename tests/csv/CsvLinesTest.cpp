#include "csv/CsvLines.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lines of every size class: empty, sharing a block, filling one exactly,
// spilling into the next (larger) block, and long enough for a block of their own.
TEST(CsvLines, KeepsEveryLineAcrossBlocksAndReplacements)
{
    const std::vector<qsizetype> lengths{0, 1, 4095, 4096, 3, 9000, 17000, 65535, 65536, 70000, 2, 130000, 40000};
    std::vector<QString> expected;
    TCsvLines lines;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < lengths.size(); ++i) {
            QString line(lengths[i], QChar(char16_t(u'a' + (expected.size() % 26))));
            if (!line.isEmpty())
                line[0] = u'#'; // so that neighbouring lines never look alike at their edges
            lines.Append(line);
            expected.push_back(line);
        }
    }
    lines.Replace(1, QString(5000, u'r'));
    expected[1] = QString(5000, u'r');
    lines.AppendEmpty(2);
    expected.resize(expected.size() + 2);

    ASSERT_EQ(lines.Count(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines.At(qsizetype(i)), expected[i]) << "line " << i;
}

} // namespace
