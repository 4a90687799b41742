#include "ShinglesSecrets.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shingles {

using platform::SecretStatus;
using namespace Qt::Literals::StringLiterals;

namespace {

// A key file holds a handful of keys; anything near this is not one.
constexpr qint64 kKeyFileMaxBytes = 1024 * 1024;

const QString service() { return QString::fromLatin1(ShinglesSecrets::kKeychainService); }

std::unique_ptr<ShinglesSecrets> &instance() {
  static std::unique_ptr<ShinglesSecrets> s;
  return s;
}

QString &scriptSearchStart() {
  static QString folder;
  return folder;
}

// A defaults value of an older build as text (numbers in their text form).
std::optional<QString> defaultsText(const QString &key) {
  const QJsonValue v = platform::UserDefaults::standard().value(key);
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
  return std::nullopt;
}

// Strict UTF-8: a stream that is not valid gives empty text.
QString utf8(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(bytes);
  return decoder.hasError() ? QString() : text;
}

// Runs the script whose checked path, open file and open folder are its
// first three arguments, as if started with the arguments read from standard
// input (a JSON list). The source comes from the open file, so a rename after
// the check changes nothing that runs. The interpreter runs isolated (-I):
// neither the working folder, which may be one others write (a terminal left
// in the temporary folder), nor PYTHONPATH and the user's site folder come on
// the path. The script's folder is not on the path either: a module beside it
// (or a package folder) is imported only through the open folder and only
// when it passes what the script passed (the tester's or root's, no one else
// may write it, a link only to such a file with every folder up to "/" the
// same), compiled from its source. No bytecode is read there or written (-B),
// so a __pycache__ others can write holds nothing that runs.
// A refused import ends the interpreter at once with its sentence (status 2):
// an ImportError the script or the standard library catches would let it go
// on. A script that fails otherwise ends with one sentence too (status 2, so
// a failed "unset" never reads as "nothing to remove"), not a traceback
// through this launcher.
constexpr const char *kScriptLauncher = R"PY(import json, os, stat, sys, traceback, types
from importlib.machinery import ModuleSpec
script, fd, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with os.fdopen(fd, 'rb') as f:
    code = compile(f.read(), script, 'exec')
def stop(sentence):
    try:
        sys.stdout.flush()
    except Exception:
        pass
    os.write(2, ('shingles_config.py at %s %s\n' % (script, sentence)).encode('utf-8', 'replace'))
    os._exit(2)
sys.argv = [script] + json.loads(sys.stdin.buffer.read().decode('utf-8'))
uid = os.getuid()
def refuse(why):
    stop('stopped: it imports %s.' % why)
def check(st, what, file):
    if st.st_uid not in (0, uid):
        refuse(what + ', which belongs to another user')
    if stat.S_ISLNK(st.st_mode):
        return
    if file and not stat.S_ISREG(st.st_mode):
        refuse(what + ', which is not a regular file')
    if st.st_mode & 0o022 and not (not file and st.st_mode & stat.S_ISVTX):
        refuse(what + ', which others can change')
def walk(path, file, shown):
    at = os.open('/', os.O_PATH | os.O_DIRECTORY | os.O_CLOEXEC)
    check(os.fstat(at), shown + ' below the folder /', False)
    parts = [p for p in path.split('/') if p]
    for i, part in enumerate(parts):
        last = i + 1 == len(parts)
        flags = os.O_RDONLY | os.O_NONBLOCK if last and file else os.O_PATH | os.O_DIRECTORY
        try:
            nxt = os.open(part, flags | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=at)
        except OSError:
            refuse(shown + ', which cannot be read')
        finally:
            os.close(at)
        at = nxt
        where = '/' + '/'.join(parts[:i + 1])
        check(os.fstat(at), shown if last else shown + ' below the folder ' + where, last and file)
    return at
def entry(dirfd, name, shown, file):
    try:
        st = os.stat(name, dir_fd=dirfd, follow_symlinks=False)
    except FileNotFoundError:
        return None
    if stat.S_ISLNK(st.st_mode):
        check(st, shown + ' through a link', False)
        return walk(os.path.realpath('/proc/self/fd/%d/%s' % (dirfd, name)), file, shown)
    if stat.S_ISDIR(st.st_mode) == file:
        return None
    try:
        opened = os.open(name, (os.O_RDONLY | os.O_NONBLOCK if file else os.O_PATH | os.O_DIRECTORY) | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=dirfd)
    except OSError:
        refuse(shown + ', which cannot be read')
    check(os.fstat(opened), shown, file)
    return opened
class Source:
    def __init__(self, fd):
        self.fd = fd
    def create_module(self, spec):
        return None
    def exec_module(self, module):
        with os.fdopen(self.fd, 'rb') as f:
            exec(compile(f.read(), module.__spec__.origin, 'exec'), vars(module))
packages = {}
class Beside:
    @staticmethod
    def find_spec(name, path=None, target=None):
        parent, _, last = name.rpartition('.')
        if parent and parent not in packages:
            return None
        at, where = packages.get(parent, (folder, os.path.dirname(script)))
        shown = os.path.join(where, last)
        sub = entry(at, last, shown, False)
        if sub is not None:
            init = entry(sub, '__init__.py', shown + '/__init__.py', True)
            if init is not None:
                packages[name] = (sub, shown)
                spec = ModuleSpec(name, Source(init), origin=shown + '/__init__.py', is_package=True)
                spec.submodule_search_locations = []
                spec.has_location = True
                return spec
            os.close(sub)
        source = entry(at, last + '.py', shown + '.py', True)
        if source is None:
            return None
        spec = ModuleSpec(name, Source(source), origin=shown + '.py')
        spec.has_location = True
        return spec
sys.meta_path.insert(next(i for i, f in enumerate(sys.meta_path) if getattr(f, '__name__', '') == 'PathFinder'), Beside)
main = types.ModuleType('__main__')
main.__file__ = script
main.__builtins__ = __builtins__
sys.modules['__main__'] = main
try:
    exec(code, vars(main))
except ModuleNotFoundError as missing:
    if not missing.name:
        raise
    stop('stopped: it imports %s, which %s does not have; install it for that python3, or put its source (%s.py) beside the script.'
         % (missing.name, sys.executable, missing.name.replace('.', '/')))
except Exception as failed:
    lines = [frame.lineno for frame in traceback.extract_tb(failed.__traceback__) if frame.filename == script]
    said = ' '.join(str(failed).split()).rstrip('.')
    stop('failed%s: %s%s.' % (' at line %d' % lines[-1] if lines else '', type(failed).__name__, ': ' + said if said else ''))
)PY";

