/*
 * Draws the page that lists one habit's saved places and turns removals and picker results into
 * updates of that habit. The view holds the habit's id, not the habit: body, the remove button and
 * the picker's callback look it up again through pageHabit, so an edit starts from the
 * controller's current list. Two pieces of view state drive navigation: isAdding opens an empty
 * picker, and editing opens one filled with the tapped place. Both pickers end in the same
 * callback, which merges the result through placesAfterSave, passes the habit to updateHabit and
 * then clears both states.
 */
#include "HabitPlacesView.h"

#include "HabitLocationPresence.h"
#include "OnboardingLocationPickerView.h"

#include "Habits/HabitController.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {

namespace {
const ui::Color &cardColor() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}

// Returns a copy, so a caller may change it freely, but the change counts only once it is passed
// to updateHabit.
std::optional<UserHabit> pageHabit(const std::optional<QUuid> &id) {
  return HabitLocationPresenceCard::habitIn(HabitController::shared().habits.get(), id);
}

QString shownPlaceName(const HabitLocation &place) {
  const QString name = place.locationName.trimmed();
  return name.isEmpty() ? QStringLiteral("Saved place") : name;
}

// Truncates toward zero, so 149.9 reads "Within 149m". The range test has to come before the cast,
// because converting a double that does not fit a qint64 is undefined behaviour.
QString radiusText(double radius) {
  // The picker stores finite radii; anything else reads as 0.
  const qint64 metres = std::isfinite(radius) && std::abs(radius) < 1e15 ? qint64(std::trunc(radius)) : 0;
  return QStringLiteral("Within %1m").arg(metres);
}

// The picker for a change (with the place) or for a new place.
ui::View pickerPage(const std::optional<QUuid> &habitId, const std::optional<HabitLocation> &changing,
                    ui::State<std::optional<HabitLocation>> editing, ui::State<bool> isAdding) {
  // A habit that cannot be found still gives a usable picker, with an empty name, the pin icon and
  // blue.
  const std::optional<UserHabit> habit = pageHabit(habitId);
  OnboardingLocationPickerView picker;
  picker.templ.name = habit ? habit->templateName : QString();
  picker.templ.icon = habit ? habit->icon : QStringLiteral("mappin");
  picker.templ.color = habit ? habit->color : QStringLiteral("blue");
  picker.templ.configType = ConfigType::dailyDuration;
  picker.method.name = QStringLiteral("Verify location");
  picker.method.icon = QStringLiteral("location.fill");
  picker.method.type = VerificationType::location;
  picker.existingLocation = changing;
  // Captures the id instead of the habit read above: the habit may change while the map is open,
  // and saving that older copy would undo the change. An empty result saves nothing but still runs
  // the two resets below.
  picker.onComplete = [habitId, changing, editing, isAdding](std::optional<HabitLocation> result) {
    if (result) {
      if (std::optional<UserHabit> h = pageHabit(habitId)) {
        h->locations = HabitPlacesView::placesAfterSave(std::move(h->locations), changing, *result);
        HabitController::shared().updateHabit(*h);
      }
    }
    // Both states are reset whichever one opened the picker, because this callback serves both
    // destinations.
    editing.set(std::nullopt);
    isAdding.set(false);
  };
  return picker;
}
}  // namespace

QString HabitPlacesView::durationText(const std::optional<UserHabit> &habit) {
  // The 10 for a missing habit equals the last fallback of locationStayGoalMinutes.
  const qint64 n = habit ? locationStayGoalMinutes(*habit) : 10;
  // The goal is not clamped, so 1, 0 and negative values share the singular text; 2 is the first
  // to read "2 minutes".
  return n < 2 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(n);
}

// With places A, B, C and B changed, the result lands in the second slot and the order stays A, B,
// C. The list is taken by value, so callers can move theirs in and assign the returned one.
std::vector<HabitLocation> HabitPlacesView::placesAfterSave(std::vector<HabitLocation> places,
                                                            const std::optional<HabitLocation> &changed,
                                                            const HabitLocation &result) {
  if (changed) {
    for (HabitLocation &p : places) {
      if (p.id == changed->id) {
        p = result;
        // The picker gives each saved place a new id, so the old one is put back. Otherwise the
        // remove button and the row identity, which both go by id, would see a different place.
        p.id = changed->id;
        return places;
      }
    }
  }
  // Reached for a new place, and also when the changed place left the list while the picker was
  // open: the result is then appended under its own id instead of being lost.
  places.push_back(result);
  return places;
}

std::vector<HabitLocation> HabitPlacesView::placesAfterRemove(std::vector<HabitLocation> places, const QUuid &id) {
  // An id that matches nothing leaves the list as it was.
  std::erase_if(places, [&](const HabitLocation &p) { return p.id == id; });
  return places;
}

