#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// One element of a listing reply, every field read as text.
struct TBoxElement
{
    QString Name;
    QString Owner;
    QString IdText;
    int Id = 0;
    QString Type;
};

// What one listing reply holds: its object elements in array order, up to the
// first one that lacks a field or whose id is not an integer. Fault then
// describes that element (or a reply that is not JSON); the walk stops the
// level there.
struct TBoxLevel
{
    std::vector<TBoxElement> Elements;
    std::optional<QString> Fault;
};

// Reads {"safeboxes":[...]}. A JSON object without that array is an empty
// level; a reply that is not a JSON object at all is a fault.
TBoxLevel ParseSafeboxLevel(const QByteArray& body);

// "name ● owner" when there is an owner, else "prefix/name", else "name".
QString SafeboxLabel(const QString& name, const QString& owner, const QString& prefix);

// "REGULAR" and "SAFEBOX" (any case) are safeboxes; every other type is a container.
bool IsLeafType(const QString& type);

// One safebox of the list: its label and the server's id for it.
struct TSafeboxEntry
{
    QString Text;
    int Id = -1;
};
using TSafeboxList = std::vector<TSafeboxEntry>;
