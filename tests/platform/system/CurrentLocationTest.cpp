// The current location read by QtPositioning's NMEA plug-in from a local
// socket, as a GPS receiver on the network would send it.
#include "platform/system/CurrentLocation.h"

#include "support/NmeaReceiver.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Location = platform::CurrentLocation;

namespace {

using vantry_test::Receiver;
using vantry_test::sentence;

class CurrentLocationTest : public ::testing::Test {
 protected:
  void TearDown() override { Location::setSourceForTesting({}, {}); }

  // Points the source at the receiver, starts one request and runs the event loop until the
  // callback has filled result.
  static platform::Result<platform::LocationFix> requestFrom(Receiver &receiver, int timeoutMs) {
    Location::setSourceForTesting(QStringLiteral("nmea"), receiver.parameters());
    std::optional<platform::Result<platform::LocationFix>> result;
    Location::request([&](platform::Result<platform::LocationFix> r) { result = std::move(r); }, timeoutMs);
    // The answer must come later through the event loop, even when it is a failure, so callers
    // never see their callback run inside request().
    EXPECT_FALSE(result) << "answered inside the call";
    EXPECT_TRUE(vantry_test::runUntil([&] { return result.has_value(); }));
    return result.value_or(platform::Result<platform::LocationFix>());
  }
};

TEST_F(CurrentLocationTest, AFixFromTheReceiver) {
  // 48°07.038' N, 11°31.000' E at 12:35:19 UTC on 23 March 2024.
  Receiver receiver(sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                    sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W"));
  ASSERT_TRUE(receiver.listen());
  const auto fix = requestFrom(receiver, 20000);
  ASSERT_TRUE(fix.ok()) << fix.error().localizedDescription().toStdString();
  // NMEA packs degrees and minutes together: 4807.038 is 48 + 7.038/60 = 48.1173, and 01131.000 is
  // 11 + 31/60 = 11.516667.
  EXPECT_NEAR(fix->latitude, 48.1173, 1e-6);
  EXPECT_NEAR(fix->longitude, 11.516667, 1e-6);
  // GPGGA carries a time but no date; the day comes from 230324 in GPRMC. Midnight of that day is
  // 1711152000, and 12:35:19 adds 45319 seconds.
  EXPECT_EQ(fix->timestamp, platform::Date::fromUnixSeconds(1711197319));
  EXPECT_EQ(receiver.clients(), 1);
}

TEST_F(CurrentLocationTest, NoFixBeforeTheTimeOutIsLocationUnknown) {
  // Status "V": the receiver has no fix yet.
  Receiver receiver(sentence("GPRMC,123519,V,,,,,,,230324,,"));
  ASSERT_TRUE(receiver.listen());
  // Nothing but the time-out can end this request, so it is kept short; the 20 seconds above are
  // just an upper bound.
  const auto fix = requestFrom(receiver, 500);
  ASSERT_FALSE(fix.ok());
  EXPECT_EQ(fix.error().code, Location::locationUnknown);
}

}  // namespace
