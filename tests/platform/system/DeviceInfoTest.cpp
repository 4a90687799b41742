// Device facts, with hostnamed played on a private bus the test starts, and
// without it; os-release and the firmware strings from a folder the test fills.
#include "platform/system/DeviceInfo.h"

#include "support/ServedProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace DeviceInfo = platform::DeviceInfo;

namespace {

using Served = vantry_test::ServedProcess;

class DeviceInfoTest : public ::testing::Test {
 protected:
  QTemporaryDir dir{QDir::homePath() + QStringLiteral("/device-XXXXXX")};
  // Declared after dir so that it is destroyed first, while the folder it was started with still
  // exists.
  Served bus;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(bus.startBus(dir.path())) << bus.firstLine.toStdString();
    DeviceInfo::setSystemBusForTesting(bus.firstLine);
    // The root folder is not created here, so a test that never calls put() has no firmware
    // strings or os-release to fall back on.
    DeviceInfo::setRootForTesting(dir.filePath(QStringLiteral("root")));
  }
  void TearDown() override {
    DeviceInfo::setSystemBusForTesting({});
    DeviceInfo::setRootForTesting({});
  }

  // Waits for the "ready" line before returning, so a test does not query the bus too early. The
  // caller keeps the returned pointer for as long as it needs the service.
  std::unique_ptr<Served> serveHostnamed(const QString &pretty, const QString &model) {
    auto service = std::make_unique<Served>();
    EXPECT_TRUE(service->start(QStringLiteral(HOSTNAME_SERVICE), {bus.firstLine, pretty, model}));
    EXPECT_EQ(service->firstLine, "ready");
    return service;
  }

  // Takes an absolute system path and places it under the test's root: "/etc/os-release" lands in
  // root/etc/os-release. A second call for the same path replaces the text.
  void put(const QString &relative, const QByteArray &text) {
    const QString path = dir.filePath(QStringLiteral("root") + relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
};

TEST_F(DeviceInfoTest, ComputerNameIsThePrettyNameElseTheHostName) {
  // Two empty names would compare equal below and prove nothing.
  ASSERT_FALSE(DeviceInfo::hostName().isEmpty());
  // Nobody owns hostnamed's name on this bus.
  EXPECT_EQ(DeviceInfo::computerName(), DeviceInfo::hostName());

  {
    const auto hostnamed = serveHostnamed(QStringLiteral("  Ada\u2019s Laptop \n"), QStringLiteral("ThinkPad X1"));
    // Blanks and the line break around the pretty name are trimmed off.
    EXPECT_EQ(DeviceInfo::computerName(), QStringLiteral("Ada\u2019s Laptop"));
    EXPECT_EQ(DeviceInfo::model(), "ThinkPad X1");
  }
}

// The pretty name is a single space: it counts as empty because trimming comes before the check.
TEST_F(DeviceInfoTest, AnEmptyPrettyNameFallsBackToTheHostName) {
  const auto hostnamed = serveHostnamed(QStringLiteral(" "), QString());
  EXPECT_EQ(DeviceInfo::computerName(), DeviceInfo::hostName());
}

TEST_F(DeviceInfoTest, ModelAndReleaseFromTheFirmwareAndOsRelease) {
  struct Row {
    const char *name;
    QByteArray productName, productVersion;
    QString model;
  };
  const std::vector<Row> rows = {
      {"name only", "OptiPlex 7090\n", "", "OptiPlex 7090"},
      {"marketing name in the version", "20XW0055GE\n", "ThinkPad X1 Carbon Gen 9\n", "ThinkPad X1 Carbon Gen 9"},
      {"maker's placeholder", "To Be Filled By O.E.M.\n", "To Be Filled By O.E.M.\n", ""},
      {"placeholder version", "B450M-A\n", "System Version\n", "B450M-A"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    put("/sys/class/dmi/id/product_name", row.productName);
    put("/sys/class/dmi/id/product_version", row.productVersion);
    // No hostnamed runs here, so the files decide. A usable version wins over the name, an empty
    // or placeholder version falls back to the name, and two placeholders give an empty model.
    EXPECT_EQ(DeviceInfo::model(), row.model);
  }

  put("/etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
                         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
  EXPECT_EQ(DeviceInfo::osRelease(), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(DeviceInfo::osVersion(), "12");
  put("/etc/os-release", "NAME=\"Tiny \\\"Linux\\\"\"\nVERSION_ID=3.1\n");
  // Without PRETTY_NAME the release is put together from NAME and VERSION_ID. Escaped quotes
  // inside a value are unescaped, and an unquoted value such as 3.1 is read as well.
  EXPECT_EQ(DeviceInfo::osRelease(), "Tiny \"Linux\" 3.1");
}

}  // namespace
