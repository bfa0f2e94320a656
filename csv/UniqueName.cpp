#include "csv/UniqueName.h"

#include <QVarLengthArray>

TNameList::TKey TNameList::TKey::Of(const QString& name)
{
    // Consistent with the case-blind comparison: letters are hashed case-folded.
    // Surrogates are left out, so the hash cannot disagree with the comparison
    // on how characters beyond the basic plane fold.
    QVarLengthArray<char16_t, 128> folded;
    for (QChar ch : name) {
        const char16_t unit = ch.unicode();
        if (unit < 0x80)
            folded.append(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
        else if (!ch.isSurrogate())
            folded.append(ch.toCaseFolded().unicode());
    }
    return TKey{name, qHash(QStringView(folded.constData(), folded.size()), 0)};
}

QString UniqueName(TNameList& names, const QString& name)
{
    const TNameList::TKey key = TNameList::TKey::Of(name);
    int& hint = names.FNames[key];
    if (hint == 0) {
        hint = TNameList::kFirstSuffix;
        return name;
    }
    int suffix = hint;
    QString candidate;
    do {
        candidate = name + u'(' + QString::number(suffix) + u')';
        ++suffix;
    } while (names.Contains(candidate));
    // Adding the candidate may move the entries: the hint is updated first.
    hint = suffix;
    names.Add(candidate);
    return candidate;
}
