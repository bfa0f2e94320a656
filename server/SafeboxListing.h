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
    QString Type;
};

// What one listing reply holds: its object elements in array order, up to the
// first one that lacks a field. Fault then describes that element; the walk
// stops the level there.
struct TBoxLevel
{
    std::vector<TBoxElement> Elements;
    std::optional<QString> Fault;
};

// Reads {"safeboxes":[...]}; a reply that is not such an object is an empty level.
TBoxLevel ParseSafeboxLevel(const QByteArray& body);

// "name ● owner" when there is an owner, else "prefix/name", else "name".
QString SafeboxLabel(const QString& name, const QString& owner, const QString& prefix);

// "REGULAR" and "SAFEBOX" (any case) are safeboxes; every other type is a container.
bool IsLeafType(const QString& type);

// One safebox of the list: its label and its id (-1 when the server's id is not an integer).
struct TSafeboxEntry
{
    QString Text;
    int Id = -1;
};
using TSafeboxList = std::vector<TSafeboxEntry>;
