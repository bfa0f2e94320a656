#include "csv/StringArena.h"

#include "model/HugePages.h"

#include <algorithm>
#include <cstring>
#include <new>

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

void TStringArena::NewBlock(qsizetype atLeast)
{
    FNextChars = std::clamp(FNextChars * 2, kFirstBlockChars, kLargestBlockChars);
    const qsizetype capacity = std::max(FNextChars, atLeast);
    const auto [block, data] = TBlockData::allocate(capacity);
    if (!block)
        throw std::bad_alloc();
    Release();
    FBlock = block;
    FFree = data;
    FRoom = capacity;
    // The blocks of a big file are filled one after another: better in 2 MiB steps than in 4 KiB ones.
    if (capacity == kLargestBlockChars)
        AdviseHugePages(data, std::size_t(capacity) * sizeof(char16_t));
}

void TStringArena::Release()
{
    if (FBlock && !FBlock->deref())
        TBlockData::deallocate(FBlock);
    FBlock = nullptr;
    FFree = nullptr;
    FRoom = 0;
}
