// Last night's window and its evaluation, the hub's location side through the
// NMEA plug-in over a local socket, and the motion-access gate.
#include "Health/VerificationController.h"

#include "Habits/HealthProteinReader.h"
#include "Habits/MotionAccessGate.h"
#include "Health/PlaceLookup.h"
#include "TestDay.h"
#include "support/ScriptedPedometer.h"

#include "platform/core/Calendar.h"
#include "platform/core/Error.h"
#include "platform/core/UserDefaults.h"

#include "support/NmeaReceiver.h"
#include "support/Waits.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantry::testing {
namespace {

using platform::Date;
using Hub = VerificationController;
using Status = LocationAuthorizationStatus;

// Whether the sleep side's judging rule is in this build.
template <class R = SleepAdherenceResult>
constexpr bool judgingBuilt() {
  // The check depends on the template parameter, so a missing evaluate makes it false. Outside a
  // template the same expression would fail to compile.
  return requires(const std::vector<ActivityBucket> &b, Date d) { R::evaluate(b, d, d, 10, d); };
}

// The hub is local to each test, while the pedometer, location source, geocoder, clock and
// defaults are process-wide and are replaced around it. Motion access starts out allowed and the
// pedometer answers every span with zero steps, so a test only changes what it is about. Location
// tests drive the hub either through a real position source or by calling its answer methods
// directly.
class SleepAndLocationTest : public ::testing::Test {
 protected:
  testing_support::ZoneScope zone{"UTC"};
  std::shared_ptr<ScriptedPedometer> pedometer = std::make_shared<ScriptedPedometer>();

  void SetUp() override {
    platform::Calendar::timeZoneMayHaveChanged();
    platform::UserDefaults::resetForTesting();
    platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), true);
    platform::Pedometer::setSourceForTesting(pedometer);
  }
  void TearDown() override {
    // The tests' hubs are gone by now, so events still queued are delivered without them, before
    // the sources are put back.
    EXPECT_TRUE(vantry_test::deliverPostedEvents());
    platform::Pedometer::setSourceForTesting(nullptr);
    platform::CurrentLocation::setSourceForTesting({}, {});
    place_lookup::setGeocoderForTesting({});
    platform::Clock::useSystem();
    platform::Calendar::timeZoneMayHaveChanged();
  }
};

TEST_F(SleepAndLocationTest, TheLastFinishedWindow) {
  struct Case {
    // Bed and wake are minutes since midnight, and the window is in hours from the start of the
    // test day, so -1 is 23:00 the evening before.
    int bed, wake;
    double nowHours;
    std::optional<std::pair<double, double>> window;
  };
  const Case cases[] = {
      {23 * 60, 7 * 60, 8, std::make_pair(-1.0, 7.0)},          // across midnight
      {23 * 60, 7 * 60, 6, std::make_pair(-25.0, -17.0)},       // today's wake still ahead
      {23 * 60, 7 * 60, 6 + 59 / 60.0, std::make_pair(-25.0, -17.0)},
      {23 * 60, 7 * 60, 7, std::make_pair(-1.0, 7.0)},          // a wake equal to now is not in the future
      {60, 9 * 60, 10, std::make_pair(1.0, 9.0)},               // inside one day
      {7 * 60, 7 * 60, 10, std::nullopt},
  };
  for (const Case &c : cases) {
    // A bedtime later than the wake time belongs to the day before. For 23:00 to 07:00 asked at
    // 06:00, today's wake is still ahead, so the window moves back a whole day, from -1 and 7 to
    // -25 and -17. Equal times give no window.
    const auto window = Hub::sleepWindow(c.bed, c.wake, at(c.nowHours));
    ASSERT_EQ(window.has_value(), c.window.has_value()) << c.nowHours;
    if (window) EXPECT_EQ(*window, std::make_pair(at(c.window->first), at(c.window->second))) << c.nowHours;
  }
}

