// The stores' files under a hostile local program or a damaged disk: reads
// bounded by each store's limit, no write through a planted symbolic link,
// files only the person can read, and nothing a killed save left behind.
#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

using namespace platform;
namespace ds = platform::DocumentStore;

namespace {

mode_t modeOf(const QString &path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return mode_t(-1);
  return st.st_mode & 07777;
}

// Notices the stores gave while it lived, and every log line.
struct Heard {
  std::vector<ds::Notice> notices;
  QStringList log;
  Heard() {
    ds::setNoticeHandler([this](const ds::Notice &n) { notices.push_back(n); });
    setLogSink([this](LogLevel, const QString &m) { log << m; });
  }
  ~Heard() {
    ds::setNoticeHandler({});
    setLogSink({});
  }
};

QStringList asideBeside(const QString &path) {
  const QFileInfo info(path);
  return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".unreadable-*")},
                                              QDir::AllEntries | QDir::System | QDir::Hidden);
}

// A file of that size; sparse, so 2 GB costs no disk.
void sized(const QString &path, qint64 size) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(size));
}

constexpr StoreLimit kCared{"your sample records", 4096, true};
constexpr StoreLimit kCache{"a sample cache", 4096, false};

}  // namespace

// Whatever is at the path, the read takes at most the store's limit, never
// blocks, and a file it must not read is set aside whole (a rename) and logged;
// the person hears about it only for a store they care about.
TEST(StoreFiles, FilesTheStoreMustNotReadAreSetAsideUnread) {
  struct Case {
    const char *name;
    std::function<void(const QString &path)> plant;
    const char *logged;
  };
  const std::vector<Case> cases = {
      {"a sparse 2 GB file", [](const QString &p) { sized(p, 2LL << 30); }, "is larger than the 4 KB"},
      {"one byte over the limit", [](const QString &p) { sized(p, 4097); }, "is larger than the 4 KB"},
      {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
       "is not a regular file"},
      {"a link to /dev/zero",
       [](const QString &p) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(p).constData()), 0); },
       "is not a regular file"},
      {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, "is not a regular file"},
  };
  for (const Case &c : cases) {
    for (const StoreLimit *store : {&kCared, &kCache}) {
      for (const char *reader : {"readJson", "readBytes", "openBytes"}) {
        SCOPED_TRACE(::testing::Message() << c.name << (store->personCares ? ", cared for" : ", a cache") << ", "
                                          << reader);
        const QString path = Paths::documentPath(QStringLiteral("planted.json"));
        QDir(Paths::documentsDir()).removeRecursively();
        Paths::ensureDir(Paths::documentsDir());
        c.plant(path);
        Heard heard;
        if (reader == std::string_view("readJson")) EXPECT_EQ(ds::readJson(path, *store).state, ds::ReadState::Unreadable);
        else if (reader == std::string_view("readBytes")) EXPECT_FALSE(ds::readBytes(path, *store));
        else EXPECT_FALSE(ds::openBytes(path, *store));
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink()) << "still at the store's path";
        ASSERT_EQ(asideBeside(path).size(), 1);
        EXPECT_FALSE(heard.log.filter(QLatin1String(c.logged)).isEmpty()) << heard.log.join(u'\n').toStdString();
        ASSERT_EQ(heard.notices.size(), store->personCares ? 1u : 0u);
        if (store->personCares) {
          EXPECT_EQ(heard.notices[0].kind, ds::Notice::Kind::setAside);
          EXPECT_EQ(heard.notices[0].storeName, QLatin1String(store->name));
          EXPECT_EQ(heard.notices[0].asidePath, Paths::documentPath(asideBeside(path).first()));
        }
      }
    }
  }
}

TEST(StoreFiles, AFileAtItsLimitIsReadWhole) {
  const QString path = Paths::documentPath(QStringLiteral("full.json"));
  QByteArray bytes = "[\"" + QByteArray(int(kCared.maxBytes) - 4, 'x') + "\"]";
  ASSERT_EQ(bytes.size(), kCared.maxBytes);
  ASSERT_TRUE(ds::writeAtomically(path, bytes));
  EXPECT_EQ(ds::readBytes(path, kCared), bytes);
  EXPECT_EQ(ds::readJson(path, kCared).state, ds::ReadState::Ok);
  std::optional<ds::PieceReader> pieces = ds::openBytes(path, kCared);
  ASSERT_TRUE(pieces);
  QByteArray read;
  char piece[1000];
  for (qint64 n; (n = pieces->read(piece, sizeof piece)) > 0;) read.append(piece, n);
  EXPECT_EQ(read, bytes);
  EXPECT_TRUE(asideBeside(path).isEmpty());
}

