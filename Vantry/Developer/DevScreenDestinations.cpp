/*
 * Keeps a map from screen id to builder, filled by set and read when a screen is opened, so a
 * builder must be set before its screen is made.
 */
#include "DevScreenDestinations.h"

#include "platform/core/Log.h"
#include "platform/ui/Text.h"

#include <map>

namespace vantry::DevScreenDestinations {

namespace {

std::map<QString, std::function<ui::View()>> &builders() {
  static std::map<QString, std::function<ui::View()>> map;
  return map;
}

}  // namespace

// A second builder for the same id replaces the first.
void set(const QString &id, std::function<ui::View()> make) { builders()[id] = std::move(make); }

bool has(const QString &id) { return builders().count(id) != 0; }

ui::View make(const QString &id) {
  const auto it = builders().find(id);
  // An empty function is treated as missing, since calling one would throw.
  if (it != builders().end() && it->second) return it->second();
  // Every entry's layer hands its screen in at start-up: a missing one is a wiring fault.
  platform::logOnce(QStringLiteral("dev-screen-missing-") + id,
                    QStringLiteral("developer screen %1: no screen was handed in").arg(id));
  return ui::Text(QStringLiteral("No screen was handed in for %1.").arg(id))
      .foregroundStyle(ui::ShapeStyle::secondary())
      .accessibilityIdentifier(QStringLiteral("page-missing"));
}

}  // namespace vantry::DevScreenDestinations