TEST_F(SleepAndLocationTest, EvaluationGatesAndTheConclusiveCall) {
  platform::Clock::setFixed(at(8));
  Hub hub;
  int calls = 0;
  std::optional<bool> hit;
  // Counts the calls as well as keeping the answer, so a completion that should not run, or runs
  // twice, is noticed.
  const auto completion = [&](bool h) {
    ++calls;
    hit = h;
  };
  // Unreadable times, no window, motion off, no pedometer: nothing at all.
  hub.evaluateSleep(QStringLiteral("24:00"), QStringLiteral("07:00"), 10, completion);
  hub.evaluateSleep(QStringLiteral("07:00"), QStringLiteral("07:00"), 10, completion);
  pedometer->available = false;
  hub.evaluateSleep(QStringLiteral("23:00"), QStringLiteral("07:00"), 10, completion);
  // Each gate is closed alone and opened again, so the next call is stopped by its own condition.
  pedometer->available = true;
  platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), false);
  hub.evaluateSleep(QStringLiteral("23:00"), QStringLiteral("07:00"), 10, completion);
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_FALSE(hub.isEvaluatingSleep.get());
  EXPECT_FALSE(hub.latestSleepResult.get());
  EXPECT_TRUE(pedometer->queries().empty());

  // A quiet night: the window's 48 ten-minute buckets are queried.
  platform::UserDefaults::standard().set(QString::fromLatin1(kMotionAccessAllowedKey), true);
  // The hour may be written without its leading zero. The window ended at 07:00 and now is 08:00,
  // so none of its buckets is cut: 8 hours are 480 minutes, or 48 buckets.
  hub.evaluateSleep(QStringLiteral("23:00"), QStringLiteral("7:00"), 10, completion);
  EXPECT_TRUE(hub.isEvaluatingSleep.get());
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub.isEvaluatingSleep.get(); }));
  // The completion may still be queued when the flag drops, and a second one would show up here.
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  const auto queries = pedometer->queries();
  ASSERT_EQ(queries.size(), 48u);
  EXPECT_EQ(queries.front().from, at(-1));
  EXPECT_EQ(queries.back().to, at(7));
  // Where the judging rule is not built in, the buckets are still loaded, but no result is set and
  // the completion is not called. Where it is, a night without steps counts as a hit.
  EXPECT_EQ(hub.latestSleepResult.get().has_value(), judgingBuilt());
  EXPECT_EQ(calls, judgingBuilt() ? 1 : 0);
  if (calls) EXPECT_EQ(hit, true);
}

TEST_F(SleepAndLocationTest, LocationFromTheReceiverAndItsPlaceName) {
  vantry_test::NmeaReceiver receiver(
      vantry_test::nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
      vantry_test::nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W"));
  ASSERT_TRUE(receiver.listen());
  platform::CurrentLocation::setSourceForTesting(QStringLiteral("nmea"), receiver.parameters());
  const auto place = [](std::optional<QString> name, std::optional<QString> locality) {
    MapPlacemark p;
    p.name = std::move(name);
    p.locality = std::move(locality);
    return p;
  };
  std::vector<MapPlacemark> places{place(QStringLiteral("Marienplatz"), QStringLiteral("München"))};
  int lookups = 0;
  // Answers inside the call from the captured list, so a test changes the next lookup by changing
  // the list and can check the name right after.
  place_lookup::setGeocoderForTesting([&](ui::Coordinate, place_lookup::GeocodeAnswer answer) {
    ++lookups;
    answer(places);
  });
  const auto refreshed = [&](Hub &hub) {
    // Counting around the call shows that a refresh asks the geocoder exactly once.
    const int before = lookups;
    hub.refreshLocationName();
    EXPECT_EQ(lookups, before + 1);
  };
  Hub hub;
  EXPECT_EQ(hub.locationName.get(), QStringLiteral("Unknown"));
  hub.requestLocationAuthorization();
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub.currentLocation.get().has_value(); }));
  EXPECT_EQ(hub.locationStatus.get(), Status::authorizedAlways);
  // NMEA gives degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes, and 7.038 /
  // 60 = 0.1173.
  EXPECT_NEAR(hub.currentLocation.get()->latitude, 48.1173, 1e-6);
  // No refresh was asked for yet, so the arriving position started the lookup by itself.
  EXPECT_EQ(hub.locationName.get(), QStringLiteral("Marienplatz, München"));

  // A placemark with neither name nor locality resets the text, whereas an empty list of
  // placemarks further down leaves it alone.
  places = {place(std::nullopt, std::nullopt)};
  refreshed(hub);
  EXPECT_EQ(hub.locationName.get(), QStringLiteral("Unknown"));
  places = {place(std::nullopt, QStringLiteral("München"))};
  refreshed(hub);
  EXPECT_EQ(hub.locationName.get(), QStringLiteral("München"));
  // No placemark keeps the name; an empty update clears the location only.
  places.clear();
  refreshed(hub);
  hub.didUpdateLocations({});
  EXPECT_FALSE(hub.currentLocation.get());
  EXPECT_EQ(hub.locationName.get(), QStringLiteral("München"));
}

