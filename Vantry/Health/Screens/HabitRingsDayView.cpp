/*
 * Builds a 24-hour dial for one day and turns pointer input on it into a scrubbed time, a reported
 * tap or a changed sleep goal. body reads the habits, works out the AwakeDay and bundles it with
 * its state in DialInputs; ringsDial supplies the current time and the measured size;
 * RingsDialFace puts gestures on what dialLayers draws. The gestures write scrubHour and
 * dialLayers reads it, which is how a drag shows a second hand. A task keyed on the day loads
 * activity evidence and traffic blocks. For the goals row to appear, installGoalsRow has to run
 * before the dial is drawn.
 */
#include "HabitRingsDayView.h"

#include "Habits/HabitController.h"
#include "Habits/HabitKinds.h"
#include "Health/Screens/DialHands.h"
#include "Health/VerificationController.h"
#include "Kit/ColorHex.h"
#include "Social/RingDialPalette.h"
#include "Health/Screens/RingDialShapes.h"
#include "Social/RingHabitColors.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Context.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <qcoro/qcorotask.h>

#include <cmath>

namespace vantry {

namespace {

// Shared by the face, which names its coordinate space with it, and by the handles, which measure
// their drags in that space. The two must stay the same string.
const QString kDialSpace = QStringLiteral("habitRingsDialSpace");

// The arc of a span on the ring, drawn in the direction of increasing hours.
ui::Path dialArc(QPointF c, double r, const HourSpan &arc) {
  ui::Path p;
  // Hours become degrees with midnight at the top, hence the minus 90: hour 0 gives -90, the top,
  // and hour 6 gives 6 / 24 * 360 - 90 = 0, the right-hand side.
  p.addArc(c, r, ui::Angle::degrees(arc.from / 24 * 360 - 90), ui::Angle::degrees(arc.to / 24 * 360 - 90), false);
  return p;
}

ui::View strokedSpan(const DialGeometry &g, const HourSpan &span, double width, const ui::Color &color,
                     const ui::Color &shadow, double shadowRadius, double shadowY) {
  // Round caps reach half the line width beyond each end of a stroke, so the span goes through
  // capAdjustedArc with the same width and radius that the stroke uses.
  return ui::PathShape(dialArc(g.center, g.ringRadius, capAdjustedArc(span, width, g.ringRadius)))
      .stroke(color, ui::StrokeStyle{width, ui::LineCap::round, ui::LineJoin::round, 10, {}, 0})
      .shadow(shadow, shadowRadius, 0, shadowY);
}

// What the dial draws and how it answers, gathered once per pass.
struct DialInputs {
  // A copy, because the timeline and geometry closures use it after body has returned.
  HabitRingsDayView view;
  std::optional<AwakeDay> awake;
  bool noHabits = false;
  // The hour under the pointer during a press, and empty otherwise.
  ui::State<std::optional<double>> scrubHour;
  // When the current press began; it is kept apart from scrubHour because only the tap test needs
  // it.
  ui::State<std::optional<platform::Date>> pressStart;
};

ui::View editHandle(const DialGeometry &g, double hour, const QString &symbol, const QString &label,
                    ui::ColorScheme scheme, std::function<void(double)> dragTo) {
  // The handle grows with the band but stays at least 40 points wide, so it can still be grabbed
  // on a small dial: a band of 30 gives 45.54, a band of 20 would give 30.36 and so gets 40.
  const double k = std::max(1.518 * g.bandWidth, 40.0);
  // The same mapping as dialArc, in radians: hour 18 gives 1.5 pi - 0.5 pi = pi, the left-hand
  // side.
  const double theta = hour / 24 * 2 * M_PI - M_PI / 2;
  const QPointF at = g.center + g.ringRadius * QPointF(std::cos(theta), std::sin(theta));
  const QPointF center = g.center;
  return ui::ZStack({
             ui::Circle().fill(RingDialPalette::ink(scheme)),
             ui::Image::system(symbol)
                 .font(ui::Font::system(0.42 * k, ui::Font::Weight::bold))
                 .foregroundColor(RingDialPalette::sleepGoalBrown()),
         })
      .frame(k, k)
      .shadow(ui::Color::black().opacity(0.28), 4, 0, 2)
      .contentShape(ui::Circle())
      .accessibilityElement()
      .accessibilityLabel(label)
      .highPriorityGesture(ui::DragGesture(0, ui::CoordinateSpace::named(kDialSpace))
                               .onChanged([center, dragTo](const ui::DragValue &v) {
                                 // The location is in the dial's space, so it can be compared with
                                 // the dial's centre directly. In the handle's own space it would
                                 // shift as the handle moves under the pointer.
                                 dragTo(dialHourAtPoint(v.location, center));
                               }))
      .position(at.x(), at.y());
}

ui::View dialLayers(const DialInputs &in, const DialGeometry &g, platform::Date now, ui::ColorScheme scheme) {
  const HabitRingsDayView &v = in.view;
  const bool dark = scheme == ui::ColorScheme::dark;
  const platform::Date dayStart = platform::Calendar::startOfDay(v.day);
  // Empty unless the day shown is the current one, and then no time hand is drawn. The hour is
  // elapsed time: 48600 seconds after the start of the day give 13.5.
  const std::optional<double> nowHour = platform::Calendar::isSameDay(now, v.day)
                                            ? std::optional<double>(now.timeIntervalSince(dayStart) / 3600)
                                            : std::nullopt;
  const bool editing = bool(v.editGoal);
  // Later layers are painted over earlier ones, so the order matters: track, sleep goal, awake
  // spans, captions, hands.
  ui::Views layers;
  layers.push_back(ui::when(in.noHabits, [&] {
    return ui::Text(QStringLiteral("No habits yet"))
        .font(ui::Font::caption())
        .foregroundStyle(ui::ShapeStyle::secondary())
        .position(g.center.x(), g.center.y());
  }));
  layers.push_back(ui::Circle()
                       .stroke(ui::Color::white().opacity(dark ? 0.02 : 0.06), g.bandWidth)
                       .frame(2 * g.ringRadius, 2 * g.ringRadius)
                       .position(g.center.x(), g.center.y()));
  if (in.awake) {
    // The label position further down is taken from this same wrapped list, so it matches the
    // spans that are drawn.
    const HourSpans asleep = wrapMidnightSpans(in.awake->idealAsleep);
    // Wider than the awake spans and painted before them, so the goal still shows on both sides
    // where they overlap: with a band of 20 it is 27.6 wide, leaving 3.8 on either side.
    for (const HourSpan &s : asleep)
      layers.push_back(strokedSpan(g, s, 1.38 * g.bandWidth, RingDialPalette::sleepGoalBrown().opacity(0.88),
                                   ui::Color::black().opacity(dark ? 0.45 : 0.22), 5, 3));
    for (const HourSpan &s : awakeSpansUpToNow(in.awake->awake, nowHour))
      layers.push_back(strokedSpan(g, s, g.bandWidth, in.awake->glaze, ui::Color::black().opacity(dark ? 0.55 : 0.30),
                                   7, 4));
    const std::optional<double> labelHour = longestSpanMidHour(asleep);
    // The curved label gives way to the edit handles and to the goals row, and is left out when
    // there is no goal to name.
    if (!editing && !v.showsPageChrome && !in.awake->ideal.empty() && labelHour)
      layers.push_back(ArcGoalLabel{{}, QStringLiteral("Sleep Goal"), g.center, g.ringRadius, *labelHour,
                                    darkened(RingDialPalette::ink(scheme), 0.2), std::max(0.72 * g.bandWidth, 9.0)});
  }
  const auto caption = [&](const QString &text, double dy) {
    return ui::Text(text)
        .font(ui::Font::system(11, ui::Font::Weight::medium))
        .foregroundStyle(ui::ShapeStyle::secondary())
        .fixedSize()
        .position(g.center.x(), g.center.y() + dy);
  };
  layers.push_back(caption(QStringLiteral("midnight"), -0.48 * g.radius));
  layers.push_back(caption(QStringLiteral("noon"), 0.48 * g.radius));
  if (nowHour) layers.push_back(DialTimeHand{{}, *nowHour, g.center, g.radius});
  // Drawn in addition to the current-time hand. An hour of 6.25 is 22500 seconds after the start
  // of the day, so the centre reads a quarter past six.
  if (const std::optional<double> scrub = *in.scrubHour) {
    layers.push_back(DialTimeHand{{}, *scrub, g.center, g.radius});
    layers.push_back(DialCenterTime{{}, platform::Format::shortTime(dayStart.addingTimeInterval(*scrub * 3600)),
                                    g.center});
  }
  // Only the handles take pointer events of their own; the rest leaves them to the ring.
  ui::View drawn = ui::ZStack(std::move(layers)).allowsHitTesting(false);
  ui::Views handles;
  if (editing && in.awake) {
    // Each drag step reads the goal from the binding, moves one edge and writes it back. awakeDay
    // takes its edges from the same binding while the host edits, so the next pass is worked out
    // from the moved goal.
    const ui::Binding<SleepGoalEdit> goal = v.editGoal;
    if (in.awake->bedHour)
      handles.push_back(editHandle(g, *in.awake->bedHour, QStringLiteral("moon.zzz.fill"), QStringLiteral("Bedtime"),
                                   scheme, [goal](double h) { goal.set(draggedBedtime(goal.get(), h)); }));
    if (in.awake->wakeHour)
      handles.push_back(editHandle(g, *in.awake->wakeHour, QStringLiteral("sunrise.fill"), QStringLiteral("Wake up"),
                                   scheme, [goal](double h) { goal.set(draggedWakeTime(goal.get(), h)); }));
  }
  return ui::ZStack({std::move(drawn), ui::ZStack(std::move(handles))});
}

// The face with its gestures: only the ring (8 points beyond the band either
// side) starts them. While the goal is edited the ring only scrubs and the
// handles take their own drags; otherwise a press scrubs and a quick one taps.
struct RingsDialFace : ui::Component<RingsDialFace> {
  DialInputs in;
  DialGeometry g;
  platform::Date now;

