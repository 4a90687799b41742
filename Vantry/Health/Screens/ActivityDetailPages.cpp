/*
 * Builds the two detail pages behind the timeline and formats the times that they and the tab
 * show. The block page observes VerificationController, asks it for the block's pedometer events
 * when it appears, and draws again as the loading flag and the events change. The controller holds
 * the events of one block at a time, so eventsPart compares the held index with its own block
 * first. Each event row links to a page that works from its own copy of the event and needs no
 * load.
 */
#include "ActivityDetailPages.h"

#include "Health/VerificationController.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"

#include "platform/core/DateFormat.h"
#include "platform/ui/Color.h"
#include "platform/ui/List.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QLocale>

#include <cmath>

namespace vantry {
namespace activity_detail_pages_detail {

using platform::Date;

// The limit is inclusive. isPhoneInUse tests against it and the footer of the block page prints
// it, so both follow a change here.
constexpr qint64 kPhoneInUseSeconds = 60;

// The colour is parsed on the first call and kept for the life of the program, so building many
// rows does not parse it again.
const ui::Color &ink() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}

// A label, a flexible space and the value in its own colour.
ui::View valueRow(const QString &label, ui::View value) {
  return ui::HStack({ui::Text(label).foregroundColor(ink()), ui::Spacer(), std::move(value)});
}
ui::View secondaryRow(const QString &label, const QString &value) {
  return valueRow(label, ui::Text(value).foregroundStyle(ui::ShapeStyle::secondary()));
}
ui::View colouredRow(const QString &label, const QString &value, const ui::Color &colour) {
  return valueRow(label, ui::Text(value).foregroundColor(colour));
}
// Trailing alignment matters for values that wrap, such as a full date and time: their second line
// stays at the right edge.
ui::View eventRow(const QString &label, const QString &value) {
  return valueRow(label, ui::Text(value)
                             .foregroundStyle(ui::ShapeStyle::secondary())
                             .multilineTextAlignment(ui::TextAlignment::trailing));
}

QString notReportedOr(const std::optional<QString> &text) {
  return text.value_or(QStringLiteral("Not reported"));
}
// An empty optional stays empty, so notReportedOr can tell a missing reading from a zero. The
// value goes through C varargs, so T must fit the conversion in format: the "%.2f" formats used
// here need a floating-point value, and an integer would be undefined behaviour.
template <class T>
std::optional<QString> formatted(const std::optional<T> &v, const char *format) {
  if (!v) return std::nullopt;
  return QString::asprintf(format, *v);
}

// Picks one of three states: a spinner while this block's events load, a short explanation when
// there are none or the controller holds another block's, and otherwise one link for each event.
ui::View eventsPart(const ActivityBucket &bucket, const VerificationController &hub) {
  const std::optional<qint64> heldIndex = hub.eventsBucketIndex.get();
  // An empty index matches no block. Without this test the page could show the events of a block
  // opened earlier.
  const bool ours = heldIndex && *heldIndex == bucket.index;
  if (hub.isLoadingEvents.get() && ours)
    return ui::HStack(10.0, {ui::ProgressView(), ui::Text(QStringLiteral("Reading pedometer events…"))
                                                     .foregroundStyle(ui::ShapeStyle::secondary())});
  // The conditional yields a temporary vector, whose life the const reference extends to the end
  // of the function, so it stays valid throughout the loop below.
  const std::vector<PedometerEvent> &events = ours ? hub.pedometerEvents.get() : std::vector<PedometerEvent>{};
  if (!ours || events.empty())
    return ui::VStack(ui::HorizontalAlignment::leading(), 6.0,
                      {ui::Text(QStringLiteral("No pedometer events in this block.")).font(ui::Font::subheadline()),
                       ui::Text(QStringLiteral("Events come from this computer's motion sensor, when it has one."))
                           .font(ui::Font::caption())
                           .foregroundStyle(ui::ShapeStyle::secondary())})
        .padding(ui::Edges::vertical(), 4);
  ui::Views rows;
  for (const PedometerEvent &e : events) {
    // The link's closure can run long after this loop, when the row is opened, so it captures a
    // copy and not the reference e.
    const PedometerEvent shown = e;
    rows.push_back(NavigationLink(
        [shown] { return ui::View(PedometerEventDetailView{{}, shown}); },
        ui::HStack({ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                               {ui::Text(activityTimeRangeText(e.startDate, e.endDate, ActivityTimeStyle::seconds))
                                    .font(ui::Font::subheadline().weight(ui::Font::Weight::medium)),
                                ui::Text(QString::number(e.numberOfSteps) + QStringLiteral(" steps"))
                                    .font(ui::Font::caption())
                                    .foregroundStyle(ui::ShapeStyle::secondary())}),
                    ui::Spacer()})));
  }
  const qsizetype n = qsizetype(events.size());
  return ui::Section(QString::number(n) + QStringLiteral(" event") + (n == 1 ? QString() : QStringLiteral("s")),
                     std::move(rows),
                     QStringLiteral("Each event is one pedometer query for a one-minute window — the finest grain "
                                    "the sensor reports."));
}

}  // namespace activity_detail_pages_detail

