#include "NativeMessagingHost.h"

#include "BrowserGuardBeat.h"
#include "BrowserGuardKeywordStore.h"

#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vantry {
namespace {

QJsonObject failure(const char *error) {
  QJsonObject r;
  r.insert(QLatin1String("ok"), false);
  r.insert(QLatin1String("error"), QLatin1String(error));
  return r;
}

// Blocks until `size` bytes arrived; false when the input ended first.
bool readExactly(int fd, char *into, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, into + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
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

int serveBrowserGuardFrames(int in, int out) {
  for (;;) {
    quint32 length = 0;
    if (!readExactly(in, reinterpret_cast<char *>(&length), sizeof length)) return 0;
    if (length == 0 || length > kBrowserGuardMaxBody) return 1;
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    if (!readExactly(in, body.data(), length)) return 0;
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
  std::_Exit(serveBrowserGuardFrames(STDIN_FILENO, STDOUT_FILENO));
}

}  // namespace vantry
