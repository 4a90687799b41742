// A fake of the code-hosting service's REST API for the Shingles repository
// client and for running the app by hand: an HTTP/1.1 server on 127.0.0.1
// (fake::HttpListener) that answers, under "/repos/<owner>/<name>/", the
// requests the client makes, over bare Git repositories driven by `git`:
//
//   GET    git/trees/<branch or sha>?recursive=1   "tree", "truncated", ETag, 304
//   GET    contents/<path>?ref=<branch>            a directory's items or a file's base64 "content"; ETag, 304, 404
//   GET    git/blobs/<sha>                         raw bytes with "Accept: application/vnd.github.raw", else JSON
//   PUT    contents/<path>                         {"message", "content", "branch", "sha"?} -> 201 or 200 {"content": {"sha"}, "commit"}
//   DELETE contents/<path>                         {"message", "sha", "branch"} -> 200
//   GET    git/ref/heads/<branch>                  {"object": {"sha"}}
//   GET    git/commits/<sha>                       {"sha", "tree": {"sha"}, "parents"}
//   POST   git/trees                               {"base_tree", "tree": [{"path", "mode", "type", "content" | "sha" | null sha}]} -> 201 {"sha"}
//   POST   git/commits                             {"message", "tree", "parents"} -> 201 {"sha"}
//   PATCH  git/refs/heads/<branch>                 {"sha", "force"} -> 200
//
// What it decides from the repository (nothing to script):
//   - ETags: the id of the object an answer shows (tree, directory, blob); a
//     matching "If-None-Match" gets 304, which costs no budget.
//   - 404: an unknown repository, branch, path or object.
//   - 409: any Git data request on a repository without commits ("Git
//     Repository is empty."); a PUT whose path is a directory or runs
//     through a file; a DELETE whose "sha" is not the file's current blob id.
//   - 422: a PUT or DELETE without "sha" where one is needed, a PUT whose
//     "sha" is not the file's current blob id (stale), a body that cannot be
//     read, a bad tree entry or object id, and a PATCH that is no fast-forward
//     while "force" is false ("Update is not a fast forward").
//   - "truncated": a recursive tree of more nodes than `setTreeEntryLimit`
//     (the first that many are listed); a file above `setContentsSizeLimit`
//     comes from the contents API with empty "content" and "encoding" "none".
//   - 401: no token, or not the host's ("Bad credentials"); answered before
//     anything else, not billed, without rate headers.
// What a test scripts: the rate budget (every answer carries X-RateLimit-Limit,
// -Remaining, -Reset and -Used, unless a scripted reply brings its own; a billed answer spends one; with none left the
// answer is 403 with remaining 0 until the reset time passes on
// platform::Clock, when the window starts again), failures (any status such as
// 5xx, a dropped connection, a reply lost after its write landed, a delay), and
// a commit made behind the client's back when a given request arrives.
//
// Every request is logged with its headers when it arrives and marked when its
// answer goes out (or is cut), so tests wait for exactly the requests they expect.
#pragma once

#include "fakes/github/GitRepository.h"
#include "fakes/backend/LocalNames.h"

#include "platform/core/Date.h"
#include "support/Waits.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace fake {

class CodeHostRoutes;

// A scripted answer, or an answer the host built before a hook saw it.
struct CodeHostReply {
  enum class Cut {
    None,
    Dropped,    // the connection closes before the request is carried out
    ReplyLost,  // the request is carried out (a write lands), then the connection closes unanswered
  };
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;  // before the answer (or the cut) goes out
  Cut cut = Cut::None;
  // Hostile answers. `fillBytes` more bytes of `fill` follow `body`, written
  // as the socket drains (never held whole); `undeclaredLength` sends no
  // Content-Length, so the body ends when the connection closes; with
  // `trickleMs` the body goes out `trickleBytes` at a time, one piece every that many ms.
  qint64 fillBytes = 0;
  char fill = ' ';
  bool undeclaredLength = false;
  int trickleMs = 0;
  int trickleBytes = 1;
  // The body goes out in chunks (Transfer-Encoding: chunked) and the
  // connection closes after this many of its bytes, before the last chunk.
  // With `cutChunksEndWhole` the chunks of the bytes before the cut end as a
  // whole body's do instead: what Qt hands on when it takes a cut one for whole.
  qint64 chunkedCutAt = -1;
  bool cutChunksEndWhole = false;

