/*
 * Runs the command-line program as a child process and checks what its `load` command prints, line
 * by line on standard output or as a message on standard error, with its exit code. Each test
 * builds an argument list, often writing a small CSV into a temporary directory first, and hands
 * it to `RunCli`, which always runs under the same locale. `Titles` reads the title back out of
 * each JSON line so the parameterised cases can compare titles alone. Exit code 0 means accounts
 * were printed, 1 means the file could not be loaded, and 2 means the command line was rejected
 * with the usage text.
 */
#include "tests/support/CliProcess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

using TRun = TCliRun;

TRun RunCli(const QStringList& args)
{
    // Starts from the caller's environment and overrides only the locale, so that the child's text
    // handling does not depend on the machine that runs the tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8")); // ANSI means windows-1252
    return RunCliProcess(args, environment);
}

// `CSVTOVMR_TEST_DATA` must expand to a string literal, since it is joined to the relative path at
// compile time.
const QString kFixture = QStringLiteral(CSVTOVMR_TEST_DATA "/cli/accounts.csv");

// Maps every account field to its own column letter, A to G in order, so the full test below sees
// each field filled from a different column.
const QStringList kAllColumns{"--name",    "A", "--description", "B", "--note",     "C", "--tags", "D",
                              "--address", "E", "--login",       "F", "--password", "G"};

TEST(CliLoad, PrintsOneJsonLinePerAccountInOrder)
{
    // `--first-row 2` skips the header row. The expected lines also show quotes and backslashes
    // escaped inside JSON strings, and the title given to a row whose name column is empty: the
    // file's base name and its line number.
    const TRun run = RunCli(QStringList{"load", kFixture, "--separator", "semicolon", "--encoding", "utf-8",
                                        "--first-row", "2", "--show-passwords"} +
                            kAllColumns);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QByteArray());
    EXPECT_EQ(
        run.Out.toStdString(),
        "{\"title\":\"Bank\",\"description\":\"Main; account\",\"notes\":\"say \\\"hi\\\"\",\"tags\":\"money\","
        "\"url\":\"https://bank.example\",\"username\":\"jan\",\"password\":\"s3cr\xc3\xa9t\",\"selected\":true}\n"
        "{\"title\":\"accounts - Line 3\",\"description\":\"\",\"notes\":\"\",\"tags\":\"\",\"url\":\"\","
        "\"username\":\"anon\",\"password\":\"\",\"selected\":true}\n"
        "{\"title\":\"bank(2)\",\"description\":\"\",\"notes\":\"\",\"tags\":\"\",\"url\":\"\","
        "\"username\":\"\",\"password\":\"\",\"selected\":true}\n"
        "{\"title\":\"Mail \xf0\x9f\x93\xa7\",\"description\":\"\",\"notes\":\"line\\\\\\\\one\",\"tags\":\"\","
        "\"url\":\"\",\"username\":\"mail@example.com\",\"password\":\"pw\",\"selected\":true}\n");
}

TEST(CliLoad, HidesPasswordsUnlessAsked)
{
    // Without `--first-row` the header row is loaded as an account too. Without `--show-passwords`
    // the password field becomes a boolean instead of the text.
    const TRun run = RunCli({"load", kFixture, "--separator=auto", "--encoding=utf-8", "--last-row", "3", "--name", "a",
                             "--password", "g"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.toStdString(),
              "{\"title\":\"Name\",\"description\":\"\",\"notes\":\"\",\"tags\":\"\",\"url\":\"\",\"username\":\"\","
              "\"password\":true,\"selected\":true}\n"
              "{\"title\":\"Bank\",\"description\":\"\",\"notes\":\"\",\"tags\":\"\",\"url\":\"\",\"username\":\"\","
              "\"password\":true,\"selected\":true}\n");
}

// One command line for the parameterised test: `name` labels the case, `options` are appended
// after the fixed arguments, and `titles` are the titles expected in order.
struct OptionCase
{
    const char* name;
    QStringList options;
    QStringList titles;
};

// Lets GoogleTest print the case by its label instead of dumping its fields when a test fails.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliLoadOptions : public ::testing::TestWithParam<OptionCase>
{
};

// Titles of the printed accounts, read back from the JSON lines.
QStringList Titles(const QByteArray& out)
{
    QStringList titles;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        // 10 is the length of `{"title":"`, so for `{"title":"r2","description"...` the start is
        // 10, the end is 12, and `mid` yields "r2". Escaped characters are returned still escaped,
        // and a title containing `","description"` would be cut short.
        const qsizetype start = line.indexOf("{\"title\":\"") + 10;
        titles.append(QString::fromUtf8(line.mid(start, line.indexOf("\",\"description\"") - start)));
    }
    return titles;
}

