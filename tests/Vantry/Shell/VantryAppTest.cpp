/*
 * Calls the app's static entry points (init with launch switches, the instance message handler,
 * the scripted QA run) and checks what they leave behind in process-wide state: user defaults, the
 * habit list, the notification delegate and the error banner. These singletons outlive a test, so
 * each test sets the state it reads before acting, and the tests that call init detach the
 * notification delegate afterwards. Work that finishes later, such as a message from another
 * process or a banner entry, is polled for with runUntil before anything is asserted about it.
 */
#include "Shell/VantryApp.h"

#include "Account/AuthManager.h"
#include "Developer/QAUITour.h"
#include "Habits/HabitController.h"
#include "Health/AppNotificationCoordinator.h"
#include "Shell/GlobalErrorStore.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include "support/Waits.h"

#include "platform/system/SingleInstance.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace vantry;

TEST(VantryApp, ResetAllDataSignsOutAndEmptiesTheHabits) {
  auto &defaults = platform::UserDefaults::standard();
  defaults.set("is_logged_in", true);
  defaults.set("user_id", QStringLiteral("u1"));
  defaults.set("user_email", QStringLiteral("a@b.c"));
  // A display setting that must survive: it shows that the reset removes chosen keys and does not
  // wipe the defaults.
  defaults.set("habits.gridColumns", 3);
  UserHabit habit;
  habit.templateName = QStringLiteral("Drink Water");
  HabitController::shared().habits = {habit};

  QStringList lines;
  platform::setLogSink([&](platform::LogLevel, const QString &m) { lines << m; });
  VantryApp::init(LaunchSwitches::parse({"vantry", "-resetAllData"}));
  // The sink refers to the local list, so it is replaced before the test returns; a later log line
  // would otherwise append to a destroyed object.
  platform::setLogSink({});

  EXPECT_FALSE(defaults.contains("is_logged_in"));
  EXPECT_FALSE(defaults.contains("user_id"));
  EXPECT_FALSE(defaults.contains("user_email"));
  EXPECT_EQ(defaults.integer("habits.gridColumns"), 3);  // display settings stay
  EXPECT_FALSE(AuthManager::shared().isLoggedIn());
  EXPECT_TRUE(HabitController::shared().habits().empty());
  EXPECT_TRUE(VantryApp::currentHabitKinds().empty());  // the pre-render saw the emptied list
  // Notifications are routed from the start: alarm snooze and stop, pokes and the rest.
  EXPECT_EQ(platform::NotificationCenter::current().delegate(), &AppNotificationCoordinator::shared());
  // The coordinator would otherwise stay the delegate for the tests that run after this one.
  platform::NotificationCenter::current().setDelegate(nullptr);
}

