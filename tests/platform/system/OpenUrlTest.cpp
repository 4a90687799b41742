// Opening an address through a stand-in xdg-open on the PATH: the address goes
// out as one argument, and a run that found no program is reported once, with
// a sentence for the person.
#include "platform/system/OpenUrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Report {
  QUrl url;
  QString sentence;
};

class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bin.isValid());
    path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    previous = platform::setOpenUrlFailureHandler([this](const QUrl &url, const QString &sentence) {
      reports.push_back({url, sentence});
    });
  }
  void TearDown() override {
    platform::setOpenUrlFailureHandler(previous);
    qputenv("PATH", path);
  }
  // An xdg-open that writes its argument to `<name>.arg` and exits with `code`.
  void standIn(int code) {
    // Written beside and moved in, so a run still reading the old one keeps it.
    QFile script(bin.filePath(QStringLiteral("xdg-open.new")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/$(printf '%s' \"$1\" | md5sum | "
                                "cut -c1-8).arg\"\nexit %1\n")
                     .arg(code)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.rename(bin.filePath(QStringLiteral("xdg-open"))));
  }
  // Runs the event loop until `done` or a bound far beyond any start-up.
  static bool waitUntil(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  QStringList argumentsSeen() const {
    QStringList seen;
    for (const QString &f : QDir(bin.path()).entryList({QStringLiteral("*.arg")})) {
      QFile file(bin.filePath(f));
      if (file.open(QIODevice::ReadOnly)) seen.push_back(QString::fromUtf8(file.readAll()));
    }
    return seen;
  }

  QTemporaryDir bin{QDir::home().filePath(QStringLiteral("open-url-XXXXXX"))};
  QByteArray path;
  platform::OpenUrlFailureHandler previous;
  std::vector<Report> reports;
};

TEST_F(OpenUrlTest, AnAddressNothingOpensIsReportedWithASentence) {
  standIn(3);  // xdg-open's "a required tool could not be found"
  const QUrl site(QStringLiteral("https://vantry.test/a b?x=1&y=2"));
  EXPECT_TRUE(platform::openUrl(site));
  ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
  EXPECT_EQ(reports[0].url, site);
  EXPECT_TRUE(reports[0].sentence.contains(QStringLiteral("no web browser"))) << reports[0].sentence.toStdString();
  EXPECT_EQ(argumentsSeen(), QStringList{site.toString(QUrl::FullyEncoded)}) << "one argument, encoded";

  const QUrl mail(QStringLiteral("mailto:friend@vantry.test"));
  platform::openUrl(mail);
  ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
  EXPECT_TRUE(reports[1].sentence.contains(QStringLiteral("mailto:"))) << reports[1].sentence.toStdString();
}

TEST_F(OpenUrlTest, AnAddressOpenedIsNotReported) {
  standIn(0);
  const QUrl opened(QStringLiteral("https://vantry.test/opened"));
  platform::openUrl(opened);
  ASSERT_TRUE(waitUntil([&] { return argumentsSeen().size() == 1; }));
  // A later failure is heard, and only it: the opened address was not reported.
  standIn(4);
  const QUrl failed(QStringLiteral("https://vantry.test/failed"));
  platform::openUrl(failed);
  ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].url, failed);
}

}  // namespace
