#pragma once

#include <QHash>
#include <QString>

// The names given in one load, compared without regard to letter case.
class TNameList
{
public:
    bool Contains(const QString& name) const { return FNames.contains(TKey{name}); }
    void Add(const QString& name) { FNames.insert(TKey{name}, 2); }
    qsizetype Count() const { return FNames.size(); }

private:
    friend QString UniqueName(TNameList& names, const QString& name);

    struct TKey
    {
        QString Name;
        friend bool operator==(const TKey& a, const TKey& b)
        {
            return a.Name.compare(b.Name, Qt::CaseInsensitive) == 0;
        }
    };
    friend size_t qHash(const TKey& key, size_t seed) noexcept;

    // Each name with the first suffix worth trying for names built on it: every
    // smaller suffix was taken when it was last looked for, and names are never
    // removed, so the search need not start again from 2.
    QHash<TKey, int> FNames;
};

QString UniqueName(TNameList& names, const QString& name);
