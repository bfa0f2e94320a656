#include "csv/StringArena.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QString Text(int i)
{
    return QStringLiteral("text %1 žluťoučký").arg(i);
}

TEST(StringArena, StringsOutliveTheArenaAndTheirNeighbours)
{
    std::vector<QString> kept;
    {
        TStringArena arena;
        // Enough strings to fill several blocks of every size.
        for (int i = 0; i < 200000; ++i) {
            QString text = arena.Copy(Text(i));
            if (i % 7 == 0)
                kept.push_back(text);
        }
    }
    for (size_t k = 0; k < kept.size(); ++k)
        ASSERT_EQ(kept[k], Text(int(k * 7)));
}

TEST(StringArena, ChangingAStringLeavesTheOthersAlone)
{
    QString a;
    QString b;
    QString c;
    {
        TStringArena arena;
        a = arena.Copy(u"alpha");
        b = arena.Copy(u"beta");
        c = arena.Copy(u"gamma");
    }
    a.append(u"-more");
    a[0] = u'A';
    c.prepend(u"pre-");
    EXPECT_EQ(a, "Alpha-more");
    EXPECT_EQ(b, "beta");
    EXPECT_EQ(c, "pre-gamma");
    // b now holds its block alone and may grow in place, over the old texts of a and c.
    a.clear();
    c.clear();
    b.append(QString(100, u'x'));
    b.prepend(u"<");
    EXPECT_EQ(b, QStringLiteral("<beta") + QString(100, u'x'));
}

// A big file fills blocks at their largest, which start on a huge-page boundary
// and are made one ahead of need. Their strings read back whole, and one that
// is left holding its block alone can still grow in place at either end.
TEST(StringArena, LargestBlocksKeepTheirTexts)
{
    const auto text = [](int i) { return QString(1000, QChar(u'a' + i % 26)) + QString::number(i); };
    std::vector<QString> kept;
    QString alone;
    {
        TStringArena arena;
        // About 48 million characters: the growing blocks, then several of the largest.
        for (int i = 0; i < 48000; ++i) {
            QString copy = arena.Copy(text(i));
            if (i % 97 == 0)
                kept.push_back(copy);
            if (i == 47999)
                alone = copy;
        }
    }
    for (size_t k = 0; k < kept.size(); ++k)
        ASSERT_EQ(kept[k], text(int(k * 97))) << k;
    kept.clear();
    alone.append(QString(5000, u'z'));
    alone.prepend(u"<");
    EXPECT_EQ(alone, QStringLiteral("<") + text(47999) + QString(5000, u'z'));
}

TEST(StringArena, TextsAreTerminatedAndEmptyTextIsNull)
{
    TStringArena arena;
    const QString one = arena.Copy(u"one");
    const QString two = arena.Copy(u"two");
    EXPECT_EQ(one.utf16()[3], 0);
    EXPECT_EQ(two.utf16()[3], 0);
    EXPECT_TRUE(arena.Copy(QStringView()).isNull());
    EXPECT_TRUE(arena.Copy(QStringView(u"x").first(0)).isNull());
    const QString longText(100000, u'y');
    EXPECT_EQ(arena.Copy(longText), longText);
    EXPECT_EQ(arena.Copy(u"after"), "after");
}

} // namespace
