/*
 * Observes the alarm manager and covers the window while its ringing alarm is the wake alarm;
 * otherwise both layers are absent and clicks pass through. The button sends the dismissal to the
 * manager and changes nothing here: the cover goes when the observed ringing alarm changes and
 * body runs again. The manager is also prompted from here, with a check on appearing and on
 * becoming active, and a rearming on going to the background.
 */
#include "AlarmWakeOverlay.h"

#include "Health/AlarmManager.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

namespace vantry {
namespace alarm_wake_overlay_detail {

// The button's action runs long after this call, so it captures a pointer to the manager, which
// must outlive the view. The time is left out when no alarm is given.
ui::View column(AlarmManager &manager, const std::optional<Alarm> &ringing) {
  AlarmManager *m = &manager;
  return ui::VStack(
             ui::HorizontalAlignment::center(), 28.0,
             {ui::Spacer(0),
              ui::Image::system(QStringLiteral("alarm.fill"))
                  .font(ui::Font::system(64))
                  .foregroundColor(ui::Color::red())
                  .accessibilityHidden(true),
              ui::Text(QStringLiteral("Wake up"))
                  .font(ui::Font::system(34, ui::Font::Weight::bold, ui::Font::Design::serif))
                  .foregroundColor(colorFromHex(u"000000"))
                  .accessibilityIdentifier(QStringLiteral("alarm-wake-headline")),
              ui::when(ringing.has_value(),
                       [&ringing] {
                         return ui::Text(ringing->timeText())
                             .font(ui::Font::title2())
                             .foregroundColor(ui::Color::secondary());
                       }),
              ui::Button([m] { m->dismissRinging(); },
                         ui::Text(QStringLiteral("Dismiss"))
                             .font(ui::Font::system(17, ui::Font::Weight::semibold))
                             .foregroundColor(ui::Color::white())
                             .frameMaxWidth()
                             .frame(std::nullopt, 52)
                             .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(ui::Color::accentColor())))
                  .buttonStyle(VTHapticButtonStyle::plainTap())
                  .accessibilityIdentifier(QStringLiteral("alarm-wake-dismiss"))
                  .padding(ui::Edges::horizontal(), 28),
              ui::Spacer(0)})
      .transition(ui::Transition::fade());
}

}  // namespace alarm_wake_overlay_detail

ui::View AlarmWakeOverlay::body(ui::Context &ctx) const {
  AlarmManager &m = ctx.observe(manager ? *manager : AlarmManager::shared());
  const std::optional<Alarm> ringing = m.ringingAlarm.get();
  // An alarm with another id may be ringing; it leaves the overlay hidden and click-through, since
  // both layers, the animation and the hit testing hang on this one flag.
  const bool isRinging = ringing && ringing->id == AlarmManager::wakeAlarmID;
  const ui::ScenePhase phase = ctx.environment<ui::ScenePhaseKey>();
  AlarmManager *mp = &m;
  return ui::ZStack(ui::Alignment::center(),
                    {ui::when(isRinging, [] { return ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea(); }),
                     ui::when(isRinging, [&m, &ringing] { return alarm_wake_overlay_detail::column(m, ringing); })})
      .animation(ui::Animation::spring(0.4, 0.82), isRinging)
      .allowsHitTesting(isRinging)
      .onAppear([mp] { mp->checkWakeAlarm(); })
      .onChange(phase, [mp](const ui::ScenePhase &, const ui::ScenePhase &now) {
        // The check is repeated here because onAppear does not run again when an existing window
        // merely returns to the front. Phases other than these two trigger neither call.
        if (now == ui::ScenePhase::active) mp->checkWakeAlarm();
        else if (now == ui::ScenePhase::background) mp->rearmInsistRequests();
      });
}

}  // namespace vantry
