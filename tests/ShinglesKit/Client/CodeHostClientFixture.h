// A repository client against the fake code host on a fixed clock: the host
// listening with its repository, the client's settings and token, and a request
// log of the test's own.
#pragma once

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Date.h"
#include "platform/core/Paths.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace shingles_testing {

// The fixed clock's start.
inline const platform::Date kCodeHostClientStart = platform::Date::fromUnixSeconds(1'767'000'000);

// Runs repository clients against a fake host under a fixed clock. SetUp starts the host, points
// the API base at it through the environment and stores the token, after which a test calls
// newClient() and blocks on its tasks with run(). The clock and the environment variable are
// process-wide, so TearDown puts both back.
class CodeHostClientFixture : public ::testing::Test {
 protected:
  explicit CodeHostClientFixture(QString logName) : logName_(std::move(logName)) {}

  fake::FakeCodeHost host;
  shingles::ShinglesConfig config;
  std::unique_ptr<shingles::GitHubRequestLog> log;

  void SetUp() override {
    platform::Clock::setFixed(kCodeHostClientStart);
    ASSERT_TRUE(host.listen());
    host.addRepository();
    qputenv(shingles::GitHubShinglesClient::kApiBaseSetting, host.url().toUtf8());
    config.githubRepo = QString::fromLatin1(fake::FakeCodeHost::kDefaultRepo);
    config.githubBranch = QString::fromLatin1(fake::FakeCodeHost::kDefaultBranch);
    config.patKey = QStringLiteral("github_pat_for_tests");
    config.shinglesPath = QStringLiteral("shingles");
    storeToken(QString::fromLatin1(fake::FakeCodeHost::kDefaultToken));
    // These folders are on disk and outlive a test, so what an earlier one left could answer in
    // place of the host.
    for (const char *dir : {"Cache", "ShingleImages"})
      QDir(platform::Paths::documentPath(QString::fromLatin1(dir))).removeRecursively();
    const QString logPath = platform::Paths::documentPath(logName_);
    QFile::remove(logPath);
    log = std::make_unique<shingles::GitHubRequestLog>(logPath);
  }
  void TearDown() override {
    qunsetenv(shingles::GitHubShinglesClient::kApiBaseSetting);
    platform::Clock::useSystem();
  }

  void storeToken(const QString &token) {
    // Waits for the write, so a client made right after this finds the token stored.
    shingles::ShinglesSecrets::shared().set(config.patKey, token);
    shingles::ShinglesSecrets::shared().waitForWrites();
  }

  std::unique_ptr<shingles::GitHubShinglesClient> newClient() {
    auto client = std::make_unique<shingles::GitHubShinglesClient>(config);
    // The client gets a raw pointer to the fixture's log: clients of one test share it and must be
    // gone before the fixture is.
    client->setRequestLog(log.get());
    return client;
  }

  template <class T>
  static T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }

 private:
  QString logName_;
};

}  // namespace shingles_testing
