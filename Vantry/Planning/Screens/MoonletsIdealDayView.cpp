/*
 * Turns an IdealDayPlan into a scrollable page: the dial on top and, when the plan has entries
 * without a time, a list of them below. The body passes the measured size to dial, which stacks
 * its layers back to front and places dots, marks and moonlets through Dial, where minutes become
 * an angle. Static helpers pick the tiers, the awake hours and the duration texts without building
 * views. Taps depend on the habit lookup: a habit it finds gets a link to an editor, one it does
 * not find is drawn without a link.
 */
#include "MoonletsIdealDayView.h"

#include <algorithm>
#include <cmath>

#include "Habits/Screens/EditGoalView.h"
#include "IdealDayPlacementView.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

// Keeps the blocks that belong to a habit, orders them by time of day and derives each tier from
// the gap to the block before it. Tiers chain, because the comparison is with the neighbour and
// not with the first of a group: starts at 08:00, 08:30 and 09:00 get tiers 0, 1 and 2, and one at
// 09:40 drops back to 0.
std::vector<MoonletsIdealDayView::PlacedHabit> MoonletsIdealDayView::placedHabits(const IdealDayPlan &plan) {
  std::vector<PlacedHabit> placed;
  for (const IdealDayBlock &block : plan.blocks) {
    if (block.habitId) placed.push_back({block, 0});
  }
  // The remainder keeps its sign: a negative start sorts before midnight.
  std::stable_sort(placed.begin(), placed.end(), [](const PlacedHabit &a, const PlacedHabit &b) {
    return a.block.startMinutes % 1440 < b.block.startMinutes % 1440;
  });
  // Needs the sorted order, which keeps every gap at zero or more. A start of -10 followed by one
  // at 10 has a gap of 20, so the second goes to tier 1. The first block keeps tier 0, and an
  // empty list skips the loop.
  for (size_t i = 1; i < placed.size(); ++i) {
    const int gap = placed[i].block.startMinutes % 1440 - placed[i - 1].block.startMinutes % 1440;
    placed[i].tier = gap <= 39 ? placed[i - 1].tier + 1 : 0;
  }
  return placed;
}

QString MoonletsIdealDayView::durationText(int minutes) {
  // Hours are used for whole hours only, so 90 stays in minutes while 120 becomes 2 hr; 0 takes
  // this branch too.
  if (minutes < 60 || minutes % 60 != 0) return QStringLiteral("%1 min").arg(minutes);
  return QStringLiteral("%1 hr").arg(minutes / 60);
}

