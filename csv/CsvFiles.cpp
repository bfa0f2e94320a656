#include "csv/CsvFiles.h"

#include "csv/CsvValues.h"

QChar SeparatorFromName(const QString& name, int* index)
{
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
    if (letter >= u'a' && letter <= u'z')
        letter = QChar(letter.unicode() - u'a' + u'A');
    return letter.unicode() - 64;
}

QChar ColumnLetter(int index)
{
    if (index <= 0)
        return QChar(u'\0');
    return QChar(char16_t(index + 64));
}

void TCsvParamRec::Convert()
{
    ColInts.SepIdx = SeparatorIndex(Separator);
    ColInts.CPIdx = int(CodePage);
    ColInts.NameClm = ColumnIndex(Cols.NameClm);
    ColInts.DescriptionClm = ColumnIndex(Cols.DescriptionClm);
    ColInts.NoteClm = ColumnIndex(Cols.NoteClm);
    ColInts.TagsClm = ColumnIndex(Cols.TagsClm);
    ColInts.AddressClm = ColumnIndex(Cols.AddressClm);
    ColInts.LoginClm = ColumnIndex(Cols.LoginClm);
    ColInts.PasswordClm = ColumnIndex(Cols.PasswordClm);
}

void TCsvParamRec::Reconvert()
{
    Cols.NameClm = ColumnLetter(ColInts.NameClm);
    Cols.DescriptionClm = ColumnLetter(ColInts.DescriptionClm);
    Cols.NoteClm = ColumnLetter(ColInts.NoteClm);
    Cols.TagsClm = ColumnLetter(ColInts.TagsClm);
    Cols.AddressClm = ColumnLetter(ColInts.AddressClm);
    Cols.LoginClm = ColumnLetter(ColInts.LoginClm);
    Cols.PasswordClm = ColumnLetter(ColInts.PasswordClm);
}

QString TCsvParamRec::FirstRowStr() const
{
    return FirstRow <= 0 ? QString() : QString::number(FirstRow);
}

QString TCsvParamRec::LastRowStr() const
{
    return LastRow <= 0 || LastRow == kLastRowEnd ? QString() : QString::number(LastRow);
}

TCsvParamRec CsvParamsFromChoices(const TCsvChoices& choices)
{
    TCsvParamRec params;
    params.Separator = SeparatorFromName(choices.SeparatorText);
    params.CodePage = TCodePage(std::uint8_t(choices.CodePageIndex));
    // As a row edit is read: decimal digits with an optional sign and surrounding white space.
    const auto rowNumber = [](const QString& text, std::int32_t fallback) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        return ok ? std::int32_t(value) : fallback;
    };
    params.FirstRow = rowNumber(choices.FirstRowText, 0);
    params.LastRow = rowNumber(choices.LastRowText, TCsvParamRec::kLastRowEnd);
    const auto letter = [&choices](size_t field) {
        const QString& text = choices.ColumnTexts[field];
        return text.isEmpty() ? QChar(u'\0') : text[0];
    };
    params.Cols = {letter(0), letter(1), letter(2), letter(3), letter(4), letter(5), letter(6)};
    params.Convert();
    return params;
}