std::optional<QString> failureMessage(const std::pair<int, QString> &result) {
  if (result.first == 0) return std::nullopt;
  const QString message = result.second.trimmed();
  if (!message.isEmpty()) return message;
  return u"Couldn't save key (exit %1)."_s.arg(result.first);
}

}  // namespace

// One reading of a key, made on the queue; the main thread takes it once
// `done`. The queue asks the keychain only: user defaults are the main
// thread's, and at exit they may be gone before this store's queue.
struct ShinglesSecrets::Read {
  std::atomic<bool> done{false};
  platform::SecretRead keychain;
};

// An older build's defaults copy on its way into the keychain; it leaves the
// defaults (on the main thread) once stored.
struct ShinglesSecrets::LegacyMove {
  QString key;
  QString value;
  bool stored = false;
  std::atomic<bool> done{false};
};

struct ShinglesSecrets::Slot {
  std::shared_ptr<Read> read;     // the latest read asked
  std::shared_ptr<Read> settled;  // the latest read taken
  SecretLookup current;
  bool changed = false;  // set here after the latest read was asked
  std::vector<std::function<void()>> waiting;
};

ShinglesSecrets::ShinglesSecrets()
    : queue_(std::make_unique<platform::SerialQueue>(u"shingles-keychain"_s)),
      scripts_(std::make_unique<platform::SerialQueue>(u"shingles-config-script"_s)) {}

ShinglesSecrets::~ShinglesSecrets() {
  // At exit the application is gone: nothing would run them, and posting to
  // it then is a crash (a read answered while it was being destroyed leaves
  // the main-thread target pointing at it).
  if (!QCoreApplication::instance() || QCoreApplication::closingDown()) return;
  for (auto &[key, s] : slots_)
    for (std::function<void()> &then : s->waiting) platform::onMain(std::move(then));
}

