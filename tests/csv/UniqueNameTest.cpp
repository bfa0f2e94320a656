/*
 * Checks UniqueName. It returns the given name, or, when an equal name ignoring case is already in
 * the TNameList, that name with the first free "(n)" suffix. Each result goes into the list. The
 * tests cover case folding beyond ASCII, agreement with PlainUniqueName over random sequences, and
 * 40,000 clashing names loaded through LoadCsvAccounts.
 */
#include "csv/UniqueName.h"
#include "csv/CsvFiles.h"
#include "tests/csv/CsvTestFiles.h"
#include "tests/support/PlainUniqueName.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(UniqueName, AppendsTheFirstFreeNumber)
{
    TNameList names;
    QStringList results;
    for (const char* name : {"abc", "abc", "abc", "x", "ABC", "abc(2)", "abc(4)", "abc"})
        results.append(UniqueName(names, QString::fromUtf8(name)));
    // ABC clashes with abc, abc(2) and abc(3), so it gets (4). A given "abc(2)" that is already
    // taken gets a second suffix rather than a higher number. The last "abc" gets 5 because ABC(4)
    // is taken.
    const QStringList expected{"abc", "abc(2)", "abc(3)", "x", "ABC(4)", "abc(2)(2)", "abc(4)(2)", "abc(5)"};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(names.Count(), 8);
    // The list holds "abc(3)"; finding it as "ABC(3)" shows that TNameList lookups also ignore
    // case.
    EXPECT_TRUE(names.Contains(QStringLiteral("ABC(3)")));
}

TEST(UniqueName, CaseBlindForLettersBeyondAscii)
{
    TNameList names;
    EXPECT_EQ(UniqueName(names, QString::fromUtf8("Žluťoučký")), QString::fromUtf8("Žluťoučký"));
    EXPECT_EQ(UniqueName(names, QString::fromUtf8("žLUŤOUČKÝ")), QString::fromUtf8("žLUŤOUČKÝ(2)"));
    EXPECT_EQ(UniqueName(names, QString::fromUtf8("ΣΊΣΥΦΟΣ")), QString::fromUtf8("ΣΊΣΥΦΟΣ"));
    EXPECT_EQ(UniqueName(names, QString::fromUtf8("σίσυφοσ")), QString::fromUtf8("σίσυφοσ(2)"));
    EXPECT_EQ(UniqueName(names, QString::fromUtf8("𐐀")), QString::fromUtf8("𐐀"));
    // Both letters lie outside the Basic Multilingual Plane, so each is a surrogate pair in the
    // QString.
    EXPECT_EQ(UniqueName(names, QString::fromUtf8("𐐨")), QString::fromUtf8("𐐨(2)"));
}

// Random sequences over a few names, their case variants and suffixed forms
// must name exactly as the plain rule does.
TEST(UniqueName, MatchesThePlainRuleOnRandomSequences)
{
    const QStringList pool{"a", "A", "a(2)", "A(3)", "a(2)(2)", "b", "B(2)", "", "(2)", "a(10)", "Ä", "ä(2)"};
    // The fixed seed gives every run the same sequence, so the round and step in a failure message
    // can be replayed.
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        TNameList names;
        QStringList reference;
        for (int i = 0; i < 200; ++i) {
            const QString name = pool[qsizetype(random() % pool.size())];
            ASSERT_EQ(UniqueName(names, name), PlainUniqueName(reference, name))
                << "round " << round << " step " << i << " name " << name.toStdString();
        }
    }
}

TEST(UniqueName, FortyThousandEqualNamesLoad)
{
    TCsvTestDir dir;
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += (i % 2 ? "same\n" : "SAME\n");
    TCsvParamRec params;
    params.LastRow = TCsvParamRec::kLastRowEnd;
    params.Cols.NameClm = u'A';
    TAccountList accounts;
    LoadCsvAccounts(dir.Write(QStringLiteral("same.csv"), bytes), params, accounts);
    ASSERT_EQ(accounts.size(), 40000u);
    EXPECT_EQ(accounts[0]->Title(), "SAME");
    EXPECT_EQ(accounts[1]->Title(), "same(2)");
    EXPECT_EQ(accounts[39999]->Title(), "same(40000)");
}

} // namespace
