// Real children for the tooling tests: the scripts under scripts/, and a wait
// on a process's end through its pidfd (an explicit completion, not a sleep).
#pragma once

#include "ShinglesKit/Client/Printers.h"

#include "platform/core/Result.h"
#include "support/Waits.h"

#include <QSocketNotifier>

#include <QString>
#include <QStringList>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace tooling_test {

inline QString script(const char *name) { return QStringLiteral(TOOLING_SCRIPTS "/") + QString::fromLatin1(name); }

// True once the process `pid` has ended (also when it was gone already); the
// event loop runs meanwhile, so stops posted to the main thread take effect.
inline bool processEnds(pid_t pid) {
  const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  bool ended = false;
  {
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&ended] { ended = true; });
    if (!vantry_test::runUntil([&ended] { return ended; })) ended = false;
  }
  ::close(fd);
  return ended;
}

// The pid a script announced with a "grandchild <pid>" line.
inline pid_t announcedGrandchild(const QStringList &lines) {
  for (const QString &line : lines)
    if (line.startsWith(QStringLiteral("grandchild "))) return pid_t(line.mid(11).toInt());
  return 0;
}

inline QString messageOf(const platform::Result<void> &r) { return r.ok() ? QString() : r.error().localizedDescription(); }

}  // namespace tooling_test
