// Feeds one server reply to both readers of replies: the error-form reader and
// the safebox listing reader (and through them the JSON reader).
//
// Besides crashes, stack exhaustion and leaks, two properties must hold: a
// body that starts with "err," in any case is always recognised, with the rest
// as its message; and a listing level never holds more elements than the
// reply has objects.
#include "server/ErrorReply.h"
#include "server/SafeboxListing.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::optional<TErrorReply> error = ParseErrorReply(body);
    if (body.size() >= 4 && body.left(4).toLower() == "err,") {
        if (!error || error->Message != QString::fromUtf8(body.mid(4)) || !error->Subject.isEmpty())
            std::abort();
    }

    const TBoxLevel level = ParseSafeboxLevel(body);
    if (qsizetype(level.Elements.size()) > body.count('{'))
        std::abort();
    return 0;
}
