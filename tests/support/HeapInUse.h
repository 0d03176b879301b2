#pragma once

// Header-only, like the other helpers that only some test programs use.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator interface (its header is not installed with GCC).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

// Bytes of the heap the process holds in live allocations now (under a
// sanitizer, its allocator's count, which leaves out the memory it keeps in
// quarantine): what a growing queue or cache shows up in, whichever thread
// allocated it.
inline std::size_t heapInUseBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
