// The auth-callback link ("vantry://auth-callback"): what a magic link, a
// sign-up confirmation or the OAuth page sends back, read into an outcome, and
// the entry the deep-link router calls for such a link.
#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>
#include <variant>

namespace vantry {

class AuthManager;

namespace AuthLinkCallback {

struct Session {
  QString access;
  std::optional<QString> refresh;
  std::optional<qint64> expiresIn;
  std::optional<double> expiresAt;
  bool operator==(const Session &) const = default;
};
struct Pending {
  QString tokenHash;
  QString type;
  bool operator==(const Pending &) const = default;
};
// A proof-key sign-in's code, to be exchanged with this app's verifier.
struct Code {
  QString code;
  bool operator==(const Code &) const = default;
};
struct Failure {
  QString message;
  bool operator==(const Failure &) const = default;
};
using Outcome = std::variant<Session, Pending, Failure, Code>;

// True for scheme "vantry" and host "auth-callback", in any letter case.
bool isAuthCallback(const QUrl &url);
std::optional<Outcome> parse(const QUrl &url);
// The link's "state" item (query or fragment); empty when it has none.
QString stateOf(const QUrl &url);

// True when the link was taken: handed to the running OAuth flow, or completed
// for a pending e-mail sign-in. Only a code carrying that sign-in's state is
// taken; a link nobody here asked for, or one with tokens in it, is logged and ignored.
QCoro::Task<bool> handle(QUrl url, AuthManager *auth);

}  // namespace AuthLinkCallback
}  // namespace vantry
