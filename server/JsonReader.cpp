/*
 * Reads the server's JSON. ParseJsonObject fills a document, JsonMember and JsonText look up
 * members and render scalars as text, and DecimalInteger turns such text into an int. Since
 * numbers are parsed as strings, JsonText's number branch serves only documents parsed some other
 * way.
 */
#include "server/JsonReader.h"

#include <limits>

bool ParseJsonObject(const QByteArray& body, rapidjson::Document& document)
{
    // Iterative parsing keeps nesting off the call stack; numbers as strings
    // keep their exact text.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    document.Parse<flags>(body.constData(), size_t(body.size()));
    // A valid document whose top level is an array or scalar still gives false.
    return !document.HasParseError() && document.IsObject();
}

const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    // RapidJSON keeps duplicate keys and searches from the first pair.
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

QString JsonText(const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kStringType:
        // Numbers parsed by ParseJsonObject arrive here too, as their text.
        return QString::fromUtf8(value.GetString(), qsizetype(value.GetStringLength()));
    case rapidjson::kNumberType:
        if (value.IsInt64())
            return QString::number(value.GetInt64());
        if (value.IsUint64())
            return QString::number(value.GetUint64());
        // A number that fits neither 64-bit type falls back to a double printed with 17
        // significant digits.
        return QString::number(value.GetDouble(), 'g', 17);
    case rapidjson::kTrueType:
        return QStringLiteral("true");
    case rapidjson::kFalseType:
        return QStringLiteral("false");
    case rapidjson::kNullType:
        return QStringLiteral("null");
    case rapidjson::kObjectType:
    case rapidjson::kArrayType:
        break;
    }
    return {};
}

std::optional<int> DecimalInteger(const QString& text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // An empty text, or a lone sign, is rejected here.
    if (pos == text.size())
        return std::nullopt;
    long long value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Stopping at INT_MAX + 1 keeps the sum from overflowing long long however many digits
        // follow, yet lets "-2147483648" through until the sign is applied.
        if (value > std::numeric_limits<int>::max() + 1LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // E.g. "+2147483648" stays positive and is rejected, while "-2147483648" becomes INT_MIN and
    // is accepted.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}
