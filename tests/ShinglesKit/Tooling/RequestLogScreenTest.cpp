// The request log screen over a capture in the temporary home.
#include "ShinglesKit/src/APIRequestLogView.h"

#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/core/Paths.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace shingles {
namespace {

class RequestLogScreen : public ::testing::Test {
 protected:
  void record(qint64 status, bool billed, std::optional<qint64> left, const QString &path, double secondsIn) {
    log.record(QStringLiteral("sync"), QStringLiteral("SyncEngine.pull"), QStringLiteral("GET"), path, status, billed, left,
               platform::Date::fromUnixSeconds(1'715'765'400 + secondsIn));
  }
  // The value shown beside a tally's label.
  QString tally(ui::testing::Harness &h, const QString &label) {
    const ui::testing::Element name = h.findText(label);
    const auto values = h.findAll([&](const ui::testing::Element &e) {
      return !e.text().isEmpty() && e.text() != label && std::abs(e.frame().center().y() - name.frame().center().y()) < 2 &&
             e.frame().left() > name.frame().right();
    });
    return values.empty() ? QString() : values.back().text();
  }
  ui::testing::Harness open() {
    return ui::testing::Harness(ui::NavigationStack(APIRequestLogView{{}, &log}), {600, 780});
  }

  QTemporaryDir dir{platform::Paths::home() + QStringLiteral("/log-XXXXXX")};
  GitHubRequestLog log{dir.filePath(QStringLiteral("github-request-log.jsonl"))};
};

TEST_F(RequestLogScreen, AnEmptyCaptureReadsZeroEverywhere) {
  ui::testing::Harness h = open();
  h.update();
  EXPECT_EQ(tally(h, "Recorded"), "0");
  EXPECT_EQ(tally(h, "Refused / net errors"), "0 / 0");
  EXPECT_TRUE(h.findText("No requests recorded yet."));
  EXPECT_TRUE(h.findText("GitHub Request Log"));
}

TEST_F(RequestLogScreen, TalliesCountEveryRequestAndRowsRunNewestFirst) {
  record(200, true, 4987, QStringLiteral("/repos/o/r/contents/queue/a.json"), 0);
  record(304, false, std::nullopt, QStringLiteral("/repos/o/r/git/trees/main"), 1);
  record(GitHubRequestRecord::statusRefused, false, std::nullopt, QStringLiteral("/repos/o/r/contents/queue"), 2);
  record(GitHubRequestRecord::statusNetworkError, false, std::nullopt, QStringLiteral("/repos/o/r/contents/b.json"), 3);
  record(404, false, 4986, QStringLiteral("/repos/o/r/contents/missing.json"), 4.25);
  ui::testing::Harness h = open();
  h.update();
  EXPECT_EQ(tally(h, "Recorded"), "5");
  EXPECT_EQ(tally(h, "Billed"), "1");
  EXPECT_EQ(tally(h, "Free 304s"), "1");
  EXPECT_EQ(tally(h, "Refused / net errors"), "1 / 1");
  EXPECT_FALSE(h.findText("No requests recorded yet."));
  EXPECT_LT(h.findText("404").frame().y(), h.findText("200 billed").frame().y());
  EXPECT_TRUE(h.findText("4987 left"));
  EXPECT_TRUE(h.findText("09:30:04.250"));  // the test's UTC
  EXPECT_TRUE(h.findText("SyncEngine.pull  [sync]"));
  EXPECT_TRUE(matchesReference(h, "request-log", {.scale = 2}));
}

TEST_F(RequestLogScreen, CopyTakesTheWholeCaptureAndClearEmptiesBoth) {
  record(200, true, 10, QStringLiteral("/repos/o/r/contents/a.json"), 0);
  ui::testing::Harness h = open();
  h.update();
  // A request made after the screen loaded is still in the report.
  record(304, false, std::nullopt, QStringLiteral("/repos/o/r/contents/late.json"), 1);
  h.tap(h.find("request-log-copy"));
  h.update();
  EXPECT_EQ(h.find("request-log-copy").label(), "Copied");
  EXPECT_TRUE(platform::Pasteboard::string().contains(QStringLiteral("late.json")));
  h.advance(10);  // no timer turns it back
  EXPECT_EQ(h.find("request-log-copy").label(), "Copied");

  h.tap(h.find("request-log-clear"));
  h.update();
  EXPECT_EQ(h.find("request-log-copy").label(), "Copy");
  EXPECT_EQ(tally(h, "Recorded"), "0");
  EXPECT_TRUE(h.findText("No requests recorded yet."));
  EXPECT_TRUE(log.snapshot().empty());
}

// The rows are kept from pass to pass while the capture shown and the local
// zone stay the same; a refresh shows what was recorded since, and a new zone
// reads every time again. (A capture longer than the window: its rows are a
// lazy list's.)
TEST_F(RequestLogScreen, RowsAreKeptUntilTheCaptureOrTheZoneChanges) {
  const QByteArray oldZone = qgetenv("TZ");
  for (int i = 0; i < 40; ++i) record(200, true, 10, QStringLiteral("/repos/o/r/contents/%1.json").arg(i), 0);
  ui::testing::Harness h = open();
  h.update();
  h.update();  // the rows of what the screen loaded as it appeared
  const auto kept = h.host().keptSubtreeCount();
  h.host().invalidate();
  h.update();
  EXPECT_GT(h.host().keptSubtreeCount(), kept);

  record(304, false, std::nullopt, QStringLiteral("/repos/o/r/contents/late.json"), 1);
  h.key(Qt::Key_R, Qt::ControlModifier);
  h.update();
  EXPECT_TRUE(h.findText("/repos/o/r/contents/late.json"));
  EXPECT_EQ(tally(h, "Recorded"), "41");

  qputenv("TZ", "Asia/Kathmandu");
  h.host().invalidate();
  h.update();
  EXPECT_TRUE(h.findText("15:15:00.000"));
  EXPECT_FALSE(h.findText("09:30:00.000"));
  qputenv("TZ", oldZone);
  tzset();
}

// A row's time reads as Qt's local time does, in zones east and west of UTC
// and across a change to summer time.
TEST(RequestLogTime, ReadsAsQtsLocalTime) {
  const QByteArray oldZone = qgetenv("TZ");
  for (const char *zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kathmandu"}) {
    qputenv("TZ", zone);
    for (const qint64 ms : {0LL, 1'715'765'400'123LL, 1'711'846'799'999LL, 1'711'846'800'000LL, 1'730'595'599'042LL}) {
      const platform::Date at = platform::Date::fromUnixSeconds(double(ms) / 1000);
      const QDateTime local = QDateTime::fromMSecsSinceEpoch(at.toMSecsSinceEpoch()).toLocalTime();
      EXPECT_EQ(APIRequestLogView::timeText(at), local.toString(QStringLiteral("HH:mm:ss.zzz"))) << zone << " " << ms;
    }
  }
  qputenv("TZ", oldZone);
  tzset();
}

}  // namespace
}  // namespace shingles
