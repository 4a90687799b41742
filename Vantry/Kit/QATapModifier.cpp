#include "QATapModifier.h"

#include "platform/ui/GeometryReader.h"
#include "platform/ui/Preference.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<TapPositions> &sharedPositions() {
  static std::unique_ptr<TapPositions> positions;
  return positions;
}
}  // namespace

TapPositions &TapPositions::shared() {
  auto &p = sharedPositions();
  if (!p) p = std::make_unique<TapPositions>();
  return *p;
}
void TapPositions::resetSharedForTesting() { sharedPositions().reset(); }

ui::View QATapModifier::body() const {
  const QString n = name;
  const ui::View reporter = ui::GeometryReader([n](const ui::GeometryProxy &g) {
    return ui::View(ui::Color::clear()).preference<TapPositionKey>({{n, g.frame().center()}});
  });
  return content.background(reporter).onPreferenceChange<TapPositionKey>([n](const TapPositionKey::Value &all) {
    const auto mine = all.find(n);
    if (mine == all.end()) return;
    TapPositions::shared().positions.mutate(
        [&](std::map<QString, QPointF> &stored) { stored[n] = mine->second; });
  });
}

}  // namespace vantry
