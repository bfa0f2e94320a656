/*
 * Turns one safebox listing reply into a TBoxLevel and supplies the label and type tests used
 * while walking levels. ParseSafeboxLevel reads each object element's four fields as text through
 * JsonText and converts the id with DecimalInteger. It stops at the first element that fails,
 * keeping the elements before it.
 */
#include "server/SafeboxListing.h"

#include "server/JsonReader.h"

namespace {

// How a bad id looks in a message: its text, cut short, or its JSON kind.
QString JsonIdShape(const rapidjson::Value& value)
{
    // Arrays and objects are named by kind rather than printed, so a large nested id cannot flood
    // the message; any other value shows at most 40 characters, followed by "..." when it was cut.
    if (value.IsArray())
        return QStringLiteral("an array");
    if (value.IsObject())
        return QStringLiteral("an object");
    const QString text = JsonText(value);
    return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
}

} // namespace

TBoxLevel ParseSafeboxLevel(const QByteArray& body)
{
    TBoxLevel level;
    rapidjson::Document document;
    if (!ParseJsonObject(body, document)) {
        level.Fault = QStringLiteral("The safebox list reply is not a JSON object");
        return level;
    }
    const rapidjson::Value* boxes = JsonMember(document, "safeboxes");
    if (!boxes || !boxes->IsArray())
        return level;
    // Position counts every array item, including skipped non-object ones, so a fault points at
    // the item's place in the reply: in [1, {bad}] the bad element is reported as entry 2.
    int position = 0;
    for (const rapidjson::Value& item : boxes->GetArray()) {
        ++position;
        if (!item.IsObject())
            continue;
        TBoxElement element;
        for (const auto& [key, field] : {std::pair{"name", &element.Name}, std::pair{"ownerName", &element.Owner},
                                         std::pair{"id", &element.IdText}, std::pair{"type", &element.Type}}) {
            const rapidjson::Value* value = JsonMember(item, key);
            if (!value) {
                level.Fault =
                    QStringLiteral("Safebox list entry %1 has no \"%2\"").arg(position).arg(QLatin1String(key));
                return level;
            }
            *field = JsonText(*value);
        }
        // An id that is not a whole number (a fraction, null, an array, hex
        // text, one beyond 32 bits) names no safebox: guessing one could send
        // the accounts somewhere else.
        const std::optional<int> id = DecimalInteger(element.IdText);
        if (!id) {
            level.Fault = QStringLiteral("Safebox list entry %1 (\"%2\") has an id that is not a whole number: %3")
                              .arg(position)
                              .arg(element.Name.left(200), JsonIdShape(*JsonMember(item, "id")));
            return level;
        }
        element.Id = *id;
        level.Elements.push_back(std::move(element));
    }
    return level;
}

QString SafeboxLabel(const QString& name, const QString& owner, const QString& prefix)
{
    if (!owner.isEmpty())
        return name + QStringLiteral(" \u25CF ") + owner;
    if (!prefix.isEmpty())
        return prefix + u'/' + name;
    return name;
}

bool IsLeafType(const QString& type)
{
    return type.compare(u"REGULAR", Qt::CaseInsensitive) == 0 || type.compare(u"SAFEBOX", Qt::CaseInsensitive) == 0;
}
