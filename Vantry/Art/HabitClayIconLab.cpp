/*
 * Lays out a screen for trying the clay habit icons at different completion levels and leaf poses.
 * The view's body creates the state, groups it in a LabState and passes that to one builder
 * function per section. Each builder reads the current values and returns a view, and its controls
 * write back through the same state. The bottom panel sets the percent and the leaf card sets the
 * selection and poses, which the icon sections then draw from.
 */
#include "HabitClayIconLab.h"

#include "Art/ClayBlenderGrowthSection.h"
#include "Art/ClayObjectDrawings.h"
#include "Art/ClaySprout.h"
#include "Art/HabitGalleries.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Date.h"
#include "platform/ui/Button.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {
namespace clay_lab {

const std::array<std::pair<HabitObjectKind, const char *>, 10> &sampleHabits() {
  using K = HabitObjectKind;
  // Static because the caller gets a reference that must outlive the call. The order here is the
  // order of the cells in the grid.
  static const std::array<std::pair<K, const char *>, 10> rows{{
      {K::walk, "Walk"},
      {K::sleep, "Sleep"},
      {K::exercise, "Exercise"},
      {K::techUse, "Tech use"},
      {K::writing, "Writing"},
      {K::reading, "Reading"},
      {K::brushTeeth, "Brush teeth"},
      {K::mindfulness, "Mindfulness"},
      {K::mealPrep, "Meal prep"},
      {K::other, "Other (leaf)"},
  }};
  return rows;
}

// The result of llround is unspecified for NaN and infinity, so those read as 0.
long long wholePercent(double percent) { return std::isfinite(percent) ? std::llround(percent) : 0; }

QString leafName(int index) {
  if (index == 0) return QStringLiteral("Left");
  if (index == 1) return QStringLiteral("Mid");
  return QStringLiteral("Right");
}

QString angleText(double degrees) {
  // Going through an integer drops the sign of a zero, so a slight negative angle doesn't read as
  // "-0°".
  return QString::number(std::isfinite(degrees) ? std::llround(degrees) : 0) + QStringLiteral("°");
}

// The sign survives rounding, so -0.001 reads "-0.00".
QString offsetText(double offset) { return QString::asprintf("%+.2f", offset); }

namespace {

ui::Font rounded(double size, ui::Font::Weight weight = ui::Font::Weight::regular) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

ui::View text(const QString &s, double size, ui::Font::Weight weight, const ui::Color &color) {
  return ui::Text(s).font(rounded(size, weight)).foregroundColor(color);
}

// Wraps onto as many lines as it needs.
ui::View paragraph(const QString &s, double size, const ui::Color &color) {
  // Fixed in height but not in width: the text accepts the offered width and then takes the full
  // height its lines need instead of being cut off.
  return ui::Text(s).font(rounded(size)).foregroundColor(color).fixedSize(false, true);
}

ui::View card(ui::View content) {
  // The frame widens before the background is applied, so the card fills the row even when its
  // content is narrow. The padding lies inside the fill.
  return content.padding(14).frameMaxWidth(ui::infinity, ui::Alignment::leading()).background(
      ui::RoundedRectangle(14).fill(paperCard().opacity(0.85)));
}

ui::View labIcon(HabitObjectKind kind, double fraction, const ClayLeafLayout &layout) {
  return HabitClayIcon{{}, kind, fraction, false, claySage(), layout};
}

// The state handles that the sections share. Builders take it by const reference, yet their
// buttons can still write, because the handles they copy refer to the same stored values.
struct LabState {
  ui::State<double> percent;
  ui::State<ClayLeafLayout> layout;
  ui::State<int> selectedLeaf;
  ui::State<std::optional<platform::Date>> growPlayStart;

