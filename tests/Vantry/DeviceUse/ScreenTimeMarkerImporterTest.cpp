/*
 * Runs the importer on real marker files and checks the calendar records, the files left behind
 * and the log lines. The fixture clears the container and the record file, signs in as u1 and
 * collects the importer's log. Tests write markers with write(), call importPendingMarkers for the
 * whole folder or importMarker for one file, then read the result back with recordsOf. A marker is
 * removed once its record is stored and stays if the import fails.
 */
#include "Account/AuthManager.h"
#include "Habits/VerificationCalendarStore.h"
#include "Health/ScreenTimeMarkerImporter.h"

#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantry;

namespace {
class MarkerImport : public ::testing::Test {
 protected:
  // Starts without a container folder, which the missing-container test relies on; write() creates
  // it when needed.
  void SetUp() override {
    QDir(platform::Paths::screenTimeGroupDir()).removeRecursively();
    QFile::remove(platform::Paths::documentPath(QLatin1String(VerificationCalendarStore::kFileName)));
    // Only the importer's own lines: other services log their set-up once per process.
    previous_ = platform::setLogSink([this](platform::LogLevel, const QString &m) {
      if (m.startsWith(QLatin1String("[ScreenTimeMarkerImporter]"))) logged << m;
    });
    AuthManager::shared().currentUserId.set(QStringLiteral("u1"));
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it must be replaced before the fixture is
    // destroyed.
    platform::setLogSink(previous_);
    AuthManager::shared().currentUserId.set(std::nullopt);
  }
  static QString folder() { return platform::Paths::screenTimeGroupDir() + QStringLiteral("/verification_markers"); }
  // Replaces an existing file of that name. The QFile closes on return, so the bytes are on disk
  // before the importer reads them. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  static QString write(const QString &name, const QByteArray &bytes) {
    QDir().mkpath(folder());
    QFile f(folder() + u'/' + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // Switches the shared store to this user as a side effect and reads that user's list afresh.
  static std::vector<VerificationRecord> recordsOf(const QString &user) {
    VerificationCalendarStore::shared().loadForUser(user);
    return VerificationCalendarStore::shared().records.get();
  }
  QStringList logged;
  platform::LogSink previous_;
};

const QByteArray kUnder = R"({"timestamp":763603200,"dateString":"2025-03-14","withinLimit":true,"version":1})";
}  // namespace

TEST_F(MarkerImport, ImportsMarkersAsRecordsAndRemovesThem) {
  write(QStringLiteral("screen_time_verification_a.json"), kUnder);
  // Same valid content, but without the name prefix, so the importer must leave it alone.
  write(QStringLiteral("notes.json"), kUnder);
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  const auto records = recordsOf(QStringLiteral("u1"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].timestamp, platform::Calendar::date(2025, 3, 14));
  EXPECT_TRUE(records[0].isVerified);
  EXPECT_EQ(records[0].taskDescription, QStringLiteral("Screen time: under limit"));
  EXPECT_EQ(records[0].aiResponse, QStringLiteral("Automatic screen time verification"));
  EXPECT_FALSE(records[0].imageFileName);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("notes.json")});
  EXPECT_TRUE(logged.contains(QStringLiteral("[ScreenTimeMarkerImporter] Screen time verified for 2025-03-14")));
  EXPECT_EQ(logged.last(), QStringLiteral("[ScreenTimeMarkerImporter] Imported 1 marker(s)."));

  logged.clear();
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  EXPECT_TRUE(logged.isEmpty()) << "no marker left, nothing to say";
}

