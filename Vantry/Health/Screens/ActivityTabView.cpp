/*
 * Draws the Activity tab from the state of VerificationController and starts the loads that fill
 * it. reload requests the day's blocks and, if a habit has a bed and wake window, a sleep
 * evaluation, both at the stored block size; body observes the controller and draws again as
 * results arrive. A sleep verdict comes back through handleSleepVerdict, which has the habit
 * evaluated and then logs the night to the wallet service. A stored list for each user and an
 * in-memory set of nights in flight together keep a night from being logged twice.
 */
#include "ActivityTabView.h"

#include "Account/AuthManager.h"
#include "Habits/HabitController.h"
#include "Health/Screens/ActivityDetailPages.h"
#include "Health/VerificationController.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"
#include "Social/HomeHabitSnapshot.h"
#include "Wallet/CarrotService.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AppStorage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Picker.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QJsonArray>
#include <QLocale>

#include <array>
#include <set>

namespace vantry {
namespace activity_tab_detail {

using platform::Date;
using Tab = ActivityTabView;

// Nights whose wallet log has been sent in this run but not answered yet.
std::set<QString> &nightsInFlight() {
  // Each entry is the user's storage key, a bar and the night, so the same night of two users
  // makes two entries. The set ends with the process, so a log cut off by a quit can be tried
  // again after the next launch.
  static std::set<QString> nights;
  return nights;
}
constexpr int kRememberedNights = 60;

const ui::Color &ink() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}
const ui::Color &cardColour() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}

QString loggedNightsKey() {
  const std::optional<QString> user = AuthManager::shared().currentUserId.get();
  return QStringLiteral("activityTab.sleepNightsLogged.") + user.value_or(QStringLiteral("anon"));
}

// Reads the stored setting at every call. body binds the picker to the same key and default, so
// the size shown and the size loaded agree.
int blockMinutes() {
  return int(platform::UserDefaults::standard().integer(QString::fromLatin1(Tab::kBlockMinutesKey),
                                                        Tab::kDefaultBlockMinutes));
}

// The first habit that yields a window wins; the pair is bed time, then wake time. With none, the
// sleep card is left out and no night is evaluated.
std::optional<std::pair<QString, QString>> sleepWindow() {
  for (const UserHabit &h : HabitController::shared().habits.get())
    if (auto window = h.bedWakeWindow()) return window;
  return std::nullopt;
}

// Runs detached, so the strings are taken by value: they live in the coroutine's frame, where
// references would dangle once handleSleepVerdict has returned. A night is remembered only after
// the service reports it logged.
QCoro::Task<> logNight(bool hit, QString key, QString night) {
  const bool logged = co_await CarrotService::shared().logHabitResult(hit, QStringLiteral("Sleep"));
  // Erased on success and failure alike, or a failed night would stay blocked until the next
  // launch. The text must match what handleSleepVerdict inserted. No suspension lies between here
  // and the set below, so after a success code on the same thread finds the night either in flight
  // or remembered.
  nightsInFlight().erase(key + u'|' + night);
  if (!logged) co_return;  // nothing posted: a later evaluation of the night may try again
  auto &defaults = platform::UserDefaults::standard();
  // Read after the wait, so nights stored in the meantime are kept.
  QStringList nights = defaults.stringArray(key);
  if (nights.contains(night)) co_return;
  nights.append(night);
  // New nights go at the end, so the front holds the oldest: with 61 entries the first is removed
  // and 60 remain.
  if (nights.size() > kRememberedNights) nights.erase(nights.begin(), nights.end() - kRememberedNights);
  defaults.set(key, QJsonArray::fromStringList(nights));
}

// Completes as soon as reload returns and waits for no result, so the end of the pull gesture says
// nothing about the loads; the controller's loading flags do.
QCoro::Task<> refreshTask(platform::CancellationToken) {
  Tab::reload();
  co_return;
}

// The corner radius also picks the padding: 16 gives 16 (the timeline), other radii give 12 (the
// tiles and the sleep card pass 14).
ui::View panel(ui::View content, double corner) {
  return content.frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
      .padding(corner == 16 ? 16 : 12)
      .background(cardColour(), ui::AnyShape(ui::RoundedRectangle(corner)));
}

