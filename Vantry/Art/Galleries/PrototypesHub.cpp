// "Today, all the ways": one list of every design gallery. Each row builds its
// gallery anew when followed, so every visit starts from the gallery's defaults.
#include "Art/Galleries/ArtGalleries.h"
#include "Art/SceneKit/TodayPalette.h"
#include "Kit/NavigationLink.h"

#include "platform/ui/Image.h"
#include "platform/ui/List.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

namespace {

// Lays out a symbol beside two lines of text that are shown exactly as passed in. The fixed
// 28-point width gives symbols of different widths the same column, so the titles line up from row
// to row. The padding comes before the content shape, which makes the 2 points above and below
// part of the tap area as well.
ui::View hubRowLabel(const char *symbol, const QString &title, const QString &subtitle) {
  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {
                        ui::Image::system(QString::fromLatin1(symbol))
                            .font(ui::Font::title3())
                            .foregroundColor(htInkSoft())
                            .frame(28.0, std::nullopt),
                        ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                   {
                                       ui::Text(title).font(ui::Font::body().weight(ui::Font::Weight::semibold)),
                                       ui::Text(subtitle).font(ui::Font::caption()).foregroundStyle(
                                           ui::ShapeStyle::secondary()),
                                   }),
                    })
      .padding(ui::Edges::vertical(), 2)
      .contentShape(ui::Rectangle());  // the gaps between the texts take the tap too
}

// Title and subtitle come as raw literals, and `open` is handed on to the link without being
// called here.
ui::View hubRow(const char *symbol, const char *title, const char *subtitle, std::function<ui::View()> open) {
  const QString name = htTr(title);
  // The identifier uses the raw title, not the result of htTr, so it does not vary with the text
  // on screen: "Clay icons" gives "hub-row-Clay icons". Rewording a title therefore changes its
  // identifier, and two rows with one title would share it. The title is read as Latin-1, so it
  // should stay plain ASCII; a dash such as the ones in the subtitles would turn into several
  // wrong characters.
  return NavigationLink(std::move(open), hubRowLabel(symbol, name, htTr(subtitle)))
      .accessibilityIdentifier(QStringLiteral("hub-row-") + QString::fromLatin1(title));
}

// The row of a single style: like hubRow's, but without a symbol, with a lighter title, and with
// the entry's title and blurb shown as they stand instead of going through htTr.
ui::View styleRow(const TodayStyleEntry &entry) {
  // The style is copied out so that the link's closure holds this value and not the reference to
  // the entry, which it could outlive.
  const HabitTodayStyle style = entry.style;
  ui::View label = ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                              {
                                  ui::Text(entry.title).font(ui::Font::body().weight(ui::Font::Weight::medium)),
                                  ui::Text(entry.blurb).font(ui::Font::caption()).foregroundStyle(
                                      ui::ShapeStyle::secondary()),
                              })
                       .padding(ui::Edges::vertical(), 2)
                       .contentShape(ui::Rectangle());
  // The identifier is built from the style's raw value, so a new title in the entry leaves it
  // unchanged.
  return NavigationLink([style] { return ui::View(HabitTodayStyleDetailView{{}, style}); }, std::move(label))
      .accessibilityIdentifier(QStringLiteral("hub-style-%1").arg(rawValue(style)));
}

// Puts the paged tour first and then one row per entry of todayStyles(), in that order; with no
// entries the tour row would stand alone. The "thirty" in its title is fixed text and does not
// follow the length of the list.
ui::Views styleRows() {
  ui::Views rows{hubRow("rectangle.stack", "Page through all thirty", "Paged tour of every habit-home direction",
                        [] { return ui::View(HabitTodayGalleryView{}); })};
  for (const TodayStyleEntry &entry : todayStyles()) rows.push_back(styleRow(entry));
  return rows;
}

// Makes the opener for a gallery that needs no arguments. The type is all it carries: the lambda
// captures nothing and default-constructs the gallery on each call, so listing a row builds no
// gallery. A view that needs a value, such as the style detail, has to bring its own lambda, as in
// styleRow.
template <class Gallery>
std::function<ui::View()> fresh() {
  return [] { return ui::View(Gallery{}); };
}

