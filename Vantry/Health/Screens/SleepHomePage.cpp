/*
 * Draws the page for the user's home place and writes the text that can be copied from it. The
 * body observes the shared home place store and works the present state and today's away stretches
 * out of its crossings on each draw. Changes go the other way: the location picker and the remove
 * button write to the store, whose change brings the page up to date. The page's own state is just
 * whether the picker is open, whether the text was just copied, and the store's change count at
 * the start.
 */
#include "SleepHomePage.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "Habits/HabitTemplate.h"
#include "Health/HomePlaceStore.h"
#include "Health/Screens/OnboardingLocationPickerView.h"
#include "Health/SleepGoalPageHelpers.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace sleep_home_page_detail {

namespace cal = platform::Calendar;
using platform::DateFormat::Style;

// Built on first use and kept, so it does not depend on the order in which statics of different
// source files are set up.
const ui::Color &black() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}

QString timeOnly(platform::Date d) { return platform::DateFormat::styled(d, Style::none, Style::shortStyle); }

// Start of today to now (or to tomorrow's start, when that comes first).
std::pair<platform::Date, platform::Date> todayWindow(platform::Date now) {
  // At 14:30 the window runs from 00:00 to 14:30, so the away stretches asked for do not reach
  // into hours still to come.
  const platform::Date start = cal::startOfDay(now);
  return {start, std::min(now, cal::addingDays(start, 1))};
}

// The order of the steps matters: padding and full width come before the background, so the fill
// covers both and not just the content.
ui::View card(ui::View content) {
  return content.padding(16)
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
      .background(ui::RoundedRectangle(16, ui::RoundedCornerStyle::continuous).fill(colorFromHex(u"D6CFB8")));
}

// Width and padding are put on the label inside the button, so that they belong to the area that
// can be pressed.
ui::View wideButton(std::function<void()> action, ui::View label,
                    ui::ButtonRole role = ui::ButtonRole::none) {
  return ui::Button(std::move(action),
                    label.font(ui::Font::headline())
                        .frame(ui::FrameLimits{.maxWidth = ui::infinity})
                        .padding(ui::Edges::vertical(), 14),
                    role)
      .buttonStyle(VTHapticButtonStyle::plainTap());
}

// Takes the state handle by value: the coroutine goes on after the button's action has returned,
// and a reference to the action's copy could outlive it.
QCoro::Task<> endCopied(ui::State<bool> justCopied) {
  co_await ui::sleepFor(SleepHomePage::copiedSeconds);
  justCopied = false;
}

}  // namespace sleep_home_page_detail

QString SleepHomePage::currentUserId() {
  return platform::UserDefaults::standard().string(QStringLiteral("user_id")).value_or(QString());
}

QString SleepHomePage::homeName(const HabitLocation &home) {
  const QString name = home.locationName.trimmed();
  return name.isEmpty() ? QStringLiteral("Home") : name;
}

