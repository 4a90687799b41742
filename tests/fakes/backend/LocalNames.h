// The tests' servers share the local backend's listener and messages.
#pragma once

#include "backend/local/http/HttpListener.h"

namespace fake {
using namespace localbackend;
}  // namespace fake
