/*
 * Reads the CSV options that several commands share into TLoadOptions. Flags set booleans. Valued
 * options have their value taken and checked, then stored as the main window's control texts in
 * TCsvChoices, so the load parameters come from the same conversion the Load button uses. Take
 * looks at one argument and returns false for anything it does not know, so the caller can try its
 * own options on it. LoadOptionsHelp holds the matching help text.
 */
#include "cli/LoadOptions.h"

#include "cli/CliOutput.h"

#include <algorithm>
#include <array>

namespace {

// The column options, in the order of TCsvChoices::ColumnTexts.
const std::array<QString, 7> kColumnOptions{
    QStringLiteral("--name"),     QStringLiteral("--description"), QStringLiteral("--note"),
    QStringLiteral("--tags"),     QStringLiteral("--address"),     QStringLiteral("--login"),
    QStringLiteral("--password"),
};

// Accepts exactly one letter whose upper case lies between A and Z, and returns it upper-cased:
// "b" gives "B". isLetter alone would admit letters outside that range, which the range check
// turns away. "AB", "1" or an empty value throw a TUsageError that names the option.
QString ColumnText(const QString& option, const QString& value)
{
    if (value.size() != 1 || !value[0].isLetter() || value[0].toUpper() < u'A' || value[0].toUpper() > u'Z')
        throw TUsageError{QStringLiteral("%1 needs a column letter A-Z, not \"%2\"").arg(option, value)};
    return value.toUpper();
}

} // namespace

// Separator item 0 is the one --separator comma selects (names index 0), and code page index 0 is
// --encoding default. Every other choice keeps TCsvChoices' own default.
TCsvChoices TLoadOptions::DefaultChoices()
{
    TCsvChoices choices;
    choices.SeparatorText = kSeparatorItems[0];
    choices.CodePageIndex = 0;
    return choices;
}

bool TLoadOptionParser::Take(const QStringList& args, qsizetype& i)
{
    const QString& arg = args[i];
    // Arguments without a leading "--" are left to the caller, including single-dash ones such as
    // "-h".
    if (!arg.startsWith(QStringLiteral("--")))
        return false;
    if (arg == QStringLiteral("--show-passwords")) {
        FOptions.ShowPasswords = true;
        return true;
    }
    if (arg == QStringLiteral("--header")) {
        FOptions.Header = true;
        return true;
    }
    if (arg == QStringLiteral("--keep-other-columns")) {
        FOptions.KeepOtherColumns = true;
        return true;
    }

    // Every other option takes a value.
    const QString option = OptionName(arg);
    static const QStringList valued{QStringLiteral("--separator"), QStringLiteral("--encoding"),
                                    QStringLiteral("--first-row"), QStringLiteral("--last-row"),
                                    QStringLiteral("--skip-if")};
    const auto column = std::find(kColumnOptions.begin(), kColumnOptions.end(), option);
    // An unknown long option is left unconsumed so the calling command can handle it or report it.
    if (!valued.contains(option) && column == kColumnOptions.end())
        return false;
    // Only reached for a known valued option; as the class declares, a missing value throws
    // TUsageError and i moves past the value.
    const QString value = TakeOptionValue(args, i);

    TCsvChoices& choices = FOptions.Choices;
    if (option == QStringLiteral("--separator")) {
        static const QStringList names{QStringLiteral("comma"), QStringLiteral("semicolon"), QStringLiteral("tab")};
        // An empty separator text means none was chosen, so the loader detects the separator from
        // the file.
        if (value == QStringLiteral("auto"))
            choices.SeparatorText.clear(); // no separator chosen: detected from the file
        else if (const qsizetype index = names.indexOf(value); index >= 0)
            choices.SeparatorText = kSeparatorItems[size_t(index)];
        else
            throw TUsageError{QStringLiteral("--separator must be comma, semicolon, tab or auto")};
    } else if (option == QStringLiteral("--encoding")) {
        static const QStringList names{QStringLiteral("default"), QStringLiteral("utf-8"), QStringLiteral("utf-16le")};
        const qsizetype index = names.indexOf(value);
        if (index < 0)
            throw TUsageError{QStringLiteral("--encoding must be default, utf-8 or utf-16le")};
        // The index is the position in names: default 0, utf-8 1, utf-16le 2.
        choices.CodePageIndex = int(index);
    } else if (option == QStringLiteral("--first-row")) {
        // Stored as given and not checked here; the text is interpreted when the parameters are
        // built from the choices.
        choices.FirstRowText = value;
    } else if (option == QStringLiteral("--last-row")) {
        choices.LastRowText = value;
    } else if (option == QStringLiteral("--skip-if")) {
        // indexOf returns -1 when there is no '=' and 0 for an empty column, so "x" and "=x" are
        // refused. "A=" is accepted, with an empty TEXT. Each occurrence is appended, so the
        // option may be repeated.
        if (value.indexOf(u'=') <= 0)
            throw TUsageError{QStringLiteral("--skip-if needs COLUMN=TEXT, not \"%1\"").arg(value)};
        FOptions.SkipIf << value;
    } else {
        // The option's position in kColumnOptions picks the field: "--login b" sets ColumnTexts[5]
        // to "B". A repeated column option overwrites the earlier one.
        choices.ColumnTexts[size_t(column - kColumnOptions.begin())] = ColumnText(option, value);
    }
    return true;
}