// Tests the hour against the half-open span from wake to bed, so an hour exactly at bedtime counts
// as asleep. A bedtime at or before the wake time belongs to the next day: wake 600 and bed 60
// give the span 600 to 1500, where hour 0 matches as 1440 and is awake, while hour 1 matches as
// 1500 and is not. Equal times make all 24 hours awake.
bool MoonletsIdealDayView::isAwakeHour(int hour, int wakeMinutes, int bedMinutes) {
  const int m = hour * 60;
  const int bed = wakeMinutes >= bedMinutes ? bedMinutes + 1440 : bedMinutes;
  return (wakeMinutes <= m && m < bed) || (wakeMinutes <= m + 1440 && m + 1440 < bed);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Dial {
  QPointF c;
  double r;
  // Maps minutes to radians, with midnight at the top and time running clockwise on a y-down page:
  // 0 gives -90 degrees, 360 gives 0 at the right, 720 gives 90 at the bottom. Negative minutes
  // are wrapped first, so -10 lands where 1430 does.
  static double angle(int minutes) {
    int m = minutes % 1440;
    if (m < 0) m += 1440;
    return (m / 1440.0 * 360.0 - 90.0) * kPi / 180.0;
  }
  QPointF at(double distance, int minutes) const {
    const double a = angle(minutes);
    return {c.x() + distance * std::cos(a), c.y() + distance * std::sin(a)};
  }
};

const ui::Color &awakeDotColor() {
  static const ui::Color color = colorFromHex(u"#F4E9C8");
  return color;
}
const ui::Color &asleepDotColor() {
  static const ui::Color color = colorFromHex(u"#3A3F52");
  return color;
}

// A coloured disc with a white symbol at 0.46 of its size and a soft glow.
ui::View badge(const QString &icon, const ui::Color &color, double size) {
  return ui::Image::system(icon)
      .font(ui::Font::system(size * 0.46, ui::Font::Weight::semibold))
      .foregroundStyle(ui::Color::white())
      .frame(size, size)
      .background(ui::Circle().fill(color))
      .shadow(color.opacity(0.4), 3);
}

// `label` opening `destination` when there is one; drawn the same otherwise.
ui::View linked(ui::View label, std::function<ui::View()> destination) {
  // Callers attach position and accessibility to the result, so these are the same with or without
  // a link.
  if (!destination) return label;
  return ui::View(NavigationLink(std::move(destination), std::move(label)))
      .buttonStyle(VTHapticButtonStyle::plainTap());
}

std::function<ui::View()> placementEditor(const std::optional<UserHabit> &habit) {
  if (!habit) return {};
  // The closure owns a copy of the habit, so it does not depend on the caller's optional, which is
  // a local variable there.
  return [h = *habit] { return ui::View(IdealDayPlacementView{{}, h}); };
}

ui::View hourDot(bool awake) {
  if (awake) return ui::Circle().fill(awakeDotColor()).frame(16, 16).shadow(awakeDotColor().opacity(0.85), 4);
  return ui::Circle()
      .fill(asleepDotColor())
      .frame(16, 16)
      .overlay(ui::Circle().fill(ui::Color::black().opacity(0.25)).frame(4.5, 4.5).offset(2.5, -1.5));
}

ui::View dial(const MoonletsIdealDayView &view, QSizeF size) {
  const IdealDayPlan &plan = view.plan;
  // Drawn in its own square, centred on the page.
  const double side = std::min(size.width(), size.height());
  // The 84 points kept outside the ring hold two tiers of moonlets: tier 1 is centred at r + 62
  // and half of its 40 point frame takes it to r + 82. A page of 390 by 400 gives side 390, centre
  // (195, 200) and radius 111. Change this margin together with the moonlet distances below.
  const Dial d{{side / 2, size.height() / 2}, side / 2 - 84};
  ui::Views layers;

  layers.push_back(ui::Circle()
                       .stroke(ui::Color::secondary().opacity(0.1), 1)
                       .frame(d.r * 2, d.r * 2)
                       .position(d.c.x(), d.c.y()));
  layers.push_back(
      ui::Circle()
          .fill(ui::RadialGradient(ui::Gradient{colorFromHex(u"#8FA6C4"), colorFromHex(u"#5F7899")},
                                   ui::UnitPoint::topLeading(), 4, 90))
          .frame(74, 74)
          .position(d.c.x(), d.c.y()));
  layers.push_back(
      ui::Circle().fill(ui::Color::black().opacity(0.08)).frame(22, 22).position(d.c.x() - 15, d.c.y() + 11));
  layers.push_back(
      ui::Circle().fill(ui::Color::black().opacity(0.07)).frame(12, 12).position(d.c.x() + 19, d.c.y() - 16));

  // The first block without a habit becomes the arc; placedHabits leaves out such blocks, so
  // nothing is drawn twice.
  const auto work =
      std::find_if(plan.blocks.begin(), plan.blocks.end(), [](const IdealDayBlock &b) { return !b.habitId; });
  if (work != plan.blocks.end()) {
    ui::Path arc;
    // The end wraps past midnight: a start of 1320 lasting 480 minutes ends at 1800, which becomes
    // 360, or 06:00.
    arc.addArc(d.c, d.r, ui::Angle{Dial::angle(work->startMinutes)},
               ui::Angle{Dial::angle((work->startMinutes + work->durationMinutes) % 1440)}, false);
    layers.push_back(ui::PathShape(arc).stroke(colorFromHex(work->colorHex).opacity(0.28),
                                               ui::StrokeStyle{.lineWidth = 6, .cap = ui::LineCap::round}));
  }

  // Drawn on the page beneath the kept layer: nothing under them there, and
  // text keeps the page's own rendering.
  ui::Views labels;
  labels.push_back(ui::Text(QStringLiteral("midnight"))
                       .font(ui::Font::caption2())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .position(d.c.x(), d.c.y() - d.r - 48));
  labels.push_back(ui::Text(QStringLiteral("noon"))
                       .font(ui::Font::caption2())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .position(d.c.x(), d.c.y() + d.r + 48));

  // Added after the ring and the arc so that the dots lie on top of them, one every 15 degrees.
  for (int hour = 0; hour < 24; ++hour) {
    const QPointF p = d.at(d.r, hour * 60);
    layers.push_back(hourDot(MoonletsIdealDayView::isAwakeHour(hour, plan.wakeMinutes, plan.bedMinutes))
                         .position(p.x(), p.y()));
  }

  // One lookup serves both marks.
  const std::optional<UserHabit> sleepHabit = view.habit ? view.habit(plan.sleepHabitId) : std::nullopt;
  const ui::Color markColor = colorFromHex(plan.sleepColorHex.value_or(QStringLiteral("#BE8B5D")));
  const struct {
    const char *icon, *label, *id;
    int minutes;
  } marks[] = {{"sunrise.fill", "Wake", "ideal-day-wake", plan.wakeMinutes},
               {"moon.zzz.fill", "Bedtime", "ideal-day-bed", plan.bedMinutes}};
  for (const auto &mark : marks) {
    const QPointF p = d.at(d.r - 26, mark.minutes);
    std::function<ui::View()> goal;
    // Left empty when the sleep habit is not found, which makes linked return the bare badge. Both
    // marks open the same habit, each through its own copy.
    if (sleepHabit) goal = [h = *sleepHabit] { return ui::View(EditGoalView{{}, h}); };
    layers.push_back(linked(badge(QString::fromLatin1(mark.icon), markColor, 26), std::move(goal))
                         .accessibilityLabel(QString::fromLatin1(mark.label))
                         .accessibilityIdentifier(QString::fromLatin1(mark.id))
                         .position(p.x(), p.y()));
  }

  for (const MoonletsIdealDayView::PlacedHabit &placed : MoonletsIdealDayView::placedHabits(plan)) {
    const IdealDayBlock &block = placed.block;
    // Tier 0 is centred 32 points outside the ring and each further tier 30 points more, so blocks
    // close in time do not cover each other.
    const QPointF p = d.at(d.r + 32 + 30.0 * placed.tier, block.startMinutes);
    const std::optional<UserHabit> habit = view.habit ? view.habit(block.habitId) : std::nullopt;
    // Adding 1440 before the second remainder makes a negative start readable as a clock time: -10
    // becomes 1430, spoken as 23:50.
    const int m = ((block.startMinutes % 1440) + 1440) % 1440;
    // The 40 point frame with its circular content shape gives the 32 point badge a larger touch
    // target.
    layers.push_back(
        linked(badge(block.icon, colorFromHex(block.colorHex), 32).frame(40, 40).contentShape(ui::Circle()),
               placementEditor(habit))
            .accessibilityLabel(block.name)
            .accessibilityValue(QString::asprintf("%02d:%02d", m / 60, m % 60))
            .accessibilityIdentifier(QStringLiteral("ideal-day-moonlet-") + block.id)
            .position(p.x(), p.y()));
  }
  // The rest kept as one finished layer the size of the dial rather than of the
  // page: a frame copies its pixels instead of drawing two dozen shadowed dots and badges.
  return ui::ZStack({ui::ZStack(std::move(labels)), ui::ZStack(std::move(layers)).drawingGroup()})
      .frame(side, size.height())
      .frame(size.width(), size.height());
}

ui::View randomRow(const IdealDayRandomEntry &entry, const MoonletsIdealDayView::HabitLookup &lookup) {
  const ui::Color color = colorFromHex(entry.colorHex);
  ui::Views text{ui::Text(entry.name)
                     .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                     .foregroundStyle(colorFromHex(u"000000"))};
  // An entry without a duration shows its name alone, with no empty second line.
  if (entry.durationMinutes) {
    text.push_back(ui::Text(MoonletsIdealDayView::durationText(*entry.durationMinutes))
                       .font(ui::Font::caption())
                       .foregroundStyle(ui::ShapeStyle::secondary()));
  }
  // clang-format off
  ui::View row = ui::HStack(ui::VerticalAlignment::center(), 12.0, {
                     badge(entry.icon, color, 34),
                     ui::VStack(ui::HorizontalAlignment::leading(), 2.0, std::move(text)),
                     ui::Spacer(0),
                     ui::Image::system("chevron.right").font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::tertiary()),
                 })
                     .padding(ui::Edges::vertical(), 8)
                     .contentShape(ui::Rectangle());
  // clang-format on
  const std::optional<UserHabit> habit = lookup ? lookup(entry.id) : std::nullopt;
  return linked(std::move(row), placementEditor(habit))
      .accessibilityIdentifier(QStringLiteral("ideal-day-random-") + entry.id.toString(QUuid::WithoutBraces));
}

}  // namespace

