/*
 * Runs a map page on which a place is chosen by search, by a long press or from the device's
 * location, and hands it back as a HabitLocation. PlacePickerState holds the data and the rules;
 * the view functions draw it and send input back to its methods. Lookups answer later through weak
 * pointers, so the state must be owned by a shared_ptr, and each answer is checked against the
 * current text, pin or pending flag before it is applied. A list row calls selectSpot directly,
 * while a map marker reaches it through selectedSpotID and its change handler. save checks the pin
 * and calls onComplete.
 */
#include "OnboardingLocationPickerView.h"

#include "Kit/ColorHex.h"
#include "Kit/VTBackButton.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/system/CurrentLocation.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QLineF>

#include <cmath>

namespace vantry {

namespace {
const ui::CoordinateRegion kDefaultRegion{{37.7749, -122.4194}, {0.05, 0.05}};
// Degrees across the view. A hundredth of a degree of latitude is about 1.1 km, enough for the
// circle of the slider's largest radius, which is 1 km across.
constexpr double kPinSpan = 0.01;
constexpr double kSearchSpan = 0.25;
// Stands in for a missing name, on the card and in saved places. The constructor compares against
// it, so a changed text would make places saved under the old one look as if they had a real name.
const QString kSelectedLocation = QStringLiteral("Selected Location");

const ui::Color &accentColor() {
  static const ui::Color c = colorFromHex(u"0A6CFF");
  return c;
}
const ui::Color &nameColor() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}
bool sameIgnoringCase(const QString &a, const QString &b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}
}  // namespace

// Carries the measured height of the selection card up to body, which uses it to place the
// recenter button.
struct CardHeightKey {
  using Value = double;
  static Value defaultValue() { return 0; }
  // Taking the larger value makes the result independent of the order in which the heights are
  // reported.
  static void reduce(Value &value, const Value &next) { value = std::max(value, next); }
};

// --- state

PlacePickerState::PlacePickerState(const std::optional<HabitLocation> &existing) : existingLocation(existing) {
  if (existing) {
    const QString name = existing->locationName.trimmed();
    if (!name.isEmpty() && name != kSelectedLocation) {
      locationName.set(name);
      hasChosenName = true;
    }
    radius.set(existing->radius);
    const ui::Coordinate pin{existing->latitude, existing->longitude};
    selectedCoordinate.set(pin);
    cameraPosition.set(ui::MapCameraPosition::fromRegion({pin, {kPinSpan, kPinSpan}}));
    // Marks the pin as settled, so a location fix cannot move it off the saved place.
    didSeedPinFromCurrentLocation = true;
  } else {
    // Shown until the first location fix arrives; no pin is set here.
    cameraPosition.set(ui::MapCameraPosition::fromRegion(kDefaultRegion));
  }
}

PlacePickerState::~PlacePickerState() = default;

QString PlacePickerState::cardTitle() const {
  if (!selectedCoordinate.get()) return QStringLiteral("No location chosen yet");
  if (const QString n = locationName.get().trimmed(); !n.isEmpty()) return n;
  if (const QString q = lastSearchQuery.trimmed(); !q.isEmpty()) return q;
  return kSelectedLocation;
}

bool PlacePickerState::showsCardAddress() const {
  const QString address = locationAddress.get().trimmed();
  // An address that only repeats the title, whatever its letter case, is not worth a second line.
  return !address.isEmpty() && !sameIgnoringCase(address, cardTitle());
}

QString PlacePickerState::selectedPinLabel() const {
  const QString address = locationAddress.get().trimmed();
  // Keeps the part before the first comma: "Pier, Old Town" gives "Pier". Text without a comma is
  // used whole, and an empty address gives an empty label.
  const qsizetype comma = address.indexOf(u',');
  return comma < 0 ? address : address.left(comma).trimmed();
}

QString PlacePickerState::hintText() const {
  // Tested before the pin, because a pin placed from the current location can exist while the
  // matches still wait for a choice.
  if (!searchSpots().empty() && !selectedSpotID.get())
    return QStringLiteral("Every match is on the map. Click a pin or a row to pick one.");
  if (!selectedCoordinate.get()) return QStringLiteral("Search for a place, or press and hold on the map to drop your pin.");
  return QStringLiteral("This circle is the area around the place you picked.");
}

