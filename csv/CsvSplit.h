#pragma once

#include "csv/CsvValues.h"

#include <QChar>
#include <QStringView>

#include <string>

// The one set of rules by which a line of CSV text falls into fields; the row
// parser and the account loader both split lines through it.
//
// Calls field(QStringView) for each field in order and returns true, or returns
// false at the first fault (an unterminated quoted field, or anything but the
// separator after a closing quote); the fields before the fault have been given.
//  - A line that ends with the separator has no empty field after it.
//  - Fields are trimmed of blanks and controls, except the last field of the line.
//  - A quoted field ends at a quote that is not doubled; a doubled quote is one
//    quote of the text. An empty quoted field at the end of the line is no field.
//  - A quote inside an unquoted field is text.
// A quote of U+0000 turns quoting off. Unquoted fields, and quoted ones without
// doubled quotes, are views of line; the others are views of scratch, which is
// reused, so every view is valid only until the next call with the same scratch.
template <typename Field>
bool SplitCsvLine(QStringView line, QChar separator, QChar quote, std::u16string& scratch, Field&& field)
{
    const bool quoting = quote != u'\0';
    const qsizetype length = line.size();
    // Unescaped texts never take more room than the line, so the views handed
    // out stay put while the scratch fills.
    scratch.clear();
    qsizetype i = 0;

    while (i < length) {
        if (line[i] == separator) {
            field(QStringView());
            ++i;
            continue;
        }
        if (!quoting || line[i] != quote) {
            const qsizetype end = line.indexOf(separator, i);
            if (end < 0) {
                field(line.sliced(i));
                return true;
            }
            field(TrimControls(line.sliced(i, end - i)));
            i = end + 1;
            continue;
        }

        ++i;
        QStringView text;
        qsizetype start = i;
        std::size_t unescaped = std::u16string::npos; // where this field starts in scratch, once it needs it
        while (true) {
            const qsizetype close = line.indexOf(quote, i);
            if (close < 0)
                return false;
            if (close + 1 < length && line[close + 1] == quote) {
                if (unescaped == std::u16string::npos) {
                    if (scratch.capacity() < std::size_t(length))
                        scratch.reserve(std::size_t(length));
                    unescaped = scratch.size();
                }
                scratch.append(line.utf16() + start, std::size_t(close + 1 - start));
                i = close + 2;
                start = i;
                continue;
            }
            if (unescaped == std::u16string::npos) {
                text = line.sliced(start, close - start);
            } else {
                scratch.append(line.utf16() + start, std::size_t(close - start));
                text = QStringView(scratch.data() + unescaped, qsizetype(scratch.size() - unescaped));
            }
            i = close + 1;
            break;
        }
        if (i == length) {
            if (!text.isEmpty())
                field(text);
            return true;
        }
        if (line[i] != separator)
            return false;
        field(TrimControls(text));
        ++i;
    }
    return true;
}