// The home comes from the caller, so the text names the one the page is showing, while the
// crossings are read from the store for the signed-in user.
QString SleepHomePage::homeAwayTape(const std::optional<HabitLocation> &home, platform::Date now) {
  namespace d = sleep_home_page_detail;
  HomePlaceStore &store = HomePlaceStore::shared();
  QStringList lines{QStringLiteral("Home/away tape \u2014 ") +
                    platform::DateFormat::styled(now, d::Style::full, d::Style::shortStyle)};
  if (home) {
    lines << QStringLiteral("Home: ") + homeName(*home) + QStringLiteral(" (") +
                 SleepGoalPageHelpers::wholeMetresText(home->radius) + QStringLiteral("m)");
    // Writes the fewest digits that read back as exactly the same number, so the pin loses nothing
    // and carries no padding zeros.
    lines << QStringLiteral("Pin: ") + QString::number(home->latitude, 'g', QLocale::FloatingPointShortest) +
                 QStringLiteral(", ") + QString::number(home->longitude, 'g', QLocale::FloatingPointShortest);
  } else {
    lines << QStringLiteral("Home: not set");
  }
  const std::vector<HomeCrossing> log = store.crossings(currentUserId());
  if (log.empty()) {
    lines << QStringLiteral("Crossings: none");
  } else {
    lines << QStringLiteral("Crossings:");
    // A copy is sorted, and the log itself goes to isHomeAt below in the order the store gave it.
    std::vector<HomeCrossing> sorted = log;
    // Stable, so crossings with the same time keep their stored order and the text comes out the
    // same each time.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const HomeCrossing &a, const HomeCrossing &b) { return a.at < b.at; });
    // Of 25 crossings the first five are skipped and the 20 latest are listed, oldest first. The
    // size is tested before subtracting because an unsigned difference would wrap round to a huge
    // index.
    const size_t first = sorted.size() > 20 ? sorted.size() - 20 : 0;
    for (size_t i = first; i < sorted.size(); ++i)
      lines << QStringLiteral("  ") +
                   platform::DateFormat::styled(sorted[i].at, d::Style::medium, d::Style::shortStyle) + u' ' +
                   (sorted[i].isHome ? QStringLiteral("home") : QStringLiteral("away"));
  }
  // Uses the whole log, not just the 20 listed. The answer has three values: home, away, or none,
  // which is printed as "unknown".
  const auto state = HomePlaceStore::isHomeAt(now, log);
  lines << QStringLiteral("Now: ") + (state ? (*state ? QStringLiteral("home") : QStringLiteral("away"))
                                            : QStringLiteral("unknown"));
  const auto [from, to] = d::todayWindow(now);
  const auto away = HomePlaceStore::awayIntervals(from, to, store.crossings(currentUserId()));
  if (away.empty()) lines << QStringLiteral("Away today: none");
  for (const AwayInterval &a : away)
    lines << QStringLiteral("Away today: ") + d::timeOnly(a.start) + QStringLiteral(" \u2013 ") +
                 d::timeOnly(a.end);
  return lines.join(u'\n');
}

