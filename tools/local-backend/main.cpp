// vantry-local-backend: the backend a person runs beside the app on one
// machine. It speaks the hosted backend's HTTP APIs and its realtime socket on
// one port of 127.0.0.1 and keeps everything in a PostgreSQL cluster of its
// own under $XDG_DATA_HOME/vantry-local-backend/ (see --help), carrying the
// project's migrations.
#include "backend/local/LocalBackend.h"
#include "backend/local/LocalRealtime.h"
#include "backend/local/postgres/Carryover.h"
#include "backend/local/postgres/ClusterStore.h"
#include "backend/local/postgres/FunctionHost.h"
#include "backend/local/postgres/LocalCluster.h"

#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The help text below spells this number out, so the two have to change together.
constexpr quint16 kDefaultPort = 54380;
// This is also the key the demo account is looked up by at each start: with another address here,
// an existing database would gain a second demo account beside the old one.
const char *const kDemoEmail = "demo@vantry.test";

const char *const kUsage =
    "Usage: vantry-local-backend [--port N] [--data DIR] [--developer]\n"
    "\n"
    "Serves Vantry's backend (sign-in, tables, functions and realtime) on 127.0.0.1\n"
    "for the app on this machine, and keeps what it is sent in a PostgreSQL database\n"
    "of its own (Debian's postgresql-15), made in DIR at the first start.\n"
    "\n"
    "  --port N      listen on 127.0.0.1:N (default 54380)\n"
    "  --data DIR    keep the data in DIR (default $XDG_DATA_HOME/vantry-local-backend,\n"
    "                that is ~/.local/share/vantry-local-backend)\n"
    "  --developer   make the demo account a developer's (the app then shows its\n"
    "                developer tools); without it, it is an ordinary account\n"
    "  --help        print this and exit\n"
    "\n"
    "In DIR: postgres/ (the database; its server listens only on a socket in\n"
    "postgres-socket/ and stops with this program), postgres.log (the server's log),\n"
    "backend.sqlite3.carried-over (an earlier release's data, once carried into the\n"
    "database at the first start), demo-password (the demo account's password,\n"
    "made at the first start), mail.txt (the codes and sign-in links it would have\n"
    "mailed), running.env (the two settings for the app, while it runs).\n"
    "Point the app at it with the settings it prints, or start the app with\n"
    "`bash scripts/run`, which does it for you.\n"
    "The functions (grading of recordings, pokes) are the project's own, run under\n"
    "Deno (scripts/setup installs it); grading asks a vision model through the\n"
    "chat-completions service (VANTRY_OPENROUTER_URL, key openrouter_api_key in the\n"
    "keyring, read at the start); without a key it refuses to grade.\n";

// Self-pipe between the signal handler and the event loop: the handler writes to [1], and a socket
// notifier in main watches [0]. Both ends are -1 until main makes the pipe.
int signalPipe[2] = {-1, -1};
// A signal can interrupt the program in the middle of any call, so the handler does nothing but a
// write, which is async-signal-safe. Calling into Qt from here would not be; the quit itself
// happens later, in the event loop.
void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// Writes a file only its owner may read, in one go.
bool writePrivate(const QString &path, const QByteArray &bytes,
                  QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  // The mode decides what happens to an existing file: plain WriteOnly empties it, Append adds to
  // it, and NewOnly refuses to open it.
  QFile f(path);
  if (!f.open(mode)) return false;
  // The permissions are narrowed after the open, which may have created the file with wider ones,
  // and before the first byte is written, so new contents are not readable by others in between.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  // A short write or a failed flush counts as failure, so a full disk is reported to the caller
  // instead of passing for a stored file.
  return f.write(bytes) == bytes.size() && f.flush();
}

