#include "TunDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

TunDevice::TunDevice(const std::string &name) {
  if (name.empty() || name.size() >= IFNAMSIZ) {
    error_ = "invalid interface name: " + name;
    return;
  }
  fd_ = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::string("cannot open /dev/net/tun: ") + std::strerror(errno);
    return;
  }
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd_, TUNSETIFF, &request) != 0) {
    error_ = std::string("cannot create ") + name + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  name_ = request.ifr_name;
  ifindex_ = int(::if_nametoindex(name_.c_str()));
}

TunDevice::~TunDevice() {
  if (fd_ >= 0) ::close(fd_);
}

int TunDevice::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

}  // namespace platform
