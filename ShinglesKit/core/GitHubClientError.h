// Every failure of the repository client, with the sentence screens show.
// It travels inside platform::Error (domain "GitHubClientError") so the
// client's coroutines can hand it back in a platform::Result; `of` reads it out.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Error.h"

#include <QString>

#include <optional>

namespace shingles {

struct GitHubClientError {
  enum class Kind {
    networkError,
    decodingError,
    httpError,
    branchNotFound,
    rateLimited,
    invalidURL,
    noPAT,
    fileNotFound,
    repoInaccessible,
    conflict,
    serverError,
  };
  static constexpr const char *kDomain = "GitHubClientError";

  Kind kind = Kind::serverError;
  QString underlying;              // networkError, decodingError: the cause's own sentence
  int status = 0;                  // httpError
  std::optional<QString> message;  // httpError
  QString branch;                  // branchNotFound
  platform::Date until;            // rateLimited: when polling may resume

  static GitHubClientError of(Kind kind) {
    GitHubClientError e;
    e.kind = kind;
    return e;
  }
  static GitHubClientError network(QString cause) {
    GitHubClientError e = of(Kind::networkError);
    e.underlying = std::move(cause);
    return e;
  }
  static GitHubClientError decoding(QString cause) {
    GitHubClientError e = of(Kind::decodingError);
    e.underlying = std::move(cause);
    return e;
  }
  static GitHubClientError http(int status, std::optional<QString> message = std::nullopt) {
    GitHubClientError e = of(Kind::httpError);
    e.status = status;
    e.message = std::move(message);
    return e;
  }
  static GitHubClientError rateLimited(platform::Date until) {
    GitHubClientError e = of(Kind::rateLimited);
    e.until = until;
    return e;
  }

  // "GitHub API error 422: …", "GitHub rate limit reached. Polling resumes at 14:05." …
  QString description() const;
  // The shorter reason a load-failure placeholder shows ("HTTP 422: …", "server 5xx" …).
  QString placeholderReason() const;

  platform::Error toError() const;
  operator platform::Error() const { return toError(); }
  // The client error an Error carries; none for any other error.
  static std::optional<GitHubClientError> of(const platform::Error &error);
  static bool is(const platform::Error &error, Kind kind);
};

}  // namespace shingles