ui::View statTile(const QString &symbol, const ui::Color &colour, const QString &value, const QString &title) {
  return panel(ui::VStack(ui::HorizontalAlignment::leading(), 6.0,
                          {ui::Image::system(symbol).font(ui::Font::subheadline()).foregroundColor(colour),
                           ui::Text(value)
                               .font(ui::Font::title3().weight(ui::Font::Weight::semibold))
                               .foregroundColor(ink())
                               .lineLimit(1)
                               .minimumScaleFactor(0.6),
                           ui::Text(title).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())}),
               14);
}

ui::View tiles(const std::vector<ActivityBucket> &buckets) {
  // mostActiveBucket returns a block even when all have zero steps, so the test for at least one
  // step is what turns a day without steps into a dash.
  const std::optional<ActivityBucket> best = Tab::mostActiveBucket(buckets);
  const QString mostActive = best && best->steps >= 1 ? activityTimeText(best->start, ActivityTimeStyle::shortTime)
                                                       : QStringLiteral("—");
  return ui::HStack(12.0, {statTile(QStringLiteral("shoeprints.fill"), ui::Color::blue(),
                                    QLocale().toString(Tab::totalSteps(buckets)), QStringLiteral("Steps today")),
                           statTile(QStringLiteral("bolt.fill"), ui::Color::green(),
                                    QString::number(Tab::activeBlockCount(buckets)), QStringLiteral("Active blocks")),
                           statTile(QStringLiteral("flame.fill"), ui::Color::orange(), mostActive,
                                    QStringLiteral("Most active"))});
}

ui::View caption(const QString &text) {
  return ui::Text(text).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary());
}

// The verdict and the phone lines are decided separately: an inconclusive night still lists its
// phone use if there were traffic blocks, while the note about the filter appears only under a
// conclusive verdict, which then rests on movement alone.
ui::View verdictBlock(const std::optional<SleepAdherenceResult> &result, const QString &bed, const QString &wake) {
  if (!result) return caption(QStringLiteral("No verdict yet — pull to refresh after a night's sleep."));
  ui::Views lines;
  const bool conclusive = !result->inconclusiveReason;
  if (!conclusive) {
    lines.push_back(ui::Text(*result->inconclusiveReason)
                        .font(ui::Font::subheadline())
                        .foregroundStyle(ui::ShapeStyle::secondary()));
  } else {
    const bool hit = Tab::sleepVerdictHit(*result, bed, wake);
    lines.push_back(ui::HStack(
        ui::VerticalAlignment::center(), 8.0,
        {ui::Image::system(hit ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"))
             .foregroundColor(hit ? ui::Color::green() : ui::Color::red()),
         ui::Text(hit ? QStringLiteral("Last night counted as a hit") : QStringLiteral("Last night counted as a miss"))
             .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
             .foregroundColor(ink())}));
    lines.push_back(caption(QStringLiteral("Longest movement ") + QString::number(result->longestActiveRunMinutes) +
                            QStringLiteral(" min · total ") + QString::number(result->totalActiveMinutes) +
                            QStringLiteral(" min across the ") + QString::number(result->evaluatedBuckets) +
                            QStringLiteral("-block window")));
  }
  if (result->trafficBuckets > 0) {
    if (result->fellAsleepAt) {
      QString line = QStringLiteral("Fell asleep ~") + activityTimeText(*result->fellAsleepAt, ActivityTimeStyle::shortTime);
      if (result->wokeUpAt)
        line += QStringLiteral(" · woke ~") + activityTimeText(*result->wokeUpAt, ActivityTimeStyle::shortTime);
      lines.push_back(caption(line));
    }
    lines.push_back(caption(result->phoneUseMinutes < 1
                                ? QStringLiteral("No phone use seen during the window")
                                : QStringLiteral("Phone use ") + QString::number(result->phoneUseMinutes) +
                                      QStringLiteral(" min during the window")));
  } else if (conclusive) {
    lines.push_back(caption(QStringLiteral("Filter was off overnight — judged by movement only")));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0, std::move(lines));
}

// The spinner does not replace the verdict: a result the controller still holds stays readable
// while the next evaluation runs.
ui::View sleepCard(const std::pair<QString, QString> &window, const VerificationController &hub) {
  return panel(ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                          {ui::HStack({ui::Label(QStringLiteral("Sleep"), QStringLiteral("moon.zzz.fill"))
                                           .font(ui::Font::headline())
                                           .foregroundColor(ink()),
                                       ui::Spacer(), ui::when(hub.isEvaluatingSleep.get(), ui::View(ui::ProgressView()))}),
                           caption(QStringLiteral("Target: bed ") + window.first + QStringLiteral(" · wake ") +
                                   window.second),
                           verdictBlock(hub.latestSleepResult.get(), window.first, window.second)}),
               14);
}

