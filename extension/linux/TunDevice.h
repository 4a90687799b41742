// A TUN device opened without packet information: every read gives one IP
// datagram and every write sends one. The device lives as long as the
// descriptor; closing it removes the device and its routes.
#pragma once

#include <string>

namespace platform {

class TunDevice {
 public:
  // Creates (or attaches to) the device with that name; check isOpen().
  explicit TunDevice(const std::string &name);
  ~TunDevice();
  TunDevice(const TunDevice &) = delete;
  TunDevice &operator=(const TunDevice &) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string &name() const { return name_; }
  int ifindex() const { return ifindex_; }
  const std::string &error() const { return error_; }
  // Gives the descriptor away (the new owner closes it).
  int release();

 private:
  int fd_ = -1;
  int ifindex_ = 0;
  std::string name_;
  std::string error_;
};

}  // namespace platform
