/*
 * Exercises local storage and its supporting pieces against real files, child processes and a
 * scripted keyring. Most suite tests write through one UserDefaults object and check through a
 * fresh one on the same path, so that the file is judged and not the writer's memory. The log
 * sink, the standard suites and the keychain backend are shared by the whole process, so tests
 * that swap them put them back or reset them, and most suite tests use a file name of their own.
 * Races between programs are played by two objects on one path or by helper executables whose
 * paths come in as macros.
 */
#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

#include "support/ScriptedKeyring.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {
// Outlives each CaptureLog and is emptied by the next one, so a test finds only the lines logged
// since its own capture began.
QStringList capturedLines;
// The destructor installs an empty sink, not the one that was there before, so captures must not
// be nested.
struct CaptureLog {
  CaptureLog() {
    capturedLines.clear();
    setLogSink([](LogLevel, const QString &m) { capturedLines << m; });
  }
  ~CaptureLog() { setLogSink({}); }
};

// Runs f on a disk that takes no more: files may not grow past a few bytes.
template <class F>
auto onAFullDisk(F f) {
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once it is
  // ignored, the write fails with an error that the store can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tight = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards. It holds for
  // every thread, a background writer included. A suite with one small key fits in 64 bytes; a
  // value of 4096 characters does not.
  tight.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &tight);
  // The result is kept so that the limit and the signal handler are restored before returning,
  // which means f must return a value.
  const auto result = f();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  return result;
}
}  // namespace

