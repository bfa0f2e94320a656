/*
 * Builds the accounts to import and their attached files, turning each ANSI text into a QString
 * with FromAnsi. Accounts of exactly TKeePass2VmrEntry's size are cut from one shared fixed-size
 * pool by the class's own new and delete, which test the size the same way so that every block
 * goes back to where it came from. An account owns its attachment records, and each record points
 * at its entry's bytes without copying them.
 */
#include "model/KeeTypes.h"

#include "model/AnsiCodePage.h"
#include "model/Errors.h"
#include "model/FixedPool.h"

namespace {

// Blocks are sized to one account, so only objects of exactly that size may be placed in them.
TFixedPool& EntryPool()
{
    // Never destroyed: an account may outlive every other static object.
    static TFixedPool* const pool = new TFixedPool(sizeof(TKeePass2VmrEntry));
    return *pool;
}

} // namespace

TDataFileEntry::TDataFileEntry(PPwEntry entry)
    : FEntry(entry), FName(FromAnsi(entry->pszBinaryDesc)), FSize(std::int64_t(entry->uBinaryDataLen)),
      FPtr(entry->pBinaryData)
{
}

void* TKeePass2VmrEntry::operator new(std::size_t size)
{
    // A larger object is a derived class, which the pool's blocks cannot hold.
    return size == sizeof(TKeePass2VmrEntry) ? EntryPool().Allocate() : ::operator new(size);
}

void TKeePass2VmrEntry::operator delete(void* entry, std::size_t size) noexcept
{
    if (size == sizeof(TKeePass2VmrEntry))
        EntryPool().Free(entry);
    else
        ::operator delete(entry);
}

TKeePass2VmrEntry::TKeePass2VmrEntry(const QString& title) : FTitle(title) {}

TKeePass2VmrEntry::TKeePass2VmrEntry(PTChar title) : FTitle(FromAnsi(title)) {}

void TKeePass2VmrEntry::SetDomain(PTChar value) { FDomain = FromAnsi(value); }
void TKeePass2VmrEntry::SetUserName(PTChar value) { FUserName = FromAnsi(value); }
void TKeePass2VmrEntry::SetURL(PTChar value) { FURL = FromAnsi(value); }
void TKeePass2VmrEntry::SetTags(PTChar value) { FTags = FromAnsi(value); }
void TKeePass2VmrEntry::SetNotes(PTChar value) { FNotes = FromAnsi(value); }
void TKeePass2VmrEntry::SetDescription(PTChar value) { FDescription = FromAnsi(value); }
void TKeePass2VmrEntry::SetPassword(PTChar value) { FPassword = FromAnsi(value); }

void TKeePass2VmrEntry::AddDataFile(PPwEntry entry)
{
    // An entry with no bytes or, below, no name adds nothing.
    if (!entry || entry->uBinaryDataLen == 0)
        return;
    auto file = std::make_unique<TDataFileEntry>(entry);
    if (file->Name().isEmpty())
        return;
    FDataFiles.push_back(std::move(file));
}

const TDataFileEntry& TKeePass2VmrEntry::GetDataFiles(int index) const
{
    // With two files, -1 and 2 throw; 0 and 1 return.
    if (index < 0 || index >= DataFilesCount())
        throw EListError(ListIndexMessage(index));
    return *FDataFiles[size_t(index)];
}
