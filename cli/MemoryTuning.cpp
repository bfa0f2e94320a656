#include "cli/MemoryTuning.h"

#include <malloc.h>

void TuneAllocatorForBulkLoading()
{
    // Fast bins pay off when small blocks are freed and reused; here they only
    // cost consolidation passes each time the heap has to grow.
    mallopt(M_MXFAST, 0);
    // Grow the heap in large steps rather than 128 KiB at a time.
    mallopt(M_TOP_PAD, 64 << 20);
}
