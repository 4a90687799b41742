#include "EditDelayPickerView.h"

#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"

#include "platform/core/RelativeTime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace {

QString hoursLabel(int h) { return QString::number(h) + (h == 1 ? QStringLiteral(" hour") : QStringLiteral(" hours")); }

ui::View wrappingText(const QString &text, const ui::Font &font) {
  return ui::Text(text).font(font).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true);
}

}  // namespace

double EditDelayPickerView::selectedSeconds(int hours, int minutes, double minSeconds) {
  const int h = std::max(hours, 0);
  const double total = h >= 24 ? 86400.0 : h * 3600.0 + std::clamp(minutes, 0, 59) * 60.0;
  return std::max(total, minSeconds);
}

int EditDelayPickerView::smallestMinute(double minSeconds) {
  return std::clamp(int(std::ceil(std::max(minSeconds, 0.0) / 60.0)), 0, 59);
}

std::vector<int> EditDelayPickerView::minuteChoices(int hours, double minSeconds) {
  std::vector<int> out;
  for (int m = hours == 0 ? smallestMinute(minSeconds) : 0; m <= 59; ++m) out.push_back(m);
  return out;
}

QString EditDelayPickerView::confirmationMessage(bool lockIn, double selected, double current) {
  const QString n = EditDelay::durationText(selected);
  const QString c = EditDelay::durationText(current);
  const bool shorter = selected < current;
  if (!lockIn) {
    if (!shorter) return QStringLiteral("Changes will wait ") + n + QStringLiteral(" before they take effect.");
    return QStringLiteral("The delay drops from ") + c + QStringLiteral(" to ") + n + QStringLiteral(" once the current ") +
           c + QStringLiteral(" runs out.");
  }
  if (!shorter)
    return QStringLiteral("Once ") + n +
           QStringLiteral(" is set you won't be able to go back until it runs out \u2014 shortening the delay has to wait "
                          "out the whole ") +
           n + u'.';
  return QStringLiteral("You won't be able to go back until the time runs out: the drop to ") + n +
         QStringLiteral(" only lands after the current ") + c + QStringLiteral(" is up.");
}