TEST_F(SleepAndLocationTest, StatusMappingAndTheErrorLine) {
  Hub hub;
  const platform::Error denied(QStringLiteral("kCLErrorDomain"), platform::CurrentLocation::denied,
                               QStringLiteral("Location access was denied."));
  const platform::Error unknown(QStringLiteral("kCLErrorDomain"), platform::CurrentLocation::locationUnknown,
                                QStringLiteral("The current location is not known."));
  ::testing::internal::CaptureStdout();
  hub.locationAnswered(unknown, true);
  EXPECT_EQ(hub.locationStatus.get(), Status::notDetermined);
  hub.locationAnswered(denied, false);
  EXPECT_EQ(hub.locationStatus.get(), Status::denied);
  // A position proves access, so it lifts even the denied status set just before.
  hub.locationAnswered(platform::LocationFix{1, 2, 5, at(0)}, true);
  EXPECT_EQ(hub.locationStatus.get(), Status::authorizedAlways);
  hub.locationAnswered(unknown, false);
  EXPECT_EQ(hub.locationStatus.get(), Status::authorizedAlways) << "a missed fix keeps the grant";
  // Three of the four answers were errors, but one line is printed, and the denial is not in it.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Location error: The current location is not known.\n");

  // Changes other than to authorized only change the status.
  for (const Status s : {Status::authorizedWhenInUse, Status::denied}) {
    hub.locationAuthorizationChanged(s);
    EXPECT_EQ(hub.locationStatus.get(), s);
  }
  // The position from the earlier fix outlives both status changes, the denied one included.
  EXPECT_EQ(hub.currentLocation.get()->latitude, 1);

  // No position source at all: not determined, and the line.
  platform::CurrentLocation::setSourceForTesting(QStringLiteral("no-such-plugin"), {});
  Hub fresh;
  ::testing::internal::CaptureStdout();
  fresh.requestLocation();
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
  EXPECT_EQ(fresh.locationStatus.get(), Status::notDetermined);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Location error: Location services are not available.\n");
}

TEST_F(SleepAndLocationTest, TheMotionGateWritesItsKeyOnce) {
  // SetUp has stored the key as allowed, so it is cleared to let the gate write it for the first
  // time.
  platform::UserDefaults::resetForTesting();
  UserHabit walk;
  walk.verificationMethod.type = VerificationType::stepCount;  // no method list: the single method counts
  UserHabit read;
  read.verificationMethod.type = VerificationType::location;
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  // Inode and modification time together notice a file that was replaced as well as one rewritten
  // in place. A missing file gives a pair of -1.
  const auto fileStamp = [&] {
    struct stat st {};
    if (::stat(defaults.filePath().toLocal8Bit().constData(), &st) != 0) return std::pair<qint64, qint64>{-1, -1};
    return std::pair<qint64, qint64>{qint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  };
  // With the first argument false the habits do not matter; with it true, a habit verified by
  // location alone does not ask for motion access.
  EXPECT_FALSE(habitsNeedMotionAccess(false, {walk}));
  EXPECT_FALSE(habitsNeedMotionAccess(true, {read}));
  // One habit that counts steps is enough, wherever it stands in the list.
  syncMotionAccessAllowed(true, {read, walk});
  EXPECT_TRUE(motionAccessAllowed());
  const auto written = fileStamp();
  // The list differs from the one before but leads to the same outcome, and it is the outcome that
  // decides whether the file is touched.
  syncMotionAccessAllowed(true, {walk});
  EXPECT_EQ(fileStamp(), written) << "the same outcome is not written again";
  syncMotionAccessAllowed(false, {walk});
  EXPECT_FALSE(motionAccessAllowed());
  EXPECT_NE(fileStamp(), written);
}

TEST_F(SleepAndLocationTest, ProteinGivesNoReadingRatherThanZero) {
  // The outer optional tells whether the handler was called, the inner one whether there was a
  // reading. A reading of 0 would fill the inner one and fail the last check.
  std::optional<std::optional<int>> answer;
  HealthProteinReader::shared().readTodayProteinGrams([&](std::optional<int> grams) { answer = grams; });
  ASSERT_TRUE(answer) << "answers before it returns";
  EXPECT_FALSE(*answer);
}

}  // namespace
}  // namespace vantry::testing