TEST(Paths, FollowTheEnvironment) {
  EXPECT_TRUE(Paths::documentsDir().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
  // An empty suite name selects defaults.json; a named suite becomes a file of that name in the
  // same folder.
  EXPECT_EQ(Paths::defaultsFile(QString()), qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantry/defaults.json");
  EXPECT_EQ(Paths::defaultsFile(QString::fromLatin1(UserDefaults::kAppGroupSuite)),
            qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantry/R7TX3MP2WQ.com.vantry.filter.json");
}

TEST(DocumentStore, MissingOkAndUnreadableFiles) {
  CaptureLog capture;
  const QString path = Paths::documentPath(QStringLiteral("sample.json"));
  // A file that was never written is told apart from a damaged one, and nothing is set aside for
  // it.
  EXPECT_EQ(DocumentStore::readJson(path, store_limits::smallFile).state, DocumentStore::ReadState::Missing);

  ASSERT_TRUE(DocumentStore::writeJson(path, QJsonDocument(QJsonArray{1, 2})));
  auto ok = DocumentStore::readJson(path, store_limits::smallFile);
  ASSERT_EQ(ok.state, DocumentStore::ReadState::Ok);
  EXPECT_EQ(ok.document.array().size(), 2);

  // A broken file is kept aside, never overwritten, and the caller starts empty.
  ASSERT_TRUE(DocumentStore::writeAtomically(path, "{not json"));
  // The read itself moves the file away, which is why the path is already free on the next line.
  EXPECT_EQ(DocumentStore::readJson(path, store_limits::smallFile).state, DocumentStore::ReadState::Unreadable);
  EXPECT_FALSE(QFile::exists(path));
  const QStringList aside = QDir(Paths::documentsDir()).entryList({"sample.json.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(Paths::documentPath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{not json");
  EXPECT_FALSE(capturedLines.filter("could not be decoded").isEmpty());

  // Valid JSON of the wrong shape counts as unreadable when the caller says so.
  ASSERT_TRUE(DocumentStore::writeAtomically(path, "[1]"));
  // "[1]" parses, so only this check turns it down. It sees the parsed document, and its refusal
  // has the same effect as broken JSON.
  auto wrongShape = DocumentStore::readJson(path, store_limits::smallFile, [](const QJsonDocument &d) { return d.isObject(); });
  EXPECT_EQ(wrongShape.state, DocumentStore::ReadState::Unreadable);
  // The second file set aside gets a name of its own, so the first one is still there.
  EXPECT_EQ(QDir(Paths::documentsDir()).entryList({"sample.json.unreadable-*"}).size(), 2);
}

TEST(Json, ListDecodingSkipsOnlyTheBadRecord) {
  CaptureLog capture;
  // Two records fail in different ways: "x" is an object whose n is not a number, and 7 is no
  // object at all. The values 1 and 3 around them survive in order, and the log counts both
  // failures together.
  const QJsonArray array{QJsonObject{{"n", 1}}, QJsonObject{{"n", "x"}}, 7, QJsonObject{{"n", 3}}};
  auto items = json::decodeList<int>(array, [](const QJsonValue &v) -> std::optional<int> {
    if (!v.isObject()) return std::nullopt;
    return json::int32(v.toObject(), QLatin1StringView("n"));
  });
  EXPECT_EQ(items, (std::vector<int>{1, 3}));
  EXPECT_FALSE(capturedLines.filter("skipped 2").isEmpty());
}

TEST(Json, TypedReadsAreStrict) {
  const QJsonObject o{{"i", 3.0}, {"f", 3.5}, {"s", "t"}, {"b", true}, {"d", 10.5},
                      {"iso", "2024-03-01T08:00:00Z"}, {"u", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"}};
  // A number counts as an integer only if it has no fraction: 3.0 reads as 3, while 3.5 gives
  // nothing instead of being rounded.
  EXPECT_EQ(json::integer(o, QLatin1StringView("i")), 3);
  EXPECT_FALSE(json::integer(o, QLatin1StringView("f")));
  // Types are not converted: a number asked for as a string gives an empty optional.
  EXPECT_FALSE(json::string(o, QLatin1StringView("i")));
  EXPECT_EQ(json::boolean(o, QLatin1StringView("b")), true);
  EXPECT_EQ(json::referenceDate(o, QLatin1StringView("d"))->timeIntervalSinceReferenceDate(), 10.5);
  EXPECT_TRUE(json::isoDate(o, QLatin1StringView("iso")));
  // The text form is upper case whatever case was stored, so compare identifiers in that form.
  EXPECT_EQ(json::uuidText(*json::uuid(o, QLatin1StringView("u"))), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
  EXPECT_FALSE(json::uuid(o, QLatin1StringView("s")));
}

TEST(UserDefaults, TypedValuesRoundTripThroughTheFile) {
  auto &d = UserDefaults::standard();
  d.set("habits.gridColumns", 3);
  d.set("user_id", QStringLiteral("abc"));
  d.set("flag", true);
  // The explicit length matters because the first byte is zero: without it the array would end up
  // empty. Bytes such as 0xff also show that data need not be valid text.
  d.setData("blob", QByteArray("\x00\x01\xff", 3));
  // The standard suite is fetched anew after the reset, so the values below have to come from the
  // file.
  UserDefaults::resetForTesting();
  auto &again = UserDefaults::standard();
  EXPECT_EQ(again.integer("habits.gridColumns"), 3);
  EXPECT_EQ(again.string("user_id"), QStringLiteral("abc"));
  EXPECT_TRUE(again.boolValue("flag"));
  EXPECT_EQ(again.data("blob"), QByteArray("\x00\x01\xff", 3));
  again.remove("flag");
  EXPECT_FALSE(again.contains("flag"));
  // The second argument is what a key that is not there reads as.
  EXPECT_EQ(again.integer("missing", 2), 2);
}

TEST(UserDefaults, SuitesAreSeparateFiles) {
  UserDefaults::standard().set("k", 1);
  UserDefaults::appGroup().set("k", 2);
  EXPECT_EQ(UserDefaults::standard().integer("k"), 1);
  EXPECT_EQ(UserDefaults::appGroup().integer("k"), 2);
  EXPECT_TRUE(QFile::exists(Paths::defaultsFile(QString::fromLatin1(UserDefaults::kAppGroupSuite))));
}

TEST(UserDefaults, TwoProcessesWritingOneSuiteKeepEachOthersKeys) {
  const QString path = Paths::defaultsFile(QStringLiteral("shared"));
  constexpr int kKeys = 60;
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int writer = 0; writer < 2; ++writer) {
    writers.push_back(std::make_unique<QProcess>());
    writers.back()->setProcessChannelMode(QProcess::ForwardedChannels);
    // The second argument becomes the key prefix and the third the number of keys, giving p0.k0 to
    // p1.k59. Both writers are started before either is waited for, so that their writes can
    // overlap.
    writers.back()->start(QStringLiteral(DEFAULTS_WRITER), {path, QString::number(writer), QString::number(kKeys)});
  }
  for (const auto &writer : writers) {
    ASSERT_TRUE(writer->waitForFinished(120000)) << writer->errorString().toStdString();
    EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer->exitCode(), 0);
  }
  UserDefaults reader(path);
  // With 60 keys from each writer the suite must hold 120. A writer that saved its own outdated
  // copy would drop keys of the other and leave fewer.
  EXPECT_EQ(reader.keys().size(), 2 * kKeys);
  EXPECT_EQ(reader.integer("p0.k59"), 59);
  EXPECT_EQ(reader.integer("p1.k0"), 0);
}

TEST(UserDefaults, SeesAnotherWriterAndTellsObservers) {
  const QString path = Paths::defaultsFile(QStringLiteral("observed"));
  UserDefaults mine(path);
  UserDefaults other(path);
  QStringList heard;
  mine.addObserver([&](const QStringList &keys) { heard << keys; });
  mine.set("a", 1);
  other.set("b", 2);  // another writer: `mine` must not drop "b" on its next write
  // This write has to take in "b" from the file first, and the observer of `mine` is told of that
  // key as well as its own.
  mine.set("c", 3);
  EXPECT_EQ(mine.integer("b"), 2);
  // `other` has written nothing since "c" arrived, so a plain read must notice the changed file
  // too.
  EXPECT_EQ(other.integer("c"), 3);
  EXPECT_TRUE(heard.contains("a"));
  EXPECT_TRUE(heard.contains("b"));
  EXPECT_TRUE(heard.contains("c"));
}

// A write that changes nothing (a key removed that is not there, a value set
// again) leaves the file as it is: each write is a flush the caller waits on.
// A real change is still written.
TEST(UserDefaults, AWriteThatChangesNothingLeavesTheFileAlone) {
  const QString path = Paths::defaultsFile(QStringLiteral("unchanged"));
  // A save that replaces the file gives the path a new inode, so an equal number shows that no
  // such save took place. Zero stands for no file.
  const auto inode = [&path] {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  UserDefaults d(path);
  ASSERT_TRUE(d.set("a", 1));
  const ino_t written = inode();
  ASSERT_NE(written, ino_t(0));
  EXPECT_TRUE(d.remove("absent"));
  EXPECT_TRUE(d.set("a", 1));
  // Setting a null value removes the key. As "gone" was never there, this too changes nothing and
  // still counts as success.
  EXPECT_TRUE(d.set("gone", QJsonValue()));
  EXPECT_EQ(inode(), written);
  EXPECT_EQ(d.integer("a"), 1);
  ASSERT_TRUE(d.set("a", 2));
  EXPECT_NE(inode(), written);
  UserDefaults again(path);
  EXPECT_EQ(again.integer("a"), 2);
}

TEST(UserDefaults, UnreadableSuiteIsKeptAside) {
  CaptureLog capture;
  const QString path = Paths::defaultsFile(QStringLiteral("broken"));
  ASSERT_TRUE(DocumentStore::writeAtomically(path, "garbage"));
  UserDefaults d(path);
  // The garbled suite reads as empty instead of failing, and the set that follows starts a new
  // file at the same path.
  EXPECT_FALSE(d.contains("x"));
  d.set("x", 1);
  EXPECT_EQ(QDir(Paths::configDir()).entryList({"broken.json.unreadable-*"}).size(), 1);
  EXPECT_EQ(UserDefaults(path).integer("x"), 1);
}

TEST(UserDefaults, AFailedWriteChangesNothingAndSaysSo) {
  const QString path = Paths::defaultsFile(QStringLiteral("full"));
  UserDefaults d(path);
  ASSERT_TRUE(d.set("kept", 1));
  QStringList heard;
  d.addObserver([&](const QStringList &keys) { heard << keys; });
  // The failed set must leave three things as they were: the values in memory, the observers,
  // which hear nothing, and the file, which still holds just "kept".
  EXPECT_FALSE(onAFullDisk([&] { return d.set("big", QString(4096, u'x')); }));
  EXPECT_FALSE(d.contains("big"));
  EXPECT_EQ(d.integer("kept"), 1);
  EXPECT_FALSE(heard.contains("big"));
  EXPECT_EQ(UserDefaults(path).keys(), QStringList{"kept"});
}

TEST(UserDefaults, DeferredWritesReadBackAtOnceAndNeverLandAfterANewerWrite) {
  const QString path = Paths::defaultsFile(QStringLiteral("deferred"));
  UserDefaults d(path);
  UserDefaults other(path);
  // Gives the later deferred null something to remove, so the removal itself is tested.
  d.setSoon("gone", 1);
  for (int tick = 0; tick <= 1000; ++tick) {
    d.setSoon("slider", tick);
    // The value may not have reached the file yet, so the read must prefer the newest pending one.
    ASSERT_EQ(d.integer("slider"), tick);
    if (tick == 500) {
      // The remaining ticks are saved after this, and none of those saves may drop the key.
      other.set("otherKey", 7);  // another writer between two deferred writes
      d.setSoon("gone", QJsonValue::Null);
    }
  }
  ASSERT_TRUE(d.flush());
  // The writer is idle: it wakes for this value while the direct write of the key runs.
  d.setSoon("overtaken", 1);
  // If the deferred 1 reached the file after this write, the fresh reader below would find 1
  // instead of 2.
  ASSERT_TRUE(d.set("overtaken", 2));  // a direct write after a deferred one of the same key
  ASSERT_TRUE(d.flush());
  UserDefaults fresh(path);
  EXPECT_EQ(fresh.integer("slider"), 1000);
  EXPECT_EQ(fresh.integer("overtaken"), 2);
  EXPECT_EQ(fresh.integer("otherKey"), 7);
  EXPECT_FALSE(fresh.contains("gone"));
}

TEST(UserDefaults, DeferredWritesReachTheFileWhenTheProcessEnds) {
  // "soon": the object's destruction flushes; "quit": only the quit hook runs.
  for (const char *mode : {"soon", "quit"}) {
    SCOPED_TRACE(mode);
    // Each mode has its own file, so keys written in the first round cannot make the second one
    // pass.
    const QString path = Paths::defaultsFile(QStringLiteral("deferred-") + QLatin1String(mode));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    // The writer is asked for 300 keys, p0.k0 to p0.k299; the last argument picks how it ends.
    writer.start(QStringLiteral(DEFAULTS_WRITER), {path, "0", "300", QLatin1String(mode)});
    ASSERT_TRUE(writer.waitForFinished(120000)) << writer.errorString().toStdString();
    ASSERT_EQ(writer.exitCode(), 0);
    UserDefaults reader(path);
    EXPECT_EQ(reader.keys().size(), 300);
    EXPECT_EQ(reader.integer("p0.k299"), 299);
  }
}

TEST(UserDefaults, AFailedDeferredWriteIsLoggedReportedAndUndone) {
  CaptureLog capture;
  const QString path = Paths::defaultsFile(QStringLiteral("full-deferred"));
  UserDefaults d(path);
  ASSERT_TRUE(d.set("kept", 1));
  // The flush belongs inside the call: the write happens in the background and must fail while the
  // size limit still holds.
  const bool flushed = onAFullDisk([&] {
    {
      // The writer waits on the suite's lock, so the value is read back
      // before its write can fail and undo it.
      const int held = ::open((path + QStringLiteral(".lock")).toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
      // The open does not create the lock file, so it relies on the file being there after the
      // earlier write of "kept".
      EXPECT_GE(held, 0);
      ::flock(held, LOCK_EX);
      // The write cannot go ahead until the descriptor is closed, which also gives up the lock.
      d.setSoon("big", QString(4096, u'x'));
      EXPECT_TRUE(d.contains("big"));
      ::close(held);
    }
    return d.flush();
  });
  EXPECT_FALSE(flushed);
  // The value was readable while pending; once its write has failed, memory goes back to what the
  // file holds.
  EXPECT_FALSE(d.contains("big"));
  EXPECT_EQ(d.integer("kept"), 1);
  EXPECT_TRUE(capturedLines.join('\n').contains("could not be written")) << capturedLines.join('\n').toStdString();
  EXPECT_EQ(UserDefaults(path).keys(), QStringList{"kept"});
  // The flush above already handed over the failure, and nothing is pending now, so this one
  // succeeds.
  EXPECT_TRUE(d.flush());  // reported once
}

TEST(Keychain, MemoryBackendStoresAndRemoves) {
  Keychain::resetMemoryBackend();
  EXPECT_FALSE(Keychain::read("svc", "acct"));
  EXPECT_TRUE(Keychain::write("svc", "acct", "secret"));
  EXPECT_EQ(Keychain::read("svc", "acct"), QByteArray("secret"));
  // An entry is found by service and account together, so another account of the same service
  // finds nothing.
  EXPECT_FALSE(Keychain::read("svc", "other"));
  EXPECT_TRUE(Keychain::remove("svc", "acct"));
  EXPECT_FALSE(Keychain::read("svc", "acct"));
  EXPECT_FALSE(Keychain::isPersistent());
}

// A start holds the keyring until its first frame: the queues that ask it
// wait, the holding (main) thread never does, and the release lets them on.
TEST(Keychain, AHeldStoreKeepsOtherThreadsWaitingUntilReleased) {
  auto keyring = std::make_unique<vantry_test::ScriptedKeyring>();
  // The map is shared, and this pointer is taken before the keyring is moved away, so the test can
  // still look at what the keyring holds.
  const auto items = keyring->items;
  (*items)["svc/acct"] = "kept";
  Keychain::installPersistentStore(std::move(keyring));
  Keychain::holdPersistentStore();
  // Frees waiting threads however the test ends. On the normal path it runs after the explicit
  // release below, so releasing twice has to be harmless.
  const auto release = qScopeGuard([] { Keychain::releasePersistentStore(); });
  EXPECT_EQ(Keychain::read("svc", "acct"), QByteArray("kept"));  // the holder's own call

  std::atomic<bool> done = false;
  // Not atomic, unlike done, so it is read only after the queue's sync below has returned.
  std::optional<QByteArray> readByQueue;
  SerialQueue queue(QStringLiteral("held-keychain"));
  queue.async([&] {
    Keychain::write("svc", "written", "1");
    readByQueue = Keychain::read("svc", "acct");
    done = true;
  });
  // The wait is meant to run out: the job is stuck at its first call, the write, so the item is
  // missing as well.
  EXPECT_FALSE(vantry_test::runUntil([&] { return done.load(); }, 300)) << "a held keyring was asked";
  EXPECT_FALSE(items->count("svc/written"));
  Keychain::releasePersistentStore();
  // An empty job run in order returns only after the earlier one has finished, so everything that
  // job wrote can be read from here on.
  queue.sync([] {});
  EXPECT_TRUE(done);
  EXPECT_EQ(readByQueue, QByteArray("kept"));
  EXPECT_EQ((*items)["svc/written"], "1");
  // The backend serves the whole process, so later tests would otherwise go on using the scripted
  // keyring.
  Keychain::useMemoryBackend();
}

TEST(SerialQueue, RunsInOrderAndSyncFromInsideDoesNotDeadlock) {
  SerialQueue queue(QStringLiteral("test"));
  // Needs no lock: the jobs run one at a time, and the test reads it only after sync has waited
  // for them.
  std::vector<int> order;
  for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
  int inner = 0;
  // The inner call comes from the queue's own worker. It has to run in place, because waiting for
  // a later turn would mean waiting for itself.
  queue.sync([&] { queue.sync([&] { inner = 1; }); });
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(order.size(), 100u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(queue.syncResult([] { return 42; }), 42);
}

TEST(SerialQueue, AKeptQueueFinishesItsWorkWhenTheAppQuits) {
  // The work still sleeps when the event loop returns: only the quit's drain
  // lets it write before the process ends.
  QTemporaryDir dir(QDir::homePath() + QStringLiteral("/queue-at-quit-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("written"));
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedChannels);
  // The helper gets the path to write and the mode; the file's content is the evidence that the
  // queued work ran.
  helper.start(QStringLiteral(QUEUE_AT_QUIT), {path, QStringLiteral("drain")});
  ASSERT_TRUE(helper.waitForFinished(120000)) << helper.errorString().toStdString();
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  ASSERT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the queued work never ran";
  EXPECT_EQ(file.readAll(), QByteArray("written"));
}

TEST(SerialQueue, BackgroundLowersOnlyItsOwnWorker) {
  // Set on the wrong thread, it would slow the caller (the main thread) instead.
  const auto niceHere = [] { return ::getpriority(PRIO_PROCESS, id_t(::gettid())); };
  // Linux keeps a nice value for each thread, so asking with the thread's own id shows the
  // worker's value apart from the caller's.
  const int callerNice = niceHere();
  SerialQueue normal(QStringLiteral("normal"));
  SerialQueue background(QStringLiteral("background"), SerialQueue::Priority::background);
  // The worker starts with the caller's nice value and is only ever made nicer: from 0 it goes to
  // 10, while under a test run at 15 it stays at 15.
  EXPECT_EQ(background.syncResult(niceHere), std::max(10, callerNice));
  EXPECT_EQ(normal.syncResult(niceHere), callerNice);
  EXPECT_EQ(niceHere(), callerNice);
}

TEST(Log, OnceMeansOnce) {
  CaptureLog capture;
  notBuiltYet("Thing::member");
  notBuiltYet("Thing::member");
  // Comparing the whole list, not searching it, is what makes a second line fail the test.
  EXPECT_EQ(capturedLines, QStringList{"Thing::member: not built yet"});
}

#include "platform/core/Observable.h"

namespace {
// The value is given its owner, so that a write to it notifies whoever subscribed to the object.
struct Counter : ObservableObject {
  Published<int> value{this, 0};
};
}  // namespace

TEST(Observable, TrackerRecordsReadsAndWritesNotify) {
  Counter c;
  int heard = 0;
  const auto token = c.subscribe([&] { ++heard; });
  {
    std::vector<std::shared_ptr<detail::ObservableCore>> reads;
    // Reads are recorded into the vector until the previous sink is put back. That must happen
    // before the block ends, or a later read would append to a destroyed vector.
    auto *previous = detail::setObservableReadSink(&reads);
    EXPECT_EQ(c.value(), 0);
    detail::setObservableReadSink(previous);
    ASSERT_EQ(reads.size(), 1u);
    // What is recorded is the core of the whole object, not of the single value, so a tracker
    // depends on the object.
    EXPECT_EQ(reads[0], c.observableCore());
  }
  const auto before = c.changeCount();
  c.value = 1;
  // An equal value returns false and notifies nobody. Of the three writes, only the assignment of
  // 1 and the change to 2 count, which gives 2 notifications and a change count 2 higher.
  EXPECT_FALSE(c.value.setIfChanged(1));
  EXPECT_TRUE(c.value.setIfChanged(2));
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(c.changeCount(), before + 2);
  c.unsubscribe(token);
  c.value = 3;
  // The value did change to 3, but the subscription had ended, so the count stays at 2.
  EXPECT_EQ(heard, 2);
}
