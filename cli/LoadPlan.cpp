/*
 * Turns TLoadOptions into load parameters and row rules, and runs a command's load. PlanLoad reads
 * the file's first line when --header asks. It fills in the columns the options left open, maps
 * each --skip-if to a column index and moves the first row past the header. LoadForCommand runs
 * PlanLoad and then LoadCsvAccounts with the filled rules. It turns usage errors, loader
 * exceptions and out-of-memory into messages and exit codes, and afterwards names on standard
 * error the columns that went nowhere.
 */
#include "cli/LoadPlan.h"

#include "cli/CliOutput.h"
#include "core/ErrorText.h"
#include "csv/HeaderNames.h"
#include "model/Errors.h"

#include <new>

namespace {

// A single letter, in either case, names a column directly: "b" gives ColumnIndex('B'). Anything
// else is taken as a header name, which needs --header and a match in the first line.
int SkipColumn(const QString& column, const TLoadOptions& options, const QStringList& header)
{
    if (column.size() == 1 && column[0].toUpper() >= u'A' && column[0].toUpper() <= u'Z')
        return ColumnIndex(column[0].toUpper());
    if (!options.Header)
        throw TUsageError{QStringLiteral("--skip-if needs a column letter A-Z, or a name of the first line "
                                         "with --header, not \"%1\"")
                              .arg(column)};
    const int found = HeaderColumnOf(header, column);
    if (found < 0)
        throw TUsageError{QStringLiteral("--skip-if: the first line names no column \"%1\"").arg(column)};
    return found;
}

} // namespace

TCsvParamRec PlanLoad(const TLoadOptions& options, TRowRules& rules)
{
    TCsvParamRec params = options.Params();
    QStringList header;
    if (options.Header) {
        header = ReadHeaderCells(options.FileName, params.CodePage, params.Separator);
        const std::array named = ColumnsFromHeader(header);
        const std::array columns = params.ColInts.FieldRefs();
        // A header-derived column fills only a field whose column option is empty, so an explicit
        // option wins.
        for (size_t i = 0; i < columns.size(); ++i) {
            if (options.Choices.ColumnTexts[i].isEmpty())
                *columns[i] = named[i];
        }
        params.Reconvert();
        if (params.ColInts.PasswordClm <= 0)
            throw TUsageError{QStringLiteral("--header: the first line names no password column")};
        // The data starts at row 2 only when --first-row was not given.
        if (options.Choices.FirstRowText.isEmpty())
            params.FirstRow = 2;
        rules.ColumnNames = header;
        rules.HeaderRow = 1;
    }
    rules.KeepOtherColumns = options.KeepOtherColumns;
    for (const QString& skip : options.SkipIf) {
        // The parser already checked that '=' exists past position 0, so left() yields a non-empty
        // column and mid() yields TEXT, which may be empty.
        const qsizetype equals = skip.indexOf(u'=');
        rules.Skips.push_back({SkipColumn(skip.left(equals), options, header), skip.mid(equals + 1)});
    }
    return params;
}

int LoadForCommand(const TLoadOptions& options, const QString& command, const QString& usage,
                   TAccountList& accounts)
{
    TRowRules rules;
    try {
        TCsvParamRec params = PlanLoad(options, rules);
        LoadCsvAccounts(options.FileName, params, accounts, &rules);
    } catch (const TUsageError& error) {
        return ReportUsageError(command, error, usage);
    } catch (const Exception& error) {
        PrintLine(stderr, ErrorBoxText(error.Message()));
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        PrintLine(stderr, ErrorBoxText(QStringLiteral("Out of memory")));
        return kExitFailure;
    }
    // Printed only after a successful load, and only when some column held text that no field
    // took.
    if (const QString notice = LeftOutNotice(rules.LeftOut()); !notice.isEmpty())
        PrintLine(stderr, notice);
    return kExitOk;
}
