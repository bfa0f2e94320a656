/*
 * Copies each line into char16_t blocks and keeps only a reference of block, offset and length per
 * line; an empty line takes a zero reference and no storage. Short lines fill the current shared
 * block, whose successor doubles in size up to a cap, while long lines get a block of their own.
 * Replace leaves the old text in its block, and only Clear gives memory back.
 */
#include "csv/CsvLines.h"

#include "model/Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Short lines share blocks of up to this many characters; a longer line gets a block of its own.
constexpr std::size_t kBlockChars = std::size_t(1) << 18;
// A quarter of a block: lines of 65536 characters or more get their own block.
constexpr std::size_t kOwnBlockFrom = kBlockChars / 4;
// Shared blocks start small and double, so that a file of a few lines costs little.
constexpr std::size_t kFirstBlockChars = std::size_t(1) << 12;

} // namespace

void TooManyCsvLines()
{
    throw EFileError(QStringLiteral("Too many lines"));
}

QStringView TCsvLines::At(qsizetype index) const
{
    const TRef& ref = FRefs[size_t(index)];
    // Zero-length references, from empty lines and AppendEmpty, never index FBlocks, which may
    // then be empty.
    if (ref.Length == 0)
        return {};
    return QStringView(FBlocks[ref.Block].Data.get() + ref.Offset, qsizetype(ref.Length));
}

void TCsvLines::Append(QStringView line)
{
    if (std::int64_t(FRefs.size()) >= kMaxCsvRows)
        TooManyCsvLines();
    const TRef ref = Store(line);
    FRefs.push_back(ref);
}

void TCsvLines::AppendEmpty(qsizetype count)
{
    if (count <= 0)
        return;
    if (std::int64_t(FRefs.size()) + count > kMaxCsvRows)
        TooManyCsvLines();
    // The added references have length 0, so they read back as empty lines and store no text.
    FRefs.resize(FRefs.size() + size_t(count));
}

void TCsvLines::Replace(qsizetype index, QStringView line)
{
    // The old text stays unused in its block; rewriting lines is rare.
    FRefs[size_t(index)] = Store(line);
}

void TCsvLines::Clear()
{
    FBlocks.clear();
    FRefs.clear();
    // With no blocks left, the next short line starts over from the smallest first block.
    FCurrentBlock = 0;
}

void TCsvLines::Swap(TCsvLines& other) noexcept
{
    FBlocks.swap(other.FBlocks);
    FRefs.swap(other.FRefs);
    std::swap(FCurrentBlock, other.FCurrentBlock);
}

TCsvLines::TRef TCsvLines::Store(QStringView line)
{
    const auto length = size_t(line.size());
    if (length == 0)
        return {};
    // The offset and length in TRef are 32 bits wide.
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw EFileError(QStringLiteral("Line too long"));

    const auto newBlock = [this](std::size_t capacity) {
        if (FBlocks.size() >= std::numeric_limits<std::uint32_t>::max())
            TooManyCsvLines();
        FBlocks.push_back(TBlock{std::make_unique_for_overwrite<char16_t[]>(capacity), capacity, 0});
        return FBlocks.size() - 1;
    };

    std::size_t block;
    if (length >= kOwnBlockFrom) {
        block = newBlock(length);
    } else {
        if (FBlocks.empty() || FBlocks[FCurrentBlock].Capacity - FBlocks[FCurrentBlock].Used < length) {
            // The first block holds 4096 characters; each full block is followed by one of twice
            // its size (8192, 16384 and so on) but never more than 262144 and never less than the
            // line. A block without room for the line keeps its unused tail.
            const std::size_t grown = FBlocks.empty() ? kFirstBlockChars : FBlocks[FCurrentBlock].Capacity * 2;
            FCurrentBlock = newBlock(std::clamp(grown, length, kBlockChars));
        }
        block = FCurrentBlock;
    }
    TBlock& target = FBlocks[block];
    std::memcpy(target.Data.get() + target.Used, line.utf16(), length * sizeof(char16_t));
    // The offset fits 32 bits: a shared block holds at most kBlockChars, and an own block starts
    // at offset 0.
    const TRef ref{std::uint32_t(block), std::uint32_t(target.Used), std::uint32_t(length)};
    target.Used += length;
    return ref;
}
