/*
 * Runs the built tool's load command on a CSV export and checks how a header row maps columns to
 * account fields. Each case writes the file into a temporary directory, starts the tool with its
 * options, and checks three things: the exit code, the accounts read back from the JSON lines on
 * standard output, and standard error. Value and Accounts reduce each JSON line to
 * title|url|username|notes, so that cases can list their expected accounts compactly. The cases
 * cover options that override the header, keeping other columns by header name or by letter, and
 * skipping rows by name or by letter. They also cover a semicolon export and usage errors that
 * exit 2.
 */
#include "tests/support/CliProcess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// A password store's export: a header line, two logins and a note item.
const QByteArray kExport = "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
                           "login_totp\n"
                           "Work,,login,GitHub,first,,0,https://github.com,ann,pw1,otpseed\n"
                           ",,note,Secret note,text,,0,,,,\n"
                           "Work,1,login,Mail,,,0,https://mail.example,ann@x,pw2,\n";

struct HeaderCase
{
    const char* name;
    QByteArray file;
    QStringList options;
    int exitCode;
    // Each printed account as "title|url|username|notes", notes as the JSON writes them.
    QStringList accounts;
    // Standard error holds this (all of it when the exit code is 0).
    QByteArray err;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Finds "key":" in the line and returns the text up to the closing quote. Escapes are left as
// written, so a note with a line break compares as backslash-n. A key that is missing, or whose
// value is not a string, gives "?".
QString Value(const QByteArray& line, const char* key)
{
    const QByteArray start = QByteArray("\"") + key + "\":\"";
    const qsizetype from = line.indexOf(start);
    if (from < 0)
        return QStringLiteral("?");
    const qsizetype begin = from + start.size();
    qsizetype end = begin;
    // Stops at the first quote not preceded by a backslash; for "notes":"a\"b" this returns a\"b.
    while (end < line.size() && !(line[end] == '"' && line[end - 1] != '\\'))
        ++end;
    return QString::fromUtf8(line.mid(begin, end - begin));
}

QStringList Accounts(const QByteArray& out)
{
    QStringList accounts;
    // The trailing newline leaves an empty last piece, which is skipped.
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty())
            accounts << QStringList{Value(line, "title"), Value(line, "url"), Value(line, "username"),
                                    Value(line, "notes")}
                            .join(u'|');
    }
    return accounts;
}

class CliHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(CliHeader, MapsKeepsAndSkipsByTheHeader)
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, QStringLiteral("export.csv"), GetParam().file);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Fixes the locale to UTF-8 so the run does not depend on the locale of the machine running
    // the tests.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    const TCliRun run = RunCliProcess(QStringList{"load", path} + GetParam().options, environment);
    EXPECT_EQ(run.ExitCode, GetParam().exitCode) << run.Err.toStdString();
    EXPECT_EQ(Accounts(run.Out), GetParam().accounts);
    // On success, standard error must match exactly. On failure, only the expected fragment must
    // appear, so the rest of the usage text may change.
    if (GetParam().exitCode == 0)
        EXPECT_EQ(run.Err.toStdString(), GetParam().err.toStdString());
    else
        EXPECT_TRUE(run.Err.contains(GetParam().err)) << run.Err.toStdString();
}

// The three items of kExport in file order; the note item has no url or username, and Mail has no
// notes.
const QStringList kAllThree{"GitHub|https://github.com|ann|first", "Secret note|||text",
                            "Mail|https://mail.example|ann@x|"};
// With kExport's header, the columns are A folder through K login_totp. B favorite, C type, G
// reprompt and K login_totp hold text but map to no field. F fields is empty in every row, so it
// is not named.
const QByteArray kLeftOut = "Columns B, C, G, K hold text that will not be imported\n";

// --first-row 4 keeps only Mail, which has no totp, so K drops out of the warning. --note k takes
// notes from K and leaves E unused. Kept columns are appended to the note as "name: value" lines,
// named by letter when there is no header, and they end the warning. Skip matching ignores case:
// "D=mail" skips Mail. Since Mail was the only row with a favorite, B leaves that warning.
INSTANTIATE_TEST_SUITE_P(
    Exports, CliHeader,
    ::testing::Values(
        HeaderCase{"header maps and starts at row 2", kExport, {"--header"}, 0, kAllThree, kLeftOut},
        HeaderCase{"an explicit first row wins",
                   kExport,
                   {"--header", "--first-row", "4"},
                   0,
                   {"Mail|https://mail.example|ann@x|"},
                   "Columns B, C, G hold text that will not be imported\n"},
        HeaderCase{"an option beats the header for its field",
                   kExport,
                   {"--header", "--note", "k"},
                   0,
                   {"GitHub|https://github.com|ann|otpseed", "Secret note|||", "Mail|https://mail.example|ann@x|"},
                   "Columns B, C, E, G hold text that will not be imported\n"},
        HeaderCase{"other columns kept by header name",
                   kExport,
                   {"--header", "--keep-other-columns"},
                   0,
                   {"GitHub|https://github.com|ann|first\\ntype: login\\nreprompt: 0\\nlogin_totp: otpseed",
                    "Secret note|||text\\ntype: note\\nreprompt: 0",
                    "Mail|https://mail.example|ann@x|favorite: 1\\ntype: login\\nreprompt: 0"},
                   ""},
        HeaderCase{"other columns kept by letter without a header",
                   kExport,
                   {"--first-row", "2", "--last-row", "2", "--name", "D", "--note", "E", "--tags", "A", "--address",
                    "H", "--login", "I", "--password", "J", "--keep-other-columns"},
                   0,
                   {"GitHub|https://github.com|ann|first\\nC: login\\nG: 0\\nK: otpseed"},
                   ""},
        HeaderCase{"skip by header name, ignoring case",
                   kExport,
                   {"--header", "--skip-if", "Type=NOTE"},
                   0,
                   {kAllThree[0], kAllThree[2]},
                   kLeftOut},
        HeaderCase{"skip by letter, repeated",
                   kExport,
                   {"--header", "--skip-if=c=note", "--skip-if", "D=mail"},
                   0,
                   {kAllThree[0]},
                   "Columns C, G, K hold text that will not be imported\n"},
        HeaderCase{"a semicolon export in German",
                   "Titel;Benutzername;Passwort;URL;Notizen\nBank;jan;geheim;https://bank.example;Konto\n",
                   {"--header", "--separator", "semicolon"},
                   0,
                   {"Bank|https://bank.example|jan|Konto"},
                   ""},
        HeaderCase{"a header that names no password column",
                   "name,url,username\nGitHub,https://github.com,ann\n",
                   {"--header"},
                   2,
                   {},
                   "names no password column"},
        HeaderCase{"a header name for --skip-if needs --header",
                   kExport,
                   {"--name", "D", "--skip-if", "type=note"},
                   2,
                   {},
                   "--skip-if needs a column letter"},
        HeaderCase{"a --skip-if name the header does not have",
                   kExport,
                   {"--header", "--skip-if", "kind=note"},
                   2,
                   {},
                   "names no column \"kind\""},
        HeaderCase{"--skip-if without a text", kExport, {"--header", "--skip-if", "type"}, 2, {}, "COLUMN=TEXT"}));

TEST(CliHeader, HelpNamesTheNewOptions)
{
    // Help must mention each of the three header-related options.
    const TCliRun run = RunCliProcess({"load", "--help"}, QProcessEnvironment::systemEnvironment());
    for (const char* option : {"--header", "--keep-other-columns", "--skip-if"})
        EXPECT_TRUE(run.Out.contains(option)) << option;
}

} // namespace
