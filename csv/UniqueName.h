#pragma once

#include <QHash>
#include <QString>

// The names given in one load, compared without regard to letter case.
class TNameList
{
public:
    bool Contains(const QString& name) const { return FNames.contains(TKey::Of(name)); }
    void Add(const QString& name) { FNames.insert(TKey::Of(name), kFirstSuffix); }
    qsizetype Count() const { return FNames.size(); }

private:
    friend QString UniqueName(TNameList& names, const QString& name);

    static constexpr int kFirstSuffix = 2;

    // A name with its case-blind hash, kept so that probing compares numbers
    // before it compares texts.
    struct TKey
    {
        QString Name;
        size_t Hash = 0;

        static TKey Of(const QString& name);
        friend bool operator==(const TKey& a, const TKey& b)
        {
            return a.Hash == b.Hash && a.Name.compare(b.Name, Qt::CaseInsensitive) == 0;
        }
        friend size_t qHash(const TKey& key, size_t seed) noexcept { return key.Hash ^ seed; }
    };

    // Each name with the first suffix worth trying for names built on it: every
    // smaller suffix was taken when it was last looked for, and names are never
    // removed, so the search need not start again from 2. Zero marks a slot
    // that was only just made.
    QHash<TKey, int> FNames;
};

QString UniqueName(TNameList& names, const QString& name);
