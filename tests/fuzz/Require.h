#pragma once

#include <cstdlib>

// A fuzz target aborts, and so reports, the first promise an input breaks.
inline void require(bool promise)
{
    if (!promise)
        std::abort();
}
