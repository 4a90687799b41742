// The tab icon packs gallery: every pack in a working copy of the tab bar and
// a labelled row; a tap lights that tab in the pack's selected colours.
#include "Art/HabitGalleries.h"

#include "Art/GalleryHeader.h"
#include "Art/VTTabIconPacks.h"

#include "Kit/ColorHex.h"
#include "Kit/VTGrainOverlay.h"
#include "Kit/VTTabBar.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <map>

namespace vantry {
namespace tab_packs_gallery_detail {

using Selection = std::map<QString, int>;

// Built on the first call and shared after that. Callers derive their paler tones with opacity(),
// so a change here recolours every text in the gallery.
const ui::Color &ink() {
  static const ui::Color c = colorFromHex(u"241C12");
  return c;
}

ui::Font rounded(double size, ui::Font::Weight weight = ui::Font::Weight::regular) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

// Fixed in height but not in width: the text takes the width it is offered and grows downward, so
// a long blurb wraps instead of being cut off.
ui::View wrapping(const QString &text, const ui::Font &font, double opacity) {
  return ui::Text(text).font(font).foregroundColor(ink().opacity(opacity)).fixedSize(false, true);
}

// The app's own bar: the same insets, corner, fill, shadow and grain.
ui::View packBar(const VTTabIconPack &pack, int lit, const ui::State<Selection> &selected) {
  // Buttons follow the order of tabTitles(), so the loop index is at once the tab's position, the
  // value a click stores and the value compared with `lit`.
  ui::Views buttons;
  const auto &tabs = VTTabIconPack::tabTitles();
  for (int i = 0; i < int(tabs.size()); ++i) {
    // The click runs long after this function has returned, so the closure holds its own copy of
    // the id and not a reference into `pack`.
    const QString id = pack.id;
    // Writing s[id] adds the pack's entry on its first click and overwrites it later; the other
    // packs' entries stay as they are. The glyph is 25 points in a 38-point frame that then
    // stretches to an equal share of the bar, and the rectangular content shape lets a click land
    // in the empty space around the drawing.
    buttons.push_back(ui::Button(
                          [selected, id, i] { selected.mutate([&](Selection &s) { s[id] = i; }); },
                          VTTabPackGlyph(pack, tabs[std::size_t(i)].kind, i == lit, 25)
                              .frame(38, 38)
                              .frameMaxWidth()
                              .contentShape(ui::Rectangle()))
                          .buttonStyle(ui::PlainButtonStyle())
                          .accessibilityLabel(tabs[std::size_t(i)].title + QStringLiteral(", ") + pack.name));
  }
  // One shape serves both the fill and the grain's clip, so the grain ends exactly at the bar's
  // rounded corners.
  const ui::RoundedRectangle shape(26, ui::RoundedCornerStyle::continuous);
  // Order matters here: padding set before the background lies inside the bar, the last padding
  // outside it. Cells 38 high with 9 above and below make a bar 56 high.
  return ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(buttons))
      .padding(ui::Edges::horizontal(), 6)
      .padding(ui::Edges::vertical(), 9)
      .background(ui::ZStack({shape.fill(VTTabBar::fillColor()).shadow(VTTabBar::shadowColor(), 11, 6, 6),
                              VTGrainOverlay().clipShape(shape)}))
      .padding(ui::Edges::horizontal(), 4);
}

// Shows the same tabs at 40 points with their titles. These cells are no buttons; they follow the
// bar above because packSection hands both the same `lit`.
ui::View labelledRow(const VTTabIconPack &pack, int lit) {
  ui::Views cells;
  const auto &tabs = VTTabIconPack::tabTitles();
  for (int i = 0; i < int(tabs.size()); ++i) {
    cells.push_back(ui::VStack(ui::HorizontalAlignment::center(), 6.0,
                               {VTTabPackGlyph(pack, tabs[std::size_t(i)].kind, i == lit, 40),
                                ui::Text(tabs[std::size_t(i)].title)
                                    .font(rounded(10, ui::Font::Weight::medium))
                                    .foregroundColor(ink().opacity(0.45))})
                        .frameMaxWidth());
  }
  return ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(cells));
}

ui::View packSection(const VTTabIconPack &pack, const ui::State<Selection> &selected) {
  // Looked up with find, so drawing adds no entry. A pack not clicked yet has none and lights tab
  // 0; after a click on its third tab the map holds 2 under its id. Pack ids must differ, or two
  // sections would light together.
  const auto it = selected->find(pack.id);
  const int lit = it == selected->end() ? 0 : it->second;
  return ui::VStack(ui::HorizontalAlignment::leading(), 14.0,
                    {
                        ui::VStack(ui::HorizontalAlignment::leading(), 3.0,
                                   {ui::Text(pack.name).font(rounded(15, ui::Font::Weight::semibold))
                                        .foregroundColor(ink().opacity(0.92)),
                                    wrapping(pack.blurb, rounded(12), 0.55)}),
                        packBar(pack, lit, selected),
                        labelledRow(pack, lit),
                    })
      .accessibilityElement(ui::AccessibilityChildren::contain)
      .accessibilityIdentifier(QStringLiteral("tab-pack-") + pack.id);
}

}  // namespace tab_packs_gallery_detail

ui::View VTTabIconPacksGalleryView::body(ui::Context &ctx) const {
  using namespace tab_packs_gallery_detail;
  // One map serves the whole gallery and starts empty. Each button's closure carries this handle,
  // so a click changes the map that the next body reads.
  const ui::State<Selection> selected = ctx.state(Selection{});

  // The alignment is set before the texts are made, because both galleryHeaderText calls read it
  // from the header.
  GalleryHeader header;
  header.alignment = ui::HorizontalAlignment::leading();
  header.spacing = 6;
  header.title = galleryHeaderText({.text = QStringLiteral("Ten sets of the same four tabs"),
                                    .font = rounded(17, ui::Font::Weight::semibold),
                                    .color = ink()},
                                   header.alignment);
  header.subtitle = galleryHeaderText(
      {.text = QString::fromUtf8(
           "Each pack is a whole family — Habits, Record, Friends, Account — so it can be judged as a set rather than "
           "an icon at a time. Click any bar to light a tab and see that pack's selected green. Pack 1 is the real bar, "
           "which is now a mix: the app icon's sprout for Habits, Record out of pack 10, Friends and Account out of "
           "pack 8. It's the only one that animates."),
       .font = rounded(13),
       .color = ink().opacity(0.62)},
      header.alignment);

  ui::Views column{header};
  for (const VTTabIconPack &pack : VTTabIconPack::all()) column.push_back(packSection(pack, selected));
  column.push_back(wrapping(QString::fromUtf8("Packs 2 to 10 are still only drawings — nothing but pack 1 is wired to "
                                              "the real bar. Say which one (or which icon out of which pack) and it "
                                              "gets drawn properly, given its press animation, and swapped in."),
                            rounded(12), 0.5));

  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                        ui::VStack(ui::HorizontalAlignment::leading(), 34.0, std::move(column))
                            .padding(ui::EdgeInsets(12, 18, 40, 18)))
      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Tab icon packs"));
}

}  // namespace vantry
