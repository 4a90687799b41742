/*
 * Lays out the sleep goal page as a pager of days, where each day stacks the goal times, the ring
 * dial and the night that was read, with links to home and alarms on the user's own page. The body
 * obtains one shared page state, and free functions turn it into views for a given day. Edits on
 * today's dial go back through setEdit on that state, while a long press on a night card asks it
 * to copy diagnostics. Whether the page belongs to a friend decides what is editable, which data
 * feeds the dial and which rows appear.
 */
#include "SleepGoalPage.h"

#include <QCoro/QCoroTask>

#include "Habits/Screens/EditDelay/HabitEditDelayUI.h"
#include "Health/Screens/AlarmsView.h"
#include "Health/Screens/DeviceUseRingsDayPage.h"
#include "Health/HomePlaceStore.h"
#include "Health/Screens/SleepHomePage.h"
#include "Health/VerificationController.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTDayPager.h"
#include "Kit/VTGrainOverlay.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTParchmentNavBar.h"
#include "Health/Screens/HabitRingsDayView.h"
#include "platform/core/Calendar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

namespace vantry {
namespace sleep_goal_page_detail {

using State = std::shared_ptr<SleepGoalPageState>;
namespace cal = platform::Calendar;

// The colour helpers each parse their hex text once, on the first call, and hand out a reference
// that stays valid until the program ends.
const ui::Color &black() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}
const ui::Color &pageColor() {
  static const ui::Color c = colorFromHex(u"C9C6BC");
  return c;
}
const ui::Color &brown() {
  static const ui::Color c = colorFromHex(u"#8A6543");
  return c;
}
const ui::Color &tan() {
  static const ui::Color c = colorFromHex(u"#BE8B5D");
  return c;
}

ui::View chevron() {
  return ui::Image::system(QStringLiteral("chevron.right"))
      .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
      .foregroundStyle(ui::ShapeStyle::tertiary());
}

ui::FrameLimits fullWidth(ui::Alignment alignment = ui::Alignment::leading()) {
  return ui::FrameLimits{.maxWidth = ui::infinity, .alignment = alignment};
}

// The rounded card every night row and friend card sits on.
ui::View onCard(ui::View content, double vertical, double shadowOpacity, double shadowRadius,
                double shadowY) {
  // The content shape matches the drawn card, so presses on the empty space between texts count
  // too.
  return content.padding(ui::EdgeInsets(vertical, 16, vertical, 16))
      .frame(fullWidth())
      .background(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous)
                      .fill(pageColor())
                      .shadow(ui::Color::black().opacity(shadowOpacity), shadowRadius, 0, shadowY))
      .contentShape(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous));
}

// Brown marks the two clock times that make up the goal; the duration derived from them is passed
// with false and stays in the secondary style.
ui::View goalColumn(const QString &label, const QString &symbol, const QString &value, bool brownValue) {
  ui::View text = ui::Text(value).font(ui::Font::title3().bold());
  text = brownValue ? text.foregroundColor(brown()) : text.foregroundStyle(ui::ShapeStyle::secondary());
  return ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                    {ui::Label(label, symbol)
                         .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                         .foregroundStyle(ui::ShapeStyle::secondary()),
                     text})
      .frame(fullWidth(ui::Alignment::center()))
      .padding(ui::Edges::vertical(), 12);
}

ui::View goalSection(const SleepGoalEdit &edit) {
  double length = edit.wakeHour - edit.bedHour;
  // A night that crosses midnight has a wake hour below its bed hour: 22.5 to 7.0 gives -15.5, and
  // adding 24 makes 8.5 hours. Equal hours count as a full 24.
  if (!(length > 0)) length += 24;
  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {goalColumn(QStringLiteral("Sleep"), QStringLiteral("moon.zzz.fill"),
                                SleepGoalPageState::goalTimeText(edit.bedHour), true),
                     goalColumn(QStringLiteral("Goal"), QStringLiteral("bed.double.fill"),
                                SleepGoalPageHelpers::durationText(length), false)
                         .accessibilityElement(ui::AccessibilityChildren::combine),
                     goalColumn(QStringLiteral("Wake up"), QStringLiteral("sunrise.fill"),
                                SleepGoalPageState::goalTimeText(edit.wakeHour), true)});
}

// The state holds a single copied day, so at most one day shows the mark. The comparison is exact,
// so dayStart must be the same start-of-day value that was stored.
ui::View copiedBadge(const State &s, platform::Date dayStart) {
  return ui::when(s->copiedDay.get() == dayStart, [] {
    return ui::Text(QStringLiteral("Copied"))
        .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
        .foregroundColor(black())
        .padding(ui::EdgeInsets(4, 8, 4, 8))
        .background(ui::Capsule().fill(colorFromHex(u"D6CFB8")))
        .padding(8)
        .transition(ui::Transition::fade());
  });
}

