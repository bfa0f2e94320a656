/*
 * Runs a full import through the tool against a local development server, mapping columns by the
 * file's header with --skip-if and --keep-other-columns. It then reads back what the server
 * stored. The secrets go in only through environment variables. The test checks the printed
 * report, that no left-out-columns warning appears, and each stored account's note.
 */
#include "tests/support/CliProcess.h"
#include "tests/support/DevServerFixture.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// An import by the file's header: rows left out never reach the server or the
// report, the other columns reach the note.
TEST(CliImportHeader, SkippedRowsAreNeverImportedAndOtherColumnsReachTheNote)
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, QStringLiteral("export.csv"),
                                       "type,name,url,username,password,note,totp\n"
                                       "login,Mail,https://mail.example,jan,pw-mail,,seed\n"
                                       "note,Wi-Fi,,,,SSID Attic,\n"
                                       "login,Bank,https://bank.example,jnovak,pw-bank,Card,\n");

    DevServerFixture server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VMR_PASSWORD"), QString::fromLatin1(DevServerFixture::kPassword));
    environment.insert(QStringLiteral("VMR_ACCESS_KEY"), QString::fromLatin1(DevServerFixture::kAccessKey));
    // --yes answers the confirmation question, so nothing is read from standard input.
    const TCliRun run = RunCliProcess({"import", path, "--header", "--skip-if", "type=note", "--keep-other-columns",
                                       "--url", QString::fromStdString(server.baseUrl()), "--user",
                                       DevServerFixture::kUser, "--safebox", "Personal", "--yes"},
                                      environment);

    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Only two accounts are counted: the note row dropped by --skip-if is neither OK nor an error.
    EXPECT_EQ(run.Out.toStdString(), "Imported to Personal\n\nOK:\t\t2\nErrors:\t0\n\nDetails:\n\n");
    // With --keep-other-columns, every unmapped column lands in the note, so no column is left out
    // and no warning is printed.
    EXPECT_FALSE(run.Err.contains("will not be imported")) << run.Err.toStdString();
    // Several sessions at once: the server may take the accounts in any order.
    std::map<std::string, std::string> notes;
    for (const auto& record : server.records(DevServerFixture::kBoxId))
        notes[record.field("name").value_or("")] = record.field("note").value_or("");
    // Mail's own note is empty, so its note starts with the kept lines. Bank's "Card" comes first,
    // and its empty totp adds no line.
    const std::map<std::string, std::string> expected{{"Mail", "type: login\ntotp: seed"},
                                                      {"Bank", "Card\ntype: login"}};
    EXPECT_EQ(notes, expected);
}

} // namespace
