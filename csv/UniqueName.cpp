/*
 * Keeps the set of names given in one load, compared without letter case, and hands out names that
 * are not yet in it. Names sit in FNames in the order added, and FSlots is a power-of-two
 * open-addressing table whose slots hold a name's hash, its suffix hint and its FNames position
 * plus one. Every insertion calls MakeRoom first, so the table stays at most half full and the
 * linear probing in Find always reaches a free slot. UniqueName looks the name up once, tries
 * suffixes from the stored hint with Contains, then records the next hint before adding the
 * result.
 */
#include "csv/UniqueName.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>

namespace {

constexpr std::int32_t kFirstSuffix = 2;

} // namespace

std::uint64_t TNameList::HashOf(const QString& name)
{
    // Consistent with the case-blind comparison: letters are hashed case-folded.
    // Surrogates are left out, so the hash cannot disagree with the comparison
    // on how characters beyond the basic plane fold.
    QVarLengthArray<char16_t, 128> folded;
    // ASCII letters are lowered directly instead of through the general folding, so "Name" and
    // "NAME" both hash as "name".
    for (QChar ch : name) {
        const char16_t unit = ch.unicode();
        if (unit < 0x80)
            folded.append(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
        else if (!ch.isSurrogate())
            folded.append(ch.toCaseFolded().unicode());
    }
    // A fixed seed: the table must agree with itself, not with other processes.
    return qHash(QStringView(folded.constData(), folded.size()), size_t(0x9E3779B97F4A7C15u));
}

std::size_t TNameList::Find(const QString& name, std::uint64_t hash) const
{
    const std::size_t mask = FSlotCount - 1;
    // Linear probing from the hash's low bits; this needs a nonempty table, and it ends because
    // MakeRoom keeps at least half the slots free.
    for (std::size_t slot = std::size_t(hash) & mask;; slot = (slot + 1) & mask) {
        const TSlot& entry = FSlots[slot];
        if (entry.Name == 0)
            return slot;
        // The stored hash is checked first, so strings are compared only when all 64 bits match.
        if (entry.Hash == hash && FNames[entry.Name - 1].compare(name, Qt::CaseInsensitive) == 0)
            return slot;
    }
}

bool TNameList::Contains(const QString& name) const
{
    // An empty table has no slots to probe, so Contains answers false before the first name.
    return FSlotCount != 0 && FSlots[Find(name, HashOf(name))].Name != 0;
}

void TNameList::Add(const QString& name)
{
    MakeRoom();
    const std::uint64_t hash = HashOf(name);
    const std::size_t slot = Find(name, hash);
    if (FSlots[slot].Name == 0)
        Insert(slot, name, hash);
}

void TNameList::Insert(std::size_t slot, const QString& name, std::uint64_t hash)
{
    // push_back is about to reallocate the list, so the warmer must stop touching the old storage
    // first.
    if (FNames.size() == FNames.capacity())
        FNamesWarmer.Join();
    FNames.push_back(name);
    // Name stores the new size, which is the index plus one, so 0 still marks a free slot; a new
    // name's hint starts at 2.
    FSlots[slot] = TSlot{hash, kFirstSuffix, std::uint32_t(FNames.size())};
}

void TNameList::MakeRoom()
{
    // With 16 slots, adding the ninth name gives (8+1)*2 = 18 > 16, so the table doubles to 32;
    // the eighth name still fits in 16.
    if (FSlotCount == 0)
        Rehash(16);
    else if ((FNames.size() + 1) * 2 > FSlotCount)
        Rehash(FSlotCount * 2);
}

void TNameList::Reserve(std::size_t count)
{
    std::size_t slotCount = FSlotCount == 0 ? 16 : FSlotCount;
    // For count 100 the slot count goes 16, 32, 64, 128, 256, the first that reaches 200, so the
    // table stays at half load.
    while (slotCount < count * 2)
        slotCount *= 2;
    if (slotCount > FSlotCount)
        Rehash(slotCount);
    if (count > FNames.capacity()) {
        FNamesWarmer.Join();
        FNames.reserve(count);
        FNamesWarmer.Start(FNames.data() + FNames.size(), (FNames.capacity() - FNames.size()) * sizeof(QString));
    }
}

std::uint64_t TNameList::Prepare(const QString& name)
{
    MakeRoom();
    const std::uint64_t hash = HashOf(name);
    __builtin_prefetch(&FSlots[std::size_t(hash) & (FSlotCount - 1)]);
    return hash;
}

void TNameList::Rehash(std::size_t slotCount)
{
    // Lookups land anywhere in the table: huge pages spare them most TLB misses.
    TLargeArray<TSlot> table(slotCount);
    const std::size_t mask = slotCount - 1;
    // Entries are placed again by their kept hash without comparing names, since they are already
    // distinct; FNames positions do not change.
    for (std::size_t i = 0; i < FSlotCount; ++i) {
        const TSlot& entry = FSlots[i];
        if (entry.Name == 0)
            continue;
        std::size_t slot = std::size_t(entry.Hash) & mask;
        while (table[slot].Name != 0)
            slot = (slot + 1) & mask;
        table[slot] = entry;
    }
    FSlots = std::move(table);
    FSlotCount = slotCount;
}

QString UniqueName(TNameList& names, const QString& name)
{
    return UniqueName(names, name, names.Prepare(name));
}

QString UniqueName(TNameList& names, const QString& name, std::uint64_t hash)
{
    names.MakeRoom();
    const std::size_t slot = names.Find(name, hash);
    if (names.FSlots[slot].Name == 0) {
        names.Insert(slot, name, hash);
        return name;
    }
    // For "Col" already present, the first call tries "Col(2)"; if that is free it is returned and
    // the hint becomes 3, so the next call for "Col" starts at "Col(3)".
    std::int32_t suffix = names.FSlots[slot].Hint;
    QString candidate;
    candidate.reserve(name.size() + 13);
    do {
        candidate.resize(0);
        candidate.append(name).append(u'(').append(QString::number(suffix)).append(u')');
        ++suffix;
    } while (names.Contains(candidate));
    // Adding the candidate may move the slots: the hint is stored first.
    names.FSlots[slot].Hint = suffix;
    names.Add(candidate);
    return candidate;
}
