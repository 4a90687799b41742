/*
 * Draws two switches from the alarm manager's observed state and writes changes straight back to
 * it, keeping no copy of its own. A flip travels through the row's binding to the manager's
 * setter, and the row shows the new value once the manager publishes it and body runs again. The
 * error line appears while the manager holds a last error.
 */
#include "AlarmsView.h"

#include "Health/AlarmManager.h"
#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/VTPalette.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace vantry {
namespace alarms_view_detail {

// The binding's getter returns the value captured when the row was built, so the toggle can't
// change by itself: the change callback has to alter the observed state, or the row stays as it
// was.
ui::View switchRow(const QString &title, const QString &detail, bool on, std::function<void(bool)> change,
                   const QString &identifier) {
  // The label column takes the spare width, which pushes the switch to the far edge of the card.
  ui::FrameLimits leading;
  leading.maxWidth = ui::infinity;
  leading.alignment = ui::Alignment::leading();
  return ui::Toggle(ui::Binding<bool>([on] { return on; }, [change](const bool &v) { change(v); }),
                    ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                               {ui::Text(title).font(ui::Font::body()).foregroundColor(colorFromHex(u"000000")),
                                ui::Text(detail).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())})
                        .frame(leading))
      .toggleStyle(ui::SwitchToggleStyle())
      .accessibilityIdentifier(identifier)
      .frameMaxWidth(ui::infinity)
      .padding(14)
      .background(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous).fill(colorFromHex(u"D6CFB8")));
}

}  // namespace alarms_view_detail

ui::View AlarmsView::body(ui::Context &ctx) const {
  namespace d = alarms_view_detail;
  AlarmManager &m = ctx.observe(manager ? *manager : AlarmManager::shared());
  AlarmManager *mp = &m;
  const SleepSchedule schedule = m.sleepSchedule.get();
  const QString window = AlarmManager::timeText(schedule.bedHour, schedule.bedMinute) + QStringLiteral(" – ") +
                         AlarmManager::timeText(schedule.wakeHour, schedule.wakeMinute);
  const std::optional<QString> error = m.lastError.get();
  // The switches stay near their labels on a wide window.
  return centredColumn(ui::VStack(
             ui::HorizontalAlignment::leading(), 12.0,
             {ui::Text(QStringLiteral("Alarms"))
                  .font(ui::Font::system(28, ui::Font::Weight::bold, ui::Font::Design::serif))
                  .foregroundColor(colorFromHex(u"000000")),
              d::switchRow(QStringLiteral("Sleep schedule"),
                           window + QStringLiteral(" · bedtime reminder and a wake alarm that rings until dismissed"),
                           schedule.isEnabled,
                           [mp](bool on) {
                             // The schedule is read again at the moment of the flip, not taken
                             // from the copy above, so bed and wake times changed since this
                             // drawing are not overwritten by old ones.
                             SleepSchedule s = mp->sleepSchedule.get();
                             s.isEnabled = on;
                             mp->setSleepSchedule(s);
                             // The morning reminder applies while the schedule is off, so it
                             // depends on the switch just stored; refreshing before the set would
                             // work from the old schedule.
                             mp->refreshMorningReminder();
                           },
                           QStringLiteral("alarms-schedule-switch")),
              d::switchRow(QStringLiteral("Morning reminder"),
                           QStringLiteral("While the schedule is off, a reminder at your wake time"),
                           m.morningReminderEnabled.get(), [mp](bool on) { mp->setMorningReminderEnabled(on); },
                           QStringLiteral("alarms-morning-switch")),
              ui::when(error.has_value(),
                       [&error] {
                         return ui::Text(*error)
                             .font(ui::Font::caption())
                             .foregroundColor(colorFromHex(u"#B25A55"))
                             .accessibilityIdentifier(QStringLiteral("alarms-last-error"));
                       }),
              ui::Spacer(0)})
      .padding(20))
      .frameMax()
      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea());
}

}  // namespace vantry