  // Maps percent to 0 to 1 and holds values beyond the range at its ends: 75 gives 0.75, 120 gives
  // 1.
  double fraction() const { return std::clamp(*percent / 100, 0.0, 1.0); }
  // Must hold before the leaves are indexed with the selection or a poseField binding is read,
  // since the binding's getter indexes directly.
  bool hasSelectedPose() const { return *selectedLeaf >= 0 && *selectedLeaf < int(layout->leaves.size()); }
  // One field of the selected leaf's pose, written back as a whole pose.
  ui::Binding<double> poseField(double ClayLeafPose::*field) const {
    // The closures copy the handles instead of holding this, because the LabState is a local of
    // body and is gone by the time a slider moves.
    const auto layoutState = layout;
    const auto selected = selectedLeaf;
    return ui::Binding<double>(
        [layoutState, selected, field] { return (*layoutState).leaves[size_t(*selected)].*field; },
        [layoutState, selected, field](const double &v) {
          // Changes the layout in place, so the other leaves and the other fields of this pose
          // keep their values. The selection is looked up at the time of the write, and one that
          // is out of range leaves the layout as it was.
          layoutState.mutate([&](ClayLeafLayout &l) {
            if (*selected >= 0 && *selected < int(l.leaves.size())) l.leaves[size_t(*selected)].*field = v;
          });
        });
  }
};

ui::View header() {
  return ui::VStack(
      ui::HorizontalAlignment::leading(), 4.0,
      {text(QStringLiteral("App-icon clay"), 15, ui::Font::Weight::semibold, paperInk().opacity(0.9)),
       paragraph(QStringLiteral("The leaf is the actual home-screen icon art, cut into a stem and three separate leaves. "
                                "At rest it recomposes the app icon pixel-for-pixel; each leaf can rotate about its "
                                "joint. Production Habits page is unchanged."),
                 13, paperInkSoft())});
}

ui::View compareColumn(ui::View icon, const QString &caption, const QString &sub) {
  // Each column asks for the full width, so two of them in a row share it evenly.
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {std::move(icon), text(caption, 12, ui::Font::Weight::semibold, paperInk().opacity(0.8)),
                     text(sub, 11, ui::Font::Weight::regular, paperInkSoft())})
      .frameMaxWidth();
}

// The left icon is fixed at full completion and neutral poses, while the right one follows the
// percent and the leaf sliders. At 100 percent with neutral poses both get the same arguments.
ui::View compareCard(const LabState &s) {
  const ui::RoundedRectangle tile(20);
  // The shadow belongs to the tile inside the background, so the tile casts it and the icon does
  // not.
  ui::View movable = labIcon(HabitObjectKind::other, s.fraction(), *s.layout)
                         .frame(96, 96)
                         .background(ui::View(tile.fill(paperPage()))
                                         .overlay(tile.strokeBorder(paperInk().opacity(0.12), 0.5))
                                         .shadow(clayShadow().opacity(0.12), 3, 0, 1));
  return card(ui::VStack(
      ui::HorizontalAlignment::leading(), 12.0,
      {text(QStringLiteral("App icon vs the same art, movable"), 12, ui::Font::Weight::semibold, paperInk().opacity(0.88)),
       ui::HStack(ui::VerticalAlignment::center(), 16.0,
                  {compareColumn(labIcon(HabitObjectKind::other, 1.0, ClayLeafLayout::neutral()).frame(96, 96),
                                 QStringLiteral("App icon"), QStringLiteral("Home screen")),
                   compareColumn(std::move(movable), QStringLiteral("Other (leaf)"), QStringLiteral("Same art · movable"))}),
       paragraph(QStringLiteral("With every slider at zero the two match exactly — it is the same picture, split into "
                                "layers. Move a leaf below and it swings on its stem joint."),
                 12, paperInkSoft())}));
}

ui::View chip(const QString &label, bool selected, const ui::Color &selectedFill, std::function<void()> action,
              const QString &accessibility) {
  // The label stretches before it gets its fill, so chips in one row share the width evenly and
  // the whole coloured area belongs to the button.
  ui::View chipLabel =
      text(label, 12, ui::Font::Weight::semibold, selected ? paperCream() : paperInk().opacity(0.75))
          .frameMaxWidth()
          .padding(ui::Edges::vertical(), 8)
          .background(ui::RoundedRectangle(10).fill(selected ? selectedFill : paperCard()));
  ui::View button = ui::Button(std::move(action), std::move(chipLabel))
                        .buttonStyle(VTHapticButtonStyle::plainTap())
                        .accessibilityLabel(accessibility);
  // Sighted users see the selection by colour alone, so the trait carries it to assistive
  // technology.
  return selected ? button.accessibilityAddTraits(ui::AccessibilityTrait::selected) : button;
}

// The value is the formatted readout, used both on screen and for accessibility, so a screen
// reader speaks "-15°" and not the slider's raw number. The binding carries the exact value, which
// the readout's rounding doesn't touch.
ui::View poseSlider(const QString &label, const QString &value, ui::Binding<double> binding, double lo, double hi) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                    {ui::HStack({text(label, 12, ui::Font::Weight::medium, paperInk().opacity(0.78)), ui::Spacer(),
                                 ui::Text(value).font(rounded(12)).monospacedDigit().foregroundColor(paperInkSoft())}),
                     ui::Slider(std::move(binding), lo, hi)
                         .tint(claySage())
                         .accessibilityLabel(label)
                         .accessibilityValue(value)});
}

