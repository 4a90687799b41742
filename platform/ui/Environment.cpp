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

void EnvironmentValues::put(const void *key, std::shared_ptr<const void> value) {
  auto next = entries_ ? std::make_shared<std::vector<Entry>>(*entries_) : std::make_shared<std::vector<Entry>>();
  for (Entry &e : *next) {
    if (e.key == key) {
      e.value = std::move(value);
      entries_ = std::move(next);
      return;
    }
  }
  next->push_back({key, std::move(value)});
  entries_ = std::move(next);
}

bool OpenURLAction::operator()(const QUrl &url) const {
  if (fn_) return fn_(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace ui
