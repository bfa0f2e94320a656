#include "csv/UniqueName.h"

size_t qHash(const TNameList::TKey& key, size_t seed) noexcept
{
    // Consistent with the case-blind comparison: letters are hashed case-folded.
    // Surrogates are left out, so the hash cannot disagree with the comparison
    // on how characters beyond the basic plane fold.
    size_t hash = seed ^ size_t(key.Name.size());
    for (QChar ch : key.Name) {
        if (ch.isSurrogate())
            continue;
        hash = hash * 1000003u ^ ch.toCaseFolded().unicode();
    }
    return hash;
}

QString UniqueName(TNameList& names, const QString& name)
{
    const auto found = names.FNames.find(TNameList::TKey{name});
    if (found == names.FNames.end()) {
        names.Add(name);
        return name;
    }
    int suffix = found.value();
    QString candidate;
    do {
        candidate = name + u'(' + QString::number(suffix) + u')';
        ++suffix;
    } while (names.Contains(candidate));
    found.value() = suffix;
    names.Add(candidate);
    return candidate;
}
