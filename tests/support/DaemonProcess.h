// The sievegate program run by a test: started with its arguments (and, for
// the socketpair flow, one descriptor handed over as fd 3), watched through a
// notify socket of the test's own for READY=1, stopped with SIGTERM.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace sievegate_test {

// The arguments that run the daemon whole without privileges: packets on fd 3,
// the given state folder, control socket and owner file, the upstream on the
// loopback port, the resolver left alone.
QStringList socketpairDaemonArguments(const QString &stateDir, const QString &controlSocket, const QString &ownerFile,
                                      quint16 upstreamPort);

// The owner file activation writes for the account of `uid`: the uid, the
// account's name and home, one a line (the uid alone when it has no account).
QByteArray ownerEntry(uid_t uid);

class DaemonProcess {
 public:
  // `prefix` runs before the program (e.g. "ip netns exec NAME"); `packetFd`
  // becomes fd 3 of the daemon when not -1.
  DaemonProcess(const QStringList &arguments, int packetFd = -1, const QStringList &prefix = {});
  ~DaemonProcess();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the daemon's READY=1 notice.
  bool waitReady(int timeoutMs = 60000);
  void signal(int signo);
  // The exit status, or nothing when it did not end in time.
  std::optional<int> waitExit(int timeoutMs = 60000);

 private:
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int notifyFd_ = -1;
  QString notifyPath_;
  bool exited_ = false;
};

}  // namespace sievegate_test
