// The local backend's grading function "verify-images": it asks a vision model
// through the chat-completions service the app's meal estimate uses, and
// answers with the verdict the grading client reads. Nothing is ever credited
// without the model: with no key set up it refuses (retryable false), so the
// app's job fails at once with this text instead of retrying.
#pragma once

#include "backend/local/LocalBackend.h"

#include <functional>

namespace localbackend {

struct GradingService {
  QString baseUrl;  // "https://…", without the path
  QString apiKey;   // empty: grading is not set up here
  QString model;
  QString referer;
  int timeoutMs = 0;  // 0: the shared limit (grading.json)
};

// Replaces the in-memory backend's scripted grading; `service` is asked on every request,
// so a key stored while the server runs is used from then on.
void installVisionGrading(LocalBackend &backend, std::function<GradingService()> service);

// The function's answer when no key is set up.
HttpReply gradingNotSetUp();

}  // namespace localbackend
