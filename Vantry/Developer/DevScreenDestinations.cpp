#include "DevScreenDestinations.h"

#include "Kit/NotBuiltPage.h"

#include <map>

namespace vantry::DevScreenDestinations {

namespace {

std::map<QString, std::function<ui::View()>> &builders() {
  static std::map<QString, std::function<ui::View()>> map;
  return map;
}

}  // namespace

void set(const QString &id, std::function<ui::View()> make) { builders()[id] = std::move(make); }

bool has(const QString &id) { return builders().count(id) != 0; }

ui::View make(const QString &id) {
  const auto it = builders().find(id);
  if (it != builders().end() && it->second) return it->second();
  static std::map<QString, QByteArray> names;
  QByteArray &name = names[id];
  if (name.isEmpty()) name = QStringLiteral("DevScreen %1").arg(id).toUtf8();
  return notBuiltPage(name.constData());
}

}  // namespace vantry::DevScreenDestinations