ShinglesSecrets &ShinglesSecrets::shared() {
  // The keychain's state is made first so it outlives this store's queue.
  [[maybe_unused]] static const bool keychainFirst = (platform::Keychain::hasPendingWrites(), true);
  if (!instance()) instance().reset(new ShinglesSecrets());
  return *instance();
}

void ShinglesSecrets::resetSharedForTesting() { instance().reset(); }

ShinglesSecrets::Slot &ShinglesSecrets::slot(const QString &key) {
  std::unique_ptr<Slot> &s = slots_[key];
  if (!s) {
    s = std::make_unique<Slot>();
    startRead(key, false);
  }
  return *s;
}

void ShinglesSecrets::startRead(const QString &key, bool retryRefusedWrites) {
  Slot &s = *slots_[key];
  auto read = std::make_shared<Read>();
  s.read = read;
  s.changed = false;
  queue_->async([key, read, retryRefusedWrites] {
    if (retryRefusedWrites) platform::Keychain::retryPending();
    read->keychain = platform::Keychain::lookup(service(), key);
    read->done = true;
    if (!QCoreApplication::instance()) return;
    platform::onMain([key, read] {
      const auto &store = instance();
      if (!store) return;
      const auto it = store->slots_.find(key);
      if (it != store->slots_.end() && it->second->read == read) store->settle(key);
    });
  });
}

void ShinglesSecrets::settle(const QString &key) {
  Slot &s = *slots_[key];
  if (!s.read || s.settled == s.read || !s.read->done) return;
  s.settled = s.read;
  if (!s.changed) s.current = takeAnswer(key, s.read->keychain);
  std::vector<std::function<void()>> waiting;
  waiting.swap(s.waiting);
  for (const std::function<void()> &then : waiting) then();
}

void ShinglesSecrets::preload(const QString &key) {
  if (!key.isEmpty()) slot(key);
}

bool ShinglesSecrets::isAnswered(const QString &key) {
  Slot &s = slot(key);
  settle(key);
  return s.settled == s.read;
}

std::optional<QString> ShinglesSecrets::value(const QString &key) {
  if (key.isEmpty()) return std::nullopt;
  isAnswered(key);
  const SecretLookup &current = slot(key).current;
  if (!current.found()) return std::nullopt;
  return current.value;
}

SecretStatus ShinglesSecrets::status(const QString &key) {
  isAnswered(key);
  return slot(key).current.status;
}

void ShinglesSecrets::whenAnswered(const QString &key, std::function<void()> then) {
  if (isAnswered(key)) then();
  else slot(key).waiting.push_back(std::move(then));
}

void ShinglesSecrets::reload(const QString &key) {
  if (!isAnswered(key)) return;  // one read at a time
  const SecretStatus st = slot(key).current.status;
  if (st == SecretStatus::Found || st == SecretStatus::Absent) return;
  startRead(key, true);
}

void ShinglesSecrets::keep(const QString &key, const std::optional<QString> &v) {
  Slot &s = slot(key);
  s.current = v ? SecretLookup{SecretStatus::Found, *v} : SecretLookup{};
  s.changed = true;
  // The secret lives in the keychain only: an older defaults copy is older
  // than this value and goes now.
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  if (defaults.contains(key)) defaults.remove(key);
}

void ShinglesSecrets::set(const QString &key, const std::optional<QString> &v) {
  if (key.isEmpty()) return;
  keep(key, v);
  queue_->async([key, v] {
    if (v) platform::Keychain::write(service(), key, v->toUtf8());
    else platform::Keychain::remove(service(), key);
  });
}

SecretLookup ShinglesSecrets::takeAnswer(const QString &key, const platform::SecretRead &read) {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  if (read.status == SecretStatus::Found) {
    // A stale copy an older build left in the defaults is a secret out in the open.
    if (defaults.contains(key)) defaults.remove(key);
    return {SecretStatus::Found, QString::fromUtf8(read.secret)};
  }
  if (read.status != SecretStatus::Absent) return {read.status, {}};
  // Only now, with the keychain sure it holds nothing, does an older build's
  // defaults copy count.
  const std::optional<QString> legacy = defaultsText(key);
  if (!legacy) return {};
  auto move = std::make_shared<LegacyMove>();
  move->key = key;
  move->value = *legacy;
  moves_.push_back(move);
  queue_->async([move] {
    move->stored = platform::Keychain::write(service(), move->key, move->value.toUtf8());
    move->done = true;
    if (!QCoreApplication::instance()) return;
    platform::onMain([] {
      if (const auto &store = instance()) store->finishMoves();
    });
  });
  return {SecretStatus::Found, *legacy};
}

