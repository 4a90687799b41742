// The daemon's end of the app's control socket (a Unix stream socket): it
// accepts a client only when the peer's credentials (SO_PEERCRED) name root or
// the owner uid of the owner file, reads length-prefixed requests, hands each
// to the handler and writes the replies back in order. One thread serves all
// clients; a client idle for too long, or sending an oversized frame, is dropped.
//
// No client can make the daemon hold much for it: the number of clients is
// capped; a client gets no new request taken while it has several waiting for
// their replies or leaves its replies unread, and is dropped when it stops
// reading them or leaves a frame half sent; only one client at a time may send
// a large frame (the configuration), the others wait their turn.
#pragma once

#include "ControlFrame.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vantry {

class ControlServer {
 public:
  using Reply = std::function<void(std::optional<QByteArray> reply)>;
  // Runs on the server's thread; `reply` may be called later from any thread.
  // The bytes of a request of `largeFrame` or more are the server's and live
  // only during the call (a copy of the QByteArray shares them): decode or
  // deep-copy what is kept of one.
  using Handler = std::function<void(const QByteArray &request, Reply reply)>;

  struct Options {
    QString socketPath;
    QString ownerFile;
    std::size_t maxFrame = kMaxControlFrame;
    std::chrono::milliseconds idleTimeout{30000};
    std::size_t maxClients = 8;
    std::size_t maxOutstanding = 2;            // requests taken whose replies are not yet written
    std::size_t replyBudget = 4u << 20;        // unwritten reply bytes above which no request is taken
    std::size_t largeFrame = 1u << 20;         // partial frames above this take turns
    std::chrono::milliseconds frameTimeout{10000};  // to finish a frame once begun
    std::chrono::milliseconds writeTimeout{10000};  // to take some of its replies
    // Refused clients are logged once per account in this time (at most
    // refusalLinesPerInterval accounts), the rest counted: any local user
    // can connect, from thousands of subordinate uids, and must not fill the journal.
    std::chrono::milliseconds refusalLogInterval{60000};
    std::size_t refusalLinesPerInterval = 16;
    // The account a uid belongs to (see SenderAccounts); unset: this machine's.
    std::function<std::uint32_t(std::uint32_t)> accountOf;
    // Answers a frame that announced more than maxFrame (its length given);
    // its bytes are read past and the connection stays. Unset: an empty reply.
    std::function<void(std::size_t announced, Reply reply)> oversized;
  };

  ControlServer(Options options, Handler handler);
  ~ControlServer();

  // Binds the socket (folder 0755, socket 0666: the peer check decides); an error text or "".
  QString start();
  // Only during the handler's call for a request of `largeFrame` or more:
  // its bytes handed over, to be kept and overwritten past the call; the
  // request given to the handler is then read from these. None for a
  // smaller request.
  std::shared_ptr<std::string> takeLargeRequest();
  void stop();

  // The owner file: a regular file owned by root (or by this process's user)
  // and writable by nobody else, holding a uid or a user name; activation
  // writes the uid with the account's name and home, one a line.
  struct Owner {
    uid_t uid = 0;
    std::optional<QByteArray> name, home;  // absent in a file of an older activation
  };
  static std::optional<Owner> readOwner(const QString &path);
  // Whether the account of the uid still has the name and home activation
  // kept, and that home is older than the owner file at `path` (as
  // completion asks): a uid given to a new account after the owner's was
  // deleted is not the owner, even with the same name and home, nor is a uid
  // alone (an older activation's file) until it is completed. Logged once per
  // owner file when it is not.
  static bool ownerAccountStands(const Owner &owner, const QString &path);
  // The same without a log line.
  static bool accountStands(const Owner &owner, const QString &path);
  // A file of an older activation holds the uid alone. It is completed with
  // the account's name and home when that home is older than the file (the
  // account was there when it was written); otherwise the uid may have gone
  // to a later account, and the file needs activation again (logged once).
  enum class Completion { none, complete, completed, needsActivation };
  static Completion completeOwnerFile(const QString &path);
  // The uid served besides root, when the file names one whose account stands.
  static std::optional<uid_t> ownerUid(const QString &path);

 private:
  struct Shared;
  void run();
  Options options_;
  Handler handler_;
  std::shared_ptr<Shared> shared_;
  int listenFd_ = -1;
  std::thread thread_;
  std::optional<std::string> *largeRequest_ = nullptr;  // the server thread's, during a handler's call
};

}  // namespace vantry