QString PlacePickerState::resolvedSaveName() const {
  QString base = locationName.get().trimmed();
  if (base.isEmpty()) base = lastSearchQuery.trimmed();
  const QString label = LocationSearchSpot::displayLabel(base, locationAddress.get().trimmed());
  return label.isEmpty() ? kSelectedLocation : label;
}

// Rebuilt from the raw results on each call. Items that fromMapItem rejects are left out, so this
// list can be empty while searchResults is not.
std::vector<LocationSearchSpot> PlacePickerState::searchSpots() const {
  std::vector<LocationSearchSpot> spots;
  for (const MapItem &item : searchResults.get())
    if (auto s = LocationSearchSpot::fromMapItem(item)) spots.push_back(std::move(*s));
  return spots;
}

void PlacePickerState::moveCamera(ui::Coordinate center, double span, bool animated) {
  const auto position = ui::MapCameraPosition::fromRegion({center, {span, span}});
  if (animated)
    ui::withAnimation(ui::Animation::easeInOut(0.6), [&] { cameraPosition.set(position); });
  else
    cameraPosition.set(position);
}

// --- location and pin

void PlacePickerState::handleAppear() {
  // A saved place already has its pin and camera, so it needs just its address looked up; the
  // constructor does not fill that in. A new place starts by looking for the user.
  if (selectedCoordinate.get() && existingLocation)
    reverseGeocodePin(*selectedCoordinate.get());
  else
    locateUser(true);
}

void PlacePickerState::locateUser(bool initial) {
  // Pressing the recenter button should move the camera and leave the pin alone, so it uses up the
  // one chance to place the pin from a fix. The automatic first request leaves that chance open
  // and moves the camera without animation.
  if (!initial) didSeedPinFromCurrentLocation = true;
  animatesPendingRecenter = !initial;
  locationError.set(std::nullopt);
  isLocatingUser.set(true);
  // The location service asks the user for access itself when it needs to.
  std::weak_ptr<PlacePickerState> weak = weak_from_this();
  platform::CurrentLocation::request([weak](platform::Result<platform::LocationFix> fix) {
    const auto self = weak.lock();
    // A failed fix is dropped without a message. isLocatingUser then stays true, and locateTimeout
    // reports the problem when the time is up.
    if (!self || !fix.ok()) return;
    self->currentLocationChanged(ui::Coordinate{fix->latitude, fix->longitude});
  });
  // A location that is already known answers the request at once. That ends the pending state, so
  // the fix that arrives later updates currentLocation without moving the camera again.
  if (const auto here = currentLocation.get(); here && isUsableCoordinate(*here)) applyCurrentLocation(*here);
  // Earlier requests' time-outs stay: each checks whether a request is still pending.
  ui::clock::schedule(ui::clock::now() + kLocateTimeoutSeconds, [weak] {
    if (const auto self = weak.lock()) self->locateTimeout();
  });
}

void PlacePickerState::locateTimeout() {
  // No longer pending means that a fix was applied or recenterOnPin ended the request, so there is
  // nothing to report.
  if (!isLocatingUser.get()) return;
  isLocatingUser.set(false);
  animatesPendingRecenter = false;
  locationError.set(
      QStringLiteral("Could not load your current location. You can still press and hold on the map to choose a spot."));
}

void PlacePickerState::currentLocationChanged(std::optional<ui::Coordinate> location) {
  // Stored even when it is unusable; the places that read it, such as performSearch, test it
  // again.
  currentLocation.set(location);
  if (location && isUsableCoordinate(*location)) applyCurrentLocation(*location);
}

void PlacePickerState::applyCurrentLocation(ui::Coordinate location) {
  // Only a pending request may move the camera. A fix that comes after the time-out, or after the
  // user went back to the pin, is ignored here.
  if (!isLocatingUser.get()) return;
  isLocatingUser.set(false);
  locationError.set(std::nullopt);
  // Must come before the flag is reset on the next line, or the move would never be animated.
  moveCamera(location, kPinSpan, animatesPendingRecenter);
  animatesPendingRecenter = false;
  // Just the first fix may place the pin. dropPin and selectSpot set the same flag, so a slow fix
  // does not overwrite a place the user has picked in the meantime.
  if (!didSeedPinFromCurrentLocation) {
    didSeedPinFromCurrentLocation = true;
    selectedCoordinate.set(location);
  }
  // No place names for a location exist on this system, so the name stays as it is.
}

