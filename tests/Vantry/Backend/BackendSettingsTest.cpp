// The backend setting: the environment first, then user defaults; no built-in value.
#include "Backend/BackendSettings.h"

#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

// The environment and the standard user defaults belong to the whole process, so the fixture
// restores the first and clears its two keys from the second after each test.
class BackendSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedUrl_ = qgetenv("VANTRY_BACKEND_URL");
    savedKey_ = qgetenv("VANTRY_BACKEND_ANON_KEY");
  }
  void TearDown() override {
    // qgetenv returns an empty array for an unset variable, so such a variable may come back set
    // but empty, which the setting treats as no value.
    qputenv("VANTRY_BACKEND_URL", savedUrl_);
    qputenv("VANTRY_BACKEND_ANON_KEY", savedKey_);
    // Values left here would be picked up by a later test that relies on an empty variable.
    platform::UserDefaults::standard().apply({}, {"VANTRY_BACKEND_URL", "VANTRY_BACKEND_ANON_KEY"});
  }
  QByteArray savedUrl_, savedKey_;
};

TEST_F(BackendSettingsTest, EnvironmentThenUserDefaults) {
  struct Row {
    const char *name;
    const char *envUrl;
    // Null removes the key from the defaults instead of storing an empty string.
    const char *defaultsUrl;
    QString url;
  };
  // An accepted address loses its trailing slashes, be it one or two. A refused one becomes an
  // empty string, and that is what makes isConfigured() false.
  const std::vector<Row> rows = {
      {"environment wins", "https://env.example/", "https://defaults.example", "https://env.example"},
      {"empty environment falls back", "", "https://defaults.example//", "https://defaults.example"},
      {"nothing set", "", nullptr, ""},
      {"not an http address", "ftp://files.example", nullptr, ""},
      {"no host", "https://", nullptr, ""},
      // Passwords and tokens would cross the network in clear.
      {"http to another machine", "http://backend.example", nullptr, ""},
      {"http to a private address", "http://192.168.1.5:54321", nullptr, ""},
      {"http to this machine", "http://127.0.0.1:54321", nullptr, "http://127.0.0.1:54321"},
      {"http to localhost", "http://localhost:8000", nullptr, "http://localhost:8000"},
      {"http to IPv6 loopback", "http://[::1]:8000", nullptr, "http://[::1]:8000"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    qputenv("VANTRY_BACKEND_URL", row.envUrl);
    // Emptied so that the key has to come from the defaults. Address and key are looked up
    // separately: in the first row the address is the environment's and the key is the defaults'.
    qputenv("VANTRY_BACKEND_ANON_KEY", "");
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (row.defaultsUrl) defaults.set(QStringLiteral("VANTRY_BACKEND_URL"), QString::fromLatin1(row.defaultsUrl));
    else defaults.remove(QStringLiteral("VANTRY_BACKEND_URL"));
    defaults.set(QStringLiteral("VANTRY_BACKEND_ANON_KEY"), QStringLiteral("anon-from-defaults"));
    // Read again for every row; a result kept from the row before would fail the next one.
    const BackendSettings s = BackendSettings::current();
    EXPECT_EQ(s.projectURL, row.url);
    EXPECT_EQ(s.isConfigured(), !row.url.isEmpty());
    EXPECT_EQ(s.anonKey, QStringLiteral("anon-from-defaults"));
  }
}

// The local backend keeps what is sent to it here: the feedback page says so
// instead of promising a developer's reply. Another backend on a loopback
// address (a hosted stack run for development) is no local backend.
TEST_F(BackendSettingsTest, OnlyTheLocalBackendIsOnThisComputer) {
  // Builds a key in the three-part form of a JWT. The first and last parts are the same for every
  // issuer, so only the "iss" claim in the middle tells the keys apart. That part is base64url
  // without padding, as the format requires.
  const auto key = [](const char *issuer) {
    const QByteArray claims = QByteArray("{\"iss\":\"") + issuer + "\",\"role\":\"anon\"}";
    return QByteArray("eyJhbGciOiJIUzI1NiJ9.") + claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
           ".c2lnbmF0dXJl";
  };
  struct Row {
    const char *url;
    QByteArray key;
    bool here;
  };
  // Two things must hold together: a loopback host and an issuer that marks a local backend. Each
  // false row breaks at least one of them. The host has to be compared whole, since
  // 127.0.0.1.example only begins like a loopback address, and a key that cannot be read as a
  // token counts as not local.
  for (const Row &row : std::vector<Row>{{"http://127.0.0.1:54380", key("vantry-local-backend"), true},
                                         {"http://localhost:54380", key("vantry-local-backend"), true},
                                         {"http://[::1]:54380", key("fake-backend"), true},
                                         {"http://127.0.0.1:54321", key("supabase-demo"), false},
                                         {"http://localhost:54321", "not-a-token", false},
                                         {"https://project.example", key("vantry-local-backend"), false},
                                         {"https://127.0.0.1.example", key("vantry-local-backend"), false},
                                         {"", key("vantry-local-backend"), false}}) {
    SCOPED_TRACE(std::string(row.url) + " " + row.key.toStdString());
    qputenv("VANTRY_BACKEND_URL", row.url);
    qputenv("VANTRY_BACKEND_ANON_KEY", row.key);
    EXPECT_EQ(BackendSettings::current().isOnThisComputer(), row.here);
  }
}

}  // namespace
}  // namespace vantry::testing
