/*
 * Extracts a message and subject from a server reply body that has one of two error forms. The
 * cheap "err," prefix test runs before any JSON parsing. Any shape mismatch yields nullopt, never
 * a partial reply.
 */
#include "server/ErrorReply.h"

#include "server/JsonReader.h"

std::optional<TErrorReply> ParseErrorReply(const QByteArray& body)
{
    if (body.size() >= 4 && qstrnicmp(body.constData(), "err,", 4) == 0)
        return TErrorReply{QString::fromUtf8(body.mid(4)), QString()};

    rapidjson::Document document;
    if (!ParseJsonObject(body, document))
        return std::nullopt;
    const rapidjson::Value* msg = JsonMember(document, "msg");
    // The first element is indexed only after Empty() is checked, so an empty "msg" array is
    // rejected rather than read.
    if (!msg || !msg->IsArray() || msg->Empty() || !(*msg)[0].IsObject())
        return std::nullopt;
    const rapidjson::Value& first = (*msg)[0];
    const rapidjson::Value* severity = JsonMember(first, "severity");
    const rapidjson::Value* message = JsonMember(first, "message");
    const rapidjson::Value* subject = JsonMember(first, "subject");
    if (!severity || !message || JsonText(*severity).compare(u"ERROR", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return TErrorReply{JsonText(*message), subject ? JsonText(*subject) : QString()};
}