using namespace activity_detail_pages_detail;

// The two fixed patterns show local time on a twelve-hour clock even where the locale prefers 24
// hours; dateTime leaves the switch and takes the platform's medium style for both date and time.
QString activityTimeText(Date at, ActivityTimeStyle style) {
  const QLocale locale;
  const QDateTime local = at.toQDateTime().toLocalTime();
  switch (style) {
    case ActivityTimeStyle::shortTime:
      return locale.toString(local, QStringLiteral("h:mm AP"));
    case ActivityTimeStyle::seconds:
      return locale.toString(local, QStringLiteral("h:mm:ss AP"));
    case ActivityTimeStyle::dateTime:
      break;
  }
  return platform::DateFormat::styled(at, platform::DateFormat::Style::medium, platform::DateFormat::Style::medium);
}

QString activityTimeRangeText(Date start, Date end, ActivityTimeStyle style) {
  return activityTimeText(start, style) + QStringLiteral(" – ") + activityTimeText(end, style);
}

// Rounding comes before the split, so 59.6 seconds become 60 and read "1 min", not "60 sec". 125
// seconds split into m = 2 and r = 5, "2 min 5 sec". There is no hour unit: 3600 seconds read "60
// min".
QString pedometerEventDurationText(Date start, Date end) {
  const auto s = qint64(std::round(end.timeIntervalSince(start)));
  if (s <= 59) return QString::number(s) + QStringLiteral(" sec");
  const qint64 m = s / 60, r = s % 60;
  if (r == 0) return QString::number(m) + QStringLiteral(" min");
  return QString::number(m) + QStringLiteral(" min ") + QString::number(r) + QStringLiteral(" sec");
}

// An unreported unlock time counts as not in use, and so does a block without data. 59 seconds
// give false, 60 give true.
bool isPhoneInUse(const ActivityBucket &bucket) {
  return bucket.hasData && bucket.remotePhoneUnlockedSeconds && *bucket.remotePhoneUnlockedSeconds >= kPhoneInUseSeconds;
}

