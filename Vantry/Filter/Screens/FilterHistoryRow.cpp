/*
 * Draws the history row on the filter page: today's share of filtered time, the time spent off,
 * and a link to the full history. body takes events and devices from the page model and the run
 * state from the shared controller. texts turns events and devices into wording for a given
 * moment, and a periodic timeline calls it again so the figures keep moving. The coverage sums,
 * the lock colour and the history page come from hooks in NetworkFilterPageSupport, each with a
 * fallback for when it is not set.
 */
#include "FilterHistoryRow.h"

#include "Filter/FilterDurationText.h"
#include "FilterStatusCard.h"
#include "Filter/NetworkFilterController.h"
#include "NetworkFilterPageModel.h"
#include "NetworkFilterPageSupport.h"

#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Log.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

namespace vantry {

using namespace filter_page;

// Works on a copy, so the model's list stays as it was. Only the entry with this device's id
// changes; if the id isn't in the list, nothing is added. With this device recorded as off and on
// passed as true, its copy says on and the others keep their recorded state.
std::vector<FilterDeviceShareStatus> FilterHistoryRow::liveHistoryDevices(
    const std::vector<FilterDeviceShareStatus> &devices, const QString &thisDeviceId, bool on) {
  std::vector<FilterDeviceShareStatus> live = devices;
  for (FilterDeviceShareStatus &d : live) {
    if (d.deviceId != thisDeviceId) continue;
    // The controller's state replaces the recorded one, which may not yet reflect a switch made
    // just now.
    d.isOn = on;
    d.name.reset();
  }
  return live;
}

// Depends on the moment passed in, not on the clock, so the timeline and the accessibility value
// can share it.
FilterHistoryRow::Texts FilterHistoryRow::texts(const std::vector<FilterStatusEvent> &events,
                                                const std::vector<FilterDeviceShareStatus> &devices, platform::Date now) {
  const NetworkFilterPageSupport &support = NetworkFilterPageSupport::current();
  Texts t;
  // This percent text is a sentence, not a number. Callers must look at hasData before adding a
  // percent sign.
  if (events.empty()) {
    t.hasData = false;
    t.percent = QStringLiteral("No data yet today");
    t.accessibilityValue = QStringLiteral("no data yet today");
    return t;
  }
  // An unset hook counts as zero here and for the off time below. If neither is set, the result is
  // zero coverage with no off text, not "on all day".
  const double coverage = !events.empty() && support.dayCoverage ? support.dayCoverage(events, now, devices) : 0;
  t.percent = percentText(coverage);
  t.offSeconds = support.dayOffSeconds ? support.dayOffSeconds(events, now, devices) : 0;
  const QString off = formatDuration(t.offSeconds);
  // Time no device reported (today before the filter was first turned on)
  // is neither off nor on: "on all day" only for a day covered whole.
  const bool allDay = t.offSeconds <= 0 && coverage >= 1.0 - 1e-9;
  // Off time comes first, then a whole day, then nothing. No off time at coverage 0.4 leaves the
  // text empty; at 0.9999999999 it still counts as all day, because the tolerance absorbs rounding
  // in the fraction.
  t.offText = t.offSeconds > 0 ? QStringLiteral("· off ") + off + QStringLiteral(" today")
              : allDay         ? QStringLiteral("· on all day")
                               : QString();
  t.accessibilityValue = t.percent + QStringLiteral(" percent of today so far") +
                         (t.offSeconds > 0 ? QStringLiteral(", off ") + off + QStringLiteral(" today")
                          : allDay         ? QStringLiteral(", on all day")
                                           : QString());
  return t;
}

namespace {

// Fixed at the first call and shared from then on. Taking the current time on each run of body
// would hand the timeline a new schedule every time and shift its 30-second ticks.
platform::Date historyTimelineStart() {
  static const platform::Date start = platform::Clock::now();
  return start;
}

}  // namespace

ui::View FilterHistoryRow::body(ui::Context &) const {
  const NetworkFilterPageSupport &support = NetworkFilterPageSupport::current();
  const bool on = NetworkFilterController::shared().runState.get() == FilterRunState::on;
  const std::vector<FilterDeviceShareStatus> devices = model->historyDevices.get();
  const std::vector<FilterStatusEvent> events = model->historyEvents.get();
  // The corrected list goes to the lock colour and the history page; the figures are computed from
  // the recorded devices.
  const std::vector<FilterDeviceShareStatus> live = liveHistoryDevices(devices, model->thisDeviceId, on);
  const ui::Color lock = support.lockColor ? support.lockColor(live, on) : (on ? ui::Color::green() : ui::Color::red());
  const QString owner = NetworkFilterPageModel::signedInUserId().value_or(QString());
  // The page hook is looked up when the link is opened, not when the row is drawn. If it isn't set
  // by then, a message is logged once and an empty view is shown.
  const std::function<ui::View()> destination = [owner, live, events, on]() -> ui::View {
    const auto &make = NetworkFilterPageSupport::current().historyPage;
    if (make) return make(owner, live, events, on);
    platform::logOnce(QStringLiteral("filter-page-support: history page"),
                      QStringLiteral("filter page: the layers above the filter are not installed (history page)"));
    return ui::EmptyView();
  };
  // The figures move with the clock while the page stays open.
  ui::View figures = ui::TimelineView(ui::TimelineSchedule::periodic(historyTimelineStart(), 30),
                                      [events, devices](const ui::TimelineContext &tc) -> ui::View {
    const Texts t = texts(events, devices, tc.date);
    // The percent sign is added only to a real figure, and the off text appears only when there is
    // data and something to say.
    return ui::HStack(ui::VerticalAlignment::center(), 5.0,
                      {ui::Text(t.hasData ? t.percent + QStringLiteral("%") : t.percent)
                           .font(ui::Font::caption())
                           .fontWeight(ui::Font::Weight::bold)
                           .monospacedDigit()
                           .foregroundStyle(t.hasData ? ui::ShapeStyle(green()) : ui::ShapeStyle::secondary())
                           .accessibilityIdentifier(QStringLiteral("filter-history-percent")),
                       ui::when(t.hasData && !t.offText.isEmpty(), [&] {
                         return ui::View(ui::Text(t.offText)
                                             .font(ui::Font::caption())
                                             .fontWeight(ui::Font::Weight::semibold)
                                             .foregroundStyle(t.offSeconds > 0 ? red() : green())
                                             .accessibilityIdentifier(QStringLiteral("filter-history-off-time")));
                       })});
  });
  // Worked out for the time body runs, as the spoken value of the link as a whole; the visible
  // figures use the timeline's date instead.
  const Texts now = texts(events, devices, platform::Clock::now());
  ui::View label = onCard(ui::HStack(ui::VerticalAlignment::center(), kRowIconSpacing,
                                     {rowIcon(QStringLiteral("clock.arrow.circlepath"), lock),
                                      ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                                 {rowTitle(QStringLiteral("History")), figures}),
                                      ui::Spacer(4), chevron()}))
                       .contentShape(ui::AnyShape(ui::Rectangle()));
  return NavigationLink(destination, label)
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityLabel(QStringLiteral("History"))
      .accessibilityValue(now.accessibilityValue)
      .accessibilityHint(QStringLiteral("Opens the filter's on and off history for every device"));
}

}  // namespace vantry