void PlacePickerState::dismissSearchOnDrag(QPointF translation) {
  if (!(isSearchFieldFocused.get() || showsSearchList.get())) return;
  // Small movements during a press are let through: (3, 4) is 5 points and keeps the list open,
  // (6, 8) is 10 and closes it.
  if (std::hypot(translation.x(), translation.y()) <= 8) return;
  isSearchFieldFocused.set(false);
  showsSearchList.set(false);
}

void PlacePickerState::dropPin(ui::Coordinate coordinate) {
  if (!isUsableCoordinate(coordinate)) return;
  isSearchFieldFocused.set(false);
  // A dropped pin replaces the search matches, so their markers and the selection go too. The list
  // flag is set again for the next search; with no results nothing is listed.
  searchResults.set({});
  selectedSpotID.set(std::nullopt);
  showsSearchList.set(true);
  // Has to be set before the lookup at the end starts, because applyGeocodedPlace drops an answer
  // whose coordinate is not the current pin.
  selectedCoordinate.set(coordinate);
  // The old address belongs to the previous spot. It is cleared now because the lookup may fail or
  // return no address.
  locationAddress.set(QString());
  locationError.set(std::nullopt);
  didSeedPinFromCurrentLocation = true;
  reverseGeocodePin(coordinate);
}

void PlacePickerState::reverseGeocodePin(ui::Coordinate coordinate) {
  // Until a result is picked, the words last searched for serve as the name, ahead of any title
  // the lookup returns.
  if (const QString q = lastSearchQuery.trimmed(); !hasChosenName && !q.isEmpty()) locationName.set(q);
  std::weak_ptr<PlacePickerState> weak = weak_from_this();
  place_lookup::reverseGeocode(coordinate, [weak, coordinate](std::vector<MapPlacemark> placemarks) {
    const auto self = weak.lock();
    // No placemarks, or a page that has closed, leaves the name and address as they are.
    if (!self || placemarks.empty()) return;
    const MapPlacemark &p = placemarks.front();
    std::optional<QString> title;
    // The first field that is present wins. An empty but present one also ends the loop, and
    // applyGeocodedPlace then ignores the empty title.
    for (const auto &candidate : {p.name, p.thoroughfare, p.locality}) {
      if (candidate) {
        title = candidate;
        break;
      }
    }
    self->applyGeocodedPlace(title, LocationSearchSpot::placemarkAddress(p), coordinate);
  });
}

void PlacePickerState::applyGeocodedPlace(const std::optional<QString> &title, const QString &address,
                                          ui::Coordinate coordinate) {
  // An answer for a pin that has moved since is stale.
  const auto pin = selectedCoordinate.get();
  // Exact comparison works here because the coordinate is the same value that was passed to the
  // lookup, not one worked out again.
  if (!pin || pin->latitude != coordinate.latitude || pin->longitude != coordinate.longitude) return;
  if (!address.isEmpty()) locationAddress.set(address);
  // A title from the lookup ranks last: it is used only if no name was chosen and nothing was
  // searched for.
  if (!hasChosenName && lastSearchQuery.trimmed().isEmpty() && title && !title->isEmpty()) locationName.set(*title);
}

void PlacePickerState::recenterOnPin() {
  const auto pin = selectedCoordinate.get();
  if (!pin || !isUsableCoordinate(*pin)) return;
  isSearchFieldFocused.set(false);
  // Ends a pending location request, so a fix that is still on its way cannot pull the camera off
  // the pin again.
  isLocatingUser.set(false);
  animatesPendingRecenter = false;
  moveCamera(*pin, kPinSpan, true);
}

void PlacePickerState::save() {
  isSearchFieldFocused.set(false);
  const auto pin = selectedCoordinate.get();
  // The button is disabled without a pin, but a pin can still hold an unusable coordinate. The
  // page then stays open with the message and onComplete is not called.
  if (!pin || !isUsableCoordinate(*pin)) {
    locationError.set(QStringLiteral("Please choose a valid map location before saving."));
    return;
  }
  HabitLocation place;  // a new id every time
  place.latitude = pin->latitude;
  place.longitude = pin->longitude;
  place.locationName = resolvedSaveName();
  place.radius = radius.get();
  locationError.set(std::nullopt);
  // Because the id is new, a caller that replaces an existing place has to put the old id back, as
  // placesAfterSave does.
  if (onComplete) onComplete(place);
}