ui::View BucketDetailView::body(ui::Context &ctx) const {
  auto trafficDomains = ctx.state(std::optional<std::vector<QString>>{});
  VerificationController &hub = ctx.observe(VerificationController::shared());
  const bool active = bucket.hasData && bucket.steps > 0;
  const bool phone = isPhoneInUse(bucket);

  ui::Views deviceRows{
      secondaryRow(QStringLiteral("Unlocked time"), bucket.unlockedSeconds
                                                        ? QString::number(*bucket.unlockedSeconds) + u's'
                                                        : QStringLiteral("probe not watching")),
      valueRow(QStringLiteral("Device in use"),
               ui::Text(!bucket.unlockedSeconds ? QStringLiteral("No data")
                                                : (phone ? QStringLiteral("Yes") : QStringLiteral("No")))
                   .foregroundStyle(phone ? ui::ShapeStyle(ui::Color::green()) : ui::ShapeStyle::secondary()))};
  if (*trafficDomains)
    for (const QString &domain : **trafficDomains)
      deviceRows.push_back(ui::Text(domain)
                               .font(ui::Font::system(ui::Font::TextStyle::callout, ui::Font::Design::monospaced))
                               .foregroundStyle(ui::ShapeStyle::secondary()));

  // onAppear runs after body has returned, so its closure takes a copy of the block instead of
  // pointing at this component.
  const ActivityBucket shown = bucket;
  return ui::List({ui::Section(ui::Views{
                       secondaryRow(QStringLiteral("Steps in this block"), QString::number(bucket.steps)),
                       active ? colouredRow(QStringLiteral("Status"), QStringLiteral("Activity"), ui::Color::green())
                              : colouredRow(QStringLiteral("Status"), QStringLiteral("No activity"), ui::Color::red())}),
                   ui::Section(QStringLiteral("Device use"), std::move(deviceRows),
                               QStringLiteral("In use means the phone was unlocked for ") +
                                   QString::number(kPhoneInUseSeconds) +
                                   QStringLiteral("+ seconds of this block, sampled by the filter. The domains are "
                                                  "what the filter happened to see — shown for transparency, they "
                                                  "don't decide anything.")),
                   eventsPart(bucket, hub)})
      .navigationTitle(activityTimeRangeText(bucket.start, bucket.end, ActivityTimeStyle::shortTime))
      .onAppear([shown, trafficDomains] {
        // The load starts on appearing and not in body, which runs again when the observed
        // controller changes and would then start another load each time.
        VerificationController::shared().loadPedometerEvents(shown);
        trafficDomains = std::nullopt;
      });
}

ui::View PedometerEventDetailView::body() const {
  const PedometerEvent &e = event;
  // Feet come from the raw metres, not the rounded ones: 100 m reads "100.0 m (328 ft)".
  const std::optional<QString> distance =
      e.distanceMeters ? std::optional(QString::asprintf("%.1f m (%.0f ft)", *e.distanceMeters,
                                                         *e.distanceMeters * 3.28084))
                       : std::nullopt;
  // A reported zero prints "0"; only an empty optional prints "Not reported".
  const auto count = [](const std::optional<qint64> &v) {
    return v ? QString::number(*v) : QStringLiteral("Not reported");
  };
  return ui::List(
             {ui::Section(QStringLiteral("Time"),
                          {eventRow(QStringLiteral("Start"), activityTimeText(e.startDate, ActivityTimeStyle::dateTime)),
                           eventRow(QStringLiteral("End"), activityTimeText(e.endDate, ActivityTimeStyle::dateTime)),
                           eventRow(QStringLiteral("Duration"), pedometerEventDurationText(e.startDate, e.endDate))}),
              ui::Section(QStringLiteral("Steps & distance"),
                          {eventRow(QStringLiteral("Number of steps"), QString::number(e.numberOfSteps)),
                           eventRow(QStringLiteral("Distance"), notReportedOr(distance))}),
              ui::Section(QStringLiteral("Floors"), {eventRow(QStringLiteral("Floors ascended"), count(e.floorsAscended)),
                                                     eventRow(QStringLiteral("Floors descended"), count(e.floorsDescended))}),
              ui::Section(QStringLiteral("Pace & cadence"),
                          {eventRow(QStringLiteral("Current pace"), notReportedOr(formatted(e.currentPace, "%.2f sec/m"))),
                           eventRow(QStringLiteral("Average active pace"),
                                    notReportedOr(formatted(e.averageActivePace, "%.2f sec/m"))),
                           eventRow(QStringLiteral("Current cadence"),
                                    notReportedOr(formatted(e.currentCadence, "%.2f steps/sec")))})})
      .navigationTitle(QStringLiteral("Pedometer event"));
}

}  // namespace vantry
