// Pictures kept by a 64-bit key within a byte budget of their own, the least
// recently drawn going first; shared by the threads that paint. Internal.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace ui::render_detail {

// `Picture` tells its size with bytes().
template <class Picture>
class KeptPictures {
 public:
  explicit KeptPictures(size_t budgetBytes) : budget_(budgetBytes) {}

  std::optional<Picture> find(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
  }
  // A picture over a quarter of the budget is not kept.
  void put(std::uint64_t key, const Picture &picture) {
    const size_t bytes = picture.bytes();
    if (bytes > budget_ / 4) return;
    std::lock_guard lock(mutex_);
    if (map_.count(key)) return;
    while (used_ + bytes > budget_ && !order_.empty()) {
      auto old = map_.find(order_.back());
      used_ -= old->second.first.bytes();
      map_.erase(old);
      order_.pop_back();
    }
    order_.push_front(key);
    map_.emplace(key, std::make_pair(picture, order_.begin()));
    used_ += bytes;
  }
  int count() {
    std::lock_guard lock(mutex_);
    return int(map_.size());
  }

 private:
  const size_t budget_;
  std::mutex mutex_;
  std::list<std::uint64_t> order_;
  std::unordered_map<std::uint64_t, std::pair<Picture, std::list<std::uint64_t>::iterator>> map_;
  size_t used_ = 0;
};

}  // namespace ui::render_detail
