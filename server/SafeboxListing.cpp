#include "server/SafeboxListing.h"

#include "server/JsonReader.h"

TBoxLevel ParseSafeboxLevel(const QByteArray& body)
{
    TBoxLevel level;
    rapidjson::Document document;
    if (!ParseJsonObject(body, document))
        return level;
    const rapidjson::Value* boxes = JsonMember(document, "safeboxes");
    if (!boxes || !boxes->IsArray())
        return level;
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
