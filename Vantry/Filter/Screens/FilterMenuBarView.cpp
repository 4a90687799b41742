/*
 * Builds the tray panel by reading the shared run state, the watcher's recent hits and the stored
 * alert switch on each draw, then stacking a header, a middle part and a footer. The middle part
 * lists the hits whenever there are some, whatever the run state, and otherwise shows one line of
 * text chosen by that state. The bell writes the stored switch, and the footer's buttons open the
 * main window or end the app.
 */
#include "FilterMenuBarView.h"

#include "BlockedDomainAlertPanelController.h"
#include "BlockedDomainWatcher.h"
#include "Filter/NetworkFilterController.h"

#include "platform/core/RelativeTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/AppStorage.h"
#include "platform/ui/OpenWindow.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <QCoreApplication>

namespace vantry {
namespace filter_menu_bar_detail {

// Only the age text sits inside the timeline, which ticks once a second counted from the hit's own
// time. The closure copies that time, so it does not depend on the hit outliving the row.
ui::View blockedRow(const BlockedDomainHit &hit) {
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::Image::system(QStringLiteral("shield.slash.fill"))
                         .font(ui::Font::caption())
                         .foregroundStyle(ui::Color::red()),
                     ui::VStack(ui::HorizontalAlignment::leading(), 1.0,
                                {ui::Text(hit.domain)
                                     .font(ui::Font::subheadline())
                                     .fontWeight(ui::Font::Weight::medium)
                                     .lineLimit(1),
                                 ui::TimelineView(ui::TimelineSchedule::periodic(hit.at, 1.0),
                                                  [at = hit.at](const ui::TimelineContext &t) {
                                                    return ui::View(ui::Text(platform::relativeTimeText(at, t.date))
                                                                        .font(ui::Font::caption2())
                                                                        .foregroundStyle(ui::ShapeStyle::secondary()));
                                                  })}),
                     ui::Spacer(8.0)})
      .accessibilityIdentifier(QStringLiteral("filter-menu-blocked-row"));
}

}  // namespace filter_menu_bar_detail

// The switch has no default, so a compiler that warns about unhandled enum values points at a
// state added without a text.
QString FilterMenuBarView::runStateText(FilterRunState state) {
  switch (state) {
    case FilterRunState::notInstalled: return QStringLiteral("Not set up");
    case FilterRunState::disabled: return QStringLiteral("Off");
    case FilterRunState::connecting: return QStringLiteral("Turning on\u2026");
    case FilterRunState::on: return QStringLiteral("On");
    case FilterRunState::disconnecting: return QStringLiteral("Turning off\u2026");
  }
  // Reached only for a value outside the five listed states; headerText then gives "Filter " with
  // nothing after it.
  return {};
}

// Lower-cases the state's text so that it reads on as one phrase: connecting gives "Filter turning
// on…" and notInstalled gives "Filter not set up".
QString FilterMenuBarView::headerText(FilterRunState state) {
  return QStringLiteral("Filter ") + runStateText(state).toLower();
}

