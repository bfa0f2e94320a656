#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vmrdev {

// application/x-www-form-urlencoded: "+" is a blank, %XX a byte. A malformed
// escape is kept as written, the way lenient servers read it.
std::string formDecode(std::string_view text);
std::vector<std::pair<std::string, std::string>> parseForm(std::string_view body);

// Quoted-printable (RFC 2045): "=XX" is a byte, "=" at a line end a soft break.
std::string quotedPrintableDecode(std::string_view text);

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// Number of Unicode code points in UTF-8 text (a stray byte counts as one).
std::size_t utf8Length(std::string_view text);

} // namespace vmrdev
