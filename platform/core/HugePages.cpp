/*
 * Shrinks a buffer's range inward to whole 2 MB stretches and passes that to madvise, ignoring the
 * result.
 */
#include "HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void adviseHugePages(const void *data, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  // From 4 MB on, at least one whole 2 MB stretch fits, whatever the buffer's alignment.
  if (!data || size < 2 * kHuge) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace platform