// The server's own key for signing tokens: made once, kept beside the data.
// It is no user's secret (nobody types or sends it), so it is a file of the
// server's, not an entry in the desktop keyring.
QByteArray signingKey(const QString &dir, QString *error) {
  // Returns an empty array on failure, with the reason in *error; callers test the key for
  // emptiness.
  const QString path = dir + QStringLiteral("/token-signing.key");
  QFile f(path);
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("cannot read %1").arg(path);
      return {};
    }
    const QByteArray key = f.readAll();
    // The file holds raw bytes, so nothing is trimmed. A shorter file is an error and is left
    // untouched: putting a new key in its place would invalidate whatever was signed with the old
    // one, so that choice is left to the person.
    if (key.size() >= 32) return key;
    *error = QStringLiteral("%1 is not a key (%2 bytes); move it away to make a new one")
                 .arg(path)
                 .arg(key.size());
    return {};
  }
  const QByteArray key = localbackend::randomBytes(32);
  // NewOnly makes the creation fail if the file has appeared since the exists() test, so a key is
  // not overwritten here.
  if (!writePrivate(path, key, QIODevice::WriteOnly | QIODevice::NewOnly)) {
    *error = QStringLiteral("cannot write %1").arg(path);
    return {};
  }
  return key;
}

// A readable password: four groups of four lower-case letters and digits.
QString randomPassword() {
  // The letters i, l and o and the digits 0 and 1 are left out because they are easily misread.
  // That leaves 23 letters and 8 digits, 31 characters.
  static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
  const QByteArray bytes = localbackend::randomBytes(16);
  QString out;
  for (int i = 0; i < 16; ++i) {
    // A dash goes before characters 4, 8 and 12 but not before the first, so the result is 19
    // characters long.
    if (i && i % 4 == 0) out += u'-';
    // sizeof counts the closing NUL, hence the minus one: 32 - 1 = 31. A byte of 200 gives 200 %
    // 31 = 14, the letter r. The cast to uchar matters because a plain char may be negative, and
    // so would the index.
    out += QLatin1Char(alphabet[uchar(bytes[i]) % (sizeof(alphabet) - 1)]);
  }
  return out;
}

// Looks in the environment first, then in the stored user defaults, and takes the fallback when
// neither has a value. A variable that is set but blank counts as unset.
QString setting(const char *key, const char *fallback) {
  const QString env = qEnvironmentVariable(key).trimmed();
  if (!env.isEmpty()) return env;
  return platform::UserDefaults::standard()
      .string(QLatin1String(key))
      .value_or(QLatin1String(fallback))
      .trimmed();
}

}  // namespace

