#pragma once

#include <QtGlobal>

#include <cstdint>

// Checks that bytes are valid text in an encoding without decoding them, block
// by block: a sequence may run across the end of one block into the next. It
// finds the faults that the CSV reader's strict decoding finds, at a fraction of
// the cost, for files far larger than what is shown of them.

// UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF, no stray or missing continuation bytes.
class TUtf8Check
{
public:
    // The offset, counted from the first byte ever fed, of the first byte that
    // cannot be part of valid text; -1 while everything is fine.
    qint64 Feed(const char* bytes, qsizetype count);
    // True when the bytes ended inside a sequence.
    bool Incomplete() const { return FNeed != 0; }

private:
    qint64 FOffset = 0;       // bytes fed before the current block
    int FNeed = 0;            // continuation bytes still to come
    std::uint8_t FLow = 0x80; // allowed range of the next continuation byte
    std::uint8_t FHigh = 0xBF;
};

// UTF-16 little endian: every high surrogate followed by a low one, and no low
// surrogate on its own.
class TUtf16Check
{
public:
    // The offset, counted from the first byte ever fed, of the unit that breaks
    // the rule (for a high surrogate without its partner, the high surrogate);
    // -1 while everything is fine.
    qint64 Feed(const char* bytes, qsizetype count);
    // True when an odd number of bytes was fed.
    bool OddLength() const { return FHaveLowByte; }
    // Where a high surrogate at the very end begins, or -1.
    qint64 PendingHigh() const { return FPendingHigh ? FHighOffset : -1; }

private:
    qint64 FOffset = 0; // bytes fed before the current block
    bool FHaveLowByte = false;
    std::uint8_t FLowByte = 0;
    bool FPendingHigh = false;
    qint64 FHighOffset = 0;
};
