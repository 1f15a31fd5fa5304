#pragma once

#include <malloc.h>

namespace tessavin {

// A big file crosses both processes in parts of a few MiB. Once the C library has handed such a
// block back to the system, it keeps the next ones of that size in its heap instead, and a
// file's worth of freed parts stays in the process after the file is in. Blocks from 1 MiB up
// are then always mapped apart and go back to the system when freed.
inline void give_big_buffers_back() {
    constexpr int kMappedFrom = 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kMappedFrom);
}

}  // namespace tessavin