ui::View SleepHomePage::body(ui::Context &ctx) const {
  namespace d = sleep_home_page_detail;
  // Observing the store, rather than just reading it, is what draws the page again after a home is
  // set or removed or a crossing comes in.
  HomePlaceStore &store = ctx.observe(HomePlaceStore::shared());
  auto isEditing = ctx.state(false);
  auto justCopied = ctx.state(false);
  // The opener's home stands until the store first changes.
  auto changesAtStart = ctx.state(store.changeCount());
  const QString user = currentUserId();
  // The count decides, not whether initialHome is set. After "Remove home" initialHome still holds
  // the old place, but the count has moved on, so the store's answer is used and the page shows
  // that no home is set.
  const std::optional<HabitLocation> home =
      initialHome && store.changeCount() == *changesAtStart ? initialHome : store.home(user);

  ui::Views items;
  items.push_back(
      ui::Text(QStringLiteral(
                   "If you're not inside this circle, those hours don't count as sleep \u2014 even if "
                   "this computer is idle and there are no steps. Time away shows up as yellow circles on the "
                   "inner track of the awake dial \u2014 the same yellow as the house icon."))
          .font(ui::Font::subheadline())
          .foregroundStyle(ui::ShapeStyle::secondary()));
  // The lambda holds its own copy of the handle; mutable lets it assign through that copy. It
  // opens the picker from both the empty card and the saved home's card.
  const auto startEditing = [isEditing]() mutable { isEditing = true; };
  if (!home) {
    items.push_back(d::card(ui::VStack(
        ui::HorizontalAlignment::leading(), 12.0,
        {ui::Text(QStringLiteral("No home set")).font(ui::Font::headline()).foregroundColor(d::black()),
         ui::Text(QStringLiteral(
                      "Drop a pin on the house you sleep at. Leaving it is what tells a quiet night away from "
                      "a night in bed."))
             .font(ui::Font::subheadline())
             .foregroundStyle(ui::ShapeStyle::secondary()),
         d::wideButton(startEditing, ui::Label(QStringLiteral("Set home"), QStringLiteral("house.fill")))})));
  } else {
    // The whole card is the button, so a press on the name or the radius opens the picker just as
    // "Change" does.
    items.push_back(
        ui::Button(startEditing,
                   d::card(ui::HStack(
                       ui::VerticalAlignment::center(), 12.0,
                       {ui::Image::system(QStringLiteral("house.fill"))
                            .font(ui::Font::headline())
                            .foregroundColor(colorFromHex(u"8A6543"))
                            .frame(28, std::nullopt),
                        ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                   {ui::Text(homeName(*home))
                                        .font(ui::Font::headline())
                                        .foregroundColor(d::black())
                                        .lineLimit(2)
                                        .multilineTextAlignment(ui::TextAlignment::leading),
                                    ui::Text(QStringLiteral("Within ") +
                                             SleepGoalPageHelpers::wholeMetresText(home->radius) + u'm')
                                        .font(ui::Font::caption())
                                        .foregroundStyle(ui::ShapeStyle::secondary())}),
                        ui::Spacer(8),
                        ui::Text(QStringLiteral("Change"))
                            .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                            .foregroundStyle(ui::ShapeStyle::secondary())})))
            .buttonStyle(VTHapticButtonStyle::plainTap()));

    // One moment and one log serve the headline and the away list, so the two cannot disagree
    // within a draw.
    const platform::Date now = platform::Date::now();
    const std::vector<HomeCrossing> log = store.crossings(user);
    const auto state = HomePlaceStore::isHomeAt(now, log);
    const auto [from, to] = d::todayWindow(now);
    const auto away = HomePlaceStore::awayIntervals(from, to, log);
    // Without a known state the page says that it is waiting, since claiming either home or away
    // would be a guess.
    ui::Views status{ui::Text(!state   ? QStringLiteral("Waiting for the first crossing")
                              : *state ? QStringLiteral("At home now")
                                       : QStringLiteral("Away from home now"))
                         .font(ui::Font::headline())
                         .foregroundColor(d::black())};
    for (const AwayInterval &a : away)
      status.push_back(ui::Text(QStringLiteral("Away ") + d::timeOnly(a.start) + QStringLiteral(" \u2013 ") +
                                d::timeOnly(a.end))
                           .font(ui::Font::subheadline())
                           .foregroundStyle(ui::ShapeStyle::secondary()));
    // Said outright, because an empty inner track could otherwise be taken for missing data.
    if (away.empty())
      status.push_back(
          ui::Text(QStringLiteral("No away circles for today yet \u2014 the inner track stays empty "
                                  "until you leave the house."))
              .font(ui::Font::subheadline())
              .foregroundStyle(ui::ShapeStyle::secondary()));
    items.push_back(d::card(ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(status))));

    items.push_back(d::wideButton(
        [home, justCopied]() mutable {
          // The text is made at the press, with the time of the press, so it can be newer than
          // what the page last drew.
          const QString tape = homeAwayTape(home, platform::Date::now());
          platform::Pasteboard::clearContents();
          // When the text could not be placed on the pasteboard, the label does not change to
          // "Copied".
          if (!platform::Pasteboard::setString(tape)) return;
          justCopied = true;
          platform::detach(d::endCopied(justCopied));
        },
        *justCopied ? ui::Label(QStringLiteral("Copied"), QStringLiteral("checkmark"))
                    : ui::Label(QStringLiteral("Copy home/away tape"), QStringLiteral("doc.on.doc"))));
    // Removes the home of the user the page was drawn for. No local state needs clearing, as the
    // store's change switches the page to the empty card.
    items.push_back(d::wideButton([user] { HomePlaceStore::shared().removeHome(user); },
                                  ui::Text(QStringLiteral("Remove home")), ui::ButtonRole::destructive));
  }

  ui::View page =
      ui::ScrollView(ui::verticalAxis, true,
                     ui::VStack(ui::HorizontalAlignment::leading(), 16.0, std::move(items)).padding(20))
          .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
          .navigationTitle(QStringLiteral("Home"));
  // The store tells this page of the change, so it shows the saved place.
  return pushedPageDestination(std::move(page), isEditing.binding(), [home, isEditing] {
    // The picker takes a habit template and a verification method, so both are filled in for the
    // home place. Here they go to the picker alone; just the location it hands back is stored.
    HabitTemplate templ;
    templ.name = QStringLiteral("Home");
    templ.icon = QStringLiteral("house.fill");
    templ.color = QStringLiteral("blue");
    templ.configType = ConfigType::dailyDuration;
    VerificationMethod method;
    method.name = QStringLiteral("Home");
    method.icon = QStringLiteral("house.fill");
    method.type = VerificationType::location;
    return ui::View(OnboardingLocationPickerView{
        {}, templ, method, home, [isEditing](std::optional<HabitLocation> location) mutable {
          // No location means nothing was picked: the saved home stays and the picker closes all
          // the same. The user is read at this moment, not when the page was drawn.
          if (location) HomePlaceStore::shared().setHome(*location, currentUserId());
          isEditing = false;
        }});
  });
}

}  // namespace vantry