  // {"message": message} with the status (5xx, 4xx, anything).
  static CodeHostReply error(int status, const QString &message = {});
  static CodeHostReply json(int status, const QJsonObject &body);
  static CodeHostReply dropped();
  static CodeHostReply replyLost();
  // Status 0, no cut: the request is answered as usual, after the delay.
  static CodeHostReply delayed(int ms);
  // 200 with `prefix` and then filler up to `totalBytes`.
  static CodeHostReply huge(QByteArray prefix, qint64 totalBytes, bool declaredLength);
  // 200 with `body`, one byte every `msPerByte`.
  static CodeHostReply trickled(QByteArray body, int msPerByte);
  // The answer's body, `bytes` every `ms` (a large file coming slowly).
  CodeHostReply &trickledBy(int bytes, int ms) {
    trickleBytes = std::max(1, bytes);
    trickleMs = ms;
    return *this;
  }
  CodeHostReply &withDelay(int ms) {
    delayMs = ms;
    return *this;
  }
  CodeHostReply &withHeader(const QByteArray &name, const QByteArray &value) {
    headers.append(qMakePair(name, value));
    return *this;
  }
  QByteArray header(const QByteArray &name) const;
};

// A request the host has seen.
struct CodeHostRequest {
  WireRequest request;  // method, decoded path, query, headers as sent, body
  QString repo;         // "owner/name", empty outside "/repos/"
  // The path after "/repos/<owner>/<name>/", with "?" and the raw query when
  // there is one: "git/trees/main?recursive=1", "contents/shingles/agent?ref=main".
  QString route;
  quint64 serial = 0;     // the order of arrival
  bool answered = false;  // its answer, or its cut, has gone out
  int status = 0;         // the status sent; 0 for a cut connection
  bool billed = false;    // it spent one request of the budget
  bool scripted = false;  // a scripted reply answered it
  qint64 bodyBytesSent = 0;  // of a trickled answer, so far

  QByteArray header(const QByteArray &name) const { return request.header(name); }
  QJsonObject json() const { return request.jsonObject(); }
};

class FakeCodeHost : public QObject {
 public:
  static constexpr const char *kDefaultToken = "ghp_fakeCodeHostToken";
  static constexpr const char *kDefaultRepo = "tester/shingles";
  static constexpr const char *kDefaultBranch = "main";
  static constexpr int kDropTimes = 3;  // a client may resend a request whose connection dropped

  // Repositories live under `storageDir`, or in a temporary folder of the host's own when empty.
  explicit FakeCodeHost(const QString &storageDir = {});
  ~FakeCodeHost() override;

  // Listens on 127.0.0.1; port 0 picks a free one.
  bool listen(quint16 port = 0);
  QString url() const;  // the REST API base: "http://127.0.0.1:<port>"
  quint16 port() const { return listener_.port(); }

  // --- repositories ---
  // A new, empty bare repository "owner/name": until something is committed,
  // Git data requests answer 409 and contents reads 404 ("This repository is
  // empty."), and a PUT on its branch makes the first commit. Adding an existing
  // name returns it.
  GitRepository &addRepository(const QString &fullName = QString::fromLatin1(kDefaultRepo),
                               const QString &branch = QString::fromLatin1(kDefaultBranch));
  // The repository of that name (added when missing); empty: the first one added.
  GitRepository &repository(const QString &fullName = {});
  bool hasRepository(const QString &fullName) const { return repositories_.count(fullName) > 0; }

  // --- token ---
  void setToken(const QString &token) { token_ = token; }
  QString token() const { return token_; }

  // --- rate budget ---
  // The window: `limit` requests, `remaining` of them left until `reset`; once
  // platform::Clock passes the reset, the next request starts a new window of
  // `limit` ending `windowSeconds` later. Until set: 5000 of 5000, the first
  // window ending an hour after the first request.
  void setRateBudget(int limit, int remaining, platform::Date reset);
  int rateLimit() const { return rateLimit_; }
  int rateRemaining() const { return rateRemaining_; }
  std::optional<platform::Date> rateReset() const { return rateReset_; }
  double windowSeconds = 3600;