void ShinglesSecrets::finishMoves() {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  std::erase_if(moves_, [&defaults](const std::shared_ptr<LegacyMove> &m) {
    if (!m->done) return false;
    if (m->stored && defaultsText(m->key) == m->value) {
      defaults.remove(m->key);
      platform::logInfo(u"moved a QA tool key from settings to the keyring"_s);
    }
    return true;
  });
}

void ShinglesSecrets::waitForWrites() {
  queue_->sync([] {});
  for (auto &[key, s] : slots_) settle(key);
  // What those answers moved in from the defaults.
  queue_->sync([] {});
  finishMoves();
}

SecretLookup ShinglesSecrets::lookupLocal(const QString &key) {
  if (key.isEmpty()) return {};
  const platform::SecretRead read = platform::Keychain::lookup(service(), key);
  if (read.status == SecretStatus::Found) {
    // A stale copy an older build left in the defaults is a secret out in the open.
    if (platform::UserDefaults::standard().contains(key)) platform::UserDefaults::standard().remove(key);
    return {SecretStatus::Found, QString::fromUtf8(read.secret)};
  }
  if (read.status != SecretStatus::Absent) return {read.status, {}};
  // Only now, with the keychain sure it holds nothing, does an older build's
  // defaults copy count; it moves over and leaves the defaults once stored.
  const std::optional<QString> legacy = defaultsText(key);
  if (!legacy) return {};
  if (platform::Keychain::write(service(), key, legacy->toUtf8())) {
    platform::UserDefaults::standard().remove(key);
    platform::logInfo(u"moved a QA tool key from settings to the keyring"_s);
  }
  return {SecretStatus::Found, *legacy};
}

namespace {
// The local token when it is not blank, else the key file's; a keyring that
// could not answer says so.
SecretLookup combineToken(const SecretLookup &local) {
  if (local.found() && !local.value.trimmed().isEmpty()) return {SecretStatus::Found, local.value.trimmed()};
  if (!local.found() && local.status != SecretStatus::Absent) return local;
  if (const std::optional<QString> shared = ShinglesSecrets::configKeyValue(QString::fromLatin1(ShinglesSecrets::kGitHubTokenKey)))
    return {SecretStatus::Found, *shared};
  return {};
}
}  // namespace

SecretLookup ShinglesSecrets::lookupGitHubToken(const QString &patKey) { return combineToken(lookupLocal(patKey)); }

SecretLookup ShinglesSecrets::gitHubToken(const QString &patKey) {
  if (patKey.isEmpty()) return combineToken({});
  if (!isAnswered(patKey)) return {};
  return combineToken(slot(patKey).current);
}

QString ShinglesSecrets::resolvedOpenRouterKey(const QString &localKey) {
  if (const std::optional<QString> shared = configKeyValue(QString::fromLatin1(kOpenRouterKey))) return *shared;
  return value(localKey).value_or(QString()).trimmed();
}

std::optional<QString> TokenSave::message() const {
  if (saved()) return std::nullopt;
  if (notSaved && keyFile) return *notSaved + u' ' + *keyFile;
  return notSaved ? notSaved : keyFile;
}

namespace {

const char *const kKeyringRefused = "Not saved: the keyring refused it.";
const char *const kNoKeyring = "Not saved: no keyring (Secret Service) answers on this desktop.";
const char *const kTokenTooLong = "Not saved: a token is at most 4 KiB, and this one is longer.";
constexpr qsizetype kMaxTokenBytes = 4096;

platform::SecretStatus storeNow(const QString &key, const std::optional<QString> &value) {
  return platform::Keychain::storeNow(service(), key, value ? std::optional<QByteArray>(value->toUtf8()) : std::nullopt);
}

// No lambda inside the coroutines: GCC 12 miscompiles captures there.
QCoro::Task<std::optional<QString>> runOnQueue(platform::SerialQueue *queue, std::function<std::pair<int, QString>()> work) {
  const std::pair<int, QString> result = co_await platform::runOn(*queue, std::move(work));
  co_return failureMessage(result);
}

QCoro::Task<platform::SecretStatus> storeOnQueue(platform::SerialQueue *queue, std::function<platform::SecretStatus()> work) {
  co_return co_await platform::runOn(*queue, std::move(work));
}

}  // namespace

