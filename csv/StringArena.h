#pragma once

#include "model/HugePages.h"

#include <QString>
#include <QStringView>

// Makes QStrings whose characters live side by side in a few large shared
// blocks instead of one heap block each. A million accounts with seven texts
// each would otherwise cost seven million allocations, each with its own header
// and its own first touch of fresh memory.
//
// The strings are ordinary QStrings: each holds a reference to its block, which
// is freed with the last string that uses it; changing one copies it out first,
// as for any shared QString. The price is that a block stays whole while any
// of its strings lives.
class TStringArena
{
public:
    TStringArena() = default;
    ~TStringArena();
    TStringArena(const TStringArena&) = delete;
    TStringArena& operator=(const TStringArena&) = delete;

    // A string with the characters of text; the null string for empty text.
    QString Copy(QStringView text);

private:
    struct TBlock
    {
        QTypedArrayData<char16_t>* Header = nullptr;
        char16_t* Data = nullptr;
    };
    static TBlock Allocate(qsizetype capacity);
    void NewBlock(qsizetype atLeast);
    void Release();

    QTypedArrayData<char16_t>* FBlock = nullptr; // holds one reference of the arena's own
    char16_t* FFree = nullptr;
    qsizetype FRoom = 0;
    qsizetype FNextChars = 0;
    // Once blocks are at their largest, the next one is made early and its
    // pages faulted in by the warmer while this one fills.
    TBlock FSpare;
    TPageWarmer FWarmer;
};
