#include "ShinglesKit/src/ThreadSupport.h"

namespace shingles {

std::optional<QString> latestTestResultId(const std::vector<ResultEntry> &results) {
  for (auto it = results.rbegin(); it != results.rend(); ++it) {
    if (const TestResult *t = it->testResult()) return t->id();
  }
  return std::nullopt;
}

}  // namespace shingles
