// The native-messaging host: the beat record, the keyword store and the
// framing, the last through real pipes into the built program, both straight
// and through the installed host script.
#include "GuardHome.h"

#include "Filter/BrowserGuardBeat.h"
#include "Filter/BrowserGuardKeywordStore.h"
#include "Filter/NativeHostInstaller.h"
#include "Filter/NativeMessagingHost.h"

#include "platform/core/UserDefaults.h"

#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// Text that doesn't parse, or isn't an object, gives an empty object. A typo in an expected reply
// would therefore show up as a mismatch.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// One message as the browser sends it: four bytes of length in the machine's own byte order, then
// the JSON.
QByteArray frame(const QByteArray &body) {
  const quint32 n = quint32(body.size());
  return QByteArray(reinterpret_cast<const char *>(&n), 4) + body;
}
// A length with no body of its own, for building frames that are cut short or announce a bad size.
QByteArray lengthOnly(quint32 n) { return QByteArray(reinterpret_cast<const char *>(&n), 4); }

// Splits the host's output into reply bodies; fails the test on a torn frame.
std::vector<QJsonObject> replies(QByteArray out) {
  std::vector<QJsonObject> list;
  while (!out.isEmpty()) {
    EXPECT_GE(out.size(), 4);
    // EXPECT records a failure but goes on, so the loop has to leave by itself before it would
    // read past the end.
    if (out.size() < 4) break;
    // Copied out with memcpy because the bytes need not be aligned for a quint32.
    quint32 n = 0;
    memcpy(&n, out.constData(), 4);
    EXPECT_GE(quint32(out.size() - 4), n) << "reply length prefix larger than the bytes that follow";
    list.push_back(QJsonDocument::fromJson(out.mid(4, n)).object());
    // Moves on by at least the four prefix bytes, even for a length of 0, so the loop comes to an
    // end. When the length runs past the data, mid() returns what there is and the rest is empty.
    out = out.mid(4 + n);
  }
  return list;
}

// The host takes the user from this stored value, whether it is called in this process or run as a
// program of its own.
void signIn(const QString &user) { platform::UserDefaults::standard().set(QStringLiteral("user_id"), user); }

// A reply whose extras are null or missing gives an empty list, the same as a reply with no
// keywords.
QStringList extrasOf(const QJsonObject &reply) {
  QStringList list;
  for (const QJsonValue &v : reply.value(QLatin1String("extras")).toArray()) list << v.toString();
  return list;
}

}  // namespace

