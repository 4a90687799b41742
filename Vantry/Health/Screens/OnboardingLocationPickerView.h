// The full-window map page on which the user picks one place: a pin (from the
// current location, a press and hold or a search result), its name and
// address, and a radius. It stores nothing: the caller's completion gets the
// place and decides what to keep.
#pragma once

#include "Health/LocationSearchSpot.h"
#include "Health/PlaceLookup.h"

#include "Habits/HabitLocation.h"
#include "Habits/HabitTemplate.h"
#include "Habits/VerificationMethod.h"

#include "platform/core/Observable.h"
#include "platform/ui/Map.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// The page's state and every step the page takes on it. Main thread only.
class PlacePickerState : public platform::ObservableObject,
                         public std::enable_shared_from_this<PlacePickerState> {
 public:
  explicit PlacePickerState(const std::optional<HabitLocation> &existingLocation);
  ~PlacePickerState() override;

  static constexpr double kLocateTimeoutSeconds = 3.0;
  static constexpr double kSearchDelaySeconds = 0.6;

  std::optional<HabitLocation> existingLocation;
  std::function<void(std::optional<HabitLocation>)> onComplete;

  platform::Published<QString> searchText{this};
  platform::Published<std::optional<ui::Coordinate>> selectedCoordinate{this};
  platform::Published<QString> locationName{this};
  platform::Published<QString> locationAddress{this};
  platform::Published<double> radius{this, 100};
  platform::Published<std::optional<QString>> locationError{this};
  platform::Published<ui::MapCameraPosition> cameraPosition{this};
  platform::Published<std::vector<MapItem>> searchResults{this};
  platform::Published<std::optional<QString>> selectedSpotID{this};
  platform::Published<bool> showsSearchList{this, true};
  platform::Published<bool> isSearchFieldFocused{this, false};
  platform::Published<bool> isLocatingUser{this, false};
  bool animatesPendingRecenter = false;
  bool didSeedPinFromCurrentLocation = false;
  bool hasChosenName = false;
  QString lastSearchQuery;
  QString lastRanQuery;
  platform::Published<double> cardHeight{this, 0};
  // The last location the location service gave this page.
  platform::Published<std::optional<ui::Coordinate>> currentLocation{this};

  // Texts of the card and the pin.
  QString cardTitle() const;
  bool showsCardAddress() const;
  QString selectedPinLabel() const;
  QString hintText() const;
  QString resolvedSaveName() const;
  std::vector<LocationSearchSpot> searchSpots() const;

  // Location and pin.
  void handleAppear();
  void locateUser(bool initial);
  void locateTimeout();
  void currentLocationChanged(std::optional<ui::Coordinate> location);
  void applyCurrentLocation(ui::Coordinate location);
  void dismissSearchOnDrag(QPointF translation);
  void dropPin(ui::Coordinate coordinate);
  void reverseGeocodePin(ui::Coordinate coordinate);
  void applyGeocodedPlace(const std::optional<QString> &title, const QString &address, ui::Coordinate coordinate);
  void recenterOnPin();
  void save();

  // Search.
  void performSearch(bool submitted);
  void applySearchResponse(const QString &query, bool submitted, const std::optional<std::vector<MapItem>> &items,
                           const std::optional<platform::Error> &error);
  void syncSelectedSpotID();
  void fitMapToResults();
  void focusSearchField();
  void submitSearch();
  void clearSearch();
  void searchFocusChanged(bool focused);
  void selectedSpotChanged(const std::optional<QString> &id);
  void selectSpot(const LocationSearchSpot &spot);

 private:
  void moveCamera(ui::Coordinate center, double span, bool animated);
  bool pinLiesOn(const LocationSearchSpot &spot) const;
};

struct OnboardingLocationPickerView : ui::Component<OnboardingLocationPickerView> {
  HabitTemplate templ;
  VerificationMethod method;
  std::optional<HabitLocation> existingLocation;
  std::function<void(std::optional<HabitLocation>)> onComplete;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
