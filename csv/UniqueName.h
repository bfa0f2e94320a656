#pragma once

#include "model/HugePages.h"

#include <QString>

#include <cstdint>
#include <vector>

// The names given in one load, compared without regard to letter case.
// An open-addressing table of small slots over a list of the names: a lookup
// mostly compares numbers, and growing moves slots only, never the names.
class TNameList
{
public:
    bool Contains(const QString& name) const;
    void Add(const QString& name);
    qsizetype Count() const { return qsizetype(FNames.size()); }
    // Makes room for count names in all, so that the table need not grow on the way.
    void Reserve(std::size_t count);

    // The first step of UniqueName, taken early: makes room for one more name,
    // returns the hash of name and starts fetching the slot where its search
    // begins, so that work done in between hides the wait for memory. Hand the
    // hash to UniqueName before adding any other name.
    std::uint64_t Prepare(const QString& name);

private:
    friend QString UniqueName(TNameList& names, const QString& name, std::uint64_t hash);

    struct TSlot
    {
        std::uint64_t Hash; // kept, so that growing the table need not hash the names again
        std::int32_t Hint;  // the first suffix worth trying for names built on this one
        std::uint32_t Name; // position in FNames plus one; 0 marks a free slot
    };

    static std::uint64_t HashOf(const QString& name);
    // The slot holding name, or the free slot where it belongs.
    std::size_t Find(const QString& name, std::uint64_t hash) const;
    void Insert(std::size_t slot, const QString& name, std::uint64_t hash);
    // Makes room for one more name, growing the table at half load.
    void MakeRoom();
    void Rehash(std::size_t slotCount);

    // A power of two of slots, or none before the first name.
    TLargeArray<TSlot> FSlots; // all zero bytes: every slot free
    std::size_t FSlotCount = 0;
    std::vector<QString, THugePageAllocator<QString>> FNames;
    // Faults in the room Reserve made for the names; joined before the list
    // moves and before it goes, so it never works on memory given back.
    TPageWarmer FNamesWarmer;
};

// name, or name followed by "(N)" with the first N from 2 on, so that the
// result is not yet in names (compared without letter case); adds the result.
// Every smaller suffix was taken when a name was last looked for, and names are
// never removed, so the search goes on from where it ended for that name.
QString UniqueName(TNameList& names, const QString& name);
// The same, for a name already handed to names.Prepare, which gave hash.
QString UniqueName(TNameList& names, const QString& name, std::uint64_t hash);
