// The batched stages' first look at a large set's groups, inline where the
// batch runs them: most suffixes of a name that is no member are settled by
// the line their first group lies on.
#pragma once

#include "DomainSuffixSet.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantry {

inline bool DomainSuffixSet::absentAtFirstGroup(std::uint64_t h, std::size_t length) const {
  if (length >= kLongName) return false;
  return absentAtFirstGroup(h);
}

inline bool DomainSuffixSet::absentAtFirstGroup(std::uint64_t h) const {
  const std::uint8_t *tags = tagsOf(groupOf(h));
  const std::uint8_t tag = static_cast<std::uint8_t>(h) ? static_cast<std::uint8_t>(h) : 1;  // as the build tags
  constexpr std::uint32_t slots = (1u << kGroupSlots) - 1;
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tags));
  const std::uint32_t tagged = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(tag)))));
  const std::uint32_t free = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
#else
  std::uint32_t tagged = 0, free = 0;
  for (std::size_t j = 0; j < kGroupSlots; ++j) {
    tagged |= std::uint32_t(tags[j] == tag) << j;
    free |= std::uint32_t(tags[j] == 0) << j;
  }
#endif
  return !(tagged & slots) && (free & slots);
}

inline bool DomainSuffixSet::absentAtFirstGroups(Suffixes &suffixes) const {
  std::size_t stoppedAt;
  return absentAtFirstGroups(suffixes, stoppedAt);
}

inline bool DomainSuffixSet::absentAtFirstGroups(Suffixes &suffixes, std::size_t &stoppedAt) const {
  stoppedAt = minLabels_ - 1;
  // (No suffix is longer than the name: one test of its length serves them all.)
  if (!batched_ || !suffixes.complete || suffixes.nameLength >= kLongName) return false;
  const std::size_t to = std::min(suffixes.count, maxLabels_);
  for (std::size_t i = minLabels_ - 1; i < to; ++i) {
    if (!absentAtFirstGroup(suffixes.at[i].hash)) {
      stoppedAt = i;
      return false;
    }
    suffixes.at[i].candidate = 0;
  }
  suffixes.candidatesFor = serial_;
  return true;
}

inline bool DomainSuffixSet::prepareCandidates(Suffixes &suffixes) const {
  std::size_t stoppedAt;
  return absentAtFirstGroups(suffixes, stoppedAt) || prefetchCandidates(suffixes, stoppedAt);
}

}  // namespace vantry
