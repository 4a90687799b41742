// Who counts as one sender at the forwarder's door: an account, not a uid.
// Any account may hold thousands of uids of its own (its range in
// /etc/subuid, which `unshare --map-auto` and rootless containers use), so a
// uid in an account's range counts as that account, and a uid that names no
// account at all (in no range, not in /etc/passwd) counts, with every other
// such uid, as one sender. Read from the files themselves, not through NSS:
// the packet path asks while slots run short and must not wait on a directory
// service (accounts only a directory service knows count as no account's).
// Both files are read again when either changes (looked at at most once a second).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vantry {

class SenderAccounts {
 public:
  explicit SenderAccounts(std::string passwdPath = "/etc/passwd", std::string subuidPath = "/etc/subuid",
                          std::chrono::milliseconds lookEvery = std::chrono::seconds(1));

  // The uid of the account `uid` belongs to: itself when the password file
  // names it, the range's account when it is a subordinate uid; kNoAccount when neither.
  static constexpr std::uint32_t kNoAccount = 0xFFFFFFFF;
  std::uint32_t accountOf(std::uint32_t uid);

 private:
  struct Range {
    std::uint32_t first = 0, count = 0, account = 0;
  };
  struct Signature {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const Signature &o) const;
  };
  static Signature signatureOf(const std::string &path);
  void read();

  std::string passwdPath_, subuidPath_;
  std::chrono::milliseconds lookEvery_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lookedAt_{};
  Signature passwdSeen_, subuidSeen_;
  std::vector<std::uint32_t> accounts_;  // sorted
  std::vector<Range> ranges_;            // sorted by first
};

}  // namespace vantry
