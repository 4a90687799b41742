/*
 * Keeps environment entries in a shared, immutable list that is searched linearly by key address.
 * Writing a value replaces the whole list, and comparing two environments tries pointers before an
 * entry's equality function. A link goes to the override when one is set, else to the desktop.
 */
#include "platform/ui/Environment.h"

#include <QDesktopServices>

namespace ui {

const void *EnvironmentValues::find(const void *key) const {
  if (!entries_) return nullptr;
  for (const Entry &e : *entries_) {
    if (e.key == key) return e.value.get();
  }
  return nullptr;
}

void EnvironmentValues::put(const void *key, std::shared_ptr<const void> value, Same same) {
  // Copies of an EnvironmentValues share one list, so the change is made on a fresh list and
  // swapped in; editing in place would alter the other holders too.
  auto next = entries_ ? std::make_shared<std::vector<Entry>>(*entries_) : std::make_shared<std::vector<Entry>>();
  for (Entry &e : *next) {
    if (e.key == key) {
      e.value = std::move(value);
      e.same = same;
      entries_ = std::move(next);
      return;
    }
  }
  next->push_back({key, std::move(value), same});
  entries_ = std::move(next);
}

bool EnvironmentValues::sameValues(const EnvironmentValues &other) const {
  if (entries_ == other.entries_) return true;
  const size_t n = entries_ ? entries_->size() : 0;
  if (n != (other.entries_ ? other.entries_->size() : 0)) return false;
  // Both were set in the same order along the same path, so entries line up.
  for (size_t i = 0; i < n; ++i) {
    const Entry &a = (*entries_)[i];
    const Entry &b = (*other.entries_)[i];
    if (a.key != b.key) return false;
    if (a.value == b.value) continue;
    // Without an equality function, different objects count as different even if their contents
    // match.
    if (!a.same || !a.value || !b.value || !a.same(a.value.get(), b.value.get())) return false;
  }
  return true;
}

bool OpenURLAction::operator()(const QUrl &url) const {
  if (fn_) return fn_(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace ui