ui::View MoonletsIdealDayView::body() const {
  // The reader's closure holds a copy instead of this, so it does not depend on the lifetime of
  // the object body was called on.
  const MoonletsIdealDayView self = *this;
  ui::Views page{ui::GeometryReader([self](const ui::GeometryProxy &g) { return dial(self, g.size()); })
                     .frame(std::nullopt, dialHeight)
                     .padding(ui::Edge::top, 8)};
  // With no untimed entries the whole section goes, its heading included.
  if (!plan.random.empty()) {
    ui::Views list{ui::Text(QStringLiteral("Random")).font(ui::Font::headline()).padding(ui::Edge::top, 12),
                   ui::Text(QStringLiteral("No set time — just sometime today."))
                       .font(ui::Font::caption())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .padding(ui::Edge::bottom, 4)};
    for (const IdealDayRandomEntry &entry : plan.random)
      list.push_back(randomRow(entry, habit).id(ui::AnyHashable(entry.id.toString())));
    page.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 4.0, std::move(list))
                       .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                       .padding(ui::EdgeInsets(4, 16, 0, 16)));
  }
  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                        ui::VStack(ui::HorizontalAlignment::center(), 0.0, std::move(page))
                            .padding(ui::Edge::bottom, 24))
      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea());
}

}  // namespace vantry