TEST(BrowserGuardBeat, MessagesBecomeBeatsOrNone) {
  const platform::Date now = platform::Date::fromUnixSeconds(1700000000);
  struct Row {
    const char *name;
    const char *message;
    bool beat;
    double at;
    // Empty when the message has no usable version, which is not the same as version 0.
    std::optional<qint64> rules;
    const char *browser;
  };
  // The type must be exactly "heartbeat", or there is no beat. Faults in the other fields don't
  // reject it: an unparsable time becomes `now`, a browser that isn't text becomes chrome, and a
  // version that is text or too large for 64 bits is left empty. Fractions are cut toward zero, so
  // 7.9 gives 7 and -2.5 gives -2.
  const Row rows[] = {
      {"no type", R"({"at":"2024-03-01T08:00:00Z"})", false, 0, {}, ""},
      {"type a number", R"({"type":1})", false, 0, {}, ""},
      {"type in capitals", R"({"type":"Heartbeat"})", false, 0, {}, ""},
      {"at with a fraction", R"({"type":"heartbeat","at":"2024-03-01T08:00:00.250Z"})", true, 1709280000.25, {}, "chrome"},
      {"at without a fraction", R"({"type":"heartbeat","at":"2024-03-01T08:00:00Z"})", true, 1709280000, {}, "chrome"},
      {"at unparsable", R"({"type":"heartbeat","at":"yesterday"})", true, 1700000000, {}, "chrome"},
      {"rules 7", R"({"type":"heartbeat","rulesVersion":7})", true, 1700000000, 7, "chrome"},
      {"rules 7.9", R"({"type":"heartbeat","rulesVersion":7.9})", true, 1700000000, 7, "chrome"},
      {"rules -2.5", R"({"type":"heartbeat","rulesVersion":-2.5})", true, 1700000000, -2, "chrome"},
      {"rules as text", R"({"type":"heartbeat","rulesVersion":"7"})", true, 1700000000, {}, "chrome"},
      {"rules beyond 64 bits", R"({"type":"heartbeat","rulesVersion":1e30})", true, 1700000000, {}, "chrome"},
      {"browser not text", R"({"type":"heartbeat","browser":3})", true, 1700000000, {}, "chrome"},
      {"browser named", R"({"type":"heartbeat","browser":"brave"})", true, 1700000000, {}, "brave"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto beat = BrowserGuardBeat::fromMessage(object(row.message), now);
    ASSERT_EQ(beat.has_value(), row.beat);
    // Rows without a beat end here; their remaining columns are just fillers.
    if (!beat) continue;
    EXPECT_EQ(beat->type, QStringLiteral("heartbeat"));
    EXPECT_DOUBLE_EQ(beat->at.timeIntervalSince1970(), row.at);
    EXPECT_EQ(beat->rulesVersion, row.rules);
    EXPECT_EQ(beat->browser, QLatin1String(row.browser));
  }
}

TEST(BrowserGuardBeat, FileHoldsOnlyTheLatestBeatInWholeSecondsAndOmitsAbsentFields) {
  vantry_test::GuardHome home;
  BrowserGuardBeat first;
  first.at = platform::Date::fromUnixSeconds(1709280000.75);
  // The first beat carries an extension id and a version, the second neither. If saving merged
  // with the old file instead of replacing it, they would still be there below.
  first.extensionId = QStringLiteral("abc");
  first.rulesVersion = 12;
  ASSERT_TRUE(BrowserGuardBeat::save(first));
  BrowserGuardBeat second;
  second.at = platform::Date::fromUnixSeconds(1709280060.5);
  ASSERT_TRUE(BrowserGuardBeat::save(second));
  QFile f(home.data() + QStringLiteral("/browser-guard-heartbeat.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // QJsonObject writes its keys in alphabetical order, which makes a comparison of the bytes
  // possible. The time is cut and not rounded: 1709280060.5 becomes 08:01:00.
  EXPECT_EQ(f.readAll(), QByteArray(R"({"at":"2024-03-01T08:01:00Z","browser":"chrome","type":"heartbeat"})"));
  const auto loaded = BrowserGuardBeat::load();
  ASSERT_TRUE(loaded);
  // The half second is lost on the way through the file, so the loaded beat is not equal to the
  // saved one.
  EXPECT_EQ(loaded->at, platform::Date::fromUnixSeconds(1709280060));

  // Another writer's fractional seconds do not decode: no heartbeat.
  QFile::remove(f.fileName());
  QFile other(f.fileName());
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write(R"({"at":"2024-03-01T08:01:00.5Z","browser":"chrome","type":"heartbeat"})");
  other.close();
  EXPECT_FALSE(BrowserGuardBeat::load());
}

TEST(BrowserGuardKeywordStore, KeywordRequestsFollowTheRules) {
  vantry_test::GuardHome home;
  signIn(QStringLiteral("u1"));
  // Exactly as long as a keyword may be; one more character and the step after it is ignored.
  const QString longWord(40, QLatin1Char('x'));
  struct Step {
    const char *name;
    QJsonObject message;
    bool ok;
    QStringList extras;
    const char *error;
  };
  // An undefined value leaves the word out of the message altogether, which is how the step that
  // removes without a word is made.
  auto op = [](const char *o, const QJsonValue &word = QJsonValue::Undefined) {
    QJsonObject m{{"type", "keywords"}, {"op", o}};
    if (!word.isUndefined()) m.insert(QLatin1String("word"), word);
    return m;
  };
  // The steps share one store and build on each other, so `extras` is the whole list after that
  // step and the order matters. Words that are ignored still get ok with the list unchanged; an
  // unknown op gets an error, yet the reply holds the list all the same.
  const Step steps[] = {
      {"no op reads", QJsonObject{{"type", "keywords"}}, true, {}, nullptr},
      {"add trims and lower-cases", op("add", "  Casino\n"), true, {"casino"}, nullptr},
      {"40 characters are accepted", op("add", longWord), true, {"casino", longWord}, nullptr},
      {"41 are ignored", op("add", longWord + QLatin1Char('y')), true, {"casino", longWord}, nullptr},
      {"a tab inside is ignored", op("add", "po\tker"), true, {"casino", longWord}, nullptr},
      {"poker", op("add", "poker"), true, {"casino", longWord, "poker"}, nullptr},
      {"POKER is no duplicate", op("add", "POKER"), true, {"casino", longWord, "poker"}, nullptr},
      {"remove with no word", op("remove"), true, {"casino", longWord, "poker"}, nullptr},
      {"remove", op("remove", " CASINO "), true, {longWord, "poker"}, nullptr},
      {"unknown op", op("rename", "x"), false, {longWord, "poker"}, "unknown op"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    // Calls the handler in this process, without frames or pipes.
    const QJsonObject reply = handleBrowserGuardMessage(QJsonDocument(step.message).toJson());
    EXPECT_EQ(reply.value(QLatin1String("ok")).toBool(), step.ok);
    EXPECT_EQ(extrasOf(reply), step.extras);
    EXPECT_EQ(reply.value(QLatin1String("userId")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(reply.value(QLatin1String("error")).toString(), QLatin1String(step.error ? step.error : ""));
  }
}

TEST(BrowserGuardKeywordStore, MergeStopsAt200AndAnotherUsersRequestWritesNothing) {
  vantry_test::GuardHome home;
  signIn(QStringLiteral("u1"));
  QJsonArray many;
  for (int i = 0; i < 250; ++i) many.append(QStringLiteral("w%1").arg(i));
  QJsonObject merge{{"type", "keywords"}, {"op", "merge"}, {"extras", many}};
  const QStringList merged = extrasOf(handleBrowserGuardMessage(QJsonDocument(merge).toJson()));
  // Of the 250 words the first 200 are kept in their order, w0 to w199, and the rest are dropped
  // without an error.
  ASSERT_EQ(merged.size(), 200);
  EXPECT_EQ(merged.first(), QStringLiteral("w0"));
  EXPECT_EQ(merged.last(), QStringLiteral("w199"));

  const QString file = BrowserGuardKeywordStore::fileURL(QStringLiteral("u1"));
  const QDateTime before = QFileInfo(file).lastModified();
  QFile::setPermissions(file, QFile::ReadOwner);  // a write would have to replace it
  merge.insert(QLatin1String("extras"), QJsonArray{"new"});
  // The message names another user than the one signed in. The answer is ok with u1's list as it
  // was, and the word "new" is not added.
  merge.insert(QLatin1String("keywordUserId"), QStringLiteral("someone-else"));
  const QJsonObject reply = handleBrowserGuardMessage(QJsonDocument(merge).toJson());
  EXPECT_TRUE(reply.value(QLatin1String("ok")).toBool());
  EXPECT_EQ(extrasOf(reply), merged);
  // Both the reply and the file's time are checked, since a rewrite with the same words would not
  // show in the reply.
  EXPECT_EQ(QFileInfo(file).lastModified(), before);
}

TEST(BrowserGuardKeywordStore, FilesAreCleanedOnReadAndAnUnreadableOneIsMovedAside) {
  vantry_test::GuardHome home;
  // The user id becomes part of a file name, so a slash is replaced by a dash and the name stays a
  // single path component. Letters outside ASCII are kept, as the next check shows.
  EXPECT_TRUE(BrowserGuardKeywordStore::fileURL(QStringLiteral("a/b")).endsWith(QLatin1String("/browser-guard-keywords_a-b.json")));
  EXPECT_TRUE(BrowserGuardKeywordStore::fileURL(QStringLiteral("Ünï-7")).endsWith(QStringLiteral("_Ünï-7.json")));
  const QString file = BrowserGuardKeywordStore::fileURL(QStringLiteral("u2"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"extras":["A","a"," b ","",5]})");
  f.close();
  // "A" becomes a, which makes the second entry a duplicate; " b " is trimmed; the empty text and
  // the number are dropped.
  EXPECT_EQ(BrowserGuardKeywordStore::load(QStringLiteral("u2")), (BrowserGuardKeywordStore::List{"a", "b"}));

  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Valid JSON, but without "extras" it counts as unreadable.
  f.write(R"({"words":["kept"]})");
  f.close();
  signIn(QStringLiteral("u2"));
  const QJsonObject reply = handleBrowserGuardMessage(R"({"type":"keywords","op":"add","word":"dice"})");
  // The add starts from an empty list, so "kept" is not taken over; it survives in the file that
  // was moved aside.
  EXPECT_EQ(extrasOf(reply), QStringList{"dice"});
  // The end of the name varies, hence the wildcard. There must be exactly one such file, with its
  // old bytes untouched.
  const QStringList aside = QDir(home.data()).entryList({QStringLiteral("browser-guard-keywords_u2.json.unreadable-*")});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(home.data() + QLatin1Char('/') + aside.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray(R"({"words":["kept"]})"));
}

TEST(NativeMessagingHost, HeartbeatRepliesByStateOfSignInAndDisk) {
  vantry_test::GuardHome home;
  // One message sent twice, signed out and then signed in, so the difference in the replies comes
  // from the sign-in alone.
  const QByteArray beat = R"({"type":"heartbeat","at":"2024-03-01T08:00:00.5Z","keywordExtras":["Dice"]})";
  // Signed out: the beat is stored, nothing merged, null fields.
  QJsonObject reply = handleBrowserGuardMessage(beat);
  EXPECT_EQ(reply, object(R"({"ok":true,"extras":null,"userId":null})"));
  EXPECT_TRUE(BrowserGuardBeat::load());
  // The keywords that came with the beat have no user to belong to, so no keyword file may appear.
  EXPECT_TRUE(QDir(home.data()).entryList({QStringLiteral("browser-guard-keywords_*")}).isEmpty());

  signIn(QStringLiteral("u3"));
  reply = handleBrowserGuardMessage(beat);
  EXPECT_EQ(reply, object(R"({"ok":true,"extras":["dice"],"userId":"u3"})"));

  // The heartbeat's folder cannot be made: "write failed", and its keywords stay out.
  QDir(home.data()).removeRecursively();
  // A plain file now stands where the folder should be, so the folder can't be created. Unlike
  // removed permissions, this also works when the tests run as root.
  QFile blocker(home.data());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  reply = handleBrowserGuardMessage(R"({"type":"heartbeat","keywordExtras":["poker"]})");
  EXPECT_EQ(reply, object(R"({"ok":false,"error":"write failed"})"));
  QFile::remove(home.data());
  // The folder was deleted together with the earlier "dice", so an empty list here means that
  // "poker" was not written after the beat had failed.
  EXPECT_TRUE(BrowserGuardKeywordStore::load(QStringLiteral("u3")).empty());
}

// ---- The host program through real pipes.

namespace {

struct HostRun {
  // Also -1 when the program crashed, so a crash can't pass for an expected exit code of 0 or 1.
  int exitCode = -1;
  std::vector<QJsonObject> replies;
};

HostRun runHost(const QString &program, const QStringList &arguments, const QByteArray &input) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  p.start();
  EXPECT_TRUE(p.waitForStarted());
  p.write(input);
  // Closing the pipe is how the host learns that the browser is gone. Without it the host would
  // wait for the next message and the run would end in the timeout.
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  HostRun run;
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.replies = replies(p.readAllStandardOutput());
  return run;
}

struct FrameCase {
  const char *name;
  QByteArray input;
  int exitCode;
  // Given as JSON text and compared as objects, so the order of the keys in a reply doesn't
  // matter.
  std::vector<const char *> replies;
};

std::vector<FrameCase> frameCases() {
  QByteArray full = R"({"type":"ping"})";
  // Padded with blanks to the largest body allowed. White space after the object is legal JSON, so
  // the message still parses and is answered as an unknown type.
  full.append(QByteArray(int(kBrowserGuardMaxBody) - full.size(), ' '));
  // Input that ends, even in the middle of a frame, exits with 0, and whole frames before it are
  // still answered. A length of 0 or above the limit exits with 1 and no reply. A body that is no
  // JSON object gets an error reply and the host reads on, as the row with four frames shows.
  return {
      {"closed at once", {}, 0, {}},
      {"three bytes", QByteArray(3, '\1'), 0, {}},
      {"length 0", lengthOnly(0), 1, {}},
      {"length 1,000,001", lengthOnly(kBrowserGuardMaxBody + 1) + QByteArray(16, ' '), 1, {}},
      {"exactly 1,000,000", frame(full), 0, {R"({"ok":false,"error":"unknown type"})"}},
      {"partial body", lengthOnly(10) + QByteArray("{\"a\":"), 0, {}},
      {"two frames in one write", frame(R"({"type":"ping"})") + frame(R"({"type":"keywords"})"), 0,
       {R"({"ok":false,"error":"unknown type"})", R"({"ok":false,"extras":null,"userId":null,"error":"not signed in"})"}},
      {"array, then the next frame", frame("[1,2]") + frame("not json") + frame("{}") + frame(R"({"type":5})"), 0,
       {R"({"ok":false,"error":"bad heartbeat"})", R"({"ok":false,"error":"bad heartbeat"})",
        R"({"ok":false,"error":"unknown type"})", R"({"ok":false,"error":"unknown type"})"}},
      {"heartbeat, then a partial frame", frame(R"({"type":"heartbeat","at":"2024-03-01T08:00:00.5Z"})") + lengthOnly(9), 0,
       {R"({"ok":true,"extras":null,"userId":null})"}},
  };
}

// Runs the same checks on the program and on the installed script. The caller must come in signed
// out, because the table expects "not signed in" and null fields. ASSERT leaves this function but
// not the test that called it.
void expectFrameTable(const QString &program, const QStringList &arguments, const vantry_test::GuardHome &home) {
  for (const FrameCase &c : frameCases()) {
    SCOPED_TRACE(c.name);
    // Every row starts a host of its own, so a row that ends it doesn't affect the next one.
    const HostRun run = runHost(program, arguments, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode);
    ASSERT_EQ(run.replies.size(), c.replies.size());
    for (size_t i = 0; i < c.replies.size(); ++i) EXPECT_EQ(run.replies[i], object(c.replies[i]));
  }
  // Written by the last row, the one in the table that sends a heartbeat. The half second in its
  // time is gone in the file.
  QFile beat(home.data() + QStringLiteral("/browser-guard-heartbeat.json"));
  ASSERT_TRUE(beat.open(QIODevice::ReadOnly));
  EXPECT_EQ(beat.readAll(), QByteArray(R"({"at":"2024-03-01T08:00:00Z","browser":"chrome","type":"heartbeat"})"));

  // Keyword requests of a signed-in user, one host run.
  platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("u9"));
  // Three requests in one run: add gives dice, merge adds a and b but skips the second dice,
  // remove takes a out again. Each reply shows the list left by the one before.
  const HostRun run = runHost(program, arguments,
                              frame(R"({"type":"keywords","op":"add","word":" Dice "})") +
                                  frame(R"({"type":"keywords","op":"merge","extras":["a","dice","B"]})") +
                                  frame(R"({"type":"keywords","op":"remove","word":"a"})"));
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.replies.size(), 3u);
  EXPECT_EQ(run.replies[0], object(R"({"ok":true,"extras":["dice"],"userId":"u9"})"));
  EXPECT_EQ(run.replies[1], object(R"({"ok":true,"extras":["dice","a","b"],"userId":"u9"})"));
  EXPECT_EQ(run.replies[2], object(R"({"ok":true,"extras":["dice","b"],"userId":"u9"})"));
  // Signs out again, as the user id lives in the shared store and not in the host.
  platform::UserDefaults::standard().remove(QStringLiteral("user_id"));
}

}  // namespace

TEST(NativeMessagingHost, BuiltProgramAnswersFramesThroughPipes) {
  vantry_test::GuardHome home;
  expectFrameTable(QStringLiteral(VANTRY_BINARY), {QStringLiteral("--browser-guard-host")}, home);
}

TEST(NativeMessagingHost, InstalledScriptInAPathWithABlankAndADollarServesTheSameFrames) {
  vantry_test::GuardHome home;
  // The blank, the dollar, the backquotes and the quotes below all mean something to a shell. The
  // script has to quote the path so that none of it is split or expanded.
  const QString folder = home.path() + QStringLiteral("/My Apps $HOME `x`");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString program = folder + QStringLiteral("/vantry \"one\"");
  // A link is enough: the path is awkward, but the program behind it is the one that was built.
  ASSERT_TRUE(QFile::link(QStringLiteral(VANTRY_BINARY), program));
  installNativeHost(program);
  ASSERT_TRUE(isNativeHostInstalled());
  // A browser starts the host with the caller's origin as its one argument.
  expectFrameTable(nativeHostScriptPath(), {QStringLiteral("chrome-extension://%1/").arg(QLatin1String(kBrowserGuardExtensionId))}, home);
}

// A browser, or any program, that begins a message and then stalls must not
// hold the host for good: once a frame has begun, the rest of it must arrive
// within the bound (shortened here through the host's environment). Between
// messages the host waits as long as the browser is quiet.
TEST(NativeMessagingHost, AFrameThatStallsEndsTheHostAndAQuietBrowserDoesNot) {
  vantry_test::GuardHome home;
  // Short enough to keep the test quick. The expected message on standard error repeats this
  // number, so the two must change together.
  constexpr int kBoundMs = 200;
  // Sets the bound for the child alone; the environment of the test process stays as it is.
  const auto start = [](QProcess &p) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kBrowserGuardFrameTimeoutEnv), QString::number(kBoundMs));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTRY_BINARY), {QStringLiteral("--browser-guard-host")});
    EXPECT_TRUE(p.waitForStarted());
  };
  struct Row {
    const char *name;
    QByteArray input;  // written at once; the pipe then stays open
    size_t replies;
    bool trickles;     // then one more byte every 20 ms, never the whole body
  };
  // None of these rows completes its last frame. The trickling body would need 100000 x 20 ms,
  // over half an hour, while a byte arrives well within each 200 ms. It ends in time only if the
  // bound covers the whole frame and is not restarted by new bytes.
  const Row rows[] = {
      {"a length and nothing else", lengthOnly(10), 0, false},
      {"two bytes of the length", QByteArray(2, '\1'), 0, false},
      {"a length and half the body", lengthOnly(10) + QByteArray("{\"a\":"), 0, false},
      {"a whole frame, then a length", frame(R"({"type":"ping"})") + lengthOnly(9), 1, false},
      {"a body that trickles in", lengthOnly(100000) + QByteArray("{"), 0, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QProcess p;
    start(p);
    p.write(row.input);
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, &p, [&p] { p.write(" "); });
    if (row.trickles) trickle.start(20);
    // The write channel is still open, so the host can't have stopped because its input ended.
    ASSERT_TRUE(vantry_test::runUntil([&p] { return p.state() == QProcess::NotRunning; }))
        << "the host still waits for the rest of the frame";
    trickle.stop();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // A stall gives 1, whereas input that closes in the middle of a frame gives 0 in the table
    // above.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(replies(p.readAllStandardOutput()).size(), row.replies);
    EXPECT_TRUE(p.readAllStandardError().contains("sent no more of it within 200 ms"));
  }

  // A browser quiet for longer than the bound between two messages keeps its host.
  QProcess p;
  start(p);
  p.write(frame(R"({"type":"ping"})"));
  QByteArray out;
  // A reply may come through the pipe in pieces, so the loop reads until the length prefix and the
  // bytes it announces are there.
  const auto whole = [&out] {
    quint32 n = 0;
    if (out.size() >= 4) memcpy(&n, out.constData(), 4);
    return out.size() >= 4 && quint32(out.size() - 4) >= n;
  };
  while (!whole() && p.waitForReadyRead(30000)) out += p.readAllStandardOutput();
  ASSERT_EQ(replies(out).size(), 1u);
  // waitForFinished returns false when the time is up, here after 600 ms, three times the bound.
  // No frame has begun, so the bound must not apply.
  EXPECT_FALSE(p.waitForFinished(3 * kBoundMs)) << "the host ended while the browser was quiet";
  p.write(frame(R"({"type":"ping"})"));
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(30000));
  // The input was closed between two messages, which is the normal way for a host to end.
  EXPECT_EQ(p.exitCode(), 0);
  out += p.readAllStandardOutput();
  // `out` still holds the first reply, so two in all show that the host answered again after the
  // pause.
  EXPECT_EQ(replies(out).size(), 2u);
}