TEST_F(MarkerImport, DecodesTheFieldsItNeeds) {
  // The timestamp must be present and a number, while dateString may have another format and
  // version may be absent. Failing cases have no description; the loop moves on before it would be
  // read.
  struct Case {
    const char *json;
    bool imports;
    const char *description;
  } cases[] = {
      {R"({"timestamp":1,"dateString":"2025-03-14","withinLimit":false})", true, "Screen time: exceeded"},
      {R"({"dateString":"2025-03-14","withinLimit":true})", false, nullptr},
      {R"({"timestamp":"2025-03-14T00:00:00Z","dateString":"2025-03-14","withinLimit":true})", false, nullptr},
      {R"({"timestamp":1,"dateString":"14.03.2025","withinLimit":true})", true, "Screen time: under limit"},
      {"{not json", false, nullptr},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    // A new name for each case: failed markers stay in the folder, and the record id depends on
    // the name.
    const QString name = QStringLiteral("screen_time_verification_%1").arg(n++);
    const QString path = write(name, c.json);
    // Records pile up over the loop, so each case is measured by growth: the total goes 1, 1, 1,
    // 2, 2.
    const std::size_t before = recordsOf(QStringLiteral("u1")).size();
    ScreenTimeMarkerImporter::shared().importMarker(path, QStringLiteral("u1"));
    const auto records = recordsOf(QStringLiteral("u1"));
    EXPECT_EQ(records.size(), before + (c.imports ? 1 : 0));
    EXPECT_EQ(QFile::exists(path), !c.imports) << "a failed marker stays";
    if (!c.imports) {
      EXPECT_TRUE(logged.last().startsWith(QStringLiteral("[ScreenTimeMarkerImporter] Failed to import marker ") + name));
      continue;
    }
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto &r) {
      return r.id == QUuid::fromString(ScreenTimeMarkerImporter::markerRecordId(name, c.json));
    });
    ASSERT_NE(it, records.end());
    EXPECT_EQ(it->taskDescription, QString::fromLatin1(c.description));
    if (!it->isVerified) EXPECT_EQ(it->aiResponse, QStringLiteral("Screen time exceeded threshold"));
  }
}

TEST_F(MarkerImport, SignedOutRecordsGoToTheGuestList) {
  AuthManager::shared().currentUserId.set(std::nullopt);
  // Counted before the import, so the test holds whatever the list contains already.
  const std::size_t before = recordsOf(QString()).size();
  write(QStringLiteral("screen_time_verification_guest"), kUnder);
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  EXPECT_EQ(recordsOf(QString()).size(), before + 1);
}

// A marker that could not be removed after its import is not stored a second
// time; FIFOs, symlinks and oversized files are refused without blocking.
TEST_F(MarkerImport, ImportsEachMarkerOnceAndReadsOnlySmallRegularFiles) {
  const QString path = write(QStringLiteral("screen_time_verification_kept"), kUnder);
  ScreenTimeMarkerImporter::shared().importMarker(path, QStringLiteral("u1"));
  // Same name and same bytes give the same record id, so the second import adds no record but
  // still removes the file.
  write(QStringLiteral("screen_time_verification_kept"), kUnder);  // as if the delete had failed
  ScreenTimeMarkerImporter::shared().importMarker(path, QStringLiteral("u1"));
  EXPECT_EQ(recordsOf(QStringLiteral("u1")).size(), 1u);
  EXPECT_FALSE(QFile::exists(path));

  const QString fifo = folder() + QStringLiteral("/screen_time_verification_fifo");
  // Opening a FIFO for reading normally waits for a writer, so an importer that did not check the
  // file type would hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString target = write(QStringLiteral("elsewhere.json"), kUnder);
  const QString link = folder() + QStringLiteral("/screen_time_verification_link");
  ASSERT_TRUE(QFile::link(target, link));
  QByteArray big = kUnder;
  // Inserted just after the opening brace, the padding leaves the JSON valid, so only the size can
  // be the reason for refusal.
  big.insert(1, QByteArray(R"("pad":")") + QByteArray(70 * 1024, 'x') + "\",");
  const QString large = write(QStringLiteral("screen_time_verification_large"), big);
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  EXPECT_EQ(recordsOf(QStringLiteral("u1")).size(), 1u);
  EXPECT_TRUE(QFile::exists(fifo));
  // exists() would follow the link and report on its target; isSymLink() looks at the link itself.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFile::exists(large));
  // The number counts the marker files tried, here the FIFO, the link and the large file, not the
  // records added.
  EXPECT_EQ(logged.last(), QStringLiteral("[ScreenTimeMarkerImporter] Imported 3 marker(s)."));
}

TEST_F(MarkerImport, MissingContainerOrFolderImportsNothing) {
  // Three stages: no container gives one log line, a container without the marker folder is
  // silent, and so is an empty folder.
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  EXPECT_EQ(logged, QStringList{QStringLiteral("[ScreenTimeMarkerImporter] No App Group container: group.com.vantry.screentime")});
  logged.clear();
  QDir().mkpath(platform::Paths::screenTimeGroupDir());
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  QDir().mkpath(folder());
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  EXPECT_TRUE(logged.isEmpty());
  EXPECT_NE(ScreenTimeMarkerImporter::markerRecordId(QStringLiteral("a"), "x"),
            ScreenTimeMarkerImporter::markerRecordId(QStringLiteral("b"), "x"));
}
