#include "SystemdNotify.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::SystemdNotify {

bool isAvailable() {
  const char *path = ::getenv("NOTIFY_SOCKET");
  return path && (path[0] == '/' || path[0] == '@');
}

bool notify(const QString &state) {
  const char *path = ::getenv("NOTIFY_SOCKET");
  if (!path || !(path[0] == '/' || path[0] == '@')) return false;
  const std::size_t length = std::strlen(path);
  sockaddr_un address{};
  if (length >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path, length);
  if (path[0] == '@') address.sun_path[0] = '\0';  // abstract namespace
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const QByteArray bytes = state.toUtf8();
  const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + length);
  const bool sent = ::sendto(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr *>(&address), size) == bytes.size();
  ::close(fd);
  return sent;
}

}  // namespace platform::SystemdNotify