// --- search

void PlacePickerState::performSearch(bool submitted) {
  // The text is used untrimmed, because applySearchResponse compares it with searchText exactly; a
  // trimmed copy would look outdated whenever the field has a space at its end.
  const QString text = searchText.get();
  if (text.isEmpty()) {
    searchResults.set({});
    return;
  }
  // Remembered as a possible name for the place. lastRanQuery is a different thing: it keeps the
  // delayed search from repeating a query.
  lastSearchQuery = text;
  place_lookup::SearchRequest request;
  request.query = text;
  // Searches around the user if the location is known, else around the pin, else with no region at
  // all.
  std::optional<ui::Coordinate> near = currentLocation.get();
  if (!near || !isUsableCoordinate(*near)) near = selectedCoordinate.get();
  if (near && isUsableCoordinate(*near)) request.region = ui::CoordinateRegion{*near, {kSearchSpan, kSearchSpan}};
  std::weak_ptr<PlacePickerState> weak = weak_from_this();
  place_lookup::search(request, [weak, text, submitted](std::optional<std::vector<MapItem>> items,
                                                        std::optional<platform::Error> error) {
    if (const auto self = weak.lock()) self->applySearchResponse(text, submitted, items, error);
  });
}

void PlacePickerState::applySearchResponse(const QString &query, bool submitted,
                                           const std::optional<std::vector<MapItem>> &items,
                                           const std::optional<platform::Error> &error) {
  if (query != searchText.get()) return;  // an answer for an older text
  // A response without items empties the list, so old matches do not stay on the map beside an
  // error message.
  searchResults.set(items.value_or(std::vector<MapItem>{}));
  // Results open the list only while the field has focus; after a choice or a drag has closed it,
  // they leave it closed.
  if (isSearchFieldFocused.get()) showsSearchList.set(true);
  syncSelectedSpotID();
  // The error is tested first so that a failed search is not reported as one without matches. An
  // empty answer is mentioned only after a submit; while the user is still typing it stays quiet
  // and clears the old message.
  if (error) {
    locationError.set(QStringLiteral("Search failed: ") + error->localizedDescription());
  } else if (!searchResults.get().empty()) {
    locationError.set(std::nullopt);
    if (showsSearchList.get()) fitMapToResults();
  } else if (submitted) {
    locationError.set(QStringLiteral("No nearby results found for \"%1\".").arg(query));
  } else {
    locationError.set(std::nullopt);
  }
}

bool PlacePickerState::pinLiesOn(const LocationSearchSpot &spot) const {
  const auto pin = selectedCoordinate.get();
  // Compares with a small tolerance on each axis instead of exactly: 0.00001 degrees of latitude
  // is about a metre. A difference of 0.000004 counts as the same spot, 0.00002 does not.
  return pin && std::abs(spot.latitude - pin->latitude) < 1e-5 && std::abs(spot.longitude - pin->longitude) < 1e-5;
}

// Marks the first result that lies under the pin, or clears the selection if none does. Setting an
// id also runs selectedSpotChanged, which may take over that result's name.
void PlacePickerState::syncSelectedSpotID() {
  std::optional<QString> id;
  for (const LocationSearchSpot &s : searchSpots()) {
    if (pinLiesOn(s)) {
      id = s.id;
      break;
    }
  }
  selectedSpotID.set(id);
}

void PlacePickerState::fitMapToResults() {
  std::vector<ui::Coordinate> coordinates;
  for (const LocationSearchSpot &s : searchSpots()) coordinates.push_back(s.coordinate());
  // Without a region the camera stays where it is.
  if (const auto region = LocationSearchSpot::fittingRegion(coordinates))
    ui::withAnimation(ui::Animation::easeInOut(0.6),
                      [&] { cameraPosition.set(ui::MapCameraPosition::fromRegion(*region)); });
}

void PlacePickerState::focusSearchField() { isSearchFieldFocused.set(true); }

