#pragma once

#include <QStringView>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The most lines a sheet holds: rows are numbered with int.
inline constexpr std::int64_t kMaxCsvRows = std::numeric_limits<int>::max();
// Throws EFileError for a document of more lines than a sheet holds.
[[noreturn]] void TooManyCsvLines();

// The lines of one sheet, stored back to back in large blocks of UTF-16 text
// rather than as one string object per line: a million-line file then costs
// its characters plus a few bytes per line, and loading does not allocate per line.
class TCsvLines
{
public:
    qsizetype Count() const { return qsizetype(FRefs.size()); }
    // Valid until the next change of this store.
    QStringView At(qsizetype index) const;
    void Append(QStringView line);
    void AppendEmpty(qsizetype count);
    void Replace(qsizetype index, QStringView line);
    void Clear();
    void Swap(TCsvLines& other) noexcept;

private:
    struct TRef
    {
        std::uint32_t Block = 0;
        std::uint32_t Offset = 0;
        std::uint32_t Length = 0;
    };
    struct TBlock
    {
        std::unique_ptr<char16_t[]> Data;
        std::size_t Capacity = 0;
        std::size_t Used = 0;
    };

    TRef Store(QStringView line);

    std::vector<TBlock> FBlocks;
    std::vector<TRef> FRefs;
    std::size_t FCurrentBlock = 0; // the block short lines go to
};
