/*
 * Google Test checks for TKeePass2VmrEntry: its defaults, toggling its tick, decoding narrow
 * strings with the system ANSI code page, and adding and reading attached data files. The
 * AnsiLocale fixture sets LC_ALL for the duration of a test so that narrow strings are decoded as
 * windows-1250.
 */
#include "model/Errors.h"
#include "model/KeeTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class AnsiLocale : public ::testing::Test
{
protected:
    // LC_ALL wins over the other locale variables, and cs_CZ maps to windows-1250.
    void SetUp() override { setenv("LC_ALL", "cs_CZ.UTF-8", 1); }
    void TearDown() override { unsetenv("LC_ALL"); }
};

TEST(KeePass2VmrEntry, NewAccountIsTickedAndOtherwiseEmpty)
{
    TKeePass2VmrEntry account(QStringLiteral("Bank"));
    EXPECT_EQ(account.Title(), "Bank");
    EXPECT_TRUE(account.Selected());
    EXPECT_EQ(account.DataFilesCount(), 0);
    // Taking addresses requires these accessors to return references.
    for (const QString* text : {&account.Domain(), &account.UserName(), &account.URL(), &account.Tags(),
                                &account.Notes(), &account.Description(), &account.Password()})
        EXPECT_TRUE(text->isEmpty());
}

TEST(KeePass2VmrEntry, ToggleTwiceRestoresTheTick)
{
    TKeePass2VmrEntry account(QStringLiteral("x"));
    account.ToogleSelected();
    EXPECT_FALSE(account.Selected());
    account.ToogleSelected();
    EXPECT_TRUE(account.Selected());
}

TEST_F(AnsiLocale, AnsiTextIsDecodedWithTheSystemCodePage)
{
    // "Šárka" in windows-1250
    const char title[] = "\x8a\xe1rka";
    TKeePass2VmrEntry account(title);
    EXPECT_EQ(account.Title(), QStringLiteral(u"Šárka"));
    account.SetNotes("\x9a");
    EXPECT_EQ(account.Notes(), QStringLiteral(u"š"));
    // A null narrow pointer gives an empty text, both for setters and for the constructor.
    account.SetNotes(PTChar(nullptr));
    EXPECT_TRUE(account.Notes().isEmpty());
    EXPECT_TRUE(TKeePass2VmrEntry(PTChar(nullptr)).Title().isEmpty());
}

TEST_F(AnsiLocale, DataFilesNeedALengthAndAName)
{
    static const std::uint8_t bytes[] = {1, 2, 3};
    const TPwEntry noLength{"a.txt", bytes, 0};
    const TPwEntry noName{"", bytes, 3};
    const TPwEntry nullName{nullptr, bytes, 3};
    const TPwEntry good{"\x8a.bin", bytes, 3};

    TKeePass2VmrEntry account(QStringLiteral("x"));
    // An attachment with zero length, an empty name or a null name is not added.
    account.AddDataFile(&noLength);
    account.AddDataFile(&noName);
    account.AddDataFile(&nullName);
    EXPECT_EQ(account.DataFilesCount(), 0);

    account.AddDataFile(&good);
    // The same entry added twice gives two data files; duplicates are not merged.
    account.AddDataFile(&good);
    ASSERT_EQ(account.DataFilesCount(), 2);
    const TDataFileEntry& file = account.GetDataFiles(1);
    EXPECT_EQ(file.Name(), QStringLiteral(u"Š.bin"));
    EXPECT_EQ(file.Size(), 3);
    // The data file points at the caller's bytes, so those bytes must outlive the account's use of
    // them.
    EXPECT_EQ(file.Ptr(), bytes);
}

TEST(KeePass2VmrEntry, DataFilePositionOutsideTheListIsAListError)
{
    TKeePass2VmrEntry account(QStringLiteral("x"));
    // Any position outside the list, including 0 on an empty list and -1, throws EListError.
    EXPECT_THROW(account.GetDataFiles(0), EListError);
    EXPECT_THROW(account.GetDataFiles(-1), EListError);
}

TEST(KeePass2VmrEntry, DestroyingTheAccountLeavesTheAttachmentBytesAlone)
{
    std::uint8_t bytes[] = {7, 8};
    const TPwEntry entry{"f", bytes, 2};
    {
        TKeePass2VmrEntry account(QStringLiteral("x"));
        account.AddDataFile(&entry);
    }
    // Under AddressSanitizer a free of the bytes would already have failed.
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 8);
}

} // namespace
