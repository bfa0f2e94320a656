#pragma once

#include "csv/CsvValues.h"

#include <QChar>
#include <QStringView>

#include <cstdint>
#include <string>

// How splitting a record ended.
enum class TCsvFault : std::uint8_t
{
    None,           // every field was given
    TextAfterQuote, // something other than the separator follows a closing quote
    OpenQuote,      // the text ends inside a quoted field
    TooLong,        // a quoted field spans more lines or text than a record may (found by the record reader)
};

struct TCsvSplit
{
    TCsvFault Fault = TCsvFault::None;
    // TextAfterQuote: the offending character; OpenQuote: the opening quote.
    qsizetype At = -1;

    bool Ok() const { return Fault == TCsvFault::None; }
};

// The one set of rules by which a record of CSV text falls into fields; the row
// parser, the account loader and the field map's preview all split through it.
// A record is one line, or several when a quoted field holds line breaks; the
// breaks are then part of the text and of that field.
//
// Calls field(QStringView) for each field in order. At the first fault it stops;
// the fields before the fault have been given.
//  - A record that ends with the separator has no empty field after it.
//  - Unquoted fields are trimmed of blanks and controls, except the last field
//    of the record. Quoted fields keep their text exactly.
//  - A quoted field ends at a quote that is not doubled; a doubled quote is one
//    quote of the text. An empty quoted field at the end of the record is no field.
//  - A quote inside an unquoted field is text.
// A quote of U+0000 turns quoting off. Unquoted fields, and quoted ones without
// doubled quotes, are views of text; the others are views of scratch, which is
// reused, so every view is valid only until the next call with the same scratch.
template <typename Field>
TCsvSplit SplitCsvRecord(QStringView text, QChar separator, QChar quote, std::u16string& scratch, Field&& field)
{
    const bool quoting = quote != u'\0';
    const qsizetype length = text.size();
    // Unescaped texts never take more room than the record, so the views handed
    // out stay put while the scratch fills.
    scratch.clear();
    qsizetype i = 0;

    while (i < length) {
        if (text[i] == separator) {
            field(QStringView());
            ++i;
            continue;
        }
        if (!quoting || text[i] != quote) {
            const qsizetype end = text.indexOf(separator, i);
            if (end < 0) {
                field(text.sliced(i));
                return {};
            }
            field(TrimControls(text.sliced(i, end - i)));
            i = end + 1;
            continue;
        }

        const qsizetype opening = i;
        ++i;
        QStringView value;
        qsizetype start = i;
        std::size_t unescaped = std::u16string::npos; // where this field starts in scratch, once it needs it
        while (true) {
            const qsizetype close = text.indexOf(quote, i);
            if (close < 0)
                return {TCsvFault::OpenQuote, opening};
            if (close + 1 < length && text[close + 1] == quote) {
                if (unescaped == std::u16string::npos) {
                    if (scratch.capacity() < std::size_t(length))
                        scratch.reserve(std::size_t(length));
                    unescaped = scratch.size();
                }
                scratch.append(text.utf16() + start, std::size_t(close + 1 - start));
                i = close + 2;
                start = i;
                continue;
            }
            if (unescaped == std::u16string::npos) {
                value = text.sliced(start, close - start);
            } else {
                scratch.append(text.utf16() + start, std::size_t(close - start));
                value = QStringView(scratch.data() + unescaped, qsizetype(scratch.size() - unescaped));
            }
            i = close + 1;
            break;
        }
        if (i == length) {
            if (!value.isEmpty())
                field(value);
            return {};
        }
        if (text[i] != separator)
            return {TCsvFault::TextAfterQuote, i};
        field(value);
        ++i;
    }
    return {};
}
