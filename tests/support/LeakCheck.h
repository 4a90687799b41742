// Leak checks in the sanitizer build (scripts/test-sanitizers). Work still
// under way when a process quits is dropped on purpose (nothing resumes after
// the application), so its coroutine frames are unreachable once the
// application is gone. Leaks are looked for just before the quit instead,
// while everything the process owns is still reachable.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VANTRY_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTRY_LEAK_CHECKS 1
#endif
#endif

#ifdef VANTRY_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace vantry_test {

// Reports leaks now (the process ends as it would at exit if there are any);
// the check at exit is then skipped. Does nothing in other builds.
inline void checkLeaksBeforeQuit() {
#ifdef VANTRY_LEAK_CHECKS
  __lsan_do_leak_check();
#endif
}

}  // namespace vantry_test
