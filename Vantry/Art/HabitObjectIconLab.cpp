// The object icon lab: every object icon at the lab's one percent, never
// animated, so a slider move redraws at once.
#include "Art/HabitClayIconLab.h"
#include "Art/HabitGalleries.h"
#include "Art/HabitObjectIcon.h"
#include "Art/HabitObjectKindColor.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {
namespace object_icon_lab {

// Heights in points, largest first; each is also printed under its icon.
inline constexpr std::array<double, 3> kSmallSizes{44, 32, 22};

ui::View labText(const QString &s, double size, ui::Font::Weight weight, const ui::Color &color) {
  return ui::Text(s).font(ui::Font::system(size, weight, ui::Font::Design::rounded)).foregroundColor(color);
}

ui::View heading() {
  return ui::VStack(
      ui::HorizontalAlignment::leading(), 4.0,
      {labText(QStringLiteral("The icons on Habits"), 15, ui::Font::Weight::semibold, PaperPalette::ink().opacity(0.9)),
       labText(QStringLiteral("Same render as the home row. Drag the slider — each habit has its own progress story "
                              "(footprints, blanket, plates, script, …) and a cartoon-sun halo at 100%. Stroke weight "
                              "stays fixed; bright color carries progress."),
               13, ui::Font::Weight::regular, PaperPalette::mutedInk())
           .fixedSize(false, true)});
}

// Takes the percentage, not the fraction, and draws each sample habit at that same value in its
// kind's colour, two to a row.
ui::View iconGrid(double percent) {
  const double f = std::clamp(percent / 100, 0.0, 1.0);
  // The format reads a long long, and variadic arguments are not converted, so wholePercent has to
  // return that type.
  const QString whole = QString::asprintf("%lld", clay_lab::wholePercent(percent));
  // Names darken just past half, the same point at which the icons' outlines turn from ink to
  // colour: 50 percent gives 0.72, 51 gives 0.88.
  const ui::Color nameInk = PaperPalette::ink().opacity(percent / 100 > 0.5 ? 0.88 : 0.72);
  ui::Views cells;
  for (const auto &[kind, name] : clay_lab::sampleHabits()) {
    const QString label = QString::fromUtf8(name);
    // The icon hides itself from accessibility, so the cell is merged into one element labelled
    // with name and percentage, for example a name followed by ", 40 percent". The icon is built
    // by position, the empty braces standing for its base, so reordering its fields would break
    // this. In a cell at least 104 points wide the height decides the scale.
    cells.push_back(ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                               {ui::View(HabitObjectIcon{{}, kind, f, false, habitObjectKindColor(kind)})
                                    .frame(std::nullopt, 104)
                                    .frameMaxWidth(),
                                labText(label, 12, ui::Font::Weight::semibold, nameInk).lineLimit(1)})
                        .accessibilityElement(ui::AccessibilityChildren::combine)
                        .accessibilityLabel(label + QStringLiteral(", ") + whole + QStringLiteral(" percent")));
  }
  // One item used for both columns, so they share the width equally.
  const ui::GridItem column = ui::GridItem::flexible(10, ui::infinity, 16);
  return ui::LazyVGrid({column, column}, ui::HorizontalAlignment::center(), 22.0, std::move(cells));
}

// Shows how the drawing holds up when small, using the footprints alone in a fixed blue.
ui::View smallSizes(double percent) {
  const double f = std::clamp(percent / 100, 0.0, 1.0);
  ui::Views row;
  // The frame is 8 points wider than high, so the height sets the scale: at 22 the unit is 7.92
  // points, while unlit outlines keep their 2.4-point width and look heavier.
  for (double z : kSmallSizes)
    row.push_back(ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                             {ui::View(HabitObjectIcon{{}, HabitObjectKind::walk, f, false, colorFromHex(u"3D8BE8")})
                                  .frame(z + 8, z),
                              ui::Text(QString::number(int(z)))
                                  .font(ui::Font::system(10, ui::Font::Weight::regular, ui::Font::Design::rounded))
                                  .monospacedDigit()
                                  .foregroundColor(PaperPalette::faintInk())}));
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                    {labText(QStringLiteral("At smaller sizes"), 12, ui::Font::Weight::semibold, PaperPalette::mutedInk()),
                     ui::HStack(ui::VerticalAlignment::center(), 14.0, std::move(row)).padding(ui::Edges::horizontal(), 4)});
}

}  // namespace object_icon_lab

ui::View HabitObjectIconLabView::body(ui::Context &ctx) const {
  namespace d = object_icon_lab;
  // The one state of the page, starting at 0. The grid and the small row get its current value,
  // while the panel gets the state itself so that its slider and presets can change it.
  const ui::State<double> percent = ctx.state(0.0);
  const ui::View content = ui::VStack(ui::HorizontalAlignment::leading(), 20.0,
                                      {d::heading(), d::iconGrid(*percent), d::smallSizes(*percent)})
                               .padding(ui::EdgeInsets(12, 20, 24, 20));
  // The panel is placed below the scroll view, not in it, so it stays in reach while the icons
  // scroll. The backdrop ignores the safe area to colour the screen up to its edges.
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, content),
                     clay_lab::percentPanel(percent, QStringLiteral("icon-lab"), PaperPalette::leafGreen())})
      .background(ui::View(PaperPalette::backdrop()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Chosen icons"));
}

}  // namespace vantry
