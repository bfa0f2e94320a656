/*
 * Checks TVault directly, without a server: loading a vault from JSON, looking up record names by
 * box and kind, adding records and uploads, and round-tripping through toJson and fromJson. It
 * also checks that listingJson handles a box tree 100000 levels deep. The state file test checks
 * that writeStateFile replaces a symlink with a regular 0600 file without touching its target, and
 * that readStateFile gives nullopt for an absent file.
 */
#include "devserver/StateFile.h"
#include "devserver/Vault.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <stdexcept>

namespace {

TEST(VaultTest, NamesTakenAreKnownAfterAReloadPerBoxAndFamily)
{
    // Box 3 appears twice; records filed by id land in the first one.
    auto vault = vmrdev::TVault::fromJson(
        R"({"safeboxes":[{"id":3,"records":[{"id":7,"kind":"account","fields":{"name":"Old"}}]},)"
        R"({"id":3,"records":[{"id":8,"kind":"account","fields":{"name":"Hidden"}}]},{"id":4}]})");
    // Names match exactly and with case; account-sec shares the account names, while file keeps
    // its own.
    EXPECT_TRUE(vault.hasRecordNamed("3", "account", "Old"));
    EXPECT_TRUE(vault.hasRecordNamed("3", "account-sec", "Old"));
    EXPECT_FALSE(vault.hasRecordNamed("3", "file", "Old"));
    EXPECT_FALSE(vault.hasRecordNamed("4", "account", "Old"));
    EXPECT_FALSE(vault.hasRecordNamed("3", "account", "Hidden"));
    EXPECT_FALSE(vault.hasRecordNamed("3", "account", "old"));

    // The new id is expected to be 9, one past the largest loaded id, 8; only the first name field
    // counts for lookups, both in the vault and after a reload.
    ASSERT_EQ(vault.addRecord("4", "file", {{"name", "New"}, {"name", "Second"}}), 9);
    auto reloaded = vmrdev::TVault::fromJson(vault.toJson());
    for (const auto* v : {&vault, &reloaded}) {
        EXPECT_TRUE(v->hasRecordNamed("4", "file", "New"));
        EXPECT_FALSE(v->hasRecordNamed("4", "file", "Second"));
        EXPECT_FALSE(v->hasRecordNamed("4", "account", "New"));
    }
}

TEST(VaultTest, SavedStateReloadsWithRecordsUploadsAndTheNextId)
{
    // Box 3 is nested inside safebox a, and records can be filed under it.
    auto vault = vmrdev::TVault::fromJson(R"({"safeboxes":[{"id":"a","boxes":[{"id":3,"type":"SAFEBOX"}]}]})");
    const auto id = vault.addRecord("3", "file", {{"name", "F"}, {"file", "x.bin"}});
    ASSERT_EQ(id, 1);
    ASSERT_TRUE(vault.attachUpload(1, "x.bin", std::string("\0\xFF\r\n", 4)));

    auto reloaded = vmrdev::TVault::fromJson(vault.toJson());
    const auto records = reloaded.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].boxId, "3");
    EXPECT_EQ(records[0].kind, "file");
    EXPECT_EQ(records[0].fields, (std::vector<std::pair<std::string, std::string>>{{"name", "F"}, {"file", "x.bin"}}));
    EXPECT_EQ(records[0].uploadName, "x.bin");
    EXPECT_EQ(records[0].uploadBytes, std::string("\0\xFF\r\n", 4));
    EXPECT_EQ(reloaded.addRecord("3", "account", {{"name", "A"}}), 2);
    // addRecord gives no id for a box that is not in the vault.
    EXPECT_FALSE(reloaded.addRecord("4", "account", {{"name", "A"}}).has_value());
}

TEST(VaultTest, RefusesTextThatIsNotAVault)
{
    // Empty text, a non-object, and objects whose parts have the wrong shape must all throw
    // runtime_error.
    for (const char* text : {"", "[1]", R"({"users":{}})", R"({"users":[{"domain":"x"}]})", R"({"safeboxes":3})"}) {
        EXPECT_THROW(vmrdev::TVault::fromJson(text), std::runtime_error) << text;
    }
}

TEST(VaultTest, WalksAVeryDeepTreeWithoutRecursion)
{
    // Deep enough to overflow the stack of a recursive walk.
    std::string json = R"({"safeboxes":[)";
    const int depth = 100000;
    for (int i = 1; i <= depth; ++i) {
        json += R"({"id":)" + std::to_string(i) + R"(,"type":"FOLDER","boxes":[)";
    }
    for (int i = 0; i < depth; ++i) {
        json += "]}";
    }
    json += "]}";
    auto vault = vmrdev::TVault::fromJson(json);
    // listingJson lists the children of the given box: the deepest box has none, and its parent
    // lists only that box.
    EXPECT_EQ(vault.listingJson(std::to_string(depth)), R"({"safeboxes":[]})");
    EXPECT_EQ(vault.listingJson(std::to_string(depth - 1)),
              R"({"safeboxes":[{"id":)" + std::to_string(depth) + R"(,"type":"FOLDER"}]})");
}

// The state is replaced, never written into: a link at its place is replaced
// by a file of the owner's own, and what it pointed to stays as it was.
TEST(StateFileTest, ReplacesTheFileWithoutWritingThroughALink)
{
    QTemporaryDir dir;
    const std::string state = dir.filePath("state.json").toStdString();
    const QString victim = dir.filePath("victim");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("untouched");
    file.close();
    // state.json starts as a symlink to victim.
    ASSERT_TRUE(QFile::link(victim, QString::fromStdString(state)));

    vmrdev::writeStateFile(state, "{}");
    EXPECT_EQ(vmrdev::readStateFile(state), "{}");
    struct stat info = {};
    ASSERT_EQ(::lstat(state.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // After the write the path is a regular file with mode 0600, not the link.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "untouched");
    // No temporary file is left behind; only the two names remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), (QStringList{"state.json", "victim"}));
    EXPECT_EQ(vmrdev::readStateFile(dir.filePath("absent").toStdString()), std::nullopt);
}

} // namespace
