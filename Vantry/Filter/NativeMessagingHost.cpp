#include "NativeMessagingHost.h"

#include "BrowserGuardBeat.h"
#include "BrowserGuardKeywordStore.h"

#include "platform/core/Log.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace vantry {
namespace {

QJsonObject failure(const char *error) {
  QJsonObject r;
  r.insert(QLatin1String("ok"), false);
  r.insert(QLatin1String("error"), QLatin1String(error));
  return r;
}

enum class Read { complete, ended, stalled };

// Reads `size` bytes into `into`, counting `got` already there. Without a
// deadline it blocks as long as the browser is quiet; with one, the bytes must
// all have arrived by then.
Read readExactly(int fd, char *into, size_t size, size_t got, const QDeadlineTimer *deadline) {
  while (got < size) {
    if (deadline) {
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, int(deadline->remainingTime()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return Read::stalled;
      if (ready < 0) return Read::ended;
    }
    const ssize_t n = ::read(fd, into + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Read::ended;
    got += size_t(n);
  }
  return Read::complete;
}

int frameTimeoutFromEnvironment() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue(kBrowserGuardFrameTimeoutEnv, &ok);
  return ok && ms > 0 && ms <= kBrowserGuardFrameTimeoutMs ? ms : kBrowserGuardFrameTimeoutMs;
}

int stalled(int frameTimeoutMs) {
  platform::logWarning(QStringLiteral("the browser began a message but sent no more of it within %1 ms; "
                                      "the native host ends")
                           .arg(frameTimeoutMs));
  return 1;
}

bool writeAll(int fd, const char *from, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, from + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

QJsonObject handleBrowserGuardMessage(const QByteArray &body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return failure("bad heartbeat");
  const QJsonObject message = doc.object();
  const QJsonValue typeValue = message.value(QLatin1String("type"));
  const QString type = typeValue.isString() ? typeValue.toString() : QString();
  if (type == QLatin1String("heartbeat")) {
    const auto beat = BrowserGuardBeat::fromMessage(message, platform::Date::now());
    if (!beat) return failure("bad heartbeat");
    if (!BrowserGuardBeat::save(*beat)) return failure("write failed");
    QJsonObject reply = BrowserGuardKeywordStore::heartbeatFields(message);
    reply.insert(QLatin1String("ok"), true);
    return reply;
  }
  if (type == QLatin1String("keywords")) return BrowserGuardKeywordStore::handleMessage(message);
  return failure("unknown type");
}

int serveBrowserGuardFrames(int in, int out, int frameTimeoutMs) {
  for (;;) {
    quint32 length = 0;
    char *lengthBytes = reinterpret_cast<char *>(&length);
    // Between messages the host waits as long as the browser likes; once a
    // message has begun, a writer that stalls must not hold it for good.
    if (readExactly(in, lengthBytes, 1, 0, nullptr) != Read::complete) return 0;
    const QDeadlineTimer deadline(frameTimeoutMs);
    Read read = readExactly(in, lengthBytes, sizeof length, 1, &deadline);
    if (read == Read::stalled) return stalled(frameTimeoutMs);
    if (read == Read::ended) return 0;
    if (length == 0 || length > kBrowserGuardMaxBody) return 1;
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    read = readExactly(in, body.data(), length, 0, &deadline);
    if (read == Read::stalled) return stalled(frameTimeoutMs);
    if (read == Read::ended) return 0;
    const QByteArray reply = QJsonDocument(handleBrowserGuardMessage(body)).toJson(QJsonDocument::Compact);
    const quint32 replyLength = quint32(reply.size());
    // The browser has gone when its end of the pipe is closed; nothing more to answer.
    if (!writeAll(out, reinterpret_cast<const char *>(&replyLength), sizeof replyLength) ||
        !writeAll(out, reply.constData(), size_t(reply.size())))
      return 0;
  }
}

void runBrowserGuardHost() {
  // A browser that closes its end mid-reply ends the host quietly, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::_Exit(serveBrowserGuardFrames(STDIN_FILENO, STDOUT_FILENO, frameTimeoutFromEnvironment()));
}

}  // namespace vantry