// Builds a title row with the reset button, a row of leaf chips and, for a valid selection, three
// sliders bound to that leaf's pose. A chip only changes the selection; the sliders then point at
// another leaf.
ui::View moveLeavesCard(const LabState &s) {
  const auto layout = s.layout;
  const auto selected = s.selectedLeaf;
  ui::Views chips;
  // One chip for each leaf in the layout. The loop index is both the label's index and the value a
  // press stores.
  for (int i = 0; i < int(layout->leaves.size()); ++i)
    chips.push_back(chip(leafName(i), i == *selected, clayOutline().opacity(0.92), [selected, i] { selected = i; },
                         QStringLiteral("Select ") + leafName(i) + QStringLiteral(" leaf")));
  ui::Views rows{
      ui::HStack(ui::VerticalAlignment::center(),
                 {text(QStringLiteral("Move leaves"), 12, ui::Font::Weight::semibold, paperInk().opacity(0.88)),
                  ui::Spacer(),
                  ui::Button(
                      [layout, selected] {
                        // Reset restores the selection along with the poses: index 2, "Right", is
                        // also the selection the lab starts with.
                        layout = ClayLeafLayout::neutral();
                        selected = 2;
                      },
                      text(QStringLiteral("Reset poses"), 12, ui::Font::Weight::semibold, clayOutline()))
                      .buttonStyle(VTHapticButtonStyle::plainTap())
                      .accessibilityLabel(QStringLiteral("Reset leaf poses to defaults"))}),
      ui::HStack(ui::VerticalAlignment::center(), 8.0, std::move(chips))};
  // Without a valid selection the sliders are left out, which keeps the index below and the
  // bindings' getters in range.
  if (s.hasSelectedPose()) {
    // A copy that serves only the readouts; the sliders read and write through the bindings.
    const ClayLeafPose pose = layout->leaves[size_t(*selected)];
    rows.push_back(ui::VStack(
        ui::HorizontalAlignment::leading(), 6.0,
        {poseSlider(QStringLiteral("Angle (°)"), angleText(pose.angleDegrees), s.poseField(&ClayLeafPose::angleDegrees),
                    -60, 60),
         poseSlider(QStringLiteral("Offset X"), offsetText(pose.offsetX), s.poseField(&ClayLeafPose::offsetX), -0.2, 0.2),
         poseSlider(QStringLiteral("Offset Y"), offsetText(pose.offsetY), s.poseField(&ClayLeafPose::offsetY), -0.2,
                    0.2)}));
  }
  return card(ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(rows)))
      .accessibilityElement(ui::AccessibilityChildren::contain)
      .accessibilityIdentifier(QStringLiteral("clay-icon-lab-move-leaves"));
}

ui::View allHabitsSection(const LabState &s) {
  const double f = s.fraction();
  // Names darken only above half: 50 percent still draws at 0.72, 51 percent at 0.88.
  const bool bright = *s.percent / 100 > 0.5;
  const QString percentText = QString::number(wholePercent(*s.percent));
  ui::Views cells;
  for (const auto &[kind, name] : sampleHabits()) {
    const QString label = QString::fromUtf8(name);
    // The height is fixed and the width left free, so icons take the column's width while rows
    // stay equally tall.
    ui::Views cell{labIcon(kind, f, *s.layout).frame(std::nullopt, 104).frameMaxWidth(),
                   text(label, 12, ui::Font::Weight::semibold, paperInk().opacity(bright ? 0.88 : 0.72)).lineLimit(1)};
    if (kind == HabitObjectKind::other)
      cell.push_back(text(QStringLiteral("app icon · movable"), 10, ui::Font::Weight::medium, clayOutline().opacity(0.85)));
    // Combining the children makes each cell one accessibility element, read for example as "Walk
    // clay icon, 50 percent".
    cells.push_back(ui::VStack(ui::HorizontalAlignment::center(), 4.0, std::move(cell))
                        .accessibilityElement(ui::AccessibilityChildren::combine)
                        .accessibilityLabel(label + QStringLiteral(" clay icon, ") + percentText +
                                            QStringLiteral(" percent")));
  }
  // The same flexible column is used twice, so the two share the width equally and the ten habits
  // fill five rows.
  const ui::GridItem column = ui::GridItem::flexible(10, ui::infinity, 16);
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                    {text(QStringLiteral("All habits (leaf = the app icon, movable leaves)"), 12,
                          ui::Font::Weight::semibold, paperInkSoft()),
                     ui::LazyVGrid({column, column}, ui::HorizontalAlignment::center(), 22.0, std::move(cells))});
}

