#pragma once

// Tunes the C library's allocator for a process that builds a large list of
// accounts once and keeps it to the end: millions of small blocks, almost
// none freed before exit. Call once, first thing in main.
void TuneAllocatorForBulkLoading();