// A pick writes through the binding into the stored setting; the onChange in body then reloads
// with the new size. The values are qint64 so that the tags have the binding's type.
ui::View blockSize(const ui::Binding<qint64> &minutes) {
  ui::Views options;
  for (const auto &[value, text] : std::array<std::pair<qint64, const char *>, 4>{
           {{10, "10 min"}, {15, "15 min"}, {30, "30 min"}, {60, "1 hour"}}})
    options.push_back(ui::Text(QString::fromUtf8(text)).tag(value));
  return ui::VStack(ui::HorizontalAlignment::leading(), 8.0,
                    {ui::Text(QStringLiteral("Block size")).font(ui::Font::headline()).foregroundColor(ink()),
                     ui::Picker<qint64>(QStringLiteral("Block size"), minutes, std::move(options))
                         .pickerStyle(ui::PickerStyle::segmented)
                         .accessibilityIdentifier(QStringLiteral("activity-block-size"))});
}

ui::View blockChip(const ActivityBucket &bucket) {
  // hasData is tested first, because a block without data and with 0 steps would otherwise turn
  // red. With data, 0 steps give red and 1 or more give green. legend repeats these colours by
  // hand, so change both together.
  const ui::ShapeStyle fill = !bucket.hasData       ? ui::ShapeStyle(ui::Color::gray().opacity(0.15))
                              : bucket.steps < 1    ? ui::ShapeStyle(ui::Color::red().opacity(0.75))
                                                    : ui::ShapeStyle(ui::Color::green());
  ui::View chip = ui::RoundedRectangle(4).fill(fill).frame(
      ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 28, .maxHeight = 28});
  // Most chips carry no symbol: no overlay node for them, a day has 144.
  if (isPhoneInUse(bucket))
    chip = chip.overlay(ui::Image::system(QStringLiteral("iphone"))
                            .font(ui::Font::system(11, ui::Font::Weight::semibold))
                            .foregroundColor(ui::Color::white()));
  if (!bucket.hasData) return chip;
  const ActivityBucket shown = bucket;
  // The chips' button style is set once on the rows (hourRows).
  return NavigationLink([shown] { return ui::View(BucketDetailView{{}, shown}); }, std::move(chip))
      .accessibilityIdentifier(QStringLiteral("activity-block-") + QString::number(bucket.index));
}

// Sorts the blocks into 24 clock hours and makes one row for each hour that has some: ten-minute
// blocks starting 9:00 to 9:50 give six chips in row "9a", one-hour blocks give one. The groups
// hold pointers into buckets, which stay valid because the vector is not changed here and
// blockChip copies what its link keeps.
ui::View hourRows(const std::vector<ActivityBucket> &buckets) {
  std::array<std::vector<const ActivityBucket *>, 24> groups;
  for (const ActivityBucket &b : buckets) {
    const int hour = platform::Calendar::components(b.start).hour;
    // The check guards the cast: an hour of -1 would become a huge index.
    if (hour >= 0 && hour < 24) groups[size_t(hour)].push_back(&b);
  }
  ui::Views rows;
  for (int hour = 0; hour < 24; ++hour) {
    auto &group = groups[size_t(hour)];
    if (group.empty()) continue;
    std::stable_sort(group.begin(), group.end(),
                     [](const ActivityBucket *a, const ActivityBucket *b) { return a->start < b->start; });
    // The fixed label width lines up the first chips of the rows, whether the label is "9a" or
    // "12p".
    ui::Views row{ui::Text(Tab::hourLabel(hour))
                      .font(ui::Font::caption2().monospacedDigit())
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .frame(34, std::nullopt, ui::Alignment::leading())};
    for (const ActivityBucket *b : group) row.push_back(blockChip(*b));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 6.0, std::move(row)));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 6.0, std::move(rows))
      .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::plain, VTHaptics::Feel::tap));
}

