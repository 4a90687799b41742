#include "Health/HomePlaceStore.h"
#include "Health/LocationAccessGate.h"

#include "support/Waits.h"

#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

namespace vantry::location_gate_test {

namespace {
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
  HomePlaceStore::shared().removeHome(QStringLiteral("someone"));
  HomePlaceStore::shared().setHome(home, QString());  // the anonymous file

  defaults().remove(QStringLiteral("user_id"));
  syncLocationAccessAllowed(true, {});
  EXPECT_TRUE(defaults().boolValue(kKey, false)) << "no user id: the anonymous home decides";

  defaults().set(QStringLiteral("user_id"), QStringLiteral("someone"));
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

}  // namespace vantry::location_gate_test