void PlacePickerState::submitSearch() {
  isSearchFieldFocused.set(false);
  // Recorded before the search so that a delayed search still waiting on this text finds it
  // already done. It is trimmed because runDebouncedSearch compares trimmed text.
  lastRanQuery = searchText.get().trimmed();
  showsSearchList.set(true);
  performSearch(true);
}

void PlacePickerState::clearSearch() {
  // Clears the text and its matches but keeps the pin, its name and lastSearchQuery, so a place
  // that was already picked can still be saved.
  searchText.set(QString());
  searchResults.set({});
  selectedSpotID.set(std::nullopt);
  showsSearchList.set(true);
  isSearchFieldFocused.set(false);
}

void PlacePickerState::searchFocusChanged(bool focused) {
  // Going back into the field brings earlier matches into view again; losing focus changes nothing
  // here.
  if (!focused || searchSpots().empty()) return;
  showsSearchList.set(true);
  fitMapToResults();
}

void PlacePickerState::selectedSpotChanged(const std::optional<QString> &id) {
  // Clearing the selection does not remove the pin.
  if (!id) return;
  for (const LocationSearchSpot &s : searchSpots()) {
    if (s.id != *id) continue;
    // selectSpot sets the selected id itself, and that change comes back here. A matching pin and
    // name show that the spot has been applied, so it is not applied and the camera not moved a
    // second time.
    if (pinLiesOn(s) && locationName.get() == s.name) return;
    selectSpot(s);
    return;
  }
}

void PlacePickerState::selectSpot(const LocationSearchSpot &spot) {
  selectedCoordinate.set(spot.coordinate());
  locationName.set(spot.name);
  locationAddress.set(spot.address);
  // From here on neither a search text nor a looked-up title replaces the name.
  hasChosenName = true;
  didSeedPinFromCurrentLocation = true;
  isSearchFieldFocused.set(false);
  showsSearchList.set(false);
  locationError.set(std::nullopt);
  // Comes after the pin and the name, because the handler that this change triggers tests both to
  // see that the work is done.
  if (selectedSpotID.get() != spot.id) selectedSpotID.set(spot.id);
  moveCamera(spot.coordinate(), kPinSpan, true);
}

// --- page

namespace {

// Waits for typing to pause, then searches the text once.
QCoro::Task<> runDebouncedSearch(platform::CancellationToken token, std::shared_ptr<PlacePickerState> state) {
  // The task that runs this is keyed on the search text, so another key press cancels the wait and
  // starts a new run.
  const QString query = state->searchText.get().trimmed();
  if (query.isEmpty()) {
    // Forgetting the last query lets the same words be searched again after the field was emptied.
    state->lastRanQuery.clear();
    state->searchResults.set({});
    state->selectedSpotID.set(std::nullopt);
    state->showsSearchList.set(true);
    co_return;
  }
  // Text that differs from the last run only in the spaces around it does not start another
  // search.
  if (query == state->lastRanQuery) co_return;
  const bool slept = co_await ui::sleepFor(PlacePickerState::kSearchDelaySeconds, token);
  // A cancelled wait means newer text has its own run, so this one ends without searching.
  if (!slept || token.isCancelled()) co_return;
  // A submit during the pause already searched this text.
  if (query == state->lastRanQuery) co_return;
  state->lastRanQuery = query;
  // Passes false because the user has not submitted anything, which keeps the message about
  // missing results away during typing.
  state->performSearch(false);
}

ui::View materialCapsule(ui::View content) {
  return content.background(ui::ShapeStyle::material(ui::Material::ultraThin), ui::AnyShape(ui::Capsule()));
}

ui::View searchRow(const std::shared_ptr<PlacePickerState> &s) {
  const QString text = s->searchText.get();
  // The content shape covers the icon and the padding, so a click anywhere on the row puts the
  // focus in the field, not just one on the text itself.
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::Image::system(QStringLiteral("magnifyingglass"))
                         .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                         .foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::TextField(QStringLiteral("Search for a location"),
                                   ui::Binding<QString>([s] { return s->searchText.get(); },
                                                        [s](const QString &v) { s->searchText.set(v); }))
                         .textFieldStyle(ui::TextFieldStyle::plain)
                         .autocorrectionDisabled()
                         .submitLabel(ui::SubmitLabel::search)
                         .focused(ui::Binding<bool>([s] { return s->isSearchFieldFocused.get(); },
                                                    [s](const bool &v) { s->isSearchFieldFocused.set(v); }))
                         .onSubmit([s] { s->submitSearch(); })
                         .frameMaxWidth()
                         .accessibilityIdentifier(QStringLiteral("location-picker-search")),
                     ui::when(!text.isEmpty(), [s] {
                       return ui::Button([s] { s->clearSearch(); },
                                         ui::Image::system(QStringLiteral("xmark.circle.fill"))
                                             .foregroundStyle(ui::ShapeStyle::secondary()))
                           .buttonStyle(VTHapticButtonStyle::plainTap())
                           .accessibilityLabel(QStringLiteral("Clear search"));
                     })})
      .padding(ui::EdgeInsets(12, 14, 12, 14))
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(ui::ShapeStyle::material(ui::Material::ultraThin), ui::AnyShape(ui::RoundedRectangle(14)))
      .contentShape(ui::RoundedRectangle(14))
      .onTapGesture([s] { s->focusSearchField(); });
}

