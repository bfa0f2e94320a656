#pragma once

// The hexadecimal digits by value, upper case, for the escapes of forms, JSON
// strings and quoted-printable text.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";
