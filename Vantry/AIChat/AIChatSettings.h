// Service addresses of the chat and model clients, read like the backend's
// setting: the environment first, then the standard user defaults under the
// same name, else the built-in default. Read on each use, so tests can point
// them at 127.0.0.1.
#pragma once

#include <QString>

namespace vantry::ai_chat_settings {

// The configured value, trimmed and without a trailing "/"; `fallback` when unset.
QString address(const char *key, const char *fallback);

}  // namespace vantry::ai_chat_settings
