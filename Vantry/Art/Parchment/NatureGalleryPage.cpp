/*
 * Lays out a gallery page from a look, which holds the colours and names, and a state, which holds
 * the habits, the scene and the callbacks. The buttons change nothing themselves: they pass the
 * wanted count or scene to the callbacks, and the page shows whatever state it is next built with.
 */
#include "NatureGalleryPage.h"

#include "Art/GalleryHeader.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoreApplication>

namespace vantry {

namespace {

// One capsule per scene, with the shown one wider and stronger. Exactly one is wide for a valid
// selection, so the row keeps its length as the selection moves: five dots at the default sizes
// take 10 + 4 × 3 + 4 × 2 = 30 points.
ui::View sceneDots(const NatureGalleryLook &look, int selected, int count) {
  ui::Views dots;
  for (int k = 0; k < count; ++k) {
    const bool on = k == selected;
    dots.push_back(ui::Capsule().fill(look.dots.opacity(on ? look.dotOn : look.dotOff)).frame(on ? 10 : look.dotOffWidth, 3));
  }
  return ui::HStack(ui::VerticalAlignment::center(), look.dotSpacing, std::move(dots))
      .animation(ui::Animation::spring(0.3, 1.0), selected)
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityIdentifier(look.idPrefix + QStringLiteral("-dots"))
      .accessibilityValue(QStringLiteral("%1 of %2").arg(selected + 1).arg(count));
}

}  // namespace

ui::View natureGalleryPage(const NatureGalleryLook &look, const NatureGalleryState &s) {
  const int count = int(s.habits->size());
  const int raw = s.scene;
  GalleryHeader header;
  header.padding = ui::EdgeInsets(10, 0, 6, 0);
  header.title = ui::View(DuskWhisper{{}, s.title, 12, look.title}).accessibilityIdentifier(look.idPrefix + "-title");
  header.subtitle = ui::Text(s.subtitle)
                        .font(ui::Font::system(11, ui::Font::Weight::regular, ui::Font::Design::rounded))
                        .foregroundColor(look.subtitle);
  // Copied out of the state so that the [=] handlers below hold just these callbacks; naming the
  // state inside them would copy all of it, the scene view included.
  const auto resize = s.resize;
  const auto show = s.showScene;
  const QString id = look.idPrefix;
  // The limits lie in the enabled flags. Fewer works from 4 habits up and so stops at 3; more
  // works up to 7 and so stops at 8. With five scenes the raw value runs from 0 to 4, and the
  // arrows switch off at those ends, so a scene outside the range is never asked for.
  header.rows.push_back(
      {galleryControlRow({14,
                          ui::Font::system(11, ui::Font::Weight::semibold),
                          look.controls,
                          {
                              galleryControlButton({"minus", [=] { resize(count - 1); }, count >= 4, id + "-fewer", "Fewer habits"}),
                              ui::View(DuskWhisper{{}, QCoreApplication::translate("NatureGallery", "%1 habits").arg(count), 10, look.countLabel})
                                  .accessibilityIdentifier(id + "-count"),
                              galleryControlButton({"plus", [=] { resize(count + 1); }, count <= 7, id + "-more", "More habits"}),
                              galleryRowDivider(12),
                              galleryControlButton({"chevron.left", [=] { show(raw - 1); }, raw > 0, id + "-previous", "Previous scene"}),
                              galleryControlButton({"chevron.right", [=] { show(raw + 1); }, raw < s.sceneCount - 1, id + "-next",
                                                    "Next scene"}),
                          }}),
       2});
  header.rows.push_back({sceneDots(look, raw, s.sceneCount), 2});
  // The scene takes the room left under the header. The ground is a background that ignores the
  // safe area, so it reaches the edges while the header and scene stay inside.
  return ui::VStack(ui::HorizontalAlignment::center(), 0, {header, s.sceneView.frameMax().accessibilityIdentifier(id + "-scene")})
      .background(ui::View(look.ground).ignoresSafeArea())
      .navigationTitle(look.navigationTitle);
}

}  // namespace vantry