  // --- sizes the service limits ---
  void setTreeEntryLimit(int nodes) { treeEntryLimit_ = nodes; }  // default 100000
  void setContentsSizeLimit(qint64 bytes) { contentsSizeLimit_ = bytes; }  // default 1 MiB

  // --- scripted failures ---
  // The next `times` requests whose method matches (empty: any) and whose route
  // starts with `routePrefix` (empty: any) get `reply` instead of their answer
  // (with Cut::ReplyLost: after they were carried out). Checked in the order
  // scripted, once the token and the budget let the request through.
  void scriptFailure(const QByteArray &method, const QString &routePrefix, CodeHostReply reply, int times = 1);
  void dropNext(const QByteArray &method, const QString &routePrefix) {
    scriptFailure(method, routePrefix, CodeHostReply::dropped(), kDropTimes);
  }
  void clearScriptedFailures();
  // When the next `times` matching requests arrive, `changes` are committed on
  // the repository's branch first, as if someone else pushed meanwhile.
  void scriptCommitBehindBack(const QByteArray &method, const QString &routePrefix, FileChanges changes,
                              const QString &message = QStringLiteral("Commit from elsewhere"), int times = 1);
  // Sees every answer the repository gave (not scripted ones, 401 or the spent
  // budget's 403) and may change
  // it; the request has been carried out by then. For faults no repository
  // produces, such as a stored blob id that is not the bytes'.
  using AnswerHook = std::function<void(const CodeHostRequest &request, CodeHostReply &reply)>;
  void setAnswerHook(AnswerHook hook) { answerHook_ = std::move(hook); }

  // --- request log ---
  const std::vector<CodeHostRequest> &log() const { return log_; }
  void clearLog() { log_.clear(); }
  // Requests whose method matches (empty: any) and whose route starts with `routePrefix`.
  std::vector<CodeHostRequest> requests(const QByteArray &method = {}, const QString &routePrefix = {}) const;
  int count(const QByteArray &method = {}, const QString &routePrefix = {}) const {
    return int(requests(method, routePrefix).size());
  }
  int billedCount() const;
  // Runs the event loop until `predicate` holds; false if the time-out came first.
  bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = vantry_test::kWaitTimeoutMs) const;
  bool waitForRequests(const QByteArray &method, const QString &routePrefix, int n, int timeoutMs = vantry_test::kWaitTimeoutMs) const;
  bool waitForAnswers(const QByteArray &method, const QString &routePrefix, int n, int timeoutMs = vantry_test::kWaitTimeoutMs) const;
  // Called when a request has been answered or cut (the tool prints them).
  std::function<void(const CodeHostRequest &request)> onAnswered;

 private:
  struct Scripted {
    QByteArray method;
    QString routePrefix;
    CodeHostReply reply;
    int remaining = 1;
  };
  struct BehindBack {
    QByteArray method;
    QString routePrefix;
    FileChanges changes;
    QString message;
    int remaining = 1;
  };
  void onRequest(QPointer<QTcpSocket> socket, WireRequest wire);
  void send(QPointer<QTcpSocket> socket, quint64 serial, const CodeHostReply &reply, bool keepAlive);
  void sendHostile(QPointer<QTcpSocket> socket, quint64 serial, const CodeHostReply &reply);
  CodeHostRequest *logged(quint64 serial);
  void spendBudget(CodeHostReply &reply, bool billed);
  QList<QPair<QByteArray, QByteArray>> rateHeaders() const;
  void rollWindow();

  HttpListener listener_;
  std::unique_ptr<CodeHostRoutes> routes_;
  std::unique_ptr<QTemporaryDir> ownStorage_;
  QString storageDir_;
  std::map<QString, std::unique_ptr<GitRepository>> repositories_;
  QString firstRepository_;
  QString token_ = QString::fromLatin1(kDefaultToken);
  int rateLimit_ = 5000;
  int rateRemaining_ = 5000;
  std::optional<platform::Date> rateReset_;
  int treeEntryLimit_ = 100000;
  qint64 contentsSizeLimit_ = 1024 * 1024;
  std::vector<Scripted> scripted_;
  std::vector<BehindBack> behindBack_;
  AnswerHook answerHook_;
  std::vector<CodeHostRequest> log_;
  quint64 nextSerial_ = 1;
};

}  // namespace fake