  ui::View body(ui::Context &ctx) const {
    const ui::ColorScheme scheme = ctx.environment<ui::ColorSchemeKey>();
    ui::View face = dialLayers(in, g, now, scheme)
                        .contentShape(RingBand(g.hitInner, g.hitOuter))
                        .coordinateSpace(kDialSpace);
    const QPointF c = g.center;
    const ui::State<std::optional<double>> scrub = in.scrubHour;
    // Returns before the tap handling is set up, so onGoalTapped is not called from the ring while
    // the goal is edited.
    if (in.view.editGoal)
      return face.gesture(
          ui::DragGesture(0)
              .onChanged([scrub, c](const ui::DragValue &v) { scrub = dialHourAtPoint(v.location, c); })
              .onEnded([scrub](const ui::DragValue &) { scrub = std::nullopt; }));
    const ui::State<std::optional<platform::Date>> pressStart = in.pressStart;
    const auto tapped = in.view.onGoalTapped;
    const std::optional<AwakeDay> awake = in.awake;
    return face.highPriorityGesture(
        ui::DragGesture(0)
            .onChanged([scrub, pressStart, c](const ui::DragValue &v) {
              scrub = dialHourAtPoint(v.location, c);
              // Changes keep arriving during a press; only the first may set the start, or the
              // press would look shorter than it was.
              if (!*pressStart) pressStart = platform::Date::now();
            })
            .onEnded([scrub, pressStart, c, tapped, awake](const ui::DragValue &v) {
              // The start is read before it is cleared, and both states are cleared before the
              // early returns, so the scrub hand goes away and the next press starts afresh even
              // when this one was no tap.
              const std::optional<platform::Date> start = *pressStart;
              pressStart = std::nullopt;
              scrub = std::nullopt;
              if (!tapped || !awake) return;
              const double moved = std::hypot(v.translation.x(), v.translation.y());
              if (!isDialTap(moved, start, platform::Date::now())) return;
              // Uses where the press started, not where it ended, so a slight drift does not
              // change which part was meant. An hour that belongs to neither part gives no result
              // and no call.
              if (const auto tap = goalTapAtHour(dialHourAtPoint(v.startLocation, c), awake->ideal, awake->idealAsleep))
                tapped(*tap);
            }));
  }
};

ui::View ringsDial(const DialInputs &in) {
  // Ticks every 30 seconds so that the time hand and the awake spans keep up. The size is read
  // inside the tick's closure, which gives the face a geometry that fits the space it has now.
  return ui::TimelineView(
      ui::TimelineSchedule::periodic(platform::Date::now(), 30), [in](const ui::TimelineContext &t) {
        return ui::View(ui::GeometryReader([in, now = t.date](const ui::GeometryProxy &proxy) {
          return ui::View(RingsDialFace{{}, in, DialGeometry::forSize(proxy.size(), in.view.dialEdgeInset), now});
        }));
      });
}

}  // namespace

std::optional<UserHabit> HabitRingsDayView::sleepHabit(const std::vector<UserHabit> &habits) const {
  // The override skips both tests below, so a friend's habit is taken as it is. Among the user's
  // own habits the first match in list order wins.
  if (sleepHabitOverride) return sleepHabitOverride;
  for (const UserHabit &h : habits)
    if (h.bedWakeWindow() && !isTechUseHabitName(h.templateName)) return h;
  return std::nullopt;
}

std::optional<AwakeDay> HabitRingsDayView::awakeDay(const std::vector<UserHabit> &habits,
                                                    VerificationController &activity) const {
  const std::optional<UserHabit> habit = sleepHabit(habits);
  if (!habit) return std::nullopt;
  // The awake spans take the colour that the sleep habit has among the habit rings. Tan remains
  // when no ring habit has the same template name, as can happen with a friend's habit.
  ui::Color glaze = RingDialPalette::awakeTan();
  for (const auto &[h, color] : ringHabitColors(habits))
    if (h.templateName == habit->templateName) {
      glaze = color;
      break;
    }
  HourSpans awake;
  bool found = false;
  // Published device days come first, but they count as found only if they give at least one awake
  // span.
  if (friendDeviceDays && !friendDeviceDays->empty()) {
    const auto [active, withData] = deviceDayActivitySets(*friendDeviceDays);
    const auto spans = dayActivitySpansFromSets(day, active, withData);
    if (spans && !spans->awake.empty()) {
      awake = spans->awake;
      found = true;
    }
  }
  // A host showing a friend's day has to set usesPublishedActivity: without it, a day with no
  // published awake spans would be filled from the local user's own evidence.
  if (!found && !usesPublishedActivity) {
    // The hourly fallback (the day's hourly flags) comes with the day-art models.
    if (const auto spans = dayActivitySpans(day, activity)) awake = spans->awake;
  }
  // While the host edits, the unsaved goal in the binding replaces the habit's stored one, so the
  // dial follows the handles.
  std::optional<SleepGoalEdit> edges = editGoal ? std::optional<SleepGoalEdit>(editGoal.get()) : sleepGoalEdges(*habit);
  return makeAwakeDay(edges, std::move(awake), glaze);
}

std::vector<FilterTrafficBlock> HabitRingsDayView::blocksTouchingDay(const std::vector<FilterTrafficBlock> &blocks,
                                                                     platform::Date day) {
  // A block is kept if it starts before the day ends and ends after the day starts. One starting
  // at 23:50 the evening before ends at 00:05 and is kept; one starting at 23:45 ends exactly at
  // midnight and is not, nor is one that starts at the next midnight.
  const platform::Date start = platform::Calendar::startOfDay(day);
  const platform::Date end = platform::Calendar::addingDays(start, 1);
  std::vector<FilterTrafficBlock> kept;
  for (const FilterTrafficBlock &b : blocks)
    if (b.start < end && b.start.addingTimeInterval(FilterTrafficBlock::kBlockSeconds) > start) kept.push_back(b);
  return kept;
}

namespace {
QCoro::Task<> loadRingsDay(platform::CancellationToken, platform::Date day,
                           ui::State<std::vector<FilterTrafficBlock>> localBlocks) {
  // The controller's data reaches the dial because body observes the controller, while the blocks
  // have to be put into the view's state. Nothing here waits, so the cancellation token is left
  // unnamed.
  VerificationController &activity = VerificationController::shared();
  activity.preloadRecentDays(1);
  activity.loadHourlyBuckets(day);
  activity.loadQuarterBuckets(day);
  localBlocks = HabitRingsDayView::blocksTouchingDay(loadTrafficBlocks(filterAppGroupDefaults()), day);
  co_return;
}
}  // namespace

namespace {

std::function<ui::View(const HabitRingsDayView::GoalsRow &)> &goalsRowBuilder() {
  // Built on first use, so installing the row does not depend on the order in which globals are
  // initialised. It holds an empty function until installGoalsRow assigns one.
  static std::function<ui::View(const HabitRingsDayView::GoalsRow &)> make;
  return make;
}

bool hasGoalsRow() {
  // This test runs again on each pass that wants the row, which is why a missing one is logged
  // through logOnce.
  if (goalsRowBuilder()) return true;
  // The layer above hands the row in at start-up: a missing one is a wiring fault.
  platform::logOnce(QStringLiteral("rings-day-goals-row-missing"),
                    QStringLiteral("day's ring dial: no goals row was handed in"));
  return false;
}

}  // namespace

void HabitRingsDayView::installGoalsRow(std::function<ui::View(const GoalsRow &)> make) {
  // A later call replaces the builder; a dial picks it up the next time it is drawn.
  goalsRowBuilder() = std::move(make);
}

ui::View HabitRingsDayView::body(ui::Context &ctx) const {
  auto localBlocks = ctx.state(std::vector<FilterTrafficBlock>{});
  auto scrubHour = ctx.state(std::optional<double>{});
  auto pressStart = ctx.state(std::optional<platform::Date>{});
  HabitController &controller = ctx.observe(HabitController::shared());
  VerificationController &activity = ctx.observe(VerificationController::shared());
  const std::vector<UserHabit> habits = controller.habits.get();
  const std::optional<UserHabit> habit = sleepHabit(habits);
  const std::optional<AwakeDay> awake = awakeDay(habits, activity);

  ui::View content = ui::VStack(ui::HorizontalAlignment::center(), 0.0, {
      ringsDial(DialInputs{*this, awake, habits.empty(), scrubHour, pressStart}),
      ui::when(showsPageChrome && hasGoalsRow(), [&] {
        // hasGoalsRow is tested first because calling an empty std::function throws. GoalsRow
        // holds references, some of them to locals of this pass, so a builder must copy whatever
        // its closures need later.
        return goalsRowBuilder()(GoalsRow{*this, *localBlocks, habits, habit, awake ? awake->matched : false})
            .padding(ui::Edge::top, 12)
            .padding(ui::Edge::bottom, 18);
      }),
  });
  // day may be any instant of the day, so the start of the day is the task's key: another instant
  // of the same day does not load again, a different day does.
  const double dayStart = platform::Calendar::startOfDay(day).timeIntervalSinceReferenceDate();
  content = content.task(ui::AnyHashable(dayStart), &loadRingsDay, day, localBlocks);
  // With a tap handler the dial becomes a single accessibility element, and the two named actions
  // stand in for tapping its arcs. Without one there is nothing to offer, so the content is
  // returned as it is.
  if (!onGoalTapped) return content;
  const auto tapped = onGoalTapped;
  return content.accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(QStringLiteral("Awake and sleep goals"))
      .accessibilityAction(QStringLiteral("Awake activity"), [tapped] { tapped(GoalTap::awake); })
      .accessibilityAction(QStringLiteral("Sleep schedule"), [tapped] { tapped(GoalTap::sleep); });
}

}  // namespace vantry
