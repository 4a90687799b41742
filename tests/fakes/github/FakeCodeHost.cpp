/*
 * Answers HTTP requests in the manner of a code hosting API, over a local listener and from
 * repositories kept in a folder on disk. Each request is parsed into a repository name and a
 * route, logged, and taken through the token check, the rate budget and the scripted failures
 * before the route handlers see it. The reply then goes out through a timer, as a normal answer or
 * as a cut, chunked, slow or oversized one. The request log is the shared record: it is written on
 * arrival and again on sending, and the query and wait methods read it.
 */
#include "FakeCodeHost.h"

#include "CodeHostRoutes.h"
#include "support/Waits.h"

#include <QDir>
#include <QJsonDocument>
#include <QTimer>

#include <cmath>

namespace fake {

// Goes through the route handlers' errorReply, so a scripted error has the same shape as one from
// the routes.
CodeHostReply CodeHostReply::error(int status, const QString &message) { return errorReply(status, message); }

CodeHostReply CodeHostReply::json(int status, const QJsonObject &body) {
  CodeHostReply r;
  r.status = status;
  r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  r.headers.append({QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")});
  return r;
}

// The request never reaches the route handlers: onRequest sends this straight on, and send aborts
// the socket.
CodeHostReply CodeHostReply::dropped() {
  CodeHostReply r;
  r.cut = Cut::Dropped;
  return r;
}

// Unlike dropped(), the handler still runs, so a write takes effect in the repository and is
// billed although the client sees only a closed connection.
CodeHostReply CodeHostReply::replyLost() {
  CodeHostReply r;
  r.cut = Cut::ReplyLost;
  return r;
}

CodeHostReply CodeHostReply::delayed(int ms) {
  CodeHostReply r;
  // Status 0 means "no answer of its own": onRequest falls through to the real handler and copies
  // only the delay and the cut from this reply.
  r.status = 0;
  r.delayMs = ms;
  return r;
}

CodeHostReply CodeHostReply::huge(QByteArray prefix, qint64 totalBytes, bool declaredLength) {
  CodeHostReply r;
  // Only the prefix is held in memory; the rest is counted here and made up while sending. A
  // 10-byte prefix with a total of 1000 leaves 990 fill bytes; a total below the prefix size
  // leaves 0, and the prefix is still sent whole.
  r.fillBytes = std::max<qint64>(0, totalBytes - prefix.size());
  r.body = std::move(prefix);
  r.undeclaredLength = !declaredLength;
  return r;
}

CodeHostReply CodeHostReply::trickled(QByteArray body, int msPerByte) {
  CodeHostReply r;
  r.body = std::move(body);
  r.trickleMs = msPerByte;
  return r;
}

// The first match wins, and a missing header gives the same empty result as one with an empty
// value.
QByteArray CodeHostReply::header(const QByteArray &name) const {
  for (const auto &[n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// The routes start with an empty base URL because the real one is known only once listen() has
// succeeded.
FakeCodeHost::FakeCodeHost(const QString &storageDir)
    : listener_([this](QPointer<QTcpSocket> socket, WireRequest request) { onRequest(socket, std::move(request)); }),
      routes_(std::make_unique<CodeHostRoutes>(QString())) {
  if (storageDir.isEmpty()) {
    // Held by the object, so the temporary folder is removed along with it; a folder passed in by
    // the caller is left in place.
    ownStorage_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fake-code-host-XXXXXX"));
    storageDir_ = ownStorage_->path();
  } else {
    storageDir_ = storageDir;
  }
}

// Defined here, where CodeHostRoutes is a complete type, as the unique_ptr needs in order to
// delete it.
FakeCodeHost::~FakeCodeHost() = default;

bool FakeCodeHost::listen(quint16 port) {
  if (!listener_.listen(port)) return false;
  routes_->setBaseUrl(url());
  return true;
}

QString FakeCodeHost::url() const { return listener_.url(); }

// Adding a known name returns the existing repository and ignores the branch. The slash is
// replaced so that "octo/app" becomes the single folder "octo_app.git".
GitRepository &FakeCodeHost::addRepository(const QString &fullName, const QString &branch) {
  auto it = repositories_.find(fullName);
  if (it == repositories_.end()) {
    QString folder = fullName;
    folder.replace(QLatin1Char('/'), QLatin1Char('_'));
    it = repositories_.emplace(fullName, std::make_unique<GitRepository>(storageDir_ + QLatin1Char('/') + folder + QStringLiteral(".git"), branch))
             .first;
    if (firstRepository_.isEmpty()) firstRepository_ = fullName;
  }
  return *it->second;
}

// An empty name means the first repository added, or a default one if there is none yet. A name
// not seen before is created, so this never fails for lack of a repository.
GitRepository &FakeCodeHost::repository(const QString &fullName) {
  if (fullName.isEmpty()) return firstRepository_.isEmpty() ? addRepository() : *repositories_.at(firstRepository_);
  return addRepository(fullName);
}

void FakeCodeHost::setRateBudget(int limit, int remaining, platform::Date reset) {
  rateLimit_ = limit;
  rateRemaining_ = remaining;
  // The header carries whole seconds; the window ends when the header says.
  rateReset_ = platform::Date::fromUnixSeconds(std::ceil(reset.timeIntervalSince1970()));
}

// An open window is left alone. An expired one refills the budget and starts the next; if no
// window was ever set, one starts with the remaining count untouched.
void FakeCodeHost::rollWindow() {
  const platform::Date now = platform::Clock::now();
  if (rateReset_ && now < *rateReset_) return;
  if (rateReset_) rateRemaining_ = rateLimit_;
  // Rounded up for the same reason as in setRateBudget: with a 60 second window, a start at 1000.3
  // ends at 1061.
  rateReset_ = platform::Date::fromUnixSeconds(std::ceil(now.timeIntervalSince1970() + windowSeconds));
}

// A remaining count below zero is reported as 0, and the used count follows from that: limit 5000
// with 4990 left gives 10 used.
QList<QPair<QByteArray, QByteArray>> FakeCodeHost::rateHeaders() const {
  const qint64 reset = rateReset_ ? qint64(rateReset_->timeIntervalSince1970()) : 0;
  return {{"X-RateLimit-Limit", QByteArray::number(rateLimit_)},
          {"X-RateLimit-Remaining", QByteArray::number(std::max(rateRemaining_, 0))},
          {"X-RateLimit-Reset", QByteArray::number(reset)},
          {"X-RateLimit-Used", QByteArray::number(rateLimit_ - std::max(rateRemaining_, 0))},
          {"X-RateLimit-Resource", "core"}};
}

// The charge comes before the headers are built, so the reply reports the budget as it stands
// after this request.
void FakeCodeHost::spendBudget(CodeHostReply &reply, bool billed) {
  if (billed) --rateRemaining_;
  // A scripted reply's own rate headers (a malformed one, say) stand.
  for (const auto &header : rateHeaders())
    if (std::none_of(reply.headers.begin(), reply.headers.end(),
                     [&](const auto &own) { return own.first.compare(header.first, Qt::CaseInsensitive) == 0; }))
      reply.headers.append(header);
}

void FakeCodeHost::scriptFailure(const QByteArray &method, const QString &routePrefix, CodeHostReply reply, int times) {
  scripted_.push_back({method, routePrefix, std::move(reply), times});
}

void FakeCodeHost::clearScriptedFailures() {
  scripted_.clear();
  // Pending commits behind the client's back are dropped too, not just failures.
  behindBack_.clear();
}

void FakeCodeHost::scriptCommitBehindBack(const QByteArray &method, const QString &routePrefix, FileChanges changes,
                                          const QString &message, int times) {
  behindBack_.push_back({method, routePrefix, std::move(changes), message, times});
}

namespace {

// Scripts are tried in the order they were added, and an empty method matches any. With two
// scripts for one route, the first set to 2 times and the second to 1, requests one and two take
// the first and request three the second. The pointer is good only until the vector changes.
template <typename Script>
Script *takeMatch(std::vector<Script> &scripts, const CodeHostRequest &request) {
  for (Script &s : scripts)
    if (s.remaining > 0 && (s.method.isEmpty() || s.method == request.request.method) && request.route.startsWith(s.routePrefix)) {
      --s.remaining;
      return &s;
    }
  return nullptr;
}

template <typename Script>
void dropSpent(std::vector<Script> &scripts) {
  std::erase_if(scripts, [](const Script &s) { return s.remaining <= 0; });
}

// "Bearer <token>" or the older "token <token>".
QString presentedToken(const WireRequest &request) {
  // The scheme is matched without regard to case. A header holding a scheme and nothing after it
  // gives an empty token.
  const QByteArray value = request.header("Authorization");
  for (const QByteArray &scheme : {QByteArray("Bearer "), QByteArray("token ")})
    if (value.size() > scheme.size() && value.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0)
      return QString::fromUtf8(value.mid(scheme.size())).trimmed();
  return {};
}

}  // namespace

void FakeCodeHost::onRequest(QPointer<QTcpSocket> socket, WireRequest wire) {
  CodeHostRequest logged;
  logged.serial = nextSerial_++;
  logged.request = std::move(wire);
  QString rest;
  const QString &path = logged.request.path;
  if (path.startsWith(QLatin1String("/repos/"))) {
    // "/repos/octo/app/git/trees/main" gives the repository "octo/app" and the rest
    // "git/trees/main".
    const QStringList parts = path.mid(7).split(QLatin1Char('/'));
    if (parts.size() >= 2) {
      logged.repo = parts[0] + QLatin1Char('/') + parts[1];
      rest = parts.mid(2).join(QLatin1Char('/'));
    }
  }
  logged.route = rest.isEmpty() && logged.repo.isEmpty() ? path : rest;
  // The query is part of the route that scripts and log searches match by prefix, but the handlers
  // get `rest` without it.
  if (!logged.request.rawQuery.isEmpty()) logged.route += QLatin1Char('?') + QString::fromUtf8(logged.request.rawQuery);
  const bool keepAlive = logged.request.keepAlive;

  // Someone else pushes just as this request arrives.
  if (BehindBack *push = takeMatch(behindBack_, logged)) {
    // Copied first, because dropSpent may erase the script that `push` points to. The commit lands
    // before the token check, so even a refused request sets it off.
    const FileChanges changes = push->changes;
    const QString message = push->message;
    dropSpent(behindBack_);
    if (hasRepository(logged.repo)) repositories_.at(logged.repo)->commit(changes, message);
  }

  // Logged before any check, so refused and dropped requests are counted too. Later flags are set
  // on the log's entry, not on the local copy.
  log_.push_back(logged);
  const quint64 serial = logged.serial;
  const auto sendLater = [this, socket, serial, keepAlive](CodeHostReply reply) {
    // Even a delay of 0 goes through the event loop, so nothing is sent until onRequest has
    // returned. With `this` as context, a pending send is dropped when the host is destroyed.
    QTimer::singleShot(reply.delayMs, this,
                       [this, socket, serial, keepAlive, reply] { send(socket, serial, reply, keepAlive); });
  };

  // Who asks, and whether the budget allows, comes before any scripted failure.
  if (token_.isEmpty() || presentedToken(logged.request) != token_)
    return sendLater(CodeHostReply::error(401, QStringLiteral("Bad credentials")));
  // Must come before the check below, or an expired window would keep refusing requests. A 401 has
  // already returned, so it costs nothing and carries no rate headers.
  rollWindow();
  if (rateRemaining_ <= 0) {
    CodeHostReply r = CodeHostReply::error(403, QStringLiteral("API rate limit exceeded for user ID 1."));
    // The refusal carries the rate headers, including the reset time, but is not billed.
    spendBudget(r, false);
    return sendLater(r);
  }

  std::optional<CodeHostReply> scripted;
  if (Scripted *s = takeMatch(scripted_, logged)) {
    scripted = s->reply;
    dropSpent(scripted_);
    log_.back().scripted = true;
  }
  if (scripted && scripted->cut == CodeHostReply::Cut::Dropped) return sendLater(*scripted);
  if (scripted && scripted->cut == CodeHostReply::Cut::None && scripted->status != 0) {
    CodeHostReply r = *scripted;
    // A 304 is free, here as for real answers below.
    spendBudget(r, r.status != 304);
    log_.back().billed = r.status != 304;
    return sendLater(r);
  }

  CodeHostReply reply = hasRepository(logged.repo)
                            ? routes_->answer(*repositories_.at(logged.repo), logged, rest,
                                              RouteLimits{treeEntryLimit_, contentsSizeLimit_})
                            : CodeHostReply::error(404, QStringLiteral("Not Found"));
  spendBudget(reply, reply.status != 304);
  log_.back().billed = reply.status != 304;
  // Sees the finished, billed answer before a scripted delay or cut is applied. Wholly scripted
  // answers return earlier and don't reach it.
  if (answerHook_) answerHook_(log_.back(), reply);
  if (scripted) {
    reply.delayMs = scripted->delayMs;
    reply.cut = scripted->cut;
  }
  sendLater(reply);
}

CodeHostRequest *FakeCodeHost::logged(quint64 serial) {
  // Searched from the newest entry, as the request being answered is usually a recent one.
  for (auto it = log_.rbegin(); it != log_.rend(); ++it)
    if (it->serial == serial) return &*it;
  return nullptr;
}

void FakeCodeHost::send(QPointer<QTcpSocket> socket, quint64 serial, const CodeHostReply &reply, bool keepAlive) {
  CodeHostRequest *entry = logged(serial);
  const bool cut = reply.cut != CodeHostReply::Cut::None;
  if (socket) {
    if (cut) {
      socket->abort();
    } else if (reply.chunkedCutAt >= 0) {
      // A keep-alive answer, as the host meant to go on.
      QByteArray head = responseHead(reply.status, reply.headers, reply.body.size(), true);
      // The head was built with the full body size so that this exact line can be found and
      // swapped.
      head.replace("Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n", "Transfer-Encoding: chunked\r\n");
      // Two ways to fall short: the body is shortened but its chunks end properly, so the framing
      // looks complete; or the whole body is encoded and the encoded stream is cut, in which case
      // chunkedCutAt counts the size lines as well.
      const QByteArray body = reply.cutChunksEndWhole ? reply.body.left(reply.chunkedCutAt) : reply.body;
      QByteArray chunks;
      // A 5000-byte body becomes chunks of 4096 and 904 bytes, with the size lines "1000" and
      // "388" in hex.
      for (qsizetype at = 0; at < body.size(); at += 4096) {
        const QByteArray piece = body.mid(at, 4096);
        chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
      }
      if (reply.cutChunksEndWhole) {
        socket->write(head + chunks + "0\r\n\r\n");
      } else {
        // The bytes and the close in one go: the host went down mid-answer.
        socket->write(head + chunks.left(reply.chunkedCutAt));
        socket->disconnectFromHost();
      }
    } else if (reply.fillBytes > 0 || reply.undeclaredLength || reply.trickleMs > 0) {
      sendHostile(socket, serial, reply);
    } else {
      socket->write(responseHead(reply.status, reply.headers, reply.body.size(), keepAlive));
      socket->write(reply.body);
      if (!keepAlive) socket->disconnectFromHost();
    }
  }
  if (!entry) return;
  // Set even if the client has gone or the reply was cut, so waitForAnswers counts those as well;
  // a cut one is recorded with status 0.
  entry->answered = true;
  entry->status = cut ? 0 : reply.status;
  if (onAnswered) onAnswered(*entry);
}

void FakeCodeHost::sendHostile(QPointer<QTcpSocket> socket, quint64 serial, const CodeHostReply &reply) {
  // The connection closes after a hostile answer, so nothing else rides on it.
  QByteArray head = responseHead(reply.status, reply.headers, reply.body.size() + reply.fillBytes, false);
  if (reply.undeclaredLength)
    head.replace("Content-Length: " + QByteArray::number(reply.body.size() + reply.fillBytes) + "\r\n", "");
  socket->write(head);
  if (reply.trickleMs > 0) {
    // Owned by the socket, so it goes when the connection does. The count sent is shared because
    // it must last from one tick to the next.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    const qsizetype piece = reply.trickleBytes;
    QObject::connect(timer, &QTimer::timeout, socket, [this, serial, socket, timer, sent, piece, body = reply.body] {
      if (!socket || socket->state() != QAbstractSocket::ConnectedState || *sent >= body.size()) {
        timer->stop();
        if (socket) socket->disconnectFromHost();
        return;
      }
      socket->write(body.mid(*sent, piece));
      *sent = std::min(body.size(), *sent + piece);
      if (CodeHostRequest *entry = logged(serial)) entry->bodyBytesSent = *sent;
    });
    timer->start(reply.trickleMs);
    return;
  }
  socket->write(reply.body);
  auto left = std::make_shared<qint64>(reply.fillBytes);
  const char fill = reply.fill;
  const auto pump = [socket, left, fill] {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    // Keeps about 1 MiB at most waiting in the socket, topped up in 64 KiB pieces as bytesWritten
    // reports progress, so a huge reply is never held in memory whole.
    while (*left > 0 && socket->bytesToWrite() < 1024 * 1024) {
      const qint64 n = std::min<qint64>(*left, 64 * 1024);
      socket->write(QByteArray(qsizetype(n), fill));
      *left -= n;
    }
    // The -1 marks the close as done, since bytesWritten may call this again while the last bytes
    // drain.
    if (*left == 0) {
      *left = -1;
      socket->disconnectFromHost();
    }
  };
  QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
  // The first call starts the flow; with no fill bytes it goes straight to the close, which still
  // lets the written body drain.
  pump();
}

std::vector<CodeHostRequest> FakeCodeHost::requests(const QByteArray &method, const QString &routePrefix) const {
  std::vector<CodeHostRequest> out;
  for (const CodeHostRequest &r : log_)
    if ((method.isEmpty() || r.request.method == method) && r.route.startsWith(routePrefix)) out.push_back(r);
  return out;
}

int FakeCodeHost::billedCount() const {
  return int(std::count_if(log_.begin(), log_.end(), [](const CodeHostRequest &r) { return r.billed; }));
}

bool FakeCodeHost::waitUntil(const std::function<bool()> &predicate, int timeoutMs) const {
  return vantry_test::runUntil(predicate, timeoutMs);
}

bool FakeCodeHost::waitForRequests(const QByteArray &method, const QString &routePrefix, int n, int timeoutMs) const {
  return waitUntil([&] { return count(method, routePrefix) >= n; }, timeoutMs);
}

bool FakeCodeHost::waitForAnswers(const QByteArray &method, const QString &routePrefix, int n, int timeoutMs) const {
  return waitUntil(
      [&] {
        const auto seen = requests(method, routePrefix);
        return std::count_if(seen.begin(), seen.end(), [](const CodeHostRequest &r) { return r.answered; }) >= n;
      },
      timeoutMs);
}

}  // namespace fake