// The day's chips (a day of ten-minute blocks is 144 links), kept as built
// while the hub's blocks stay the same: a pass for anything else on the tab
// does not make them again.
struct HourRows : ui::Component<HourRows> {
  std::vector<ActivityBucket> buckets;
  // Compares block by block, so whatever a chip shows must take part in ActivityBucket's equality;
  // a field left out there could change without the chips being redrawn.
  bool sameInputs(const HourRows &last) const { return buckets == last.buckets; }
  ui::View body() const { return hourRows(buckets); }
};

ui::View emptyTimeline(bool loading) {
  ui::Views content;
  if (loading) {
    content = {ui::ProgressView(), ui::Text(QStringLiteral("Reading today's activity…"))
                                       .font(ui::Font::subheadline())
                                       .foregroundStyle(ui::ShapeStyle::secondary())};
  } else {
    content = {ui::Image::system(QStringLiteral("figure.walk.motion"))
                   .font(ui::Font::largeTitle())
                   .foregroundStyle(ui::ShapeStyle::secondary()),
               ui::Text(QStringLiteral("No step data yet")).font(ui::Font::subheadline()).foregroundStyle(ui::ShapeStyle::secondary()),
               ui::Text(QStringLiteral("Steps come from your other devices once they report them, and from this "
                                       "computer's motion sensor when it has one."))
                   .font(ui::Font::caption())
                   .multilineTextAlignment(ui::TextAlignment::center)
                   .foregroundStyle(ui::ShapeStyle::tertiary())};
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 10.0, std::move(content))
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 160, .maxHeight = 160});
}

// Emptiness decides before loading does: during a reload the blocks already there stay on show,
// and the spinner appears only when there are none.
ui::View timelineCard(const VerificationController &hub) {
  const std::vector<ActivityBucket> &buckets = hub.activityBuckets.get();
  return panel(ui::VStack(ui::HorizontalAlignment::leading(), 12.0,
                          {ui::Text(QStringLiteral("Timeline")).font(ui::Font::headline()).foregroundColor(ink()),
                           buckets.empty() ? emptyTimeline(hub.isLoadingBuckets.get()) : ui::View(HourRows{{}, buckets})}),
               16);
}

ui::View legendItem(ui::ShapeStyle colour, const QString &text, bool phone = false) {
  return ui::HStack(ui::VerticalAlignment::center(), 6.0,
                    {ui::RoundedRectangle(2)
                         .fill(std::move(colour))
                         .frame(12, 12)
                         .overlay(ui::when(phone, ui::View(ui::Image::system(QStringLiteral("iphone"))
                                                               .font(ui::Font::system(8, ui::Font::Weight::semibold))
                                                               .foregroundColor(ui::Color::white())))),
                     ui::Text(text)});
}

// In the timeline the phone symbol lies over a red or green chip, so the grey behind it here is no
// chip colour of its own.
ui::View legend() {
  return ui::HStack(16.0, {legendItem(ui::Color::green(), QStringLiteral("Activity")),
                           legendItem(ui::Color::red().opacity(0.75), QStringLiteral("No activity")),
                           legendItem(ui::Color::gray().opacity(0.5), QStringLiteral("On the phone"), true),
                           legendItem(ui::Color::gray().opacity(0.15), QStringLiteral("Not yet"))})
      .font(ui::Font::caption())
      .foregroundStyle(ui::ShapeStyle::secondary());
}

}  // namespace activity_tab_detail

using namespace activity_tab_detail;

qint64 ActivityTabView::totalSteps(const std::vector<ActivityBucket> &buckets) {
  qint64 sum = 0;
  for (const ActivityBucket &b : buckets) sum += b.steps;
  return sum;
}

qint64 ActivityTabView::activeBlockCount(const std::vector<ActivityBucket> &buckets) {
  return std::count_if(buckets.begin(), buckets.end(), [](const ActivityBucket &b) { return b.hasData && b.steps > 0; });
}

// The strict comparison keeps the first of equal blocks: steps 40, 90, 90 give the second block.
// All zeros give the first block, an empty list gives nothing.
std::optional<ActivityBucket> ActivityTabView::mostActiveBucket(const std::vector<ActivityBucket> &buckets) {
  std::optional<ActivityBucket> best;
  for (const ActivityBucket &b : buckets)
    if (!best || b.steps > best->steps) best = b;
  return best;
}