ui::View smallSizesSection(const LabState &s) {
  ui::Views row;
  // The corner radius grows with the side, 11.76 at 56 and 4.62 at 22, so the tile keeps its shape
  // at each size.
  for (double side : kIconSizes)
    row.push_back(ui::VStack(
        ui::HorizontalAlignment::center(), 4.0,
        {labIcon(HabitObjectKind::other, s.fraction(), *s.layout)
             .frame(side, side)
             .clipShape(ui::RoundedRectangle(0.21 * side)),
         ui::Text(QString::number(int(side))).font(rounded(10)).monospacedDigit().foregroundColor(paperStone())}));
  // Takes up the leftover width, which keeps the icons together at the leading edge; its minimum
  // of 0 claims no room when space is tight.
  row.push_back(ui::Spacer(0));
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                    {text(QStringLiteral("Leaf at smaller sizes"), 12, ui::Font::Weight::semibold, paperInkSoft()),
                     ui::HStack(ui::VerticalAlignment::center(), 14.0, std::move(row)).padding(ui::Edges::horizontal(), 4)});
}

}  // namespace

// Shares the caller's state instead of keeping a value of its own, so whatever the slider or a
// preset sets is at once what the caller's other sections read.
ui::View percentPanel(ui::State<double> percent, const QString &idPrefix, const ui::Color &tint) {
  const long long whole = wholePercent(*percent);
  ui::Views presets;
  for (int k : kPercentPresets)
    presets.push_back(chip(QString::number(k) + u'%', k == whole, paperInk().opacity(0.88),
                           [percent, k] { percent = double(k); },
                           QStringLiteral("Set ") + QString::number(k) + QStringLiteral(" percent")));
  // The shadow is offset by -2, so it falls upward onto the content above the panel. The
  // background also extends through the bottom safe area, while the controls stay clear of it.
  return ui::VStack(
             ui::HorizontalAlignment::center(), 12.0,
             {ui::HStack(ui::VerticalAlignment::center(),
                         {text(QStringLiteral("Complete"), 13, ui::Font::Weight::semibold, paperInk().opacity(0.85)),
                          ui::Spacer(),
                          ui::Text(QString::number(whole) + u'%')
                              .font(rounded(20, ui::Font::Weight::bold))
                              .monospacedDigit()
                              .foregroundColor(paperInk())
                              .accessibilityIdentifier(idPrefix + QStringLiteral("-percent"))}),
              ui::Slider(percent.binding(), 0, 100, 1)
                  .tint(tint)
                  .accessibilityLabel(QStringLiteral("Percent complete"))
                  .accessibilityValue(QString::number(whole) + QStringLiteral(" percent"))
                  .accessibilityIdentifier(idPrefix + QStringLiteral("-slider")),
              ui::HStack(ui::VerticalAlignment::center(), 8.0, std::move(presets))})
      .padding(ui::EdgeInsets(14, 20, 16, 20))
      .background(ui::View(paperCard())
                      .shadow(paperInk().opacity(0.08), 8, 0, -2)
                      .ignoresSafeArea(ui::Edges::of(ui::Edge::bottom)));
}

}  // namespace clay_lab

ui::View HabitClayIconLabView::body(ui::Context &ctx) const {
  namespace d = clay_lab;
  // The values follow the order of LabState's fields: 100 percent, neutral poses, leaf 2 selected
  // and no growth start time.
  const d::LabState s{ctx.state(100.0), ctx.state(ClayLeafLayout::neutral()), ctx.state(2),
                      ctx.state<std::optional<platform::Date>>(std::nullopt)};
  // The growth section receives the plain quotient of the percent, where the icon sections use the
  // clamped fraction. It gets growPlayStart as a binding, so it can set the start time itself.
  const ui::View content =
      ui::VStack(ui::HorizontalAlignment::leading(), 20.0,
                 {d::header(),
                  ClayBlenderGrowthSection{*s.percent / 100, s.growPlayStart.binding(), d::kGrowDuration},
                  d::compareCard(s), d::moveLeavesCard(s), d::allHabitsSection(s), d::smallSizesSection(s)})
          .padding(ui::EdgeInsets(12, 20, 24, 20));
  // The panel sits beside the scroll view and not inside it, so the percent stays within reach
  // while the sections scroll.
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, content),
                     d::percentPanel(s.percent, QStringLiteral("clay-icon-lab"), claySage())})
      .background(ui::View(paperPage()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Clay icons"));
}

}  // namespace vantry
