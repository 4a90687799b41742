/*
 * Tests when the app wants location access, how that answer is stored and how often it leads to a
 * location request. The rule test calls locationAccessNeeded directly, while the other two go
 * through syncLocationAccessAllowed and read the answer back from UserDefaults. Those two share
 * the stored user_id, the decision key and the homes in HomePlaceStore, which outlive a single
 * test. They therefore set the id and homes they need first and remove the id at the end.
 */
#include "Health/HomePlaceStore.h"
#include "Health/LocationAccessGate.h"

#include "Health/PlaceLookup.h"
#include "Health/VerificationController.h"

#include "support/NmeaReceiver.h"
#include "support/Waits.h"

#include "platform/system/CurrentLocation.h"

#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

namespace vantry::location_gate_test {

namespace {
// Sets the method list and the single method separately, so that a case can make the two disagree
// and show which one the rule reads.
UserHabit habit(std::vector<VerificationType> methods, VerificationType single) {
  UserHabit h;
  h.id = QUuid::createUuid();
  for (VerificationType t : methods) {
    VerificationMethod m;
    m.type = t;
    h.verificationMethods.push_back(m);
  }
  h.verificationMethod.type = single;
  return h;
}
platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }
const QString kKey = QStringLiteral("location_access_allowed");
}  // namespace

TEST(LocationAccessGate, Rule) {
  using T = VerificationType;
  // A signed-in user needs access with a home or with a habit verified by location. A habit's
  // single method counts just when its list is empty: {} with location gives true, {video} with
  // location gives false. One matching habit is enough, even behind one that does not match.
  const struct {
    const char *what;
    bool signedIn;
    std::vector<UserHabit> habits;
    bool hasHome;
    bool expected;
  } cases[] = {
      {"signed out, home and location habit", false, {habit({T::location}, T::location)}, true, false},
      {"home, no location habit", true, {habit({T::manual}, T::manual)}, true, true},
      {"empty list, single method location", true, {habit({}, T::location)}, false, true},
      {"list without location, single location", true, {habit({T::video}, T::location)}, false, false},
      {"second habit verifies by location", true, {habit({T::manual}, T::manual), habit({T::video, T::location}, T::video)}, false, true},
      {"nothing", true, {}, false, false},
  };
  for (const auto &c : cases) EXPECT_EQ(locationAccessNeeded(c.signedIn, c.habits, c.hasHome), c.expected) << c.what;
}

TEST(LocationAccessGate, StoresTheDecisionForTheStoredUser) {
  HabitLocation home;
  home.latitude = 52.5;
  home.longitude = 13.4;
  // A home left under this id by an earlier run would turn the false expected further down into
  // true.
  HomePlaceStore::shared().removeHome(QStringLiteral("someone"));
  HomePlaceStore::shared().setHome(home, QString());  // the anonymous file

  defaults().remove(QStringLiteral("user_id"));
  syncLocationAccessAllowed(true, {});
  // The fallback passed to boolValue is the opposite of the expected value, here and below, so a
  // key that was never written fails the check.
  EXPECT_TRUE(defaults().boolValue(kKey, false)) << "no user id: the anonymous home decides";

  defaults().set(QStringLiteral("user_id"), QStringLiteral("someone"));
  // The anonymous home is still stored at this point, so the false shows that a known user is
  // judged by the home under their own id.
  syncLocationAccessAllowed(true, {});
  EXPECT_FALSE(defaults().boolValue(kKey, true));

  HomePlaceStore::shared().setHome(home, QStringLiteral("someone"));
  syncLocationAccessAllowed(false, {});
  EXPECT_FALSE(defaults().boolValue(kKey, true)) << "signed out is always false";
  syncLocationAccessAllowed(true, {});
  EXPECT_TRUE(defaults().boolValue(kKey, false));

  defaults().remove(QStringLiteral("user_id"));
  HomePlaceStore::shared().removeHome(QString());
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
}

// Each location request of the run opens one connection to the receiver.
TEST(LocationAccessGate, OnlyTheFirstYesOfARunAsks) {
  vantry_test::NmeaReceiver receiver(
      vantry_test::nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
      vantry_test::nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W"));
  ASSERT_TRUE(receiver.listen());
  platform::CurrentLocation::setSourceForTesting(QStringLiteral("nmea"), receiver.parameters());
  place_lookup::setGeocoderForTesting([](ui::Coordinate, place_lookup::GeocodeAnswer answer) { answer({}); });
  // When the tests share a process, the one above has already synced a yes, which could have used
  // up the one request of the run.
  resetLocationAccessAskedForTesting();
  defaults().set(QStringLiteral("user_id"), QStringLiteral("gate-user"));
  HomePlaceStore::shared().removeHome(QStringLiteral("gate-user"));
  using T = VerificationType;
  const std::vector<UserHabit> byLocation{habit({T::location}, T::location)};
  const std::vector<UserHabit> manual{habit({T::manual}, T::manual)};

  syncLocationAccessAllowed(false, byLocation);  // no: nothing asked
  syncLocationAccessAllowed(true, manual);
  syncLocationAccessAllowed(true, byLocation);  // the first yes asks
  ASSERT_TRUE(vantry_test::runUntil([&] { return receiver.clients() == 1; }));
  // Later calls of the run, through a no and back, ask nothing more.
  const struct {
    bool signedIn;
    const std::vector<UserHabit> &habits;
    bool decision;
  } later[] = {{true, byLocation, true}, {true, manual, false}, {true, byLocation, true},
               {false, byLocation, false}, {true, byLocation, true}};
  for (const auto &call : later) {
    syncLocationAccessAllowed(call.signedIn, call.habits);
    EXPECT_EQ(defaults().boolValue(kKey, !call.decision), call.decision);
  }
  // A request of our own, made after those calls, is answered after any of theirs had connected.
  bool answered = false;
  platform::CurrentLocation::request([&](platform::Result<platform::LocationFix>) { answered = true; });
  ASSERT_TRUE(vantry_test::runUntil([&] { return answered; }));
  // One connection comes from the first yes and one from the request just above; a repeated
  // request in the loop would raise the count.
  EXPECT_EQ(receiver.clients(), 2);

  // The receiver is a local of this test, so the source pointing at it has to go before the test
  // ends.
  platform::CurrentLocation::setSourceForTesting({}, {});
  place_lookup::setGeocoderForTesting({});
  VerificationController::resetSharedForTesting();
  defaults().remove(QStringLiteral("user_id"));
  EXPECT_TRUE(vantry_test::deliverPostedEvents());
}

}  // namespace vantry::location_gate_test