QCoro::Task<TokenSave> ShinglesSecrets::saveGitHubToken(const QString &token, const QString &patKey) {
  // A token is a few dozen characters: a paste of megabytes is no token, and
  // goes nowhere (neither the keyring nor the script's input hold it).
  const QStringView view = QStringView(token).trimmed();
  if (view.size() > kMaxTokenBytes || view.toUtf8().size() > kMaxTokenBytes)
    co_return TokenSave{QString::fromLatin1(kTokenTooLong), std::nullopt};
  const QString trimmed = view.toString();
  const std::optional<QString> value = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  // The app's own copy first, behind the keychain calls already handed out:
  // a missing or failing script must not leave the tester without a token.
  const platform::SecretStatus stored =
      patKey.isEmpty() ? platform::SecretStatus::Found
                       : co_await storeOnQueue(queue_.get(), std::bind(&shingles::storeNow, patKey, value));
  // A keyring that answered and refused keeps the old token in use here; the
  // key file is the tester's own and still gets the new one.
  const bool refused = stored != platform::SecretStatus::Found && stored != platform::SecretStatus::NoService;
  if (!patKey.isEmpty() && !refused) keep(patKey, value);
  TokenSave result;
  result.keyFile = co_await runOnQueue(
      scripts_.get(), std::bind(&ShinglesSecrets::setConfigKey, QString::fromLatin1(kGitHubTokenKey), trimmed, QString()));
  if (refused) result.notSaved = QString::fromLatin1(kKeyringRefused);
  // Without a keyring the key file is the only place the token outlasts this session.
  else if (stored == platform::SecretStatus::NoService && result.keyFile) result.notSaved = QString::fromLatin1(kNoKeyring);
  co_return result;
}

QString ShinglesSecrets::configFilePath() { return QDir(platform::Paths::home()).filePath(u".shingles/config.json"_s); }

std::map<QString, QString> ShinglesSecrets::loadConfigKeys() {
  // Another program's file: capped, never blocking on a FIFO, and a link to a
  // regular file is followed (dotfiles are often kept in a repository).
  const platform::DocumentStore::OutsideRead read =
      platform::DocumentStore::readOutsideFile(configFilePath(), kKeyFileMaxBytes);
  if (!read.ok()) {
    using State = platform::DocumentStore::OutsideRead::State;
    if (read.state == State::oversized || read.state == State::notAFile)
      platform::logWarning(u"%1 was not read: %2"_s.arg(configFilePath(), read.state == State::oversized
                                                                       ? u"it is larger than 1 MB"_s
                                                                       : u"it is not a regular file"_s));
    return {};
  }
  const QJsonDocument doc = QJsonDocument::fromJson(read.bytes);
  if (!doc.isObject()) return {};
  std::map<QString, QString> keys;
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it)
    if (it.value().isString() && !it.value().toString().isEmpty()) keys[it.key()] = it.value().toString();
  return keys;
}

std::optional<QString> ShinglesSecrets::configKeyValue(const QString &key) {
  const std::map<QString, QString> keys = loadConfigKeys();
  const auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  const QString v = it->second.trimmed();
  if (v.isEmpty()) return std::nullopt;
  return v;
}

QString ShinglesSecrets::trimmedDefaultsString(const QString &key) { return defaultsText(key).value_or(QString()).trimmed(); }

void ShinglesSecrets::setScriptSearchStartForTesting(const QString &folder) { scriptSearchStart() = folder; }