// Midnight and noon both leave remainder 0 and become 12: 0 gives "12a", 9 "9a", 12 "12p", 13
// "1p".
QString ActivityTabView::hourLabel(int hour) {
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return QString::number(twelve) + (hour < 12 ? u'a' : u'p');
}

// When the drift from the targets is known, it alone decides and result.hit is ignored: a late bed
// time or a late wake time makes a miss, and other kinds count as a hit. A missing wake edge is
// not held against the night. Without a drift, result.hit stands.
bool ActivityTabView::sleepVerdictHit(const SleepAdherenceResult &result, const QString &bedTime,
                                      const QString &wakeTime) {
  const auto drift = lastNightDriftFromTargets(bedTime, wakeTime);
  if (!drift) return result.hit;
  using Kind = SleepGoalSummary::Edge::Kind;
  if (drift->bed.kind == Kind::late) return false;
  return !(drift->wake && drift->wake->kind == Kind::late);
}

// The shared entry point for appearing, the refresh button, the pull and a new block size. Both
// loads read the stored size, so the blocks and the sleep evaluation use the same one.
void ActivityTabView::reload() {
  VerificationController::shared().loadActivityBuckets(blockMinutes());
  evaluateLastNight();
}

void ActivityTabView::evaluateLastNight() {
  const auto window = sleepWindow();
  if (!window) return;
  VerificationController::shared().evaluateSleep(window->first, window->second, blockMinutes(),
                                                 [](bool hit) { handleSleepVerdict(hit); });
}

void ActivityTabView::handleSleepVerdict(bool hit) {
  // Comes before the early returns, so the habit is evaluated on every verdict, even for a night
  // already logged.
  HabitController::shared().evaluateSleepHabit();
  // The night is the day its window ends on; each user's nights reach the wallet once.
  const auto &result = VerificationController::shared().latestSleepResult.get();
  const QString night = platform::Calendar::dayKey(result ? result->windowEnd : Date::now());
  // Fixed before the log is sent and handed on, so a change of user during the wait still files
  // the night under the user signed in when the verdict came.
  const QString key = loggedNightsKey();
  if (platform::UserDefaults::standard().stringArray(key).contains(night)) return;
  // Several reloads can bring several verdicts before the first log is answered; insert reports
  // false for the later ones. The entry must be in place before the task starts, since logNight is
  // what removes it.
  if (!nightsInFlight().insert(key + u'|' + night).second) return;
  platform::detach(logNight(hit, key, night));
}

ui::View ActivityTabView::body(ui::Context &ctx) const {
  VerificationController &hub = ctx.observe(VerificationController::shared());
  // sleepWindow reads the habits through the shared controller, so without this the sleep card
  // would not follow a change to them.
  ctx.observe(HabitController::shared());
  const ui::Binding<qint64> minutes = ui::appStorage(QString::fromLatin1(kBlockMinutesKey), qint64(kDefaultBlockMinutes));
  const std::optional<std::pair<QString, QString>> window = sleepWindow();
  const bool loading = hub.isLoadingBuckets.get();

  ui::Views content{tiles(hub.activityBuckets.get())};
  if (window) content.push_back(sleepCard(*window, hub));
  content.push_back(blockSize(minutes));
  content.push_back(timelineCard(hub));
  content.push_back(legend());

  ui::View page = ui::ScrollView(ui::verticalAxis, true,
                                 ui::VStack(ui::HorizontalAlignment::leading(), 20.0, std::move(content)).padding(16))
                      .background(colorFromHex(u"C9C6BC"))
                      .navigationTitle(QStringLiteral("Activity"));
  ui::View refresh = ui::Button([] { reload(); },
                                loading ? ui::View(ui::ProgressView()) : ui::View(ui::Image::system(QStringLiteral("arrow.clockwise"))))
                         .buttonStyle(VTHapticButtonStyle::plainTap())
                         .disabled(loading)
                         .accessibilityIdentifier(QStringLiteral("activity-refresh"));
  // onChange ignores both values, since reload reads the size from the settings; this relies on
  // the picker's binding having stored it by then.
  return ui::View(VTPageBar(std::move(page), ui::EmptyView(), std::move(refresh), false, true))
      .refreshable(&refreshTask)
      .onAppear([] { reload(); })
      .onChange(minutes.get(), [](const qint64 &, const qint64 &) { reload(); });
}

}  // namespace vantry