ui::View HabitPlacesView::body(ui::Context &ctx) const {
  const auto editing = ctx.state(std::optional<HabitLocation>());
  const auto isAdding = ctx.state(false);
  // A copy for the closures below, which run after this pass and so should not reach back into the
  // view.
  const std::optional<QUuid> id = habitId;
  const std::optional<UserHabit> habit = pageHabit(id);
  const ui::Color accent = habit ? colorFromHex(habit->color) : ui::Color::blue();
  const ui::RoundedRectangle card(16);

  const ui::View rule =
      ui::Text(QStringLiteral("If you're at any one of these for ") + durationText(habit) +
               QStringLiteral(", the day counts. Time isn't added up across places or across separate visits — one "
                              "stay does it."))
          .font(ui::Font::subheadline())
          .foregroundStyle(ui::ShapeStyle::secondary())
          .frameMaxWidth(ui::infinity, ui::Alignment::leading());

  // False for a missing habit too, so that case shows the "No places yet" card and leaves out the
  // note.
  const bool hasPlaces = habit && !habit->locations.empty();
  ui::View places;
  if (hasPlaces) {
    ui::Views rows;
    for (const HabitLocation &place : habit->locations) {
      const QString name = shownPlaceName(place);
      const QUuid placeId = place.id;
      const ui::View remove =
          ui::Button(
              [id, placeId] {
                // Looks the place up by id at the moment of the tap, so a list that was reordered
                // or shortened since this pass still loses the right one.
                if (std::optional<UserHabit> h = pageHabit(id)) {
                  h->locations = placesAfterRemove(std::move(h->locations), placeId);
                  HabitController::shared().updateHabit(*h);
                }
              },
              ui::Image::system(QStringLiteral("minus.circle.fill"))
                  .font(ui::Font::title3())
                  .foregroundStyle(ui::ShapeStyle::secondary()))
              .buttonStyle(VTHapticButtonStyle::plainTap())
              .accessibilityLabel(QStringLiteral("Remove ") + name);
      // The content shape makes the whole card tappable, including the empty stretch of the
      // spacer, while the remove button inside keeps its own action. Using the place's id as the
      // row's id keeps a row's identity when one above it goes.
      rows.push_back(
          ui::HStack(ui::VerticalAlignment::center(), 12.0,
                     {ui::Image::system(QStringLiteral("mappin.and.ellipse"))
                          .font(ui::Font::headline())
                          .foregroundStyle(accent)
                          .frame(28, std::nullopt),
                      ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                 {ui::Text(name)
                                      .font(ui::Font::headline())
                                      .foregroundStyle(ui::Color::black())
                                      .lineLimit(2)
                                      .multilineTextAlignment(ui::TextAlignment::leading),
                                  ui::Text(radiusText(place.radius))
                                      .font(ui::Font::caption())
                                      .foregroundStyle(ui::ShapeStyle::secondary())}),
                      ui::Spacer(8), remove})
              .padding(16)
              .background(card.fill(cardColor()))
              .contentShape(card)
              .onTapGesture([editing, place] { editing.set(place); })
              .id(placeId.toString()));
    }
    places = ui::VStack(ui::HorizontalAlignment::center(), 12.0, std::move(rows));
  } else {
    places = ui::VStack(ui::HorizontalAlignment::leading(), 6.0,
                        {ui::Text(QStringLiteral("No places yet")).font(ui::Font::headline()).foregroundStyle(ui::Color::black()),
                         ui::Text(QStringLiteral("Add the gym, the pool, the park — anywhere this habit actually happens."))
                             .font(ui::Font::subheadline())
                             .foregroundStyle(ui::ShapeStyle::secondary())})
                 .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                 .padding(16)
                 .background(card.fill(cardColor()));
  }

  const ui::View add =
      ui::Button([isAdding] { isAdding.set(true); },
                 ui::HStack(ui::VerticalAlignment::center(), 10.0,
                            {ui::Image::system(QStringLiteral("plus.circle.fill")).font(ui::Font::headline()),
                             ui::Text(QStringLiteral("Add a place")).font(ui::Font::headline()), ui::Spacer()})
                     .foregroundStyle(accent)
                     .padding(16)
                     .background(card.fill(accent.opacity(0.12)))
                     .contentShape(card))
          .buttonStyle(VTHapticButtonStyle::plainTap());

  ui::View page =
      ui::ScrollView(ui::verticalAxis, true,
                     ui::VStack(ui::HorizontalAlignment::leading(), 16.0,
                                {rule, places, add, ui::when(hasPlaces, [&] { return ui::View(LocationAlwaysNote{{}, accent}); })})
                         .padding(20))
          .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
          .navigationTitle(QStringLiteral("Places"));
  page = pushedPageDestination(std::move(page), isAdding.binding(), [id, editing, isAdding] {
    return pickerPage(id, std::nullopt, editing, isAdding);
  });
  // The destination wants a bool, but the state is the place itself, so the binding derives one:
  // on while a place is held. Writing false drops the place; writing true is ignored, because it
  // does not say which place to open.
  const ui::Binding<bool> isEditing([editing] { return editing->has_value(); },
                                    [editing](const bool &on) {
                                      if (!on) editing.set(std::nullopt);
                                    });
  // Wraps the page that already carries the destination for adding, so one page can open either
  // picker. The place is read from the state when the picker is built, not when this pass runs.
  return pushedPageDestination(std::move(page), isEditing, [id, editing, isAdding] {
    return pickerPage(id, *editing, editing, isAdding);
  });
}

ui::View LocationAlwaysNote::body() const { return ui::View(); }

}  // namespace vantry
