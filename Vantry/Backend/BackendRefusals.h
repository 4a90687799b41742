// What the backend says when it refuses a request (PostgREST's JSON error: a
// PostgreSQL code, a message naming the rule), as one sentence a screen shows.
// Every refusal the backend's rules can give goes through this one table.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

// The sentence for an error body the backend sent; none when the body is not
// one of its JSON errors.
std::optional<QString> backendRefusalSentence(const QByteArray &body);

// The most characters the backend keeps in a chat message (its bound on
// pokes.message); the composer counts against it before sending.
inline constexpr int kChatMessageLimit = 4000;
// The most characters the backend keeps in any other text (a habit's goal).
inline constexpr int kBackendTextLimit = 10000;

// The line under a field the backend bounds, once `length` comes within
// `within` characters of `limit`: "N of LIMIT characters", and past it
// "WHAT keeps at most LIMIT characters; this one has N" and then `past`.
std::optional<QString> boundLengthLine(qsizetype length, int limit, int within, const QString &what, const QString &past);

}  // namespace vantry
