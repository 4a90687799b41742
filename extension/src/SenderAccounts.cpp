/*
 * Maps a uid to the account it counts as, using sorted tables built from the passwd and subuid
 * files. accountOf takes the mutex, compares file signatures once lookEvery_ has passed, lets
 * read() rebuild the tables if needed, then answers by binary search. read() takes no lock itself
 * and relies on its caller holding it.
 */
#include "SenderAccounts.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

namespace vantry {
namespace sender_accounts_detail {

// The fields of a colon-separated line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  // Empty fields are kept: "a::b" gives three, an empty line gives one. The views point into the
  // line and must not outlive it.
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t colon = line.find(':', at);
    fields.push_back(line.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
    if (colon == std::string_view::npos) return fields;
    at = colon + 1;
  }
}

bool number(std::string_view text, std::uint32_t &out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text has to be a number that fits 32 bits: "12x" stops early and "4294967296" is out
  // of range, so both fail.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace sender_accounts_detail

namespace sad = sender_accounts_detail;

SenderAccounts::SenderAccounts(std::string passwdPath, std::string subuidPath, std::chrono::milliseconds lookEvery)
    : passwdPath_(std::move(passwdPath)), subuidPath_(std::move(subuidPath)), lookEvery_(lookEvery) {}

bool SenderAccounts::Signature::operator==(const Signature &o) const {
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
         changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

SenderAccounts::Signature SenderAccounts::signatureOf(const std::string &path) {
  struct stat st {};
  Signature s;
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.changed = st.st_ctim;
  return s;
}

void SenderAccounts::read() {
  std::map<std::string, std::uint32_t, std::less<>> byName;
  accounts_.clear();
  ranges_.clear();
  std::ifstream passwd(passwdPath_);
  for (std::string line; std::getline(passwd, line);) {
    const auto fields = sad::fieldsOf(line);
    std::uint32_t uid = 0;
    if (fields.size() < 3 || fields[0].empty() || !sad::number(fields[2], uid)) continue;
    // For a name listed twice, emplace keeps the first uid, while accounts_ takes both.
    byName.emplace(std::string(fields[0]), uid);
    accounts_.push_back(uid);
  }
  std::sort(accounts_.begin(), accounts_.end());
  accounts_.erase(std::unique(accounts_.begin(), accounts_.end()), accounts_.end());
  // "name:first:count" (or the account's uid for its name), as useradd and usermod write it.
  std::ifstream subuid(subuidPath_);
  for (std::string line; std::getline(subuid, line);) {
    const auto fields = sad::fieldsOf(line);
    Range r;
    if (fields.size() != 3 || !sad::number(fields[1], r.first) || !sad::number(fields[2], r.count) || r.count == 0)
      continue;
    if (const auto named = byName.find(fields[0]); named != byName.end()) r.account = named->second;
    else if (!sad::number(fields[0], r.account)) continue;
    ranges_.push_back(r);
  }
  // Overlapping ranges (handed out carelessly): a uid belongs to the range that begins first.
  std::stable_sort(ranges_.begin(), ranges_.end(), [](const Range &a, const Range &b) { return a.first < b.first; });
  std::vector<Range> apart;
  for (Range r : ranges_) {
    // Summed in 64 bits, since first + count can pass the 32-bit limit.
    const std::uint64_t end = std::uint64_t(r.first) + r.count;
    if (!apart.empty()) {
      const std::uint64_t taken = std::uint64_t(apart.back().first) + apart.back().count;
      if (end <= taken) continue;
      // Cuts off the part already taken: after 100000+65536, a range 150000+65536 becomes
      // 165536+50000. One lying wholly inside was dropped above.
      if (r.first < taken) {
        r.count = std::uint32_t(end - taken);
        r.first = std::uint32_t(taken);
      }
    }
    apart.push_back(r);
  }
  ranges_ = std::move(apart);
}

std::uint32_t SenderAccounts::accountOf(std::uint32_t uid) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (lookedAt_ == std::chrono::steady_clock::time_point{} || now - lookedAt_ >= lookEvery_) {
    lookedAt_ = now;
    Signature passwd = signatureOf(passwdPath_), subuid = signatureOf(subuidPath_);
    // Empty tables are read again at each look, even with unchanged signatures.
    if (!(passwd == passwdSeen_ && subuid == subuidSeen_) || (accounts_.empty() && ranges_.empty())) {
      // Taken before the files are read, so a change during the read shows as a difference at the
      // next look.
      passwdSeen_ = passwd;
      subuidSeen_ = subuid;
      read();
    }
  }
  // A uid the password file names is its own account, even inside another's range.
  if (std::binary_search(accounts_.begin(), accounts_.end(), uid)) return uid;
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), uid, [](std::uint32_t u, const Range &r) { return u < r.first; });
  // The ranges do not overlap, so only the last one beginning at or before uid can hold it.
  // Comparing the offset with count avoids a sum that could overflow.
  if (it != ranges_.begin() && uid - std::prev(it)->first < std::prev(it)->count) return std::prev(it)->account;
  return kNoAccount;
}

}  // namespace vantry
