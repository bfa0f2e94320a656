#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Zero-terminated 8-bit text in the system's ANSI code page.
using PTChar = const char*;
using PByte = const std::uint8_t*;

// The entry record of a KeePass 1.x database, reduced to the attachment that the
// account model reads. Nothing in this program fills one from a database; the
// type exists so that accounts can carry attached files.
struct TPwEntry
{
    PTChar pszBinaryDesc = nullptr;
    PByte pBinaryData = nullptr;
    std::uint32_t uBinaryDataLen = 0;
};
using PPwEntry = const TPwEntry*;

// One file attached to an account. It points into the source entry's bytes and
// owns neither the entry nor the bytes.
class TDataFileEntry
{
public:
    explicit TDataFileEntry(PPwEntry entry);

    const QString& Name() const { return FName; }
    std::int64_t Size() const { return FSize; }
    PByte Ptr() const { return FPtr; }

private:
    PPwEntry FEntry;
    QString FName;
    std::int64_t FSize;
    PByte FPtr;
};

// One account to import: the texts of a stored credential, its attached files
// and whether it is ticked for the import.
class TKeePass2VmrEntry
{
public:
    explicit TKeePass2VmrEntry(const QString& title);
    explicit TKeePass2VmrEntry(PTChar title);

    TKeePass2VmrEntry(const TKeePass2VmrEntry&) = delete;
    TKeePass2VmrEntry& operator=(const TKeePass2VmrEntry&) = delete;

    // Accounts come by the million from big files: they share a pool rather
    // than taking one heap allocation each.
    static void* operator new(std::size_t size);
    static void operator delete(void* entry, std::size_t size) noexcept;

    const QString& Title() const { return FTitle; }

    const QString& Domain() const { return FDomain; }
    const QString& UserName() const { return FUserName; }
    const QString& URL() const { return FURL; }
    const QString& Tags() const { return FTags; }
    const QString& Notes() const { return FNotes; }
    const QString& Description() const { return FDescription; }
    const QString& Password() const { return FPassword; }

    void SetDomain(const QString& value) { FDomain = value; }
    void SetUserName(const QString& value) { FUserName = value; }
    void SetURL(const QString& value) { FURL = value; }
    void SetTags(const QString& value) { FTags = value; }
    void SetNotes(const QString& value) { FNotes = value; }
    void SetDescription(const QString& value) { FDescription = value; }
    void SetPassword(const QString& value) { FPassword = value; }
    // Taking a text over spares the reference count a round trip, which adds
    // up over a million accounts.
    void SetUserName(QString&& value) { FUserName = std::move(value); }
    void SetURL(QString&& value) { FURL = std::move(value); }
    void SetTags(QString&& value) { FTags = std::move(value); }
    void SetNotes(QString&& value) { FNotes = std::move(value); }
    void SetDescription(QString&& value) { FDescription = std::move(value); }
    void SetPassword(QString&& value) { FPassword = std::move(value); }

    // The same fields from ANSI text; a null pointer empties the field.
    void SetDomain(PTChar value);
    void SetUserName(PTChar value);
    void SetURL(PTChar value);
    void SetTags(PTChar value);
    void SetNotes(PTChar value);
    void SetDescription(PTChar value);
    void SetPassword(PTChar value);

    bool Selected() const { return FSelected; }
    void SetSelected(bool value) { FSelected = value; }
    void ToogleSelected() { FSelected = !FSelected; }

    // Where the account came from in its CSV file: the line on which its record
    // starts (for a person looking in an editor) and the record's number, the
    // row (to pick the record again from the same file read the same way).
    // 0 when the account was not read from a file.
    std::int64_t SourceLine() const { return FSourceLine; }
    void SetSourceLine(std::int64_t value) { FSourceLine = value; }
    std::int32_t SourceRow() const { return FSourceRow; }
    void SetSourceRow(std::int32_t value) { FSourceRow = value; }

    // Appends the entry's attachment, if it has a length and a name.
    void AddDataFile(PPwEntry entry);
    // Throws EListError for a position outside 0 .. DataFilesCount() - 1.
    const TDataFileEntry& GetDataFiles(int index) const;
    int DataFilesCount() const { return int(FDataFiles.size()); }

private:
    QString FTitle;
    QString FDomain;
    QString FUserName;
    QString FURL;
    QString FTags;
    QString FNotes;
    QString FDescription;
    QString FPassword;
    std::vector<std::unique_ptr<TDataFileEntry>> FDataFiles;
    bool FSelected = true;
    std::int32_t FSourceRow = 0;
    std::int64_t FSourceLine = 0;
};

// The owning account list: clearing or destroying it destroys the accounts.
using TAccountList = std::vector<std::unique_ptr<TKeePass2VmrEntry>>;
