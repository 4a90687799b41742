// The tests' backend: the local backend in memory, under the names the tests
// use, with waits that end on the requests and answers a test expects.
#pragma once

#include "backend/local/LocalBackend.h"
#include "backend/local/LocalRealtime.h"
#include "backend/local/MemoryBackend.h"
#include "fakes/backend/LocalNames.h"
#include "support/Waits.h"

#include <functional>

namespace fake {

using FakeUser = localbackend::LocalUser;
using FakeMail = localbackend::LocalMail;
using FakeRealtime = localbackend::LocalRealtime;
using FakeTable = localbackend::LocalTable;

class FakeBackend : public localbackend::MemoryBackend {
 public:

  // Runs the event loop until `predicate` holds; false if the time-out came first.
  bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = vantry_test::kWaitTimeoutMs) const {
    return vantry_test::runUntil(predicate, timeoutMs);
  }
  // Until `n` requests to the path have arrived.
  bool waitForRequests(const QByteArray &method, const QString &path, int n,
                       int timeoutMs = vantry_test::kWaitTimeoutMs) const {
    return waitUntil([&] { return count(method, path) >= n; }, timeoutMs);
  }
  // Until `n` requests to the path have been answered.
  bool waitForAnswers(const QByteArray &method, const QString &path, int n,
                      int timeoutMs = vantry_test::kWaitTimeoutMs) const {
    return waitUntil([&] { return answered(method, path) >= n; }, timeoutMs);
  }
};

}  // namespace fake