// Start-up order matters: lock the folder, get the key, start the cluster, carry over old data,
// open the store, settle the demo account, listen, start the functions, then publish running.env.
// Each stage uses what the earlier ones made. Exit codes are 0 for help or the event loop's normal
// end, 1 for a failed stage, 2 for a bad option and 3 when the folder's lock cannot be had.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vantry-local-backend"));
  QTextStream out(stdout), err(stderr);
  const QStringList args = app.arguments();
  quint16 port = kDefaultPort;
  QString dir;
  bool developer = false;
  for (int i = 1; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      out << kUsage;
      return 0;
    }
    bool ok = true;
    // An option that needs a value but comes last fails the i + 1 test and falls through to the
    // error branch. A port that does not fit 16 bits, such as 70000, clears ok in toUShort. The
    // message still names the option, since a refers to it and not to the value after it.
    if (a == QLatin1String("--port") && i + 1 < args.size())
      port = quint16(args[++i].toUShort(&ok));
    else if (a == QLatin1String("--data") && i + 1 < args.size())
      dir = args[++i];
    else if (a == QLatin1String("--developer"))
      developer = true;
    else
      ok = false;
    if (!ok) {
      err << "vantry-local-backend: unknown or incomplete option " << a << "\n\n" << kUsage;
      return 2;
    }
  }
  if (dir.isEmpty())
    dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
          QStringLiteral("/vantry-local-backend");
  // Made absolute so that the paths printed and handed on do not depend on the working directory.
  dir = QDir(dir).absolutePath();
  if (!QDir().mkpath(dir)) {
    err << "vantry-local-backend: cannot make " << dir << Qt::endl;
    return 1;
  }
  // Under root the database runs as "nobody", which must pass through (never list) the folder.
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                 (geteuid() == 0 ? QFile::ExeOther : QFile::Permissions()));

  // One server per database: the lock is held for the process's life.
  const QString runningPath = dir + QStringLiteral("/running.env");
  // The kernel drops a flock when its last descriptor closes, so a crash leaves the lock file
  // behind but not the lock. O_CLOEXEC keeps programs started from here from inheriting the
  // descriptor and holding the lock after this process has ended.
  const int lockFd = ::open(QFile::encodeName(dir + QStringLiteral("/lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    // running.env serves only to word the message. The holder writes it late in its start, so it
    // may not exist yet; the general wording then stands.
    QFile running(runningPath);
    QString first = QStringLiteral("another vantry-local-backend");
    if (running.open(QIODevice::ReadOnly)) {
      QString pid, url;
      for (const QByteArray &line : running.readAll().split('\n')) {
        // 25 and 19 are the lengths of the two prefixes, equals sign included; they must follow
        // the names written to running.env further down.
        if (line.startsWith("VANTRY_LOCAL_BACKEND_PID=")) pid = QString::fromUtf8(line.mid(25));
        if (line.startsWith("VANTRY_BACKEND_URL=")) url = QString::fromUtf8(line.mid(19));
      }
      if (!pid.isEmpty()) first = QStringLiteral("vantry-local-backend (pid %1, at %2)").arg(pid, url);
    }
    err << "vantry-local-backend: " << first << " already serves " << dir << "; stop it first, or use --data"
        << Qt::endl;
    return 3;
  }

  QString error;
  const QByteArray key = signingKey(dir, &error);
  if (key.isEmpty()) {
    err << "vantry-local-backend: " << error << Qt::endl;
    return 1;
  }
  // The data lives in a PostgreSQL cluster of the backend's own, inside DIR.
  localbackend::LocalCluster cluster(dir);
  // The calls that return failed give a message when something went wrong and nothing on success,
  // so entering the if means failure. Qt::endl flushes each step, so the person sees progress
  // while the start is still running.
  if (const auto failed = cluster.start([&out](const QString &step) { out << step << "…" << Qt::endl; })) {
    err << "vantry-local-backend: " << *failed << Qt::endl;
    return 1;
  }
  // An earlier release's store is carried over whole at the first start, or nothing changes.
  localbackend::CarriedOver carried;
  // Needs the running cluster for its connection, and comes before the store is opened so that
  // carried data is already in place.
  if (const auto failed = localbackend::carryOverEarlierStore(dir, cluster.connectionInfo(), &carried)) {
    err << "vantry-local-backend: " << *failed << Qt::endl;
    return 1;
  }
  if (!carried.keptAs.isEmpty())
    out << "Carried " << carried.users << " accounts and " << carried.rows
        << " rows of the earlier store into the database; the old file is kept as " << carried.keptAs << Qt::endl;
  localbackend::LocalBackend backend;
  backend.useSigningKey(key);
  // Declared after the cluster and the backend, so it is destroyed before both of them.
  localbackend::ClusterStore store(backend, cluster.connectionInfo());
  if (const auto failed = store.open()) {
    err << "vantry-local-backend: cannot open the database: " << *failed << Qt::endl;
    return 1;
  }
  backend.requireLocalHost = true;
  backend.keepLog = false;
  backend.autoConfirmSignUps = true;

  // The demo account: its password is made once, shown once, and kept for the person.
  const QString passwordPath = dir + QStringLiteral("/demo-password");
  localbackend::LocalUser *demo = backend.userByEmail(QLatin1String(kDemoEmail));
  if (!demo) {
    const QString password = randomPassword();
    // The password is written before the account is made. If the file cannot be written, the
    // program stops without storing an account whose password nobody knows.
    if (!writePrivate(passwordPath, password.toUtf8() + '\n')) {
      err << "vantry-local-backend: cannot write " << passwordPath << Qt::endl;
      return 1;
    }
    demo = &backend.addUser(QLatin1String(kDemoEmail), password);
    out << "Made the demo account " << kDemoEmail << " with the password " << password << " (kept in "
        << passwordPath << ")" << Qt::endl;
  } else {
    out << "Demo account " << kDemoEmail << ", its password in " << passwordPath << Qt::endl;
  }
  if (!backend.commit(&error)) {
    err << "vantry-local-backend: cannot store the demo account: " << error << Qt::endl;
    return 1;
  }
  // Set at every start, in both directions: a start without --developer takes the mark away again.
  if (const auto failed = store.setDeveloper(demo->id, developer)) {
    err << "vantry-local-backend: cannot mark the demo account: " << *failed << Qt::endl;
    return 1;
  }

  // Mail goes to a file only its owner reads; the log names the file, never a code or link.
  const QString mailPath = dir + QStringLiteral("/mail.txt");
  backend.onMail = [&out, mailPath](const localbackend::LocalMail &mail) {
    QString text = QStringLiteral("To %1 (%2): code %3, link ").arg(mail.to, mail.kind, mail.code);
    text += mail.link.isEmpty()
                ? (mail.redirectTo.isEmpty() ? QStringLiteral("vantry://auth-callback") : mail.redirectTo) +
                      QStringLiteral("?token_hash=") + mail.tokenHash + QStringLiteral("&type=") + mail.kind
                : mail.link;
    if (writePrivate(mailPath, text.toUtf8() + '\n', QIODevice::WriteOnly | QIODevice::Append))
      out << "Mail for " << mail.to << " written to " << mailPath << Qt::endl;
    else
      out << "Mail for " << mail.to << " could not be written to " << mailPath << Qt::endl;
  };

  localbackend::LocalRealtime realtime(backend);
  realtime.keepFrames = false;
  // The rule holds a reference to the store, which is declared earlier and therefore outlives
  // realtime.
  realtime.joinRule = [&store](const QString &userId, const QString &channel) { return store.mayJoin(userId, channel); };
  realtime.serveOnBackendPort();
  if (!backend.listen(port)) {
    err << "vantry-local-backend: cannot listen on 127.0.0.1:" << port
        << " (is something else using it? choose another with --port)" << Qt::endl;
    return 1;
  }

  // The project's functions under Deno, with the chat-completions service's
  // address and the key from the keyring (read at the start).
  platform::installSecretServiceKeychain();
  localbackend::FunctionHost functions(backend);
  {
    localbackend::FunctionHost::Settings s;
    s.modelUrl = setting("VANTRY_OPENROUTER_URL", "https://openrouter.ai");
    s.referer = setting("VANTRY_REFERER_URL", "https://vantry.app");
    s.model = setting("VANTRY_GRADING_MODEL", "google/gemini-3.5-flash");
    // Without an entry in the keyring modelKey is left as it was, and the functions are started
    // all the same.
    if (const auto key = platform::Keychain::read(QStringLiteral("com.vantry.openrouter"),
                                                  QStringLiteral("openrouter_api_key")))
      s.modelKey = QString::fromUtf8(*key).trimmed();
    s.cacheFolder = dir + QStringLiteral("/deno-cache");
    functions.start(s);
  }

  const QByteArray settings =
      "VANTRY_BACKEND_URL=" + backend.url().toUtf8() +
      "\nVANTRY_BACKEND_ANON_KEY=" + backend.anonKey().toUtf8() +
      "\nVANTRY_LOCAL_BACKEND_PID=" + QByteArray::number(QCoreApplication::applicationPid()) + "\n";
  // Written under another name and then renamed over the old file, so a reader finds either the
  // previous contents or the complete new ones, never half a file. A failure is reported but does
  // not stop the server, which is already listening.
  if (!writePrivate(runningPath + QStringLiteral(".new"), settings) ||
      std::rename(QFile::encodeName(runningPath + QStringLiteral(".new")).constData(),
                  QFile::encodeName(runningPath).constData()) != 0)
    err << "vantry-local-backend: cannot write " << runningPath << Qt::endl;

  // The handlers are installed only once the pipe exists; otherwise both signals keep their
  // default action and end the process at once.
  if (::pipe2(signalPipe, O_CLOEXEC) == 0) {
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
  }
  QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

  out << "Vantry's local backend at " << backend.url() << " (data in " << dir << ")"
      << (developer ? ", the demo account is a developer's" : "") << Qt::endl
      << "export VANTRY_BACKEND_URL=" << backend.url() << Qt::endl
      << "export VANTRY_BACKEND_ANON_KEY=" << backend.anonKey() << Qt::endl;
  const int code = app.exec();
  // The lock is still held here, so the file removed is this process's own and not that of a
  // successor in the same folder.
  QFile::remove(runningPath);
  return code;
}
