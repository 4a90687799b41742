/*
 * Shows a card while the person has an open visit at the place of a location habit, with the time
 * stayed against the time needed. The watcher copies open visits and today's credits from the
 * visit store whenever the store reports a change, and moves its clock on once a second while a
 * visit is open. From the habit and the watcher, presence builds a plain value that holds the
 * times in seconds; the texts and the fraction are worked out from that value alone. The card's
 * body draws it, or nothing when there is no presence.
 */
#include "HabitLocationPresence.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Motion.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <cmath>

namespace vantry {

// The habit's own minutes field wins; next comes the number parsed from its config text, and 10
// when that gives none. The result can be zero or less, so presence sets a lower limit.
qint64 locationStayGoalMinutes(const UserHabit &habit) {
  if (habit.meditationMinutes) return *habit.meditationMinutes;
  return parseMinutesText(habit.configValue).value_or(10);
}

// --- presence texts

bool HabitLocationPresence::isDone() const { return credited || elapsed >= required; }

QString HabitLocationPresence::shownName() const {
  const QString name = placeName.trimmed();
  return name.isEmpty() ? QStringLiteral("your saved place") : name;
}

double HabitLocationPresence::progressFraction() const {
  if (required <= 0) return 1;
  const double f = elapsed / required;
  // std::clamp would pass a NaN through, so it is caught first and shown as an empty bar.
  if (std::isnan(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}

QString HabitLocationPresence::statusText() const {
  if (isDone()) return QStringLiteral("You've been here long enough. Today counts — leave whenever you like.");
  const double left = required - elapsed;
  // Rounded up, so that the text never promises too short a stay: with 600 s required and 545 s
  // elapsed, 55 s are left and it says "1 more minute".
  const qint64 n = left <= 0 ? 0 : qint64(std::ceil(left / 60));
  const QString more = n == 1 ? QStringLiteral("1 more minute") : QStringLiteral("%1 more minutes").arg(n);
  return QStringLiteral("We picked up that you arrived, and we're counting. Stay ") + more +
         QStringLiteral(" and today counts.");
}

QString HabitLocationPresence::progressText() const {
  // Rounded down, the counterpart to statusText: 545 s of 600 s shows "9 of 10 min". The lower
  // limit of 0 covers an arrival that lies after the current clock time.
  const auto wholeMinutes = [](double seconds) { return std::max<qint64>(0, qint64(std::trunc(seconds / 60))); };
  return QStringLiteral("%1 of %2 min").arg(wholeMinutes(elapsed)).arg(wholeMinutes(required));
}

// --- watcher

HabitLocationVisitWatcher::HabitLocationVisitWatcher() {
  now.setIfChanged(platform::Date::now());
  std::weak_ptr<bool> alive = alive_;
  // Subscribing comes before the first reload, so a store change between the two is not missed.
  storeToken_ = HabitLocationVisitStore::shared().subscribe([this, alive] {
    if (alive.lock()) reload();
  });
  reload();
}

HabitLocationVisitWatcher::~HabitLocationVisitWatcher() {
  *alive_ = false;
  // The pending tick and the store subscription both hold a callback that captures this, so both
  // have to be ended here.
  stopTicking();
  HabitLocationVisitStore::shared().unsubscribe(storeToken_);
}

// Brings the watcher in line with the store. The user id is read anew on each call, so a change of
// user shows at the next reload. Credits are looked up just for habits with an open visit, so
// creditedToday is not a full list of today's credits.
void HabitLocationVisitWatcher::reload() {
  const QString userId =
      platform::UserDefaults::standard().string(QStringLiteral("user_id")).value_or(QString());
  HabitLocationVisitStore &store = HabitLocationVisitStore::shared();
  std::vector<HabitLocationVisit> visits = store.openVisits(userId);
  QSet<QUuid> credited;
  for (const HabitLocationVisit &v : visits)
    if (store.isCredited(userId, v.habitId, platform::Date::now())) credited.insert(v.habitId);
  // Must be taken before visits is moved away on the next line.
  const bool any = !visits.empty();
  open.setIfChanged(std::move(visits));
  creditedToday.setIfChanged(std::move(credited));
  now.setIfChanged(platform::Date::now());
  if (any)
    startTicking();
  else
    stopTicking();
}

void HabitLocationVisitWatcher::startTicking() {
  // Reloads can follow one another while a visit stays open; without this check each would start a
  // further chain of ticks.
  if (timer_) return;
  scheduleTick();
}

void HabitLocationVisitWatcher::scheduleTick() {
  std::weak_ptr<bool> alive = alive_;
  // Each tick is a single shot that schedules the next. It moves only now; visits and credits
  // change through reload.
  timer_ = ui::clock::schedule(ui::clock::now() + 1.0, [this, alive] {
    if (!alive.lock()) return;
    // This timer has fired and its id is spent; 0 stands for no pending tick.
    timer_ = 0;
    now.setIfChanged(platform::Date::now());
    scheduleTick();
  });
}

void HabitLocationVisitWatcher::stopTicking() {
  if (timer_) ui::clock::cancel(timer_);
  timer_ = 0;
}

std::optional<HabitLocationVisit> HabitLocationVisitWatcher::openVisit(const QUuid &habitId) const {
  std::optional<HabitLocationVisit> best;
  // With several open visits to one habit the earliest arrival wins, which gives the longest stay;
  // on a tie the first in the list is kept.
  for (const HabitLocationVisit &v : open.get())
    if (v.habitId == habitId && (!best || v.arrivedAt < best->arrivedAt)) best = v;
  return best;
}

// --- card

std::optional<UserHabit> HabitLocationPresenceCard::habitIn(const std::vector<UserHabit> &habits,
                                                            const std::optional<QUuid> &id) {
  // Both ids are optional, so an empty id would match a habit that has none; presence turns such a
  // habit away.
  for (const UserHabit &h : habits)
    if (h.id == id) return h;
  return std::nullopt;
}

std::optional<HabitLocationPresence> HabitLocationPresenceCard::presence(const std::optional<UserHabit> &habit,
                                                                         const HabitLocationVisitWatcher &watcher) {
  if (!habit || !habit->id || !habit->usesVerificationType(VerificationType::location)) return std::nullopt;
  const std::optional<HabitLocationVisit> visit = watcher.openVisit(*habit->id);
  if (!visit) return std::nullopt;
  HabitLocationPresence p;
  p.placeName = visit->placeName;
  // Once a departure is recorded the elapsed time stands still; until then it grows with the
  // watcher's clock.
  p.elapsed = visit->departedAt.value_or(watcher.now.get()).timeIntervalSince(visit->arrivedAt);
  // At least one minute is required, so a goal of 0 gives 60 s and the stay is not done on
  // arrival; a goal of 15 gives 900 s.
  p.required = double(std::max<qint64>(1, locationStayGoalMinutes(*habit))) * 60;
  p.credited = watcher.creditedToday.get().contains(*habit->id);
  return p;
}

ui::View HabitLocationPresenceCard::body(ui::Context &ctx) const {
  // The watcher is held in the view's state, so redraws go on with the same subscription and
  // timer. One handed to the card is preferred over making a new one. Inside this initialiser the
  // bare name would mean the local variable, hence this->watcher.
  const std::shared_ptr<HabitLocationVisitWatcher> watcher =
      ctx.stateWith<std::shared_ptr<HabitLocationVisitWatcher>>([this] {
           return this->watcher ? this->watcher : std::make_shared<HabitLocationVisitWatcher>();
         }).get();
  HabitController &controller = HabitController::shared();
  const std::optional<HabitLocationPresence> p = presence(habitIn(controller.habits.get(), habitId), *watcher);
  if (!p) return ui::View();
  const bool done = p->isDone();
  // The location symbol pulses while the time is being counted; when the stay is done it becomes a
  // still checkmark.
  const ui::View badge = ui::ZStack({
      ui::Circle().fill(accent.opacity(0.16)).frame(40, 40),
      ui::symbolPulse(ui::Image::system(done ? QStringLiteral("checkmark") : QStringLiteral("location.fill"))
                          .font(ui::Font::headline())
                          .foregroundStyle(accent),
                      !done),
  });
  const ui::View head = ui::HStack(
      ui::VerticalAlignment::center(), 12.0,
      {badge,
       ui::VStack(ui::HorizontalAlignment::leading(), 3.0,
                  {ui::Text(QStringLiteral("You're at ") + p->shownName())
                       .font(ui::Font::headline())
                       .foregroundStyle(ui::Color::black()),
                   ui::Text(p->statusText())
                       .font(ui::Font::subheadline())
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .fixedSize(false, true)})
           // Takes the rest of the row, as a trailing zero-length spacer would.
           .frameMaxWidth(ui::infinity, ui::Alignment::leading())});
  const ui::View progress = ui::HStack(
      ui::VerticalAlignment::center(), 10.0,
      {ui::ProgressView(p->progressFraction(), 1.0).tint(accent),
       ui::Text(p->progressText())
           .font(ui::Font::caption().weight(ui::Font::Weight::semibold).monospacedDigit())
           .foregroundStyle(ui::ShapeStyle::secondary())
           .layoutPriority(1)});
  const ui::RoundedRectangle shape(16);
  // The card is one element to a screen reader, labelled with the place and the status. The
  // minutes text is left out of that label, as the status already says how long is left.
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0, {head, progress})
      .padding(16)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(shape.fill(surface))
      .overlay(shape.stroke(accent.opacity(0.35), 1.0))
      .accessibilityElement(ui::AccessibilityChildren::combine)
      .accessibilityLabel(QStringLiteral("You're at ") + p->shownName() + QStringLiteral(". ") + p->statusText())
      .transition(ui::Transition::fade().combined(ui::Transition::move(ui::Edge::top)));
}

}  // namespace vantry
