#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The server's message and the field it objected to, from an error reply.
struct TErrorReply
{
    QString Message;
    QString Subject;
};

// Recognises the two error forms of the server: a body starting with "err,"
// (any case), whose rest is the message; or a JSON object whose "msg" array
// starts with an object of severity "ERROR" (any case), giving its "message"
// and "subject". Anything else gives nothing. A first entry without "message"
// is not taken as a recognised error; one without "subject" has an empty one.
std::optional<TErrorReply> ParseErrorReply(const QByteArray& body);
