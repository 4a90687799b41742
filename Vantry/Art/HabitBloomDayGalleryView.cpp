/*
 * Shows one set of sample habits as a radial, wreath or meadow drawing, below a header that
 * changes the habit count and steps between the three. The habits and the chosen variant are view
 * state, and body builds everything from their current values. The header's buttons write new
 * values to that state, while the drawing gets a binding to the same habits, so both work on one
 * list.
 */
#include "Art/HabitGalleries.h"
#include "Art/SceneKit/TodayPalette.h"
#include "BloomDayMeadowView.h"
#include "BloomDayRadialViews.h"
#include "GalleryHeader.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View HabitBloomDayGalleryView::body(ui::Context &ctx) const {
  auto habits = ctx.state(BloomDayHabit::samples(6));
  auto variant = ctx.state(BloomDayVariant::radial);
  const int count = int(habits->size());
  // The previous and next buttons step through the variants by integer value, which relies on the
  // values running from 0 to 2 without gaps.
  const int raw = int(*variant);
  // The list is read when a button is pressed, but n comes from the count captured when body ran.
  const auto setHabitCount = [habits](int n) { habits = bloomDayHabitsWithCount(*habits, n); };

  GalleryHeader header;
  header.padding = ui::EdgeInsets(10, 0, 6, 0);
  header.title = DayWhisper{{}, bloomDayVariantTitle(*variant), 12, todayInk().opacity(0.8)};
  header.subtitle = ui::Text(bloomDayVariantSubtitle(*variant))
                        .font(ui::Font::system(11, ui::Font::Weight::regular, ui::Font::Design::rounded))
                        .foregroundColor(todayMutedInk());
  // The conditions given to the buttons keep the count from 3 to 8: fewer needs at least 4, more
  // at most 7. The clamps keep a step within 0 to 2, so at raw 2 the next value is min(3, 2) = 2
  // and the dereferenced lookup gets a known variant.
  header.rows.push_back(
      {galleryControlRow({14,
                          ui::Font::system(11, ui::Font::Weight::semibold),
                          todayMutedInk(),
                          {
                              galleryControlButton({"minus", [=] { setHabitCount(count - 1); }, count >= 4,
                                                    "day-bloom-gallery-fewer", "Fewer habits"}),
                              DayWhisper{{}, QStringLiteral("%1 habits").arg(count), 10, todayStone()},
                              galleryControlButton({"plus", [=] { setHabitCount(count + 1); }, count <= 7,
                                                    "day-bloom-gallery-more", "More habits"}),
                              galleryRowDivider(12),
                              galleryControlButton({"chevron.left",
                                                    [variant, raw] { variant = *bloomDayVariantFromRaw(std::max(raw - 1, 0)); },
                                                    raw > 0, "day-bloom-gallery-previous", "Previous"}),
                              galleryControlButton({"chevron.right",
                                                    [variant, raw] { variant = *bloomDayVariantFromRaw(std::min(raw + 1, 2)); },
                                                    raw < 2, "day-bloom-gallery-next", "Next"}),
                          }}),
       2});

  ui::View drawing;
  switch (*variant) {
    case BloomDayVariant::radial: drawing = BloomDayRadialView{{}, habits.binding()}; break;
    case BloomDayVariant::wreath: drawing = BloomDayWreathView{{}, habits.binding()}; break;
    case BloomDayVariant::meadow: drawing = BloomDayMeadowView{{}, habits.binding()}; break;
  }
  // The drawing takes the space the header leaves, and the page colour runs on under the safe
  // areas.
  return ui::VStack(ui::HorizontalAlignment::center(), 0, {header, drawing.frameMax()})
      .background(ui::View(todayPage()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("The flower"));
}

}  // namespace vantry
