#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vmrdev {

struct THeaderLine
{
    std::string name;
    std::string value;
};

// One part of a multipart body, with its headers in the order they came.
struct TRecordedPart
{
    std::vector<THeaderLine> headers;
    std::string name;     // the Content-Disposition "name" parameter, as written
    std::string filename; // the Content-Disposition "filename" parameter, as written
    bool hasFilename = false;
    std::string data;

    std::optional<std::string> header(std::string_view headerName) const;
};

// Everything the server received for one request, kept byte for byte so that
// tests can check exactly what a client sent.
struct TRecordedRequest
{
    int index = 0; // arrival number, counted from 1 over the server's life
    bool tls = false;
    int remotePort = 0; // the client's port: equal for requests on one connection
    std::string method;
    std::string target; // as on the request line: path and query
    std::string path;
    std::string query; // without the "?"
    std::string version;
    std::vector<THeaderLine> headers; // in arrival order, duplicates kept
    std::vector<std::pair<std::string, std::string>> cookies;
    std::string rawHead;              // request line, header lines and the blank line, unchanged
    std::string body;                 // body bytes after any chunked transfer coding is removed
    std::vector<TRecordedPart> parts; // filled for multipart/form-data bodies

    // Values of every header with this name (names compared without regard to case).
    std::vector<std::string> headerValues(std::string_view headerName) const;
    std::optional<std::string> header(std::string_view headerName) const;
    std::optional<std::string> cookie(std::string_view cookieName) const;
};

// The value of the first pair with this key (compared exactly), as the server's
// readers of forms, JSON bodies and cookies take it.
std::optional<std::string> firstValue(const std::vector<std::pair<std::string, std::string>>& pairs,
                                      std::string_view key);

bool equalsNoCase(std::string_view a, std::string_view b);
bool containsNoCase(std::string_view text, std::string_view word);
std::string_view trimmed(std::string_view text);

// Fills method, target, path, query, version, headers and cookies from rawHead.
// Returns false when the request line cannot be read.
bool parseRequestHead(TRecordedRequest& request);

// The value of one parameter of a header such as Content-Type or Content-Disposition
// ("boundary", "name", "filename"); quotes are removed, escapes are kept as written.
std::optional<std::string> headerParameter(std::string_view headerValue, std::string_view parameter);

// Splits a multipart body by the boundary. Returns false when the body does not
// follow the multipart form (parts found up to the fault are kept).
bool parseMultipart(std::string_view body, std::string_view boundary, std::vector<TRecordedPart>& parts);

} // namespace vmrdev