namespace {

// The nearest folder at or above `folder` that holds a ".git" (a checkout's root).
std::optional<QString> checkoutRoot(const QString &folder) {
  QDir dir(folder);
  for (;;) {
    if (QFileInfo(dir.filePath(u".git"_s)).isSymLink() || QFileInfo::exists(dir.filePath(u".git"_s))) return dir.absolutePath();
    if (!dir.cdUp()) return std::nullopt;
  }
}

bool inside(const QString &path, const QString &folder) {
  return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Who may own what lies on the way to a file.
enum class Owners { testerOrRoot, rootOnly };

// Why someone other than the owners allowed could change `what` (a folder,
// link or file): it is another's, or (not for a link, whose own mode means
// nothing) others may write it. Where `stickyShields`, a sticky folder (the
// shared temporary folder) passes: others may add entries there but not move
// or replace the tester's, whose owner is asked in turn.
std::optional<QString> changeableByOthers(const struct stat &st, const QString &what, Owners owners = Owners::testerOrRoot,
                                          bool stickyShields = false) {
  if (st.st_uid != 0 && (owners == Owners::rootOnly || st.st_uid != ::getuid()))
    return what + (owners == Owners::rootOnly ? u" does not belong to root"_s : u" belongs to another user"_s);
  if (S_ISLNK(st.st_mode)) return std::nullopt;
  const bool sticky = stickyShields && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !sticky) return u"others can change "_s + what;
  return std::nullopt;
}

struct Walked {
  QString file;  // the script's resolved path
  QString why;   // or, when empty file, why it may not run
};

// Follows `path` (inside one of `anchors`) down to the file as the kernel
// would, links included, and asks of every folder, link and the file on the
// way from the anchor on that only the tester or root can change it. A link's
// target is walked the same way: an absolute one from its anchor, or from "/"
// when it lies in none.
Walked walk(const std::vector<QString> &anchors, const QString &path) {
  QString current;
  QStringList pending;
  // Where the walk of an absolute path starts: the anchor's folder, taken as it is.
  const auto startAt = [&current, &pending, &anchors](const QString &absolute, const QStringList &rest) {
    const QString clean = QDir::cleanPath(absolute);
    const auto anchor = std::find_if(anchors.begin(), anchors.end(), [&clean](const QString &a) { return inside(clean, a); });
    const QString parent = anchor == anchors.end() ? u"/"_s : QFileInfo(*anchor).absolutePath();
    current = QFileInfo(parent).canonicalFilePath();
    pending = clean.mid(parent.size()).split(u'/', Qt::SkipEmptyParts) + rest;
  };
  startAt(path, {});
  if (current.isEmpty()) return {{}, u"its folder cannot be read"_s};
  int links = 0;
  while (!pending.isEmpty()) {
    const QString part = pending.takeFirst();
    if (part == u"."_s) continue;
    if (part == u".."_s) {
      current = QFileInfo(current).path();
      continue;
    }
    const QString next = current == u"/"_s ? u'/' + part : current + u'/' + part;
    struct stat st {};
    if (::lstat(QFile::encodeName(next).constData(), &st) != 0) return {{}, u"%1 cannot be read"_s.arg(next)};
    const bool last = pending.isEmpty();
    const QString what = S_ISLNK(st.st_mode) ? u"the link %1"_s.arg(next)
                         : last              ? u"it"_s
                                             : u"the folder %1"_s.arg(next);
    if (const std::optional<QString> why = changeableByOthers(st, what)) return {{}, *why};
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return {{}, u"it lies behind too many links"_s};
      QByteArray raw(PATH_MAX, Qt::Uninitialized);
      const ssize_t n = ::readlink(QFile::encodeName(next).constData(), raw.data(), raw.size());
      if (n <= 0) return {{}, u"the link %1 cannot be read"_s.arg(next)};
      const QString to = QFile::decodeName(raw.left(n));
      if (to.startsWith(u'/')) startAt(to, pending);
      else pending = to.split(u'/', Qt::SkipEmptyParts) + pending;
      if (current.isEmpty()) return {{}, u"the link %1 leads nowhere"_s.arg(next)};
      continue;
    }
    if (!last && !S_ISDIR(st.st_mode)) return {{}, u"%1 is not a folder"_s.arg(next)};
    if (last && !S_ISREG(st.st_mode)) return {{}, u"it is not a regular file"_s};
    current = next;
  }
  return {current, {}};
}

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  // `{}` (none) in a returned `Opened` copy-initialises, which an explicit default constructor refuses.
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor &operator=(Descriptor &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct Opened {
  Descriptor folder;  // the folder that holds the file (a path descriptor)
  Descriptor file;    // open for reading
  QString why;        // or why it was not opened
};

// Opens the file at `path` (absolute, no links on the way) one folder at a
// time from "/", asking each open folder and then the open file who can
// change it. What is checked is the object opened, so whatever is renamed or
// swapped in meanwhile, the descriptors hold what was checked.
Opened openChecked(const QString &path, Owners owners) {
  Opened out;
  Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  QString at = u"/"_s;
  struct stat st {};
  if (!folder.valid() || ::fstat(folder.get(), &st) != 0) return {{}, {}, u"the folder / cannot be read"_s};
  if (const std::optional<QString> why = changeableByOthers(st, u"the folder /"_s, owners, true)) return {{}, {}, *why};
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {{}, {}, u"it is not a regular file"_s};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const QByteArray name = QFile::encodeName(parts[i]);
    const QString next = (at == u"/"_s ? at : at + u'/') + parts[i];
    const int flags = last ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Descriptor opened(::openat(folder.get(), name.constData(), flags));
    if (!opened.valid()) {
      if (errno == ELOOP) return {{}, {}, u"%1 has become a link"_s.arg(next)};
      if (!last && errno == ENOTDIR) return {{}, {}, u"%1 is not a folder"_s.arg(next)};
      return {{}, {}, u"%1 cannot be read"_s.arg(next)};
    }
    if (::fstat(opened.get(), &st) != 0) return {{}, {}, u"%1 cannot be read"_s.arg(next)};
    if (last && !S_ISREG(st.st_mode)) return {{}, {}, u"it is not a regular file"_s};
    if (const std::optional<QString> why = changeableByOthers(st, last ? u"it"_s : u"the folder %1"_s.arg(next), owners, true))
      return {{}, {}, *why};
    if (last) out.file = std::move(opened);
    else folder = std::move(opened);
    at = next;
  }
  out.folder = std::move(folder);
  return out;
}