ui::View resultList(const std::shared_ptr<PlacePickerState> &s, const std::vector<LocationSearchSpot> &spots) {
  const std::optional<QString> selected = s->selectedSpotID.get();
  ui::Views rows;
  for (const LocationSearchSpot &spot : spots) {
    // Some results carry their name as the address as well; those show a single line.
    const bool showsAddress = !spot.address.isEmpty() && !sameIgnoringCase(spot.address, spot.name);
    const ui::View label =
        ui::HStack(ui::VerticalAlignment::center(), 12.0,
                   {ui::Image::system(selected == spot.id ? QStringLiteral("mappin.circle.fill")
                                                          : QStringLiteral("mappin.circle"))
                        .foregroundStyle(accentColor()),
                    ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                               {ui::Text(spot.name).font(ui::Font::subheadline().bold()).foregroundStyle(nameColor()),
                                ui::when(showsAddress, [&] {
                                  return ui::Text(spot.address)
                                      .font(ui::Font::caption())
                                      .foregroundStyle(ui::ShapeStyle::secondary())
                                      .lineLimit(2);
                                })}),
                    ui::Spacer(),
                    ui::Image::system(QStringLiteral("chevron.right"))
                        .font(ui::Font::caption())
                        .foregroundStyle(ui::ShapeStyle::secondary())})
            .padding(ui::EdgeInsets(12, 20, 12, 20))
            .contentShape(ui::Rectangle());
    // The button's closure keeps its own copy of the spot, because the list it comes from belongs
    // to this drawing pass.
    rows.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                              {ui::Button([s, spot] { s->selectSpot(spot); }, label)
                                   .buttonStyle(VTHapticButtonStyle::plainTap())
                                   .accessibilityIdentifier(QStringLiteral("location-picker-result-") + spot.id),
                               ui::Divider().padding(ui::Edge::leading, 56)})
                       .id(spot.id));
  }
  // A short list takes just the height it needs; a longer one scrolls within 260 points, so it
  // does not cover the whole map.
  return ui::ScrollView(ui::verticalAxis, true, ui::VStack(ui::HorizontalAlignment::leading(), 0.0, std::move(rows)))
      .frame(ui::FrameLimits{.maxHeight = 260})
      .fixedSize(false, true)
      .background(ui::ShapeStyle::material(ui::Material::ultraThin), ui::AnyShape(ui::RoundedRectangle(16)))
      .clipShape(ui::RoundedRectangle(16));
}

