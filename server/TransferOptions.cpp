/*
 * One shared options object, created on first call and returned by reference.
 */
#include "server/TransferOptions.h"

TTransferOptions& DefaultTransferOptions()
{
    static TTransferOptions options;
    return options;
}
