#pragma once

#include "model/KeeTypes.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

class QIODevice;
class TRowRules;

// The encodings a CSV file can be read with; the ordinal is the position in the
// encoding list of the user interface.
enum class TCodePage : std::uint8_t
{
    cpDefault = 0, // the system's ANSI code page
    cpUTF8 = 1,
    cpUTF16 = 2, // little endian
};

// The texts of the separator and encoding lists; the position is the stored value.
inline const std::array<QString, 3> kSeparatorItems{QStringLiteral("  comma"), QStringLiteral("  semicolon"),
                                                    QStringLiteral("  tab")};
inline const std::array<QString, 3> kEncodingItems{QStringLiteral("  default"), QStringLiteral("  UTF-8"),
                                                   QStringLiteral("  Unicode (little endian)")};

// The column letter (A-Z) feeding each account field; U+0000 for none.
struct TCsvColChars
{
    QChar NameClm;
    QChar DescriptionClm;
    QChar NoteClm;
    QChar TagsClm;
    QChar AddressClm;
    QChar LoginClm;
    QChar PasswordClm;

    // The seven letters in field order: name, description, note, tags, address, login, password.
    std::array<QChar, 7> Fields() const
    {
        return {NameClm, DescriptionClm, NoteClm, TagsClm, AddressClm, LoginClm, PasswordClm};
    }
    std::array<QChar*, 7> FieldRefs()
    {
        return {&NameClm, &DescriptionClm, &NoteClm, &TagsClm, &AddressClm, &LoginClm, &PasswordClm};
    }
};

// The separator and encoding as list positions, and the mapping as column
// numbers (1 = A .. 26 = Z; 0 or less = none).
struct TCsvColumns
{
    std::int32_t SepIdx = 0;
    std::int32_t CPIdx = 0;
    std::int32_t NameClm = 0;
    std::int32_t DescriptionClm = 0;
    std::int32_t NoteClm = 0;
    std::int32_t TagsClm = 0;
    std::int32_t AddressClm = 0;
    std::int32_t LoginClm = 0;
    std::int32_t PasswordClm = 0;

    // The seven columns in field order: name, description, note, tags, address, login, password.
    std::array<std::int32_t, 7> Fields() const
    {
        return {NameClm, DescriptionClm, NoteClm, TagsClm, AddressClm, LoginClm, PasswordClm};
    }
    std::array<std::int32_t*, 7> FieldRefs()
    {
        return {&NameClm, &DescriptionClm, &NoteClm, &TagsClm, &AddressClm, &LoginClm, &PasswordClm};
    }
};

// Everything one CSV load needs. A plain value: a default-constructed record is
// all zeros, as every builder starts from.
struct TCsvParamRec
{
    static constexpr std::int32_t kLastRowEnd = 2147483647;

    QChar Separator;
    TCodePage CodePage = TCodePage::cpDefault;
    std::int32_t FirstRow = 0;
    std::int32_t LastRow = 0;
    TCsvColChars Cols;
    TCsvColumns ColInts;

    // ColInts from Separator, CodePage and Cols.
    void Convert();
    // Cols from the ColInts column numbers.
    void Reconvert();
    QString FirstRowStr() const;
    QString LastRowStr() const;
};

// Comma, semicolon or tab by (trimmed, case-blind) name; U+0000 and -1 otherwise.
QChar SeparatorFromName(const QString& name, int* index = nullptr);
int SeparatorIndex(QChar ch);
// "default", "UTF-8", "UTF-16..."; anything else gives the out-of-range value 255.
TCodePage CodePageFromName(const QString& name);
int ColumnIndex(QChar letter);
QChar ColumnLetter(int index);

// The choices of the main window's CSV controls as they read them: the
// separator list's text, the encoding list's position, the two row edits and the
// text of each column list (name, description, note, tags, address, login,
// password), "" for the empty entry or no selection.
struct TCsvChoices
{
    QString SeparatorText;
    int CodePageIndex = 0;
    QString FirstRowText;
    QString LastRowText;
    std::array<QString, 7> ColumnTexts;
};

// The parameters of a load from those choices: the separator by name (none when
// the text is no name, so it is detected), a row text that is no 32-bit number
// as empty (FirstRow 0, LastRow the end), each column by the first letter of its
// text; then Convert.
TCsvParamRec CsvParamsFromChoices(const TCsvChoices& choices);
// A row edit's text as a row number: decimal digits with an optional sign and
// surrounding white space; anything else, or a number beyond 32 bits, is fallback.
std::int32_t RowNumberFromText(const QString& text, std::int32_t fallback);

// Appends one account per non-empty row of the range to accounts. Returns true
// or throws (Exception, EEncodingError, EFileError); accounts made before a
// malformed line stay appended. Rules, when given, see every row of the range
// with all its cells and may leave it out or complete its account.
bool LoadCsvAccounts(const QString& fileName, TCsvParamRec& params, TAccountList& accounts,
                     TRowRules* rules = nullptr);
// The same from a device open for reading; fileName only names the accounts of
// rows without a name.
bool LoadCsvAccounts(QIODevice& device, const QString& fileName, TCsvParamRec& params, TAccountList& accounts,
                     TRowRules* rules = nullptr);

// The file name without directory and last extension.
QString FileBaseName(const QString& path);