TEST_P(CliLoadOptions, BuildTheParametersAsTheMainWindowDoes)
{
    QTemporaryDir dir;
    // Row 3 uses a comma where the others use a semicolon, and row 4 begins with a single byte
    // that is not valid UTF-8. Each separator and encoding choice therefore splits and decodes the
    // rows differently.
    const QString path = WriteTestFile(dir, QStringLiteral("list.csv"), "h1;x\nr2;x\nr3,x\n\xe9;x\n");
    const TRun run = RunCli(QStringList{"load", path, "--name", "A"} + GetParam().options);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(Titles(run.Out), GetParam().titles);
}

// The numbers 4294967298 is 2^32 + 2: if it were cut to 32 bits it would become 2 and drop "h1",
// so the expected titles show it is treated as if no first row were given. The tab case keeps
// whole lines as titles because the file holds no tabs.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliLoadOptions,
    ::testing::Values(
        OptionCase{"comma by default", {}, {"h1;x", "r2;x", "r3", QString::fromUtf8("é;x")}},
        OptionCase{"auto detects semicolon", {"--separator", "auto"}, {"h1", "r2", "r3,x", "é"}},
        OptionCase{"row range", {"--separator", "semicolon", "--first-row", "2", "--last-row", "3"}, {"r2", "r3,x"}},
        OptionCase{"row text that is no number counts as empty",
                   {"--separator", "tab", "--first-row", "two", "--last-row", "3x"},
                   {"h1;x", "r2;x", "r3,x", "é;x"}},
        OptionCase{"row number beyond 32 bits counts as empty",
                   {"--separator", "semicolon", "--first-row", "4294967298"},
                   {"h1", "r2", "r3,x", "é"}},
        OptionCase{"last row 0 gives nothing", {"--last-row", "0"}, {}}));