// A file another program grows past the limit while it is read a piece at a
// time fails the read there, as a whole read does.
TEST(StoreFiles, AFileGrownPastItsLimitWhileReadInPiecesFails) {
  const QString path = Paths::documentPath(QStringLiteral("growing.json"));
  ASSERT_TRUE(ds::writeAtomically(path, QByteArray(1000, 'x')));
  std::optional<ds::PieceReader> pieces = ds::openBytes(path, kCared);
  ASSERT_TRUE(pieces);
  {
    QFile grow(path);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    ASSERT_EQ(grow.write(QByteArray(int(kCared.maxBytes), 'y')), kCared.maxBytes);
  }
  Heard heard;
  char piece[512];
  qint64 total = 0, n = 0;
  while ((n = pieces->read(piece, sizeof piece)) > 0) total += n;
  EXPECT_EQ(n, -1);
  EXPECT_LE(total, kCared.maxBytes + 1);
  EXPECT_FALSE(heard.log.filter(QLatin1String("grew while read")).isEmpty()) << heard.log.join(u'\n').toStdString();
}

// A settings file another program grew past its limit is set aside like a
// garbled one, and the suite goes on with the keys written after.
TEST(StoreFiles, AnOversizedSettingsSuiteIsSetAside) {
  const QString path = Paths::defaultsFile(QStringLiteral("grown"));
  Paths::ensureDir(Paths::configDir());
  sized(path, store_limits::settings.maxBytes + 1);
  Heard heard;
  UserDefaults suite(path);
  EXPECT_FALSE(suite.contains(QStringLiteral("x")));
  ASSERT_TRUE(suite.set(QStringLiteral("x"), 1));
  EXPECT_EQ(UserDefaults(path).integer(QStringLiteral("x")), 1);
  ASSERT_EQ(asideBeside(path).size(), 1);
  EXPECT_EQ(QFileInfo(QFileInfo(path).dir().filePath(asideBeside(path).first())).size(),
            store_limits::settings.maxBytes + 1);
  ASSERT_FALSE(heard.notices.empty());
  EXPECT_EQ(heard.notices[0].storeName, QStringLiteral("your settings"));
}

// A link planted at a store's path is never written through, wherever it
// points; the write fails, the link and its target stay as they were, and the
// person hears about it once.
TEST(StoreFiles, AWriteIsRefusedAtASymbolicLink) {
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  struct Case {
    const char *name;
    QString target;
    bool targetExists;
  };
  const std::vector<Case> cases = {{"a file outside the folder", outside.filePath("victim"), true},
                                   {"a missing path", outside.filePath("nothing-here"), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.targetExists) {
      QFile victim(c.target);
      ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
      victim.write("the person's own file");
    }
    const QString path = Paths::documentPath(QStringLiteral("linked-%1.json").arg(c.targetExists));
    Paths::ensureDir(Paths::documentsDir());
    ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), QFile::encodeName(path).constData()), 0);
    Heard heard;
    EXPECT_FALSE(ds::writeAtomically(path, "[1]"));
    EXPECT_FALSE(ds::writeJson(path, QJsonDocument(QJsonArray{2})));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), c.target);
    if (c.targetExists) {
      QFile victim(c.target);
      ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
      EXPECT_EQ(victim.readAll(), "the person's own file");
    } else {
      EXPECT_FALSE(QFileInfo::exists(c.target));
    }
    // No temporary file stays behind in the store's folder or beside the target.
    const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(Paths::documentsDir()).entryList({QFileInfo(path).fileName() + "*"}, all),
              QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(QDir(outside.path()).entryList(all), QStringList{"victim"});
    ASSERT_EQ(heard.notices.size(), 1u);
    EXPECT_EQ(heard.notices[0].kind, ds::Notice::Kind::writeRefused);
    EXPECT_EQ(heard.notices[0].path, path);
    EXPECT_FALSE(heard.log.filter(QStringLiteral("is a symbolic link")).isEmpty());
  }
}