// A second `vantry -resetAllData` resets the app that is running: the message
// goes over the instance socket from another process, and the window comes back.
TEST(VantryApp, TheResetSentToARunningAppResetsIt) {
  auto &defaults = platform::UserDefaults::standard();
  defaults.set("is_logged_in", true);
  defaults.set("user_id", QStringLiteral("u1"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A socket in a temporary folder keeps this test apart from an app instance running on the same
  // machine.
  const QString socket = dir.filePath(QStringLiteral("instance.sock"));
  platform::SingleInstance running(socket);
  int broughtForward = 0;
  ASSERT_EQ(running.claim({QStringLiteral("activate")},
                          [&](const QString &message) {
                            VantryApp::handleInstanceMessage(message, [&] { ++broughtForward; });
                          }),
            platform::SingleInstance::Role::Listening);

  QProcess second;
  second.start(QStringLiteral(INSTANCE_SENDER), {socket, QString::fromLatin1(VantryApp::kResetMessage)});
  // Receiver and waiting code share this process, so there are two waits: one for the sender to
  // exit, and one for the reset it asked for, which may be handled after the sender is gone.
  ASSERT_TRUE(vantry_test::runUntil([&] { return second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(vantry_test::runUntil([&] { return !defaults.contains("is_logged_in"); }));
  EXPECT_FALSE(defaults.contains("user_id"));
  EXPECT_FALSE(AuthManager::shared().isLoggedIn());
  // One message calls the activation callback exactly once.
  EXPECT_EQ(broughtForward, 1);
}

TEST(VantryApp, HabitKindsFollowTheHabitList) {
  UserHabit water, walk;
  water.templateName = QStringLiteral("Drink Water");
  walk.templateName = QStringLiteral("Anything");
  // The name says nothing about walking, so the step goal is what makes this a walk habit.
  walk.stepGoal = 8000;
  HabitController::shared().habits = {water, walk, water};
  // One kind per habit in list order, with the repeated water habit kept: duplicates are not
  // merged.
  EXPECT_EQ(VantryApp::currentHabitKinds(),
            (std::vector<HabitObjectKind>{HabitObjectKind::water, HabitObjectKind::walk, HabitObjectKind::water}));
}

TEST(VantryApp, CancelledQaStartRunsNothing) {
  // The counters read at the end live in the shared tour, so it must start fresh for zero to mean
  // that nothing ran.
  QAUITour::resetSharedForTesting();
  platform::CancellationToken token;
  // A QCoro task starts running at the call and returns at its first suspension, so the token is
  // cancelled while the run is already waiting, not before it began.
  QCoro::Task<> run = VantryApp::runScriptedQA(true, true, token);
  token.cancel();  // during the wait before the flows
  QCoro::waitFor(run);
  EXPECT_EQ(QAUITour::shared().authTestsStarted(), 0);
  EXPECT_EQ(QAUITour::shared().toursStarted(), 0);
}

// A start tidies the app's folders and tells the person, in the error banner,
// where a store of theirs was set aside and which save a planted link refused.
TEST(VantryApp, AStartTidiesTheFoldersAndTellsWhereAStoreWentOrWhichSaveWasRefused) {
  GlobalErrorStore::resetSharedForTesting();
  // Ten minutes, so that no banner entry dismisses itself while the test is still polling for
  // both.
  GlobalErrorStore::shared().autoDismissSeconds = 600;
  const QString entries = platform::Paths::documentPath(QStringLiteral("habit_entries.json"));
  platform::Paths::ensureDir(platform::Paths::documentsDir());
  {
    QFile planted(entries);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    // One byte over the store's limit is enough to make it unreadable, whatever the content. The
    // enclosing scope closes the file before it is read.
    ASSERT_TRUE(planted.resize(platform::store_limits::habitEntries.maxBytes + 1));
  }
  const QString left = entries + QStringLiteral(".k3Jd9Q");
  {
    QFile f(left);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ::chmod(QFile::encodeName(platform::Paths::documentsDir()).constData(), 0755);
  // Found while the start reads its stores (before or after the banner is there).
  EXPECT_EQ(platform::DocumentStore::readJson(entries, platform::store_limits::habitEntries).state,
            platform::DocumentStore::ReadState::Unreadable);
  VantryApp::init(LaunchSwitches::parse({"vantry"}));
  platform::NotificationCenter::current().setDelegate(nullptr);
  EXPECT_FALSE(QFileInfo::exists(left));
  struct stat folder {};
  ASSERT_EQ(::stat(QFile::encodeName(platform::Paths::documentsDir()).constData(), &folder), 0);
  // The mask drops the file type and keeps the permission and special bits, so this shows 0755
  // narrowed to exactly 0700.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);

  const QString link = platform::Paths::documentPath(QStringLiteral("linked.json"));
  // The link's target does not exist. A write that followed the link would create it, which the
  // last file check below would notice.
  ASSERT_TRUE(QFile::link(platform::Paths::home() + QStringLiteral("/elsewhere.json"), link));
  EXPECT_FALSE(platform::DocumentStore::writeAtomically(link, "[]"));

  auto &errors = GlobalErrorStore::shared().errors;
  ASSERT_TRUE(vantry_test::runUntil([&] { return errors.get().size() >= 2; }));
  // The newest error comes first: the refused save happened after the unreadable store was found,
  // so it sits at index 0.
  const AppError &refused = errors.get()[0];
  const AppError &setAside = errors.get()[1];
  EXPECT_EQ(setAside.severity, ErrorSeverity::warning);
  EXPECT_EQ(setAside.shortMessage, QStringLiteral("Couldn't read your habit entries"));
  EXPECT_TRUE(setAside.fullMessage.contains(entries + QStringLiteral(".unreadable-"))) << setAside.fullMessage.toStdString();
  EXPECT_EQ(refused.shortMessage, QStringLiteral("Couldn't save linked.json"));
  EXPECT_TRUE(refused.fullMessage.startsWith(link + QStringLiteral(" is a symbolic link")));
  EXPECT_FALSE(QFileInfo::exists(platform::Paths::home() + QStringLiteral("/elsewhere.json")));
  GlobalErrorStore::resetSharedForTesting();
}