QStringList &interpreterFolders() {
  static QStringList folders{u"/usr/bin"_s, u"/bin"_s};
  return folders;
}

// The system's python3: in a fixed system folder, itself and every folder
// above it root's and unwritable by others. Never looked up on PATH, where an
// empty entry or a folder others write could put another user's python3
// ahead (it would read the token on its input).
std::optional<QString> systemPython() {
  for (const QString &folder : interpreterFolders()) {
    const QString resolved = QFileInfo(QDir(folder).filePath(u"python3"_s)).canonicalFilePath();
    if (resolved.isEmpty()) continue;
    const Opened opened = openChecked(resolved, Owners::rootOnly);
    if (opened.file.valid() && ::faccessat(opened.folder.get(), QFile::encodeName(QFileInfo(resolved).fileName()).constData(), X_OK, 0) == 0)
      return resolved;
    platform::logWarning(u"%1/python3 was passed over: %2"_s.arg(folder, opened.why.isEmpty() ? u"it cannot be run"_s : opened.why));
  }
  return std::nullopt;
}

}  // namespace

void ShinglesSecrets::setInterpreterFoldersForTesting(const QStringList &folders) {
  interpreterFolders() = folders.isEmpty() ? QStringList{u"/usr/bin"_s, u"/bin"_s} : folders;
}