// A first start makes its folders 0700 and files 0600; a start after an older
// version left them 0644 in 0755 folders brings them there, removes what a
// killed save left and leaves alone a save still writing, links and their targets.
TEST(StoreFiles, FoldersAndFilesAreThePersonsAloneAfterAFirstStartAndAnUpgrade) {
  for (const QString &root : Paths::appFolders()) QDir(root).removeRecursively();
  // First start: stores and settings written into folders that did not exist.
  ASSERT_TRUE(UserDefaults(Paths::defaultsFile(QString())).set(QStringLiteral("k"), 1));
  const QString nested = Paths::documentPath(QStringLiteral("remote_cache/friends_u1.json"));
  ASSERT_TRUE(ds::writeAtomically(nested, "[]"));
  const QString state = Paths::stateHome() + QStringLiteral("/vantry/notifications.json");
  ASSERT_TRUE(ds::writeAtomically(state, "{}"));
  for (const QString &file : {Paths::defaultsFile(QString()), nested, state}) EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
  for (const QString &dir : {Paths::configDir(), Paths::documentsDir(), QFileInfo(nested).absolutePath(),
                             QFileInfo(state).absolutePath()})
    EXPECT_EQ(modeOf(dir), 0700u) << dir.toStdString();
  // A store rewritten keeps the mode it has.
  ASSERT_EQ(::chmod(QFile::encodeName(nested).constData(), 0640), 0);
  ASSERT_TRUE(ds::writeAtomically(nested, "[1]"));
  EXPECT_EQ(modeOf(nested), 0640u);

  // An older version's files: readable by all.
  const QString habits = Paths::documentPath(QStringLiteral("habits_store.json"));
  const QString script = Paths::appSupportDir() + QStringLiteral("/bin/vantry-guard-host");
  const QString frames = Paths::documentsDir() + QStringLiteral("/video_verification_frames/job");
  const QString frame = frames + QStringLiteral("/frame-1.jpg");
  for (const QString &file : {habits, script, frame}) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ::chmod(QFile::encodeName(script).constData(), 0755);
  for (const QString &file : {habits, frame, Paths::defaultsFile(QString()), nested})
    ::chmod(QFile::encodeName(file).constData(), 0644);
  for (const QString &dir : {Paths::configDir(), Paths::appSupportDir(), Paths::documentsDir(), frames})
    ::chmod(QFile::encodeName(dir).constData(), 0755);
  // What a kill left, and what a live save holds.
  const QString leftByKill = habits + QStringLiteral(".aB3dE9");
  const QString leftFrame = frame + QStringLiteral(".Qw12Zx");
  const QString writing = Paths::documentPath(QStringLiteral("habit_entries.json.Zz09Yy"));
  const QString notOurs = Paths::documentPath(QStringLiteral("notes.backup1"));
  for (const QString &file : {leftByKill, leftFrame, writing, notOurs}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const int liveSave = ::open(QFile::encodeName(writing).constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(liveSave, 0);
  ASSERT_EQ(::flock(liveSave, LOCK_EX), 0);
  // A link in the folder to a file elsewhere: neither changed.
  QTemporaryDir outside;
  const QString elsewhere = outside.filePath("shared.txt");
  {
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ::chmod(QFile::encodeName(elsewhere).constData(), 0644);
  const QString link = Paths::documentPath(QStringLiteral("link.json"));
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(link).constData()), 0);

  ds::tidyFolders(Paths::appFolders());

  for (const QString &file : {habits, frame, Paths::defaultsFile(QString()), nested, notOurs})
    EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
  EXPECT_EQ(modeOf(script), 0700u);
  for (const QString &dir : {Paths::configDir(), Paths::appSupportDir(), Paths::documentsDir(), frames})
    EXPECT_EQ(modeOf(dir), 0700u) << dir.toStdString();
  EXPECT_FALSE(QFileInfo::exists(leftByKill));
  EXPECT_FALSE(QFileInfo::exists(leftFrame));
  EXPECT_TRUE(QFileInfo::exists(writing)) << "a save still writing lost its file";
  EXPECT_TRUE(QFileInfo::exists(notOurs));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(modeOf(elsewhere), 0644u);
  ::close(liveSave);
}