ui::View selectionCard(const std::shared_ptr<PlacePickerState> &s) {
  const bool hasPin = s->selectedCoordinate.get().has_value();
  const double radius = s->radius.get();
  // Tested before the cast, because converting infinity or a NaN to an integer is undefined; such
  // a radius reads 0.
  const qint64 metres = std::isfinite(radius) ? qint64(std::trunc(radius)) : 0;
  const std::optional<QString> error = s->locationError.get();
  const ui::View header = ui::HStack(
      ui::VerticalAlignment::center(), 10.0,
      {ui::Image::system(QStringLiteral("mappin.circle.fill")).font(ui::Font::title3()).foregroundStyle(accentColor()),
       ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                  {ui::Text(s->cardTitle())
                       .font(ui::Font::subheadline().bold())
                       .lineLimit(1)
                       .foregroundStyle(hasPin ? ui::ShapeStyle(nameColor()) : ui::ShapeStyle::secondary())
                       .accessibilityIdentifier(QStringLiteral("location-picker-name")),
                   ui::when(s->showsCardAddress(), [&] {
                     return ui::Text(s->locationAddress.get().trimmed())
                         .font(ui::Font::caption())
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .lineLimit(2)
                         .accessibilityIdentifier(QStringLiteral("location-picker-address"));
                   })}),
       ui::Spacer(),
       ui::when(hasPin, [] {
         return ui::Image::system(QStringLiteral("viewfinder"))
             .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
             .foregroundStyle(accentColor());
       })});
  const ui::View radiusControl = ui::VStack(
      ui::HorizontalAlignment::leading(), 8.0,
      {ui::HStack({ui::Text(QStringLiteral("Radius")).font(ui::Font::headline()), ui::Spacer(),
                   ui::Text(QString::number(metres) + u'm').foregroundStyle(ui::ShapeStyle::secondary())}),
       ui::Slider(ui::Binding<double>([s] { return s->radius.get(); }, [s](const double &v) { s->radius.set(v); }),
                  50, 500, 10)});
  const ui::RoundedRectangle shape(18);
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0,
                    {ui::when(error.has_value(), [&] {
                       return ui::Label(*error, QStringLiteral("exclamationmark.triangle.fill"))
                           .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                           .foregroundStyle(ui::Color::red())
                           .accessibilityIdentifier(QStringLiteral("location-picker-warning"));
                     }),
                     header, radiusControl,
                     ui::Text(s->hintText()).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())})
      .padding(14)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(ui::ShapeStyle::material(ui::Material::ultraThin), ui::AnyShape(shape))
      .contentShape(shape)
      .onTapGesture([s] { s->recenterOnPin(); })
      .accessibilityIdentifier(QStringLiteral("location-picker-selection-card"))
      .background(ui::GeometryReader([](const ui::GeometryProxy &g) {
        // An invisible colour behind the card takes on the card's size, so its height can be
        // reported without affecting the layout.
        return ui::View(ui::Color::clear()).preference<CardHeightKey>(g.size().height());
      }));
}

std::vector<ui::MapContent> mapContent(const std::shared_ptr<PlacePickerState> &s,
                                       const std::vector<LocationSearchSpot> &spots) {
  std::vector<ui::MapContent> content{ui::MapContent::userLocation(s->currentLocation.get())};
  // Tracks whether the selected spot has a marker among the results, so that the pin is not drawn
  // a second time on top of it.
  bool selectedIsResult = false;
  for (const LocationSearchSpot &spot : spots) {
    // The tag has to be the spot's id as a string, because the map's selection is read back as one
    // and matched against the spots.
    content.push_back(ui::MapContent::marker(spot.pinLabel, spot.coordinate()).tint(accentColor()).tag(spot.id));
    selectedIsResult = selectedIsResult || s->selectedSpotID.get() == spot.id;
  }
  const auto pin = s->selectedCoordinate.get();
  // With an unusable pin or a radius that is not positive, neither the pin's own marker nor the
  // circle is drawn.
  if (pin && isUsableCoordinate(*pin) && s->radius.get() > 0) {
    if (!selectedIsResult)
      content.push_back(ui::MapContent::marker(s->selectedPinLabel(), *pin).tint(accentColor()));
    // Drawn for a selected result as well as for a dropped pin, since the radius applies to both.
    content.push_back(ui::MapContent::circle(*pin, s->radius.get())
                          .foregroundStyle(accentColor().opacity(0.15))
                          .stroke(accentColor().opacity(0.5), 1));
  }
  return content;
}

}  // namespace