TEST(CliLoad, Utf16FileUnderUtf16AndUnderDefault)
{
    QTemporaryDir dir;
    // The explicit length of 8 (a 2-byte mark plus 6 bytes of text) is needed because the text
    // holds zero bytes, which would end a plain C string early.
    const QString path = WriteTestFile(dir, QStringLiteral("wide.csv"),
                                       QByteArray("\xFF\xFE"
                                                  "a\0,\0b\0",
                                                  8));
    // With the encoding given, "a,b" is read as two fields and column B gives "b".
    TRun run = RunCli({"load", path, "--encoding", "utf-16le", "--name", "B"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(Titles(run.Out), QStringList{"b"});
    // Under the default encoding the mark decides: the same text, the mark skipped.
    run = RunCli({"load", path, "--name", "A", "--login", "B"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(Titles(run.Out), QStringList{"a"});
    EXPECT_TRUE(run.Out.contains("\"username\":\"b\"")) << run.Out.toStdString();
}

// `bytes` is the file content, `options` are added after `--name A`, and `message` is the whole
// expected standard error.
struct FailureCase
{
    const char* name;
    QByteArray bytes;
    QStringList options;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliLoadFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(CliLoadFailure, PrintsTheMessageAndNoAccounts)
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, QStringLiteral("bad.csv"), GetParam().bytes);
    const TRun run = RunCli(QStringList{"load", path, "--name", "A"} + GetParam().options);
    EXPECT_EQ(run.ExitCode, 1);
    // Even when earlier rows are valid, nothing reaches standard output, so a file that fails
    // anywhere prints no accounts at all.
    EXPECT_EQ(run.Out, QByteArray());
    EXPECT_EQ(run.Err.toStdString(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliLoadFailure,
    ::testing::Values(FailureCase{"quote never closed after good rows",
                                  "ok1\nok2\n\"broken\nmore\n",
                                  {},
                                  "Soubor se nepoda\xc5\x99ilo p\xc5\x99"
                                  "e\xc4\x8d\xc3\xadst. Zkontrolujte nastaven\xc3\xad "
                                  "odd\xc4\x9blova\xc4\x8d"
                                  "e pol\xc3\xad.\r\nLine 3: a quoted field is never closed.\n"},
                      FailureCase{"text after a closing quote on a record's second line",
                                  "ok1\n\"two\nlines\" x\n",
                                  {},
                                  "Soubor se nepoda\xc5\x99ilo p\xc5\x99"
                                  "e\xc4\x8d\xc3\xadst. Zkontrolujte nastaven\xc3\xad "
                                  "odd\xc4\x9blova\xc4\x8d"
                                  "e pol\xc3\xad.\r\nLine 3: text after a closing quote.\n"},
                      FailureCase{"invalid UTF-8",
                                  "ok\n\xC3\x28\n",
                                  {"--encoding", "utf-8"},
                                  "Invalid UTF-8 byte sequence in line 2.\r\nTry to change Code page.\n"}));

TEST(CliLoad, RowsAreRecordsAndTheDefaultEncodingFollowsTheFile)
{
    QTemporaryDir dir;
    const QString path =
        WriteTestFile(dir, QStringLiteral("export.csv"),
                      "\xEF\xBB\xBFname,note,pw\r\n\"Bank\",\"first\r\nsecond\",\"  W1\xC2\xA7H1 \"\r\n,x\r\n");
    const TRun run =
        RunCli({"load", path, "--first-row", "2", "--name", "A", "--note", "B", "--password", "C", "--show-passwords"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.toStdString(),
              "{\"title\":\"Bank\",\"description\":\"\",\"notes\":\"first\\r\\nsecond\",\"tags\":\"\","
              "\"url\":\"\",\"username\":\"\",\"password\":\"  W1\xC2\xA7H1 \",\"selected\":true}\n"
              "{\"title\":\"export - Line 4\",\"description\":\"\",\"notes\":\"x\",\"tags\":\"\","
              "\"url\":\"\",\"username\":\"\",\"password\":\"\",\"selected\":true}\n");
}

// A long list goes out in batches formatted side by side; the lines still come
// in file order, each whole.
TEST(CliLoad, ALongListComesOutWholeAndInOrder)
{
    // 40000 rows give 40000 JSON lines, and the final newline adds one empty piece after
    // splitting, hence `kAccounts + 1`.
    constexpr int kAccounts = 40000;
    QByteArray bytes;
    for (int i = 0; i < kAccounts; ++i)
        bytes += QStringLiteral("account %1,user%1\n").arg(i).toUtf8();
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, QStringLiteral("many.csv"), bytes);
    const TRun run = RunCli({"load", path, "--name", "A", "--login", "B"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QList<QByteArray> lines = run.Out.split('\n');
    ASSERT_EQ(lines.size(), kAccounts + 1);
    EXPECT_TRUE(lines.back().isEmpty());
    for (int i = 0; i < kAccounts; ++i) {
        // The stream `<< i` names the first line that differs. `"password":false` appears because
        // no password column was chosen.
        ASSERT_EQ(lines[i].toStdString(),
                  QStringLiteral("{\"title\":\"account %1\",\"description\":\"\",\"notes\":\"\","
                                 "\"tags\":\"\",\"url\":\"\",\"username\":\"user%1\","
                                 "\"password\":false,\"selected\":true}")
                      .arg(i)
                      .toStdString())
            << i;
    }
}

TEST(CliLoad, MissingFileIsALoadError)
{
    QTemporaryDir dir;
    const TRun run = RunCli({"load", dir.filePath(QStringLiteral("none.csv")), "--name", "A"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, QByteArray());
    // Only the start and end of the message are checked, because the middle holds the temporary
    // path, which changes on every run.
    EXPECT_TRUE(run.Err.startsWith("Cannot open file \"")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.endsWith(".\n")) << run.Err.toStdString();
}

class CliUsage : public ::testing::TestWithParam<QStringList>
{
};

TEST_P(CliUsage, BadCommandLinesPrintTheUsage)
{
    const TRun run = RunCli(GetParam());
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, QByteArray());
    EXPECT_TRUE(run.Err.contains("Usage: csvtovmr-cli")) << run.Err.toStdString();
}

// Rejected cases include a missing command or file, an unknown command or option, a column flag
// with no value, a column that is two letters, a digit or a non-ASCII letter, an unknown separator
// or encoding, and a second file name.
INSTANTIATE_TEST_SUITE_P(CommandLines, CliUsage,
                         ::testing::Values(QStringList{}, QStringList{"unload"}, QStringList{"load"},
                                           QStringList{"load", "--name", "A"}, QStringList{"load", kFixture, "--name"},
                                           QStringList{"load", kFixture, "--name", "AB"},
                                           QStringList{"load", kFixture, "--login", "1"},
                                           QStringList{"load", kFixture, "--name", "\xc3\xa9"},
                                           QStringList{"load", kFixture, "--separator", "pipe"},
                                           QStringList{"load", kFixture, "--encoding", "latin1"},
                                           QStringList{"load", kFixture, "--verbose"},
                                           QStringList{"load", kFixture, kFixture}));

TEST(CliLoad, HelpExplainsEveryOption)
{
    // Top-level help only needs to mention the `load` command; the per-command help is checked for
    // every option below.
    const TRun overview = RunCli({"--help"});
    EXPECT_EQ(overview.ExitCode, 0);
    EXPECT_TRUE(overview.Out.contains("load"));

    const TRun run = RunCli({"load", "--help"});
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* option : {"--separator", "--encoding", "--first-row", "--last-row", "--name", "--description",
                               "--note", "--tags", "--address", "--login", "--password", "--show-passwords"})
        EXPECT_TRUE(run.Out.contains(option)) << option;
}

} // namespace
