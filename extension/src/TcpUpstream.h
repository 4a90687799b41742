// DNS over TCP to the upstream for the queries that came over TCP: one
// worker thread takes them in turn (such queries are rare: answers too large
// for UDP), each on its own marked connection with the upstream time-out.
// The queue is bounded; a query over the bound is refused at once.
#pragma once

#include "PacketCodec.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantry {

class TcpUpstream {
 public:
  using Completion = std::function<void(std::optional<Bytes> answer, std::string reason)>;
  static constexpr std::size_t kMaxWaiting = 32;

  TcpUpstream(unsigned socketMark, std::chrono::milliseconds timeout);
  // Drops what still waits; a query under way ends within the time-out. A
  // completion may hold the last reference to our owner, so this can run on
  // the worker itself: the worker then finishes on its own, touching only the
  // shared state.
  ~TcpUpstream();

  // False (and no completion) when the queue is full.
  bool ask(std::string resolver, std::uint16_t port, Bytes query, Completion completion);

 private:
  struct Job {
    std::string resolver;
    std::uint16_t port = 53;
    Bytes query;
    Completion completion;
  };
  struct State {
    unsigned mark = 0;
    std::chrono::milliseconds timeout{4000};
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<State> &state);
  static std::optional<Bytes> exchange(const State &state, const Job &job, std::string &reason);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace vantry
