// The auth API: password and refresh grants, sign-up, the mailed code and
// link, verification, the user record and the hosted OAuth page.
#include "LocalBackend.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>

namespace localbackend {
namespace local_auth_detail {

// The user route gives this one reply both for a bearer token that matches no user and for one
// that has expired, so a client can't tell the two apart from the answer.
HttpReply invalidJwt() {
  return HttpReply::authError(403, QStringLiteral("bad_jwt"),
                              QStringLiteral("invalid JWT: unable to parse or verify signature, token is expired"));
}

bool apiKeyOk(const LocalBackend &backend, const HttpRequest &r) {
  return backend.isApiKey(QString::fromUtf8(r.header("apikey")));
}

// The proof-key challenge of a request, when it names one the server accepts.
QString challengeOf(const QJsonObject &body) {
  // The method matches in either case, so "s256" counts as "S256". Any other method, "plain" or a
  // missing one included, gives an empty string, which callers take as "no proof key": authorize
  // then puts tokens in the redirect, and sendMail issues no auth code.
  const QString method = body.value(QStringLiteral("code_challenge_method")).toString();
  if (method.compare(QLatin1String("S256"), Qt::CaseInsensitive) != 0) return {};
  return body.value(QStringLiteral("code_challenge")).toString();
}

QString withCode(const QString &redirect, const QString &code) {
  return redirect + (redirect.contains(u'?') ? u'&' : u'?') + QStringLiteral("code=") + code;
}

}  // namespace local_auth_detail

QString LocalBackend::issueAuthCode(const QString &userId, const QString &codeChallenge) {
  // Without randomCodes_ the code follows from the counter, so the same calls in the same order
  // give the same codes: a nextCode_ of 3 gives ac_314187 and leaves 4. sendMail draws on the same
  // counter, so an extra mail shifts later auth codes.
  const QString code = randomCodes_ ? QStringLiteral("ac_") + randomToken()
                                    : QStringLiteral("ac_") + QString::number(nextCode_++ * 104729);
  // The challenge is stored beside the user because the pkce grant gets just the code and the
  // verifier, and needs both values to check the one and find the other.
  authCodes_[code] = {userId, codeChallenge};
  return code;
}

// Delivers nothing over a network: the mail goes to outbox_ and to onMail, if set. The code and
// the token hash are recorded as two separate ways to pass the verify route.
void sendMail(LocalBackend &backend, const QString &to, const QString &kind, const QString &redirectTo,
              const QString &codeChallenge) {
  LocalMail mail;
  mail.to = to;
  mail.kind = kind;
  if (backend.randomCodes_) {
    mail.code = randomDigits(6);
    mail.tokenHash = QStringLiteral("th_") + randomToken();
  } else {
    // The counter moves between these two lines. From 100, the code is "100" and the hash is made
    // from 101: th_799879. An auth code issued below would also use 101 and leave 102.
    mail.code = QString::number(backend.nextCode_++);
    mail.tokenHash = QStringLiteral("th_") + QString::number(backend.nextCode_ * 7919);
  }
  mail.redirectTo = redirectTo;
  // An auth code belongs to a user id, so a new user must be added before this call, as sign-up
  // and otp do. For an address without a user the mail keeps its code and hash but has no link.
  if (!codeChallenge.isEmpty())
    if (const LocalUser *user = backend.userByEmail(to)) {
      mail.authCode = backend.issueAuthCode(user->id, codeChallenge);
      mail.link = local_auth_detail::withCode(redirectTo, mail.authCode);
    }
  // Stored in lower case because verify looks it up that way. A second mail to the same address
  // replaces the first one's code.
  backend.otpCodes_[to.toLower()] = mail.code;
  backend.tokenHashes_[mail.tokenHash] = {to.toLower(), kind};
  backend.outbox_.push_back(mail);
  // Called last, when the codes are already recorded, so a callback that verifies at once finds
  // them.
  if (backend.onMail) backend.onMail(mail);
}

HttpReply handleAuth(LocalBackend &backend, const LoggedRequest &logged) {
  namespace d = local_auth_detail;
  const HttpRequest &r = logged.request;
  // The prefix is cut by its length and not compared, so the path must already begin with it:
  // /auth/v1/token gives "token".
  const QString route = r.path.mid(QStringLiteral("/auth/v1/").size());

  // The hosted OAuth page: the browser is sent back to the app's link.
  if (route == QLatin1String("authorize") && r.method == "GET") {
    const QString provider = r.queryValue(QStringLiteral("provider")).value_or(QString());
    const QString redirect = r.queryValue(QStringLiteral("redirect_to")).value_or(QString());
    // challengeOf reads a JSON body, as the POST routes have; here the values come from the query,
    // so they are put into the same shape.
    const QString challenge = d::challengeOf(QJsonObject{
        {QStringLiteral("code_challenge"), r.queryValue(QStringLiteral("code_challenge")).value_or(QString())},
        {QStringLiteral("code_challenge_method"),
         r.queryValue(QStringLiteral("code_challenge_method")).value_or(QString())}});
    QString fragment;
    if (!backend.enabledOAuthProviders.contains(provider)) {
      // The error travels in the redirect's fragment with a 302, so the app hears of it rather
      // than the browser showing it. Spaces end up as plus signs:
      // "Unsupported+provider%3A+provider+is+not+enabled".
      fragment = QStringLiteral("error=bad_oauth_request&error_code=validation_failed&error_description=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Unsupported provider: provider is not enabled")))
                     .replace(QStringLiteral("%20"), QStringLiteral("+"));
    } else {
      // No one is asked to sign in: whichever enabled provider is named, the user is the one at
      // oauthUserEmail, added on first use.
      LocalUser *user = backend.userByEmail(backend.oauthUserEmail);
      if (!user) user = &backend.addUser(backend.oauthUserEmail, QString());
      if (!challenge.isEmpty()) {
        // The proof-key flow hands back a code, never tokens.
        HttpReply reply = HttpReply::empty(302);
        reply.headers.append(qMakePair(QByteArray("Location"),
                                       d::withCode(redirect, backend.issueAuthCode(user->id, challenge)).toUtf8()));
        return reply;
      }
      const QJsonObject s = backend.sessionFor(*user);
      // expires_at is cast to qint64 because JSON numbers are doubles, and a double put in by arg
      // could come out in exponent form, such as 1.7e+09.
      fragment = QStringLiteral("access_token=%1&expires_at=%2&expires_in=%3&refresh_token=%4&token_type=bearer")
                     .arg(s.value(QStringLiteral("access_token")).toString())
                     .arg(qint64(s.value(QStringLiteral("expires_at")).toDouble()))
                     .arg(s.value(QStringLiteral("expires_in")).toInt())
                     .arg(s.value(QStringLiteral("refresh_token")).toString());
    }
    HttpReply reply = HttpReply::empty(302);
    reply.headers.append(qMakePair(QByteArray("Location"), (redirect + u'#' + fragment).toUtf8()));
    return reply;
  }

  // Comes after authorize because a browser that opens that page can't add an apikey header. The
  // routes below all need the key.
  if (!d::apiKeyOk(backend, r))
    return HttpReply::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});

  const QJsonObject body = r.jsonObject();
  const QString email = body.value(QStringLiteral("email")).toString();
  // As the real server does, an address it could never mail is refused first.
  if ((route == QLatin1String("signup") || route == QLatin1String("otp")) && r.method == "POST" && !email.isEmpty() &&
      !QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$")).match(email).hasMatch())
    return HttpReply::authError(400, QStringLiteral("validation_failed"),
                                QStringLiteral("Unable to validate email address: invalid format"));

  if (route == QLatin1String("token") && r.method == "POST") {
    const QString grant = r.queryValue(QStringLiteral("grant_type")).value_or(QString());
    if (grant == QLatin1String("password")) {
      LocalUser *user = backend.userByEmail(email);
      // An unknown address and a wrong password get the same reply. The confirmed check follows,
      // so "not confirmed" is told just to someone who gave the right password.
      if (!user || !backend.passwordMatches(*user, body.value(QStringLiteral("password")).toString()))
        return HttpReply::authError(400, QStringLiteral("invalid_credentials"),
                                    QStringLiteral("Invalid login credentials"));
      if (!user->confirmed)
        return HttpReply::authError(400, QStringLiteral("email_not_confirmed"), QStringLiteral("Email not confirmed"));
      return HttpReply::json(200, backend.sessionFor(*user));
    }
    if (grant == QLatin1String("refresh_token")) {
      const QString token = body.value(QStringLiteral("refresh_token")).toString();
      const auto it = backend.refreshTokens_.find(token);
      if (it == backend.refreshTokens_.end())
        return HttpReply::authError(400, QStringLiteral("refresh_token_not_found"),
                                    QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
      // Copied before the erase, which ends the iterator's life. The session in the reply carries
      // the next refresh token.
      const QString userId = it->second;
      backend.refreshTokens_.erase(it);  // refresh tokens are used once
      const LocalUser *user = backend.userById(userId);
      if (!user)
        return HttpReply::authError(400, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
      return HttpReply::json(200, backend.sessionFor(*user));
    }
    if (grant == QLatin1String("pkce")) {
      const auto it = backend.authCodes_.find(body.value(QStringLiteral("auth_code")).toString());
      if (it == backend.authCodes_.end())
        return HttpReply::authError(404, QStringLiteral("flow_state_not_found"),
                                    QStringLiteral("invalid flow state, no valid flow state found"));
      // Copies the pair, not a reference to it, since the entry is erased on the next line and
      // both values are used after that.
      const auto [userId, challenge] = it->second;
      backend.authCodes_.erase(it);  // a code is redeemed once, right or wrong
      const QByteArray verifier = body.value(QStringLiteral("code_verifier")).toString().toLatin1();
      // S256 form: the 32-byte hash in URL-safe Base64 is 43 characters once the trailing "=" is
      // dropped. With the padding kept, no client's challenge would match.
      const QString expected = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                       .toBase64(QByteArray::Base64UrlEncoding |
                                                                 QByteArray::OmitTrailingEquals));
      if (verifier.isEmpty() || expected != challenge)
        return HttpReply::authError(400, QStringLiteral("bad_code_verifier"),
                                    QStringLiteral("code challenge does not match previously saved code verifier"));
      const LocalUser *user = backend.userById(userId);
      if (!user) return HttpReply::authError(400, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
      // Confirms the address as verify does, so the password grant no longer refuses this user.
      backend.userById(userId)->confirmed = true;
      return HttpReply::json(200, backend.sessionFor(*user));
    }
    return HttpReply::authError(400, QStringLiteral("validation_failed"), QStringLiteral("unsupported grant_type"));
  }

  if (route == QLatin1String("signup") && r.method == "POST") {
    const QString password = body.value(QStringLiteral("password")).toString();
    if (password.size() < 6)
      return HttpReply::authError(422, QStringLiteral("weak_password"),
                                  QStringLiteral("Password should be at least 6 characters."));
    LocalUser *user = backend.userByEmail(email);
    if (user && user->confirmed)
      return HttpReply::authError(422, QStringLiteral("user_already_exists"), QStringLiteral("User already registered"));
    if (!user) user = &backend.addUser(email, password, backend.autoConfirmSignUps);
    if (backend.autoConfirmSignUps) return HttpReply::json(200, backend.sessionFor(*user));
    sendMail(backend, email, QStringLiteral("signup"), body.value(QStringLiteral("email_redirect_to")).toString(),
             d::challengeOf(body));
    // Waiting for confirmation, the server answers with the bare user record.
    return HttpReply::json(200, backend.userJson(*user));
  }

  if (route == QLatin1String("otp") && r.method == "POST") {
    LocalUser *user = backend.userByEmail(email);
    if (!user) {
      // A missing create_user counts as false, so an unknown address is refused unless the client
      // asks for an account. That account starts with an empty password and unconfirmed.
      if (!body.value(QStringLiteral("create_user")).toBool(false))
        return HttpReply::authError(422, QStringLiteral("otp_disabled"), QStringLiteral("Signups not allowed for otp"));
      user = &backend.addUser(email, QString(), false);
    }
    sendMail(backend, user->email, QStringLiteral("magiclink"),
             body.value(QStringLiteral("email_redirect_to")).toString(), d::challengeOf(body));
    return HttpReply::json(200, QJsonObject());
  }

  if (route == QLatin1String("verify") && r.method == "POST") {
    // Stays null on every failure below, so an unknown hash, a wrong code and a used one all end
    // in the same 403.
    LocalUser *user = nullptr;
    if (body.contains(QStringLiteral("token_hash"))) {
      const auto it = backend.tokenHashes_.find(body.value(QStringLiteral("token_hash")).toString());
      if (it != backend.tokenHashes_.end()) {
        user = backend.userByEmail(it->second.first);
        backend.tokenHashes_.erase(it);
      }
    } else {
      const auto it = backend.otpCodes_.find(email.toLower());
      // A wrong code leaves the entry in place, so the right one still works afterwards; a match
      // uses it up.
      if (it != backend.otpCodes_.end() && it->second == body.value(QStringLiteral("token")).toString()) {
        user = backend.userByEmail(email);
        backend.otpCodes_.erase(it);
      }
    }
    if (!user)
      return HttpReply::authError(403, QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid"));
    user->confirmed = true;
    return HttpReply::json(200, backend.sessionFor(*user));
  }

  if (route == QLatin1String("user")) {
    bool expired = false;
    const LocalUser *known = backend.userForToken(r.bearer(), &expired);
    if (!known || expired) return d::invalidJwt();
    // userForToken's result is held as const, so the record is looked up again by id to be
    // changed.
    LocalUser *user = backend.userById(known->id);
    if (r.method == "GET") return HttpReply::json(200, backend.userJson(*user));
    if (r.method == "PUT") {
      if (body.contains(QStringLiteral("email"))) {
        if (backend.secureEmailChange) {
          user->pendingEmail = email;
          sendMail(backend, email, QStringLiteral("email_change"), QString());
        } else {
          user->email = email;
        }
      }
      return HttpReply::json(200, backend.userJson(*user));
    }
  }

  // Also reached by a known route with another method, such as GET on token, or DELETE on user
  // once its bearer token has passed.
  return HttpReply::authError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

}  // namespace localbackend
