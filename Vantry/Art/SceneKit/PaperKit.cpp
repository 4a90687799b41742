/*
 * Supplies the parchment scenes' page, tap layer, captions and central percentage. The captions
 * and the percentage count done habits through the same helper, so they agree for the same list.
 */
#include "PaperKit.h"

#include "ArtMath.h"
#include "PaperPalette.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoreApplication>

#include <cmath>

namespace vantry {

// Goes through paperGeometry, so drawings given a PaperGeom line up with a host frame that uses
// the same function.
PaperGeom PaperGeom::forCanvas(QSizeF size) {
  const NatureGeometry g = paperGeometry(size);
  return {size, g.c, g.R};
}

ui::View PaperBackground::body() const {
  return art::glowingPage({.key = 0x9A9E7B6CULL, .page = PaperPalette::backdrop(), .glow = PaperPalette::paleParchment(),
                           .glowOpacity = 0.5, .glowY = 0.45, .radius = 340, .focalRadius = 20});
}

// A clear colour shows nothing to hit, so the rectangle content shape makes the whole frame take
// taps.
ui::View RoundTapCatcher::body() const {
  return ui::View(ui::Color::clear())
      .contentShape(ui::Rectangle())
      .onTapGestureAt(1, onTap);
}

ui::View PaperFurniture::body() const {
  const ui::Color &muted = PaperPalette::mutedInk();
  return ui::VStack(ui::HorizontalAlignment::center(), std::nullopt,
                    {
                        ui::View(DuskWhisper{{}, todayDateLine(), 11, muted.opacity(0.75)}).padding(ui::Edge::top, 18),
                        ui::Spacer(),
                        ui::View(DuskWhisper{{}, duskTally(habits, countWord), 9, muted.opacity(0.6)})
                            .padding(ui::Edge::bottom, 14),
                    })
      .allowsHitTesting(false);
}

// The divisor is at least 1, so an empty list gives 0 and not a division of zero by zero. Two of
// three gives 67, one of eight 13.
qint64 roundHeartValue(const std::vector<DuskHabit> &habits) {
  const double f = double(duskDoneCount(habits)) / double(std::max<size_t>(habits.size(), 1));
  return qint64(std::round(100 * f));
}

ui::View RoundHeartPercent::body() const {
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {
                        ui::Text(QString::number(roundHeartValue(habits)))
                            .font(ui::Font::system(30, ui::Font::Weight::thin, ui::Font::Design::rounded))
                            .foregroundColor(color.opacity(0.8)),
                        DuskWhisper{{}, QCoreApplication::translate("RoundHeartPercent", "today"), 7, color.opacity(0.4)},
                    });
}

}  // namespace vantry
