#pragma once

#include <thread>

namespace vantry {

// Ends a worker's thread: joined, or detached when the caller is that thread
// (its own work let go of the worker's owner), to finish alone with the state
// it shares with the worker.
inline void endWorkerThread(std::thread &thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) thread.detach();
  else thread.join();
}

}  // namespace vantry
