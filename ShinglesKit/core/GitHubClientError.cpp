/*
 * Words a client failure for two audiences and carries it through platform::Error and back.
 * toError stores the kind as the error code and the values belonging to that kind as text entries;
 * `of` checks the domain and code, then rebuilds the struct from those entries. Both texts come
 * from the same fields, so a rebuilt error reads the same as the one packed.
 */
#include "GitHubClientError.h"

#include <QDateTime>
#include <QTimeZone>

namespace shingles {

namespace {

// Keys shared by toError and `of`. A value written under a key that `of` does not compare against
// is dropped on the way back.
const QString kStatus = QStringLiteral("status"), kMessage = QStringLiteral("message"),
              kUntil = QStringLiteral("until"), kUnderlying = QStringLiteral("underlying"),
              kBranch = QStringLiteral("branch");

}  // namespace

QString GitHubClientError::description() const {
  // There is no default label, so compilers can warn when a new kind lacks a text. The empty
  // return after the switch covers a value outside the enumerators.
  switch (kind) {
    case Kind::networkError: return QStringLiteral("Network error: ") + underlying;
    case Kind::decodingError: return QStringLiteral("Failed to parse response: ") + underlying;
    case Kind::httpError:
      // The status is filled in before the message is joined on, so a "%1" inside the server's
      // message stays as it is.
      return QStringLiteral("GitHub API error %1: ").arg(status) + message.value_or(QStringLiteral("unknown"));
    case Kind::branchNotFound: return QStringLiteral("Branch '") + branch + QStringLiteral("' not found in the repo.");
    case Kind::rateLimited:
      return QStringLiteral("GitHub rate limit reached. Polling resumes at ") +
             until.toQDateTime().toLocalTime().toString(QStringLiteral("HH:mm")) + u'.';
    case Kind::invalidURL: return QStringLiteral("Invalid GitHub URL.");
    case Kind::noPAT: return QStringLiteral("No GitHub PAT configured.");
    case Kind::fileNotFound: return QStringLiteral("File not found on GitHub.");
    case Kind::repoInaccessible: return QStringLiteral("Can't access repo — token missing, expired, or lacks access.");
    case Kind::conflict: return QStringLiteral("File was modified by someone else. Please retry.");
    case Kind::serverError: return QStringLiteral("GitHub server error.");
  }
  return {};
}

QString GitHubClientError::placeholderReason() const {
  switch (kind) {
    case Kind::networkError: return QStringLiteral("network: ") + underlying;
    case Kind::decodingError: return QStringLiteral("decode failed (") + underlying + u')';
    case Kind::httpError:
      return QStringLiteral("HTTP %1").arg(status) + (message ? QStringLiteral(": ") + *message : QString());
    case Kind::branchNotFound: return QStringLiteral("branch '") + branch + QStringLiteral("' not found");
    case Kind::rateLimited:
      // Converted to UTC to agree with the literal "+0000"; description() shows local time
      // instead.
      return QStringLiteral("rate limited until ") +
             until.toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    case Kind::invalidURL: return QStringLiteral("bad URL");
    case Kind::noPAT: return QStringLiteral("no PAT");
    case Kind::fileNotFound: return QStringLiteral("missing shingle.json");
    case Kind::repoInaccessible: return QStringLiteral("repo inaccessible (check token)");
    case Kind::conflict: return QStringLiteral("conflict");
    case Kind::serverError: return QStringLiteral("server 5xx");
  }
  return {};
}

platform::Error GitHubClientError::toError() const {
  // The code is the enumerator's position, so reordering the kinds changes what an existing code
  // means.
  platform::Error e(QString::fromLatin1(kDomain), int(kind), description());
  if (kind == Kind::httpError) {
    e.userInfo.emplace_back(kStatus, QString::number(status));
    if (message) e.userInfo.emplace_back(kMessage, *message);
  }
  // Seventeen significant digits are enough for a double to come back from text as exactly the
  // same value.
  if (kind == Kind::rateLimited) e.userInfo.emplace_back(kUntil, QString::number(until.timeIntervalSinceReferenceDate(), 'g', 17));
  if (kind == Kind::networkError || kind == Kind::decodingError) e.userInfo.emplace_back(kUnderlying, underlying);
  if (kind == Kind::branchNotFound) e.userInfo.emplace_back(kBranch, branch);
  return e;
}

std::optional<GitHubClientError> GitHubClientError::of(const platform::Error &error) {
  // The range is checked before the cast, with serverError as the upper bound. It must therefore
  // stay the last enumerator, or kinds placed after it would not be recognised.
  if (error.domain != QLatin1String(kDomain) || error.code < 0 || error.code > int(Kind::serverError)) return std::nullopt;
  GitHubClientError e = of(Kind(error.code));
  // Unknown keys are ignored and absent ones leave the defaults, so an httpError without a status
  // entry comes back with status 0 and no message.
  for (const auto &[key, value] : error.userInfo) {
    if (key == kStatus) e.status = value.toInt();
    else if (key == kMessage) e.message = value;
    else if (key == kUntil) e.until = platform::Date::fromReferenceSeconds(value.toDouble());
    else if (key == kUnderlying) e.underlying = value;
    else if (key == kBranch) e.branch = value;
  }
  return e;
}

// An error from another domain gives false even when its code equals the kind's number.
bool GitHubClientError::is(const platform::Error &error, Kind kind) {
  const std::optional<GitHubClientError> e = of(error);
  return e && e->kind == kind;
}

}  // namespace shingles
