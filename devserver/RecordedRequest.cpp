/*
 * Turns the raw text a server received into the fields of a TRecordedRequest and the parts of a
 * multipart body. parseRequestHead splits the request line, then hands the header block to
 * parseHeaderLines and splits each Cookie header into pairs. parseMultipart cuts a body at its
 * boundary, parses each part's headers the same way and names the part through headerParameter.
 * Header names are looked up without regard to case through equalsNoCase, while cookies and other
 * pairs are matched exactly by firstValue.
 */
#include "devserver/RecordedRequest.h"

#include <algorithm>
#include <cctype>

namespace vmrdev {

namespace {

// Returns the first header with the name; later duplicates are reached only through headerValues.
std::optional<std::string> findHeader(const std::vector<THeaderLine>& headers, std::string_view name)
{
    for (const auto& h : headers) {
        if (equalsNoCase(h.name, name)) {
            return h.value;
        }
    }
    return std::nullopt;
}

// Splits "Name: value" lines that end in CRLF (a bare LF is accepted too).
std::vector<THeaderLine> parseHeaderLines(std::string_view block)
{
    std::vector<THeaderLine> headers;
    while (!block.empty()) {
        auto end = block.find('\n');
        auto line = block.substr(0, end);
        // When no newline is left, the rest becomes the last line, so a block without a final line
        // break still yields its last header.
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // An empty line ends the header block; anything after it is not read here.
        if (line.empty()) {
            break;
        }
        auto colon = line.find(':');
        // A line without a colon is still recorded, with the whole line as its name and an empty
        // value.
        if (colon == std::string_view::npos) {
            headers.push_back({std::string(line), {}});
            continue;
        }
        // The name is kept as written, so "Name : v" gives the name "Name " with its space; only
        // the value loses spaces and tabs at both ends.
        headers.push_back({std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1)))});
    }
    return headers;
}

} // namespace

