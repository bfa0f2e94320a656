/*
 * Converts the CSV settings between names, list positions and characters: separators by name or
 * character, encodings by name, and column letters A-Z to numbers 1-26 and back. TCsvParamRec's
 * Convert and Reconvert move the column mapping between its letters and its numbers, and
 * CsvParamsFromChoices builds a record from the window's choices and finishes with Convert.
 */
#include "csv/CsvFiles.h"

#include "csv/CsvValues.h"

QChar SeparatorFromName(const QString& name, int* index)
{
    // Both arrays follow the order of SeparatorIndex, so the index written equals that position:
    // "tab" gives 2.
    static const std::array<QChar, 3> separators{u',', u';', u'\t'};
    static const std::array<QString, 3> names{QStringLiteral("comma"), QStringLiteral("semicolon"),
                                              QStringLiteral("tab")};
    const QStringView trimmed = TrimControls(name);
    for (size_t i = 0; i < names.size(); ++i) {
        if (trimmed.compare(names[i], Qt::CaseInsensitive) == 0) {
            if (index)
                *index = int(i);
            return separators[i];
        }
    }
    if (index)
        *index = -1;
    return QChar(u'\0');
}

int SeparatorIndex(QChar ch)
{
    switch (ch.unicode()) {
    case u',':
        return 0;
    case u';':
        return 1;
    case u'\t':
        return 2;
    default:
        return -1;
    }
}

TCodePage CodePageFromName(const QString& name)
{
    const QStringView trimmed = TrimControls(name);
    if (trimmed.compare(u"default", Qt::CaseInsensitive) == 0)
        return TCodePage::cpDefault;
    if (trimmed.compare(u"UTF-8", Qt::CaseInsensitive) == 0)
        return TCodePage::cpUTF8;
    if (trimmed.startsWith(u"UTF-16", Qt::CaseInsensitive))
        return TCodePage::cpUTF16;
    return TCodePage(255);
}

int ColumnIndex(QChar letter)
{
    if (letter == u'\0')
        return -1;
    // Lowercase is mapped to uppercase first: 'A' (65) minus 64 gives 1, and 'c' gives 3.
    if (letter >= u'a' && letter <= u'z')
        letter = QChar(letter.unicode() - u'a' + u'A');
    return letter.unicode() - 64;
}

QChar ColumnLetter(int index)
{
    if (index <= 0)
        return QChar(u'\0');
    // The inverse of ColumnIndex: 1 gives 'A' and 26 gives 'Z'; 0 or less gives U+0000, which
    // ColumnIndex turns into -1.
    return QChar(char16_t(index + 64));
}

void TCsvParamRec::Convert()
{
    ColInts.SepIdx = SeparatorIndex(Separator);
    // The enum's ordinal is also the position in the encoding list.
    ColInts.CPIdx = int(CodePage);
    const std::array letters = Cols.Fields();
    const std::array columns = ColInts.FieldRefs();
    for (size_t i = 0; i < columns.size(); ++i)
        *columns[i] = ColumnIndex(letters[i]);
}

void TCsvParamRec::Reconvert()
{
    const std::array columns = ColInts.Fields();
    const std::array letters = Cols.FieldRefs();
    for (size_t i = 0; i < letters.size(); ++i)
        *letters[i] = ColumnLetter(columns[i]);
}

QString TCsvParamRec::FirstRowStr() const
{
    return FirstRow <= 0 ? QString() : QString::number(FirstRow);
}

QString TCsvParamRec::LastRowStr() const
{
    // The end marker shows as empty text, the same text RowNumberFromText turns back into
    // kLastRowEnd.
    return LastRow <= 0 || LastRow == kLastRowEnd ? QString() : QString::number(LastRow);
}

TCsvParamRec CsvParamsFromChoices(const TCsvChoices& choices)
{
    TCsvParamRec params;
    params.Separator = SeparatorFromName(choices.SeparatorText);
    params.CodePage = TCodePage(std::uint8_t(choices.CodePageIndex));
    params.FirstRow = RowNumberFromText(choices.FirstRowText, 0);
    params.LastRow = RowNumberFromText(choices.LastRowText, TCsvParamRec::kLastRowEnd);
    const std::array letters = params.Cols.FieldRefs();
    for (size_t i = 0; i < letters.size(); ++i) {
        const QString& text = choices.ColumnTexts[i];
        *letters[i] = text.isEmpty() ? QChar(u'\0') : text[0];
    }
    params.Convert();
    return params;
}

std::int32_t RowNumberFromText(const QString& text, std::int32_t fallback)
{
    bool ok = false;
    // An empty text fails the conversion as well, so an empty edit gives fallback: 0 for the first
    // row, kLastRowEnd for the last.
    const int value = text.toInt(&ok, 10);
    return ok ? std::int32_t(value) : fallback;
}