// An absent edge gives an empty text, which differs from an edge on goal: that one leaves the
// switch and reads "On time", whatever its minutes are.
QString driftText(const std::optional<SleepGoalSummary::Edge> &edge) {
  if (!edge) return {};
  using K = SleepGoalSummary::Edge::Kind;
  switch (edge->kind) {
    case K::late:
      return SleepGoalPageHelpers::edgeMinutesText(edge->minutes) + QStringLiteral(" late");
    case K::early:
      return SleepGoalPageHelpers::edgeMinutesText(edge->minutes) + QStringLiteral(" early");
    case K::onGoal:
      break;
  }
  return QStringLiteral("On time");
}

ui::View nightLine(const QString &symbol, const QString &text,
                   const std::optional<SleepGoalSummary::Edge> &edge) {
  // The spacer pushes the drift text to the trailing side. Without an edge the line shows just the
  // symbol and the time.
  return ui::HStack(ui::VerticalAlignment::center(), 10.0,
                    {ui::Image::system(symbol)
                         .font(ui::Font::system(14, ui::Font::Weight::semibold))
                         .foregroundColor(tan())
                         .frame(20, std::nullopt),
                     ui::Text(text).font(ui::Font::subheadline()).foregroundColor(black()), ui::Spacer(8),
                     ui::when(edge.has_value(), [&edge] {
                       return ui::Text(driftText(edge))
                           .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                           .foregroundStyle(ui::ShapeStyle::secondary())
                           .multilineTextAlignment(ui::TextAlignment::trailing);
                     })});
}

// Either end of the night may be unknown. Each known time adds its own line, so a night with just
// a wake-up time shows one line instead of a blank or made-up bedtime.
ui::View nightRow(const State &s, platform::Date dayStart, const SleepGoalPageHelpers::NightEdgesRead &read) {
  ui::Views lines;
  if (read.fellAsleepAt)
    lines.push_back(nightLine(
        QStringLiteral("moon.fill"),
        QStringLiteral("Slept at ") + SleepGoalPageState::nightTimeText(*read.fellAsleepAt), read.bedEdge));
  if (read.wokeUpAt)
    lines.push_back(nightLine(
        QStringLiteral("sunrise.fill"),
        QStringLiteral("Woke up at ") + SleepGoalPageState::nightTimeText(*read.wokeUpAt), read.wakeEdge));
  ui::View label = onCard(
      ui::HStack(ui::VerticalAlignment::center(), 12.0,
                 {ui::VStack(ui::HorizontalAlignment::leading(), 10.0, std::move(lines)).frame(fullWidth()),
                  chevron()}),
      14, 0.12, 6, 2);
  // The owner is copied out so that the destination closure carries just the day and the owner,
  // not the page state. It is empty on the user's own page, and the opened day page receives it as
  // it is.
  const std::optional<QString> owner = s->ownerId;
  return NavigationLink(
             [dayStart, owner] {
               return ui::View(DeviceUseRingsDayPage{{}, dayStart, owner});
             },
             std::move(label))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityHint(QStringLiteral("Opens device, walking, and steps details for this day"))
      .onLongPressGesture([s, dayStart] { s->copyNightDiagnostics(dayStart); }, 0.5, 10)
      .overlay(copiedBadge(s, dayStart), ui::Alignment::topTrailing());
}

// Stands in for the night row when a friend's day has no night to show. Unlike that row, the card
// is not one big link, because it holds two controls of its own: one copies the diagnostics, the
// other opens the friend's day. A long press on the card copies as well, matching the night row.
ui::View friendCard(const State &s, platform::Date dayStart) {
  const std::optional<QString> owner = s->ownerId;
  ui::View theirDay = NavigationLink(
                          [dayStart, owner] {
                            return ui::View(DeviceUseRingsDayPage{{}, dayStart, owner});
                          },
                          ui::HStack(ui::VerticalAlignment::center(), 4.0,
                                     {ui::Text(QStringLiteral("Their day")),
                                      ui::Image::system(QStringLiteral("chevron.right"))})
                              .font(ui::Font::footnote().weight(ui::Font::Weight::semibold)))
                          .buttonStyle(VTHapticButtonStyle::plainTap());
  ui::View card = ui::VStack(
      ui::HorizontalAlignment::leading(), 10.0,
      {ui::Text(QStringLiteral("No night published for this day."))
           .font(ui::Font::subheadline())
           .foregroundColor(black()),
       ui::Text(QStringLiteral(
                    "No activity resolved for this day yet. Open their day, or Copy if this stays empty."))
           .font(ui::Font::footnote())
           .foregroundStyle(ui::ShapeStyle::secondary()),
       ui::HStack(ui::VerticalAlignment::center(), 16.0,
                  {ui::Button([s, dayStart] { s->copyNightDiagnostics(dayStart); },
                              ui::Text(QStringLiteral("Copy"))
                                  .font(ui::Font::footnote().weight(ui::Font::Weight::semibold)))
                       .buttonStyle(VTHapticButtonStyle::plainTap())
                       .accessibilityIdentifier(QStringLiteral("friends-sleep-copy")),
                   std::move(theirDay)})});
  return onCard(std::move(card), 14, 0.12, 6, 2)
      .onLongPressGesture([s, dayStart] { s->copyNightDiagnostics(dayStart); }, 0.5, 10)
      .overlay(copiedBadge(s, dayStart), ui::Alignment::topTrailing());
}

