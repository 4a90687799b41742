// The backend in memory: the local backend's HTTP, auth and realtime over
// tables and rules written again in C++, for the app's fast tests (the fake,
// tests/fakes/backend/FakeBackend.h), and optionally kept in a SQLite file.
// The local backend program has none of it: its rules are the migrations'.
#pragma once

#include "backend/local/LocalBackend.h"

namespace localbackend {

class MemoryBackend : public LocalBackend {
 public:
  MemoryBackend();
};

}  // namespace localbackend
