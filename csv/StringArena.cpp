#include "csv/StringArena.h"

#include "model/HugePages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

using TBlockData = QTypedArrayData<char16_t>;

// Blocks start small, so that a short file costs little, and double up to this.
constexpr qsizetype kFirstBlockChars = qsizetype(1) << 12;
constexpr qsizetype kLargestBlockChars = qsizetype(1) << 23; // 16 MiB
// Longer texts get an allocation of their own rather than a block's tail.
constexpr qsizetype kOwnAllocationFrom = qsizetype(1) << 14;

} // namespace

TStringArena::~TStringArena()
{
    Release();
    FWarmer.Join();
    if (FSpare.Header)
        TBlockData::deallocate(FSpare.Header);
}

QString TStringArena::Copy(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0)
        return QString();
    if (size >= kOwnAllocationFrom)
        return text.toString();
    // QString promises a terminating U+0000 after its characters.
    if (FRoom < size + 1)
        NewBlock(size + 1);
    std::memcpy(FFree, text.utf16(), std::size_t(size) * sizeof(char16_t));
    FFree[size] = u'\0';
    FBlock->ref();
    QString result(QString::DataPointer(FBlock, FFree, size));
    FFree += size + 1;
    FRoom -= size + 1;
    return result;
}

TStringArena::TBlock TStringArena::Allocate(qsizetype capacity)
{
    // The blocks of a big file are filled one after another: better in 2 MiB
    // steps than in 4 KiB ones. Their characters start on a 2 MiB boundary, so
    // that no page of them is left small; the header sits in the padding before.
    const bool large = capacity == kLargestBlockChars;
    QArrayData* header = nullptr;
    void* data = QArrayData::allocate(&header, sizeof(char16_t),
                                      large ? qsizetype(kHugePageBytes) : qsizetype(alignof(TBlockData::AlignmentDummy)),
                                      capacity, QArrayData::KeepSize);
    if (!header)
        throw std::bad_alloc();
    if (large)
        AdviseHugePages(data, std::size_t(capacity) * sizeof(char16_t));
    return {static_cast<TBlockData*>(header), static_cast<char16_t*>(data)};
}

void TStringArena::NewBlock(qsizetype atLeast)
{
    FNextChars = std::clamp(FNextChars * 2, kFirstBlockChars, kLargestBlockChars);
    const qsizetype capacity = std::max(FNextChars, atLeast);
    const bool largest = capacity == kLargestBlockChars;
    if (largest && !FSpare.Header)
        FSpare = Allocate(capacity);
    const TBlock block = largest ? std::exchange(FSpare, TBlock{}) : Allocate(capacity);
    Release();
    FBlock = block.Header;
    FFree = block.Data;
    FRoom = capacity;
    if (largest) {
        FSpare = Allocate(capacity);
        FWarmer.Start(FSpare.Data, std::size_t(capacity) * sizeof(char16_t));
    }
}

void TStringArena::Release()
{
    if (FBlock && !FBlock->deref())
        TBlockData::deallocate(FBlock);
    FBlock = nullptr;
    FFree = nullptr;
    FRoom = 0;
}