// The order of the checks matters. The pager reaches tomorrow, so future days are dropped first;
// otherwise a friend's tomorrow would show the card about a missing night. A read with a night
// then wins on both kinds of page, and just a friend's page explains its absence. On the user's
// own page a day without a night leaves this place empty.
ui::View nightBlock(const State &s, platform::Date dayStart) {
  if (dayStart > cal::startOfDay(platform::Date::now())) return ui::EmptyView();
  if (const auto read = s->nightRead(dayStart); read && read->hasNight()) return nightRow(s, dayStart, *read);
  if (s->isFriendPage()) return friendCard(s, dayStart);
  return ui::EmptyView();
}

// A row of the own page that opens another page: symbol, title over a caption, chevron.
ui::View linkRow(const QString &symbol, const QString &title, const QString &caption,
                 std::function<ui::View()> destination, const QString &hint) {
  // The layout priority lets the title and caption claim width ahead of the spacer, so they are
  // the last to be cut short.
  ui::View label = ui::HStack(
      ui::VerticalAlignment::center(), 10.0,
      {ui::Image::system(symbol)
           .font(ui::Font::system(14, ui::Font::Weight::semibold))
           .foregroundColor(brown())
           .frame(20, std::nullopt),
       ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                  {ui::Text(title)
                       .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                       .foregroundColor(black()),
                   ui::Text(caption).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())})
           .layoutPriority(1),
       ui::Spacer(8), chevron()});
  return NavigationLink(std::move(destination), onCard(std::move(label), 12, 0.08, 4, 1))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityHint(hint);
}

// Shown on the user's own page alone, as the title names the signed-in user's home, not that of
// the page's owner.
ui::View homeRow() {
  return linkRow(
      QStringLiteral("house.fill"), SleepGoalPageState::homeRowTitle(),
      QStringLiteral("Away hours don't count as sleep"), [] { return ui::View(SleepHomePage{}); },
      QStringLiteral("Set the house the sleep geofence watches"));
}

// The schedule's reminders and the morning reminder had no switch anywhere.
ui::View alarmsRow() {
  return linkRow(
             QStringLiteral("alarm.fill"), QStringLiteral("Alarms"),
             QStringLiteral("Bedtime reminder, wake alarm, morning reminder"),
             [] { return ui::View(AlarmsView{}); }, QStringLiteral("Opens the sleep schedule's alarms"))
      .accessibilityIdentifier(QStringLiteral("sleep-goal-alarms"));
}

