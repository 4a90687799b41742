// Large transient buffers (a configuration of a million names is tens of
// megabytes) backed by 2 MB pages. On a virtual machine each 4 KB page fault
// costs tens of microseconds, and such a buffer takes thousands of them.
#pragma once

#include <cstddef>

namespace platform {

// Advises huge pages for the whole 2 MB stretches of a buffer not yet
// written. Buffers under 4 MB are left alone; an advice refused changes nothing.
void adviseHugePages(const void *data, std::size_t size);

}  // namespace platform