// The order here is the order on the page. The titles also serve as identifiers, so each must
// differ from those of the other rows in the hub; "On parchment" and "On parchment II" are told
// apart by the numeral alone.
ui::Views natureRows() {
  return {
      hubRow("slider.horizontal.3", "Chosen icons lab", "The Habits-page icons \u2014 scrub % complete",
             fresh<HabitObjectIconLabView>()),
      hubRow("leaf.fill", "Clay icons", "Five pastel clay versions \u2014 pick a style", fresh<HabitClayIconLabView>()),
      hubRow("shippingbox", "The packs", "30 icon packs \u2014 re-imagined objects, plain vs beautiful",
             fresh<HabitObjectPacksGalleryView>()),
      hubRow("seal", "The set, twenty ways", "One icon set, 20 rendering styles \u2014 squint-proof states",
             fresh<HabitObjectStylesGalleryView>()),
      hubRow("book.closed", "The objects", "Ten pages of habit icons \u2014 the thing itself, 5 states each",
             fresh<HabitIconPagesGalleryView>()),
      hubRow("sparkles", "The fifty", "The definitive scroll \u2014 every learning folded in",
             fresh<HabitNatureFiftyGalleryView>()),
      hubRow("moonphase.first.quarter", "On parchment II",
             "Twenty tappable rounds \u2014 halves, percents, detail pages", fresh<HabitNatureRingGalleryView>()),
      hubRow("leaf.circle", "On parchment",
             "Twenty airy rounds in the app's light \u2014 laurel, shell, poppy\u2026",
             fresh<HabitNaturePaperGalleryView>()),
      hubRow("circle.hexagongrid", "In the round", "Ten radial scenes \u2014 web, rings, sunflower, urchin\u2026",
             fresh<HabitNatureRoundGalleryView>()),
      hubRow("leaf", "Nature, ten ways", "Dusk scenes \u2014 fireflies, ferns, tide pool, stones\u2026",
             fresh<HabitNatureDuskGalleryView>()),
      hubRow("camera.macro", "The flower", "Pressed bloom, wreath, and meadow on parchment",
             fresh<HabitBloomDayGalleryView>()),
      hubRow("moon.stars", "The flower, by night", "Jewel-glow set held for a dark mode someday",
             fresh<HabitBloomGalleryView>()),
  };
}

}  // namespace

// The page holds no state: what a visitor changes lives in the gallery that was opened. The
// introduction is a section of its own with a clear row background, so it reads as plain text and
// not as a row to tap. In the first heading the count is filled in after htTr has run, so the text
// looked up contains %1 and not a number, and stays the same when kTodayStyleCount changes.
ui::View HabitPrototypesHubView::body() const {
  return ui::List({
                      ui::Section(ui::Views{ui::listRowBackground(
                          ui::Text(htTr("Every design still in the app. Open one to try it with your live habits (or "
                                        "sample data), then pick a keeper."))
                              .font(ui::Font::footnote())
                              .foregroundStyle(ui::ShapeStyle::secondary()),
                          ui::Color::clear())}),
                      ui::Section(htTr("Habit home \u2014 %1 directions").arg(kTodayStyleCount), styleRows(),
                                  htTr("Today shows when we slept and when we woke, then the other habits; the filter "
                                       "shows its percent of the day and whether it is on now. Week and month show "
                                       "percentage success; a night with one end on time counts half.")),
                      ui::Section(htTr("Today as nature"), natureRows(),
                                  htTr("Full-screen, click a living thing to complete its habit. Drag between scenes; "
                                       "\u2212 / + tries 3\u20138 habits.")),
                      ui::Section(htTr("Day views"),
                                  {hubRow("sun.horizon", "Page through all day views",
                                          "Binary, quantity, and classic clocks \u2014 full set",
                                          fresh<DayViewsGalleryView>())},
                                  htTr("How one calendar day looks as a clock or scene. Includes the old keepers "
                                       "(Moonlets, Vine, Flower Pots) and every culled prototype.")),
                      ui::Section(htTr("Calendar"), {hubRow("calendar", "Calendar day progress",
                                                            "10 glyphs for a single day on the month grid",
                                                            fresh<CalendarDayProgressGalleryView>())}),
                  })
      .navigationTitle(htTr("Today, all the ways"));
}

}  // namespace vantry