// Fills the dial from the page state. The records, status events and device statuses are passed on
// both kinds of page; a goal binding is added just for the user's own today, and the published
// night, naps and device days just for a friend.
ui::View dial(const State &s, platform::Date dayStart) {
  HabitRingsDayView v;
  v.day = dayStart;
  v.records = s->dialRecords.get();
  v.statusEvents = s->dialStatusEvents.get();
  v.deviceStatuses = s->dialDeviceStatuses.get();
  v.showsPageChrome = false;
  v.dialEdgeInset = 12;
  const bool friendPage = s->isFriendPage();
  // On every other day, and on a friend's page, editGoal keeps its initial value, so no edit can
  // reach the state from there.
  if (!friendPage && cal::isDateInToday(dayStart)) {
    // The binding holds the state weakly, so a dial that outlives the page does not keep it alive.
    // Once the state is gone, reads give a default goal and writes are dropped.
    std::weak_ptr<SleepGoalPageState> weak = s;
    v.editGoal = ui::Binding<SleepGoalEdit>(
        [weak] {
          const auto page = weak.lock();
          return page ? page->edit.get() : SleepGoalEdit{};
        },
        [weak](const SleepGoalEdit &e) {
          // Writes go through setEdit instead of straight into the published field, because
          // setEdit also schedules the delayed save. A direct write would change the dial without
          // being stored.
          if (const auto page = weak.lock()) page->setEdit(e);
        });
  }
  if (friendPage) {
    v.sleepHabitOverride = s->habit;
    v.usesPublishedActivity = true;
    if (const auto night = s->publishedNight(dayStart))
      v.publishedNight = HabitRingsDayView::Night{night->asleep, night->woke};
    v.publishedNaps = s->publishedNaps(dayStart);
    // An empty list before loading means "not known yet", while one after loading means "no days".
    // Leaving the field unset until the load has finished keeps the two apart.
    if (s->didLoadFriendDays.get()) v.friendDeviceDays = s->friendDeviceDays.get();
  }
  // The dial stays square and grows to at most 348.3 on a side, centred in the full width. The
  // light scheme is forced because the page's parchment colour is fixed and does not follow dark
  // mode.
  return ui::View(std::move(v))
      .frame(ui::FrameLimits{.maxWidth = 348.3, .maxHeight = 348.3})
      .aspectRatio(1.0, ui::ContentMode::fit)
      .environment<ui::ColorSchemeKey>(ui::ColorScheme::light)
      .overlay(VTGrainOverlay{})
      .frame(fullWidth(ui::Alignment::center()));
}

ui::View dayPage(const State &s, platform::Date day) {
  // Everything below receives the start of the day, since the copied mark compares days for
  // equality and the night block compares them with the start of today. A time such as 14:00 today
  // would count as a future day there.
  const platform::Date dayStart = cal::startOfDay(day);
  return ui::VStack(ui::HorizontalAlignment::center(), 20.0,
                    {goalSection(s->edit.get()), dial(s, dayStart), nightBlock(s, dayStart),
                     ui::when(!s->isFriendPage(), [] { return homeRow(); }),
                     ui::when(!s->isFriendPage(), [] { return alarmsRow(); })})
      .padding(ui::EdgeInsets(12, 20, 24, 20))
      .frame(ui::FrameLimits{
          .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()});
}

// Takes the state by value on purpose: the coroutine frame then owns a share of it, and the state
// survives each suspension even if the page closes meanwhile. A reference parameter could dangle
// after the first await.
QCoro::Task<> loadPage(platform::CancellationToken token, State state) {
  co_await SleepGoalPageState::refreshPageData(token, state);
}

}  // namespace sleep_goal_page_detail

ui::View SleepGoalPage::body(ui::Context &ctx) const {
  namespace d = sleep_goal_page_detail;
  VerificationController &hub = activity ? *activity : VerificationController::shared();
  const d::State state = ctx.stateObject<SleepGoalPageState>(
      [&] { return new SleepGoalPageState(habit, ownerId, publishedReports, hub); });
  // Stays empty until a day is set through the pager's binding; the title falls back to today for
  // as long as it is.
  auto shownDay = ctx.state<std::optional<platform::Date>>(std::nullopt);
  ctx.observe(*state);
  ctx.observe(hub);
  // The home row's title comes from a static function, not from a field of the page state, so
  // observing the state alone would not cover a changed home.
  ctx.observe(HomePlaceStore::shared());

  const d::State s = state;
  ui::View pager = VTDayPager(
      SleepGoalPageState::pagerDays(), shownDay.binding(), [s](platform::Date day) { s->prepareDay(day); },
      [s](platform::Date day) { return d::dayPage(s, day); });
  const platform::Date titleDay = shownDay->value_or(d::cal::startOfDay(platform::Date::now()));
  ui::View page = ui::VStack(ui::HorizontalAlignment::center(), 0.0, {std::move(pager)})
                      .background(ui::View(d::pageColor()).ignoresSafeArea())
                      .navigationTitle(SleepGoalPageState::navigationTitleText(titleDay));
  page = VTParchmentNavBar{d::pageColor()}.apply(std::move(page));
  page = habitEditDelayBar(std::move(page), habit.id);
  // On a friend's page the banner gets no habit id, while the edit delay bar above gets the id in
  // both cases.
  page = habitPendingChangesBanner(std::move(page), ownerId ? std::nullopt : habit.id);
  return page
      .onAppear([s] {
        // These calls are synchronous and replace the default goal of 22.5 to 7.0 and the empty
        // lists with what is stored locally. Work that waits for the backend belongs in the
        // loading task, which holds its own share of the state.
        s->loadGoalEdit();
        s->loadCachedData();
        s->evaluateLastNightIfNeeded();
      })
      .task(&d::loadPage, s);
}

}  // namespace vantry
