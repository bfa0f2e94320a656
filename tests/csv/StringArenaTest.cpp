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