ui::View EditDelayPickerView::body(ui::Context &ctx) const {
  auto hours = ctx.state(0);
  auto minutes = ctx.state(0);
  auto showChangeConfirm = ctx.state(false);
  auto showLockInConfirm = ctx.state(false);
  auto awaitingLockIn = ctx.state(false);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const double minimum = minSeconds;
  const double selected = selectedSeconds(*hours, *minutes, minimum);
  const double current = delay.seconds;

  ui::Views column{wrappingText(explanation, ui::Font::subheadline())};
  if (delay.changeAt) {
    const platform::Date changeAt = *delay.changeAt;
    const QString dropsTo = EditDelay::durationText(delay.pendingSeconds.value_or(0));
    ui::Views box{ui::TimelineView(ui::TimelineSchedule::periodic(platform::Clock::now(), 1.0),
                                   [dropsTo, changeAt, a = accent](const ui::TimelineContext &t) {
                                     return ui::View(ui::Text(QStringLiteral("Dropping to ") + dropsTo + QStringLiteral(" in ") +
                                                              platform::relativeTimeText(changeAt, t.date))
                                                         .font(ui::Font::subheadline())
                                                         .fontWeight(ui::Font::Weight::semibold)
                                                         .foregroundColor(a));
                                   }),
                  wrappingText(QStringLiteral("Shortening the delay is itself a change, so it waits out the current one."),
                               ui::Font::caption())};
    if (onCancelChange) {
      box.push_back(ui::Button([keep = onCancelChange, dismiss] {
                                 keep();
                                 dismiss();
                               },
                               ui::Text(QStringLiteral("Keep ") + EditDelay::durationText(current))
                                   .font(ui::Font::subheadline())
                                   .fontWeight(ui::Font::Weight::semibold)
                                   .foregroundColor(accent))
                        .buttonStyle(VTHapticButtonStyle::plainTap())
                        .accessibilityIdentifier(QStringLiteral("edit-delay-keep")));
    }
    column.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(box))
                         .padding(14)
                         .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
                         .background(ui::RoundedRectangle(14).fill(accent.opacity(0.12))));
  }
  ui::Views hourOptions, minuteOptions;
  for (int h = 0; h <= 24; ++h) hourOptions.push_back(ui::Text(hoursLabel(h)).tag(h));
  for (int m : minuteChoices(*hours, minimum)) minuteOptions.push_back(ui::Text(QString::number(m) + QStringLiteral(" min")).tag(m));
  column.push_back(
      ui::HStack(ui::VerticalAlignment::center(), 0.0,
                 {ui::Picker<int>(QStringLiteral("Hours"), hours.binding(), std::move(hourOptions))
                      .frameMaxWidth()
                      .accessibilityIdentifier(QStringLiteral("edit-delay-hours")),
                  ui::Picker<int>(QStringLiteral("Minutes"), minutes.binding(), std::move(minuteOptions))
                      .disabled(*hours >= 24)
                      .opacity(*hours >= 24 ? 0.4 : 1.0)
                      .frameMaxWidth()
                      .accessibilityIdentifier(QStringLiteral("edit-delay-minutes"))})
          .frame(std::nullopt, 180));
  column.push_back(wrappingText(selected <= 0 ? QStringLiteral("Off \u2014 changes land the moment you make them.")
                                              : QStringLiteral("Changes will land ") + EditDelay::durationText(selected) +
                                                    QStringLiteral(" after you make them."),
                                ui::Font::footnote()));
  column.push_back(ui::Spacer(0));

  const std::function<void(double)> set = onSet;
  // Passes the value on; the page closes unless the host now holds a waiting shortening.
  auto commit = [set, dismiss, current](double s) {
    if (set) set(s);
    if (s >= current) dismiss();
  };
  auto applyChange = [hours, minutes, minimum, awaitingLockIn, commit] {
    const double s = selectedSeconds(*hours, *minutes, minimum);
    if (s > kLockInThresholdSeconds) {
      awaitingLockIn = true;
      return;
    }
    commit(s);
  };
  const ui::Color pageColor = paper.value_or(colorFromHex(u"C9C6BC"));
  ui::View page =
      centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 16.0, std::move(column)).padding(20), 640)
          .frame(ui::FrameLimits{.maxHeight = ui::infinity, .alignment = ui::Alignment::top()})
          .background(pageColor)
          .navigationTitle(QStringLiteral("Edit delay"));
  if (paper) page = page.environment<ui::ColorSchemeKey>(ui::ColorScheme::light);
  page = pageBar(std::move(page), ui::Button([showChangeConfirm] { showChangeConfirm = true; },
                                             ui::Text(QStringLiteral("Set")).font(ui::Font::headline()).foregroundColor(accent))
                                      .buttonStyle(VTHapticButtonStyle::plainTap())
                                      .accessibilityIdentifier(QStringLiteral("edit-delay-set")));
  const EditDelay start = delay;
  return page
      .onAppear([hours, minutes, start, minimum] {
        const auto [h, m] = EditDelay::hoursAndMinutes(start.pendingSeconds.value_or(start.seconds), minimum);
        hours = h;
        minutes = m;
      })
      .onChange(*hours,
                [minutes, minimum](const int &, const int &now) {
                  if (now == 24) minutes = 0;
                  else if (now == 0) minutes = std::max(*minutes, smallestMinute(minimum));
                })
      .alert(QStringLiteral("Change the edit delay?"), showChangeConfirm.binding(),
             {ui::AlertButton{QStringLiteral("Cancel"), ui::ButtonRole::cancel, [awaitingLockIn] { awaitingLockIn = false; }, {}},
              ui::AlertButton{QStringLiteral("Change"), ui::ButtonRole::none, applyChange, {}}},
             confirmationMessage(false, selected, current))
      .onChange(*showChangeConfirm,
                [awaitingLockIn, showLockInConfirm](const bool &, const bool &now) {
                  if (now || !*awaitingLockIn) return;
                  awaitingLockIn = false;
                  showLockInConfirm = true;
                })
      .alert(QStringLiteral("Are you sure?"), showLockInConfirm.binding(),
             {ui::AlertButton{QStringLiteral("Cancel"), ui::ButtonRole::cancel, [] {}, {}},
              ui::AlertButton{QStringLiteral("Set ") + EditDelay::durationText(selected), ui::ButtonRole::none,
                              [hours, minutes, minimum, commit] { commit(selectedSeconds(*hours, *minutes, minimum)); }, {}}},
             confirmationMessage(true, selected, current));
}

}  // namespace vantry
