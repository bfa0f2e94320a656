#pragma once

#include <cstddef>

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with
// huge pages, when the system offers them on request. Large tables that are
// filled once, or read at random, then cost one page fault and one TLB entry
// per 2 MiB instead of 512. Only advice: it changes no contents, and where it
// cannot be followed nothing happens. Best called before the memory is touched.
void AdviseHugePages(void* data, std::size_t bytes);