std::optional<std::string> firstValue(const std::vector<std::pair<std::string, std::string>>& pairs,
                                      std::string_view key)
{
    for (const auto& [name, value] : pairs) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Characters go through unsigned char because std::tolower on a negative char value
               // is undefined.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool containsNoCase(std::string_view text, std::string_view word)
{
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
    // An empty word counts as found even in empty text, where std::search returns text.end().
    return it != text.end() || word.empty();
}

std::string_view trimmed(std::string_view text)
{
    // Only spaces and tabs are removed; CR and LF stay.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::string> TRecordedPart::header(std::string_view headerName) const
{
    return findHeader(headers, headerName);
}

std::vector<std::string> TRecordedRequest::headerValues(std::string_view headerName) const
{
    std::vector<std::string> values;
    for (const auto& h : headers) {
        if (equalsNoCase(h.name, headerName)) {
            values.push_back(h.value);
        }
    }
    return values;
}

std::optional<std::string> TRecordedRequest::header(std::string_view headerName) const
{
    return findHeader(headers, headerName);
}

std::optional<std::string> TRecordedRequest::cookie(std::string_view cookieName) const
{
    return firstValue(cookies, cookieName);
}

bool parseRequestHead(TRecordedRequest& request)
{
    std::string_view head = request.rawHead;
    auto lineEnd = head.find('\n');
    // A head without any newline holds no complete request line.
    if (lineEnd == std::string_view::npos) {
        return false;
    }
    auto line = head.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    auto firstSpace = line.find(' ');
    auto lastSpace = line.rfind(' ');
    // The method ends at the first space and the version starts after the last, so a target with
    // spaces is kept whole: "GET /a b HTTP/1.1" gives the target "/a b". A line with one space is
    // rejected.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) {
        return false;
    }
    request.method = std::string(line.substr(0, firstSpace));
    request.target = std::string(line.substr(firstSpace + 1, lastSpace - firstSpace - 1));
    request.version = std::string(line.substr(lastSpace + 1));
    auto question = request.target.find('?');
    // Splits at the first "?": "/x?a=1?b" gives the path "/x" and the query "a=1?b"; without "?"
    // the whole target is the path.
    request.path = request.target.substr(0, question);
    request.query = question == std::string::npos ? std::string{} : request.target.substr(question + 1);

    request.headers = parseHeaderLines(head.substr(lineEnd + 1));
    // Cleared so that parsing the same request again does not add the cookies twice.
    request.cookies.clear();
    for (const auto& value : request.headerValues("Cookie")) {
        std::string_view rest = value;
        while (!rest.empty()) {
            auto semi = rest.find(';');
            auto pair = trimmed(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            // Skips the empty pieces of "a=1;;b=2" or of a trailing ";".
            if (pair.empty()) {
                continue;
            }
            auto eq = pair.find('=');
            // Splits at the first "=", so "t=a=b" gives the value "a=b"; a piece without "="
            // becomes a cookie with an empty value.
            request.cookies.emplace_back(std::string(trimmed(pair.substr(0, eq))),
                                         eq == std::string_view::npos ? std::string{}
                                                                      : std::string(trimmed(pair.substr(eq + 1))));
        }
    }
    return true;
}

std::optional<std::string> headerParameter(std::string_view headerValue, std::string_view parameter)
{
    // The search starts at the first ";", so the leading value (such as "form-data") is never
    // taken for a parameter.
    std::size_t pos = headerValue.find(';');
    while (pos != std::string_view::npos) {
        auto rest = headerValue.substr(pos + 1);
        auto eq = rest.find('=');
        if (eq == std::string_view::npos) {
            // A segment without "=" ends the search, even when the wanted parameter comes after
            // it.
            return std::nullopt;
        }
        auto key = trimmed(rest.substr(0, eq));
        auto valueStart = rest.substr(eq + 1);
        while (!valueStart.empty() && valueStart.front() == ' ') {
            valueStart.remove_prefix(1);
        }
        std::string value;
        std::size_t consumed = 0;
        if (!valueStart.empty() && valueStart.front() == '"') {
            std::size_t i = 1;
            for (; i < valueStart.size() && valueStart[i] != '"'; ++i) {
                // A backslash is kept together with the character after it, so an escaped quote
                // does not end the value: name="a\"b" gives a\"b.
                if (valueStart[i] == '\\' && i + 1 < valueStart.size()) {
                    value += valueStart[i];
                    ++i;
                }
                value += valueStart[i];
            }
            // Stops just past the closing quote, or at the end when the quote is never closed.
            consumed = std::min(i + 1, valueStart.size());
        } else {
            auto semi = valueStart.find(';');
            value = std::string(trimmed(valueStart.substr(0, semi)));
            consumed = semi == std::string_view::npos ? valueStart.size() : semi;
        }
        if (equalsNoCase(key, parameter)) {
            return value;
        }
        auto afterValue = valueStart.substr(consumed);
        auto next = afterValue.find(';');
        if (next == std::string_view::npos) {
            return std::nullopt;
        }
        // The offset of the next ";" within headerValue, where the next pass begins.
        pos = static_cast<std::size_t>(afterValue.data() - headerValue.data()) + next;
    }
    return std::nullopt;
}

bool parseMultipart(std::string_view body, std::string_view boundary, std::vector<TRecordedPart>& parts)
{
    const std::string delimiter = "--" + std::string(boundary);
    // The body must begin with the delimiter itself; a preamble before it is rejected.
    if (boundary.empty() || body.substr(0, delimiter.size()) != delimiter) {
        return false;
    }
    std::size_t pos = delimiter.size();
    // Later delimiters count only after CRLF; that CRLF belongs to the delimiter, not to the
    // part's data.
    const std::string separator = "\r\n" + delimiter;
    for (;;) {
        // After a delimiter comes "--" (the end) or CRLF and the next part.
        if (body.substr(pos, 2) == "--") {
            return true;
        }
        if (body.substr(pos, 2) != "\r\n") {
            return false;
        }
        pos += 2;
        auto headEnd = body.find("\r\n\r\n", pos);
        auto next = body.find(separator, pos);
        if (next == std::string_view::npos) {
            // No further delimiter means the body ends inside a part, so it is rejected with the
            // parts found so far kept.
            return false;
        }
        TRecordedPart part;
        std::size_t dataStart = 0;
        if (body.substr(pos, 2) == "\r\n") {
            dataStart = pos + 2; // a part without headers
        } else if (headEnd != std::string_view::npos && headEnd < next) {
            part.headers = parseHeaderLines(body.substr(pos, headEnd + 2 - pos));
            dataStart = headEnd + 4;
        } else {
            return false;
        }
        // Catches a part whose opening CRLF is itself the start of the next delimiter, where data
        // would begin past it.
        if (next < dataStart) {
            return false;
        }
        part.data = std::string(body.substr(dataStart, next - dataStart));
        if (auto disposition = part.header("Content-Disposition")) {
            // A part without a name gets an empty one; hasFilename tells filename="" apart from no
            // filename at all.
            part.name = headerParameter(*disposition, "name").value_or("");
            if (auto filename = headerParameter(*disposition, "filename")) {
                part.filename = *filename;
                part.hasFilename = true;
            }
        }
        parts.push_back(std::move(part));
        // Moves past the delimiter to the "--" or CRLF that the next pass checks.
        pos = next + separator.size();
    }
}

} // namespace vmrdev
