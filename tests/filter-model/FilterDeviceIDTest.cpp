/*
 * Checks how the filter's device id is found, created and kept in the app-group suite and the
 * Keychain. The cases set up one or both stores, or a machine-id file, through the shared fixture,
 * call current(), and then look at what was stored. An id in the suite wins, then a Keychain copy,
 * then one minted from the machine id, and a random one is the last resort. The Keychain is
 * written in the background, so a case has to wait for it before reading the copy back.
 */
#include "FilterModelFixture.h"

#include "platform/core/UserDefaultsDate.h"

#include <QRegularExpression>

namespace vantry::testing {
namespace {

class FilterDeviceIDTest : public FilterModelTest {
 protected:
  QString key(const char *k) const { return QString::fromLatin1(k); }
  // The copy is written behind the id's first use.
  std::optional<QString> keychainItem() {
    FilterDeviceID::waitForKeychain();
    return FilterDeviceID::readKeychain();
  }
  // Writes straight to the service and account that FilterDeviceID uses, so a case can plant or
  // change the copy without going through current().
  void putKeychain(const QString &id) {
    platform::Keychain::write(QString::fromLatin1(FilterDeviceID::kKeychainService),
                              QString::fromLatin1(FilterDeviceID::kKeychainAccount), id.toUtf8());
  }
};

TEST_F(FilterDeviceIDTest, DigestTextHasAUuidShapeWithoutVersionBits) {
  // The first 16 bytes of the SHA-256 digest become the groups, in upper case. The digest of "abc"
  // starts ba7816bf 8f01cfea 414140de 5dae2223, and CFEA and 4141 come through unaltered, where a
  // standard UUID would have version and variant bits set.
  EXPECT_EQ(sha256UUIDString(QStringLiteral("abc")), QStringLiteral("BA7816BF-8F01-CFEA-4141-40DE5DAE2223"));
  static const QRegularExpression shape(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  for (const QString &text : {QString(), QStringLiteral("vantry.filter.device/x"), QStringLiteral("\u00e9\u00e8")})
    EXPECT_TRUE(shape.match(sha256UUIDString(text)).hasMatch());
}

TEST_F(FilterDeviceIDTest, FreshInstallMintsFromTheMachineId) {
  writeMachineId("0123456789abcdef0123456789abcdef\n");
  // The file's trailing newline is not part of the hashed text.
  const QString expected = sha256UUIDString(QStringLiteral("vantry.filter.device/0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(FilterDeviceID::current(), expected);
  EXPECT_EQ(suite()->string(key(FilterAppGroupKeys::kDeviceId)), expected);
  EXPECT_EQ(keychainItem(), expected);
  EXPECT_EQ(FilterDeviceID::keychainStatus(), 0);
  const auto origin = FilterDeviceID::storedOrigin();
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->first, FilterDeviceID::Origin::mintedFromHardwareAnchor);
  EXPECT_EQ(origin->second, now());
}

TEST_F(FilterDeviceIDTest, WithoutAMachineIdARandomIdIsMinted) {
  const QString id = FilterDeviceID::current();
  EXPECT_EQ(id.size(), 36);
  EXPECT_EQ(id, id.toUpper());
  EXPECT_EQ(FilterDeviceID::storedOrigin()->first, FilterDeviceID::Origin::mintedRandom);
  EXPECT_EQ(FilterDeviceID::current(), id);
}

TEST_F(FilterDeviceIDTest, TheSuiteIdWinsAndTheKeychainIsCheckedOncePerProcess) {
  suite()->set(key(FilterAppGroupKeys::kDeviceId), QStringLiteral("SUITE-ID"));
  putKeychain(QStringLiteral("OTHER-ID"));
  EXPECT_EQ(FilterDeviceID::current(), QStringLiteral("SUITE-ID"));
  // The differing Keychain copy has been overwritten with the suite's id.
  EXPECT_EQ(keychainItem(), QStringLiteral("SUITE-ID"));
  // The id was neither minted nor restored here, so no origin is recorded.
  EXPECT_FALSE(FilterDeviceID::storedOrigin());

  putKeychain(QStringLiteral("CHANGED-LATER"));
  // This second call leaves the Keychain alone, which is why CHANGED-LATER survives below.
  EXPECT_EQ(FilterDeviceID::current(), QStringLiteral("SUITE-ID"));
  EXPECT_EQ(keychainItem(), QStringLiteral("CHANGED-LATER"));

  suite()->set(key(FilterAppGroupKeys::kDeviceId), QString());
  EXPECT_EQ(FilterDeviceID::current(), QString());
}

TEST_F(FilterDeviceIDTest, ALostSuiteIdIsRestoredFromTheKeychain) {
  // A machine id is present, so minting would be possible; the Keychain copy still comes first.
  writeMachineId("abc");
  putKeychain(QStringLiteral("KEPT-ID"));
  EXPECT_EQ(FilterDeviceID::current(), QStringLiteral("KEPT-ID"));
  EXPECT_EQ(suite()->string(key(FilterAppGroupKeys::kDeviceId)), QStringLiteral("KEPT-ID"));
  EXPECT_EQ(FilterDeviceID::storedOrigin()->first, FilterDeviceID::Origin::restoredFromKeychain);
  EXPECT_EQ(FilterDeviceID::keychainStatus(), 0);
}

TEST_F(FilterDeviceIDTest, OriginWithoutADateReadsAsTheDistantPast) {
  suite()->set(key(FilterAppGroupKeys::kDeviceIdOrigin), QStringLiteral("mintedRandom"));
  EXPECT_EQ(FilterDeviceID::storedOrigin()->second, platform::Date::distantPast());
  // A plain number under the date key is not taken for a date, so the fallback stays.
  suite()->set(key(FilterAppGroupKeys::kDeviceIdOriginAt), 5.0);
  EXPECT_EQ(FilterDeviceID::storedOrigin()->second, platform::Date::distantPast());
  suite()->set(key(FilterAppGroupKeys::kDeviceIdOrigin), QStringLiteral("minted"));
  EXPECT_FALSE(FilterDeviceID::storedOrigin());
}

}  // namespace
}  // namespace vantry::testing