ui::View FilterMenuBarView::body(ui::Context &ctx) const {
  const FilterRunState state = NetworkFilterController::shared().runState.get();
  const std::vector<BlockedDomainHit> &hits = BlockedDomainWatcher::shared().recentBlocks.get();
  // The second argument is the default, so alerts count as on until the user has switched them.
  const ui::Binding<bool> alerts = ui::appStorage(QString::fromLatin1(alertsKey), true);
  const bool alertsOn = alerts.get();
  const ui::OpenWindowAction openWindow = ctx.environment<ui::OpenWindowKey>();
  const bool isOn = state == FilterRunState::on;

  ui::View bell =
      ui::Button(
          [alerts, alertsOn] {
            // Writes the opposite of the value that was drawn, so the click does what the icon and
            // help text promised.
            alerts.set(!alertsOn);
            // alertsOn still holds the value from before the click, so this runs when alerts are
            // being turned off. Turning them on leaves the alert panel alone.
            if (alertsOn) BlockedDomainAlertPanelController::shared().dismiss();
          },
          ui::Image::system(alertsOn ? QStringLiteral("bell.fill") : QStringLiteral("bell.slash.fill"))
              .font(ui::Font::callout())
              .foregroundStyle(alertsOn ? ui::ShapeStyle::tint() : ui::ShapeStyle::secondary())
              .frame(22, 22))
          .buttonStyle(ui::PlainButtonStyle())
          .help(alertsOn ? QStringLiteral("Blocked-site notifications are on \u2014 click to turn them off")
                         : QStringLiteral("Blocked-site notifications are off \u2014 click to turn them on"))
          .accessibilityLabel(alertsOn ? QStringLiteral("Turn blocked-site notifications off")
                                       : QStringLiteral("Turn blocked-site notifications on"))
          .accessibilityIdentifier(QStringLiteral("filter-menu-bell"));

  // The dot is green for the on state alone; turning on and turning off are orange, just like off
  // and not set up.
  const ui::View header = ui::HStack(
      ui::VerticalAlignment::center(), 8.0,
      {ui::Circle().fill(isOn ? ui::Color::green() : ui::Color::orange()).frame(8, 8),
       ui::Text(headerText(state)).font(ui::Font::headline()).accessibilityIdentifier(QStringLiteral("filter-menu-header")),
       ui::Spacer(), bell});

  ui::View middle;
  if (!hits.empty()) {
    // Copies the first maxRows hits in the watcher's order: three hits give three rows, twelve
    // give eight. The min keeps the end iterator inside the list, and its type is spelled out
    // because size() and maxRows differ in type.
    std::vector<BlockedDomainHit> shown(hits.begin(), hits.begin() + std::min<size_t>(hits.size(), maxRows));
    // Rows are keyed by domain rather than position, so a row keeps its identity when other hits
    // push it down.
    middle = ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                        {ui::Text(QStringLiteral("Recently blocked"))
                             .font(ui::Font::caption())
                             .fontWeight(ui::Font::Weight::semibold)
                             .foregroundStyle(ui::ShapeStyle::secondary()),
                         ui::ForEach(
                             shown, [](const BlockedDomainHit &h) { return h.domain; },
                             [](const BlockedDomainHit &h) { return filter_menu_bar_detail::blockedRow(h); })});
  } else {
    // An empty list means different things by state, so the text does too. While the filter is
    // still turning on, the second text is shown.
    middle = ui::Text(isOn ? QStringLiteral("Nothing blocked recently.")
                           : QStringLiteral("Turn the filter on in Vantry to start blocking."))
                 .font(ui::Font::subheadline())
                 .foregroundStyle(ui::ShapeStyle::secondary())
                 .padding(ui::Edges::vertical(), 2);
  }

  const ui::View footer = ui::HStack(
      {ui::Button(QStringLiteral("Open Vantry"), [openWindow] { openWindow(QStringLiteral("main")); })
           .accessibilityIdentifier(QStringLiteral("filter-menu-open")),
       ui::Spacer(),
       ui::Button(QStringLiteral("Quit"),
                  [quit = quit] {
                    // Calling an empty std::function throws, so it is tested first; without one
                    // the click asks Qt's application object to quit. The button holds its own
                    // copy of the function.
                    if (quit) quit();
                    else QCoreApplication::quit();
                  })
           .accessibilityIdentifier(QStringLiteral("filter-menu-quit"))})
                              .controlSize(ui::ControlSize::small);

  // The width is fixed at 300 and the height left open, so the panel grows with its rows, which
  // maxRows keeps bounded.
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0, {header, ui::Divider(), middle, ui::Divider(), footer})
      .padding(12)
      .frame(300, std::nullopt, ui::Alignment::topLeading());
}

}  // namespace vantry