ui::View OnboardingLocationPickerView::body(ui::Context &ctx) const {
  // The state object is kept across passes, so the existing place is read when it is created, and
  // later passes do not reset what the user has changed.
  const auto s = ctx.stateObject<PlacePickerState>(
      [existing = existingLocation] { return new PlacePickerState(existing); });
  // Set again on each pass, so that save calls the closure of the current view and not the one
  // from the first pass.
  s->onComplete = onComplete;
  ctx.observe(*s);
  const std::vector<LocationSearchSpot> spots = s->searchSpots();
  const bool hasPin = s->selectedCoordinate.get().has_value();

  const ui::View map =
      ui::Map(ui::Binding<ui::MapCameraPosition>([s] { return s->cameraPosition.get(); },
                                                 [s](const ui::MapCameraPosition &p) { s->cameraPosition.set(p); }),
              mapContent(s, spots))
          .mapSelection(ui::Binding<std::optional<ui::AnyHashable>>(
              [s]() -> std::optional<ui::AnyHashable> {
                if (const auto id = s->selectedSpotID.get()) return ui::AnyHashable(*id);
                return std::nullopt;
              },
              [s](const std::optional<ui::AnyHashable> &v) {
                // The map hands back a type-erased tag. No tag, or one that is not a string,
                // clears the selection; a string goes on to selectedSpotChanged through the change
                // handler in the page.
                const QString *id = v ? v->as<QString>() : nullptr;
                s->selectedSpotID.set(id ? std::optional<QString>(*id) : std::nullopt);
              }))
          .onLongPressAt([s](ui::Coordinate c) { s->dropPin(c); }, 0.3, 10)
          .simultaneousGesture(ui::DragGesture(0).onChanged(
              [s](const ui::DragValue &d) { s->dismissSearchOnDrag(d.translation); }))
          .ignoresSafeArea();

  const ui::View saveButton =
      ui::Button([s] { s->save(); },
                 materialCapsule(ui::Text(QStringLiteral("Save"))
                                     .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                                     .foregroundStyle(hasPin ? ui::ShapeStyle(accentColor()) : ui::ShapeStyle::secondary())
                                     .padding(ui::Edges::horizontal(), 20)
                                     .frame(std::nullopt, 44)))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .disabled(!hasPin)
          .accessibilityIdentifier(QStringLiteral("location-picker-save"));
  // The list needs both usable spots and its flag: closing it after a choice leaves the markers on
  // the map.
  const ui::View topControls = ui::VStack(
      ui::HorizontalAlignment::leading(), 10.0,
      {ui::HStack(ui::VerticalAlignment::center(), 12.0,
                  {materialCapsule(ui::View(VTBackButton()).padding(4)), ui::Spacer(), saveButton}),
       searchRow(s), ui::when(!spots.empty() && s->showsSearchList.get(), [&] { return resultList(s, spots); })});

  // The icon is hollow while a request is pending. The offset lifts the button when the card is
  // lower than 300 points: a height of 260 gives -40, so it moves up by 40, while 320 gives 0.
  const ui::View recenter =
      ui::Button([s] { s->locateUser(false); },
                 ui::Image::system(s->isLocatingUser.get() ? QStringLiteral("location") : QStringLiteral("location.fill"))
                     .font(ui::Font::system(22, ui::Font::Weight::semibold))
                     .foregroundStyle(accentColor())
                     .shadow(ui::Color::black().opacity(0.28), 3, 0, 1)
                     .frame(44, 44))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityLabel(QStringLiteral("Center on my location"))
          .accessibilityIdentifier(QStringLiteral("location-picker-recenter"))
          .offset(0, std::min(0.0, s->cardHeight.get() - 300));
  const ui::View bottomOverlay = ui::VStack(ui::HorizontalAlignment::trailing(), 12.0, {recenter, selectionCard(s)});

  // The change handlers act on the new value and ignore the old one. Using the raw search text as
  // the task's key is what restarts the delayed search at each edit.
  return map.overlay(topControls.padding(ui::EdgeInsets(12, 16, 0, 16)), ui::Alignment::top())
      .overlay(bottomOverlay.padding(ui::EdgeInsets(0, 16, 16, 16)), ui::Alignment::bottom())
      .navigationTitle(QString())
      .preference<VTPageOwnsBackKey>(true)
      .onPreferenceChange<CardHeightKey>([s](const double &h) { s->cardHeight.set(h); })
      .onAppear([s] { s->handleAppear(); })
      .onChange(s->selectedSpotID.get(),
                [s](const std::optional<QString> &, const std::optional<QString> &now) { s->selectedSpotChanged(now); })
      .onChange(s->isSearchFieldFocused.get(), [s](const bool &, const bool &now) { s->searchFocusChanged(now); })
      .task(ui::AnyHashable(s->searchText.get()), &runDebouncedSearch, s);
}

}  // namespace vantry
