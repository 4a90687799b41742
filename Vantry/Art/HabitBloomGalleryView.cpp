/*
 * Shows sample habits as either a radial or a garden drawing on a dark page, below a header with
 * buttons for the habit count and the variant. Both choices are view state that body reads to
 * build the header and the drawing. A button replaces the state's value, and the drawing shares
 * the habit list through a binding.
 */
#include "Art/HabitGalleries.h"
#include "BloomGardenView.h"
#include "BloomRadialView.h"
#include "GalleryHeader.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View HabitBloomGalleryView::body(ui::Context &ctx) const {
  auto habits = ctx.state(BloomHabit::samples(6));
  auto variant = ctx.state(BloomVariant::radial);
  const int count = int(habits->size());
  // Holds the state handle, so the list it resizes is the one current at the press, not a copy
  // from when body ran.
  const auto setHabitCount = [habits](int n) { habits = bloomHabitsWithCount(*habits, n); };

  GalleryHeader header;
  header.padding = ui::EdgeInsets(10, 0, 6, 0);
  header.title = BloomWhisper{{}, bloomVariantTitle(*variant), 12, 0.7};
  header.subtitle = ui::Text(bloomVariantSubtitle(*variant))
                        .font(ui::Font::system(11, ui::Font::Weight::regular, ui::Font::Design::rounded))
                        .foregroundColor(ui::Color::white().opacity(0.3));
  // Fewer needs at least 4 habits and more needs under 8, which keeps the count from 3 to 8. With
  // two variants, previous and next each name their target outright, and each is off when its
  // target is already showing.
  header.rows.push_back(
      {galleryControlRow({14,
                          ui::Font::system(11, ui::Font::Weight::semibold, ui::Font::Design::rounded),
                          ui::Color::white().opacity(0.45),
                          {
                              galleryControlButton({"minus", [=] { setHabitCount(count - 1); }, count >= 4,
                                                    "bloom-gallery-fewer", "Fewer habits"}),
                              BloomWhisper{{}, QStringLiteral("%1 habits").arg(count), 10, 0.4},
                              galleryControlButton({"plus", [=] { setHabitCount(count + 1); }, count < 8,
                                                    "bloom-gallery-more", "More habits"}),
                              galleryRowDivider(12),
                              galleryControlButton({"chevron.left", [variant] { variant = BloomVariant::radial; },
                                                    *variant != BloomVariant::radial, "bloom-gallery-previous",
                                                    "Previous"}),
                              galleryControlButton({"chevron.right", [variant] { variant = BloomVariant::garden; },
                                                    *variant != BloomVariant::garden, "bloom-gallery-next", "Next"}),
                          }}),
       2});

  // Both arms are wrapped in ui::View because the two drawings are different types and the
  // conditional operator needs a common one.
  ui::View drawing = *variant == BloomVariant::radial ? ui::View(BloomRadialView{{}, habits.binding()})
                                                      : ui::View(BloomGardenView{{}, habits.binding()});
  // Static, so the hex text is parsed on the first build and the colour reused after that.
  static const ui::Color night = colorFromHex(u"060310");
  return ui::VStack(ui::HorizontalAlignment::center(), 0, {header, drawing.frameMax()})
      .background(ui::View(night).ignoresSafeArea())
      .navigationTitle(QStringLiteral("The flower"));
}

}  // namespace vantry