std::optional<QString> ShinglesSecrets::locateConfigScript(const QString &startFolder, QString *whyNone) {
  QString start = startFolder;
  if (start.isEmpty()) start = scriptSearchStart();
  if (start.isEmpty() && QCoreApplication::instance()) start = QCoreApplication::applicationDirPath();
  // Trusted ground: the tester's home and the checkout the app was built in.
  // A script is taken only when nobody else can change any folder or link
  // from there down to it, so a scripts/ another user put above a build tree
  // in a shared folder never runs.
  std::vector<QString> anchors{QDir::cleanPath(QDir(platform::Paths::home()).absolutePath())};
  QStringList candidates;
  if (!start.isEmpty()) {
    QDir dir(QDir::cleanPath(QDir(start).absolutePath()));
    if (const std::optional<QString> root = checkoutRoot(dir.path())) anchors.push_back(*root);
    for (int i = 0; i < 8; ++i) {
      candidates << dir.filePath(u"scripts/shingles_config.py"_s);
      if (!dir.cdUp()) break;
    }
  }
  candidates << QDir(anchors.front()).filePath(u"shingles/scripts/shingles_config.py"_s);
  std::optional<QString> firstRefusal;
  for (const QString &candidate : candidates) {
    const QFileInfo info(candidate);
    if (!info.exists() && !info.isSymLink()) continue;
    QString why = u"it lies neither in your home folder nor in the app's checkout"_s;
    if (std::any_of(anchors.begin(), anchors.end(), [&candidate](const QString &a) { return inside(candidate, a); })) {
      const Walked walked = walk(anchors, candidate);
      // Every folder up to "/" too: a checkout in a team folder others may
      // write can be renamed away and replaced by theirs.
      const QString opened = walked.file.isEmpty() ? QString() : openChecked(walked.file, Owners::testerOrRoot).why;
      if (!walked.file.isEmpty() && opened.isEmpty()) {
        if (firstRefusal) platform::logWarning(*firstRefusal);
        return walked.file;
      }
      why = walked.file.isEmpty() ? walked.why : opened;
    }
    // One someone else could change is passed over for the next in order.
    if (!firstRefusal) firstRefusal = u"shingles_config.py at %1 was not run: %2."_s.arg(candidate, why);
  }
  if (whyNone) *whyNone = firstRefusal.value_or(QString());
  return std::nullopt;
}

ConfigScriptResult ShinglesSecrets::runConfigScript(const QStringList &arguments, const QString &startFolder) {
  QString refusal;
  const std::optional<QString> script = locateConfigScript(startFolder, &refusal);
  if (!script) {
    if (refusal.isEmpty()) return {-1, {}, u"shingles_config.py not found next to the app or in ~/shingles/scripts/"_s};
    platform::logWarning(refusal);
    return {-1, {}, refusal};
  }
  const auto notRun = [](const QString &why) {
    platform::logWarning(why);
    return ConfigScriptResult{-1, {}, why};
  };
  const std::optional<QString> python = systemPython();
  if (!python)
    return notRun(u"shingles_config.py was not run: no python3 that only root can change is in %1."_s.arg(
        interpreterFolders().join(u" or "_s)));
  // Opened once and checked as opened; the interpreter gets these descriptors, never the path to open again.
  const Opened opened = openChecked(*script, Owners::testerOrRoot);
  if (!opened.file.valid()) return notRun(u"shingles_config.py at %1 was not run: %2."_s.arg(*script, opened.why));
  // The arguments (a key's value among them) travel on standard input, never
  // on the command line, which every local user can read; the launcher hands
  // them to the script as its own arguments.
  const platform::ProcessResult run = platform::runProcess(
      {.program = *python,
       .arguments = QStringList{u"-I"_s, u"-B"_s, u"-c"_s, QString::fromLatin1(kScriptLauncher), *script,
                                QString::number(opened.file.get()), QString::number(opened.folder.get())},
       .input = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact),
       .passedDescriptors = {opened.file.get(), opened.folder.get()},
       // Not the app's working folder, which may be one others write (a
       // terminal left in the temporary folder): what the standard library
       // reads by a relative name (logging.ini, .pdbrc) and what the loader
       // finds through an empty LD_LIBRARY_PATH entry would be theirs. And
       // no core file of a process that holds the token.
       .workingFolder = opened.folder.get(),
       .withoutCoreDumps = true});
  if (!run.started || run.timedOut || run.crashed) return {-1, utf8(run.output), run.error};
  return {run.exitStatus, utf8(run.output), utf8(run.errorOutput)};
}

std::pair<int, QString> ShinglesSecrets::setConfigKey(const QString &key, const QString &value, const QString &startFolder) {
  const QString trimmed = value.trimmed();
  const bool unset = trimmed.isEmpty();
  const ConfigScriptResult r =
      runConfigScript(unset ? QStringList{u"unset"_s, key} : QStringList{u"set"_s, key, trimmed}, startFolder);
  if (r.status == 0 || (unset && r.status == 1)) return {0, QString()};
  return {r.status, r.errorOutput};
}

std::optional<QString> ShinglesSecrets::saveOpenRouterKey(const QString &value, const QString &startFolder) {
  return failureMessage(setConfigKey(QString::fromLatin1(kOpenRouterKey), value.trimmed(), startFolder));
}

}  // namespace shingles