// The first positional argument becomes the file; any later one returns false, and the caller
// reports it.
bool TLoadOptionParser::TakeFile(const QString& arg)
{
    if (FHaveFile)
        return false;
    FOptions.FileName = arg;
    FHaveFile = true;
    return true;
}

QString LoadOptionsHelp()
{
    return QStringLiteral("FILE is read as the Load button of the main window reads it, with these choices:\n"
                          "  --separator comma|semicolon|tab|auto\n"
                          "                      field separator (default comma); auto detects it from the\n"
                          "                      first non-empty line: tab if it has one, else the more\n"
                          "                      frequent of semicolon and comma\n"
                          "  --encoding default|utf-8|utf-16le\n"
                          "                      encoding of FILE (default: the file decides: a UTF-8 or\n"
                          "                      UTF-16 LE byte-order mark, else UTF-8 when every byte is\n"
                          "                      valid UTF-8, else the system's ANSI code page, chosen by\n"
                          "                      the language of LC_ALL, LC_CTYPE or LANG)\n"
                          "  --first-row N       first row to read, counted from 1 (default: the first)\n"
                          "  --last-row N        last row to read (default: the last); for both, text that\n"
                          "                      is no 32-bit whole number counts as not given. A row is a\n"
                          "                      record: one line, or several when a quoted field holds\n"
                          "                      line breaks\n"
                          "  --name L            column (letter A-Z, either case) of the account name; a row\n"
                          "                      without one is named after the file and the line it\n"
                          "                      starts on\n"
                          "  --description L     column of the description\n"
                          "  --note L            column of the note\n"
                          "  --tags L            column of the tags\n"
                          "  --address L         column of the server address (URL)\n"
                          "  --login L           column of the login name\n"
                          "  --password L        column of the password\n"
                          "                      (columns not given are not read; a row whose chosen cells\n"
                          "                      are all empty makes no account)\n"
                          "  --header            take the columns from the names in the first line and\n"
                          "                      start at the second (unless --first-row says otherwise);\n"
                          "                      a column option given as well wins for its field. A first\n"
                          "                      line that names no password column is an error (exit 2)\n"
                          "  --keep-other-columns\n"
                          "                      add the non-empty cells of the columns no field takes to\n"
                          "                      the note, one \"Name: value\" line each, named by the first\n"
                          "                      line with --header and by the column letter otherwise\n"
                          "  --skip-if COLUMN=TEXT\n"
                          "                      leave out the rows whose cell in COLUMN equals TEXT,\n"
                          "                      ignoring case; COLUMN is a letter A-Z, or with --header a\n"
                          "                      name of the first line; may be given more than once\n"
                          "Columns that hold text but go nowhere are named on standard error.");
}
