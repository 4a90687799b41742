// Runs the fake code host by hand; see --help. It prints the REST API base URL,
// the repository and the token to use, then one line per request with its
// headers (the token shown only as its last four characters).
#include "../FakeCodeHost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The ends of the socket pair that carries a stop signal into the event loop: the handler writes
// to [0], the notifier in main() watches [1]. File scope is needed because a signal handler
// receives no context pointer.
int stopPipe[2] = {-1, -1};

// Does nothing but write(), which is async-signal-safe; calling QCoreApplication::quit() from here
// could interrupt Qt or the allocator half-way. The result is discarded because the handler has no
// way to report it.
void onStopSignal(int) {
  const char byte = 1;
  (void)!write(stopPipe[0], &byte, 1);
}

// main() decodes this with fromLatin1(), so the text has to stay plain ASCII: a UTF-8 ellipsis,
// for one, would show as three wrong characters in --help.
const char *kDescription = R"(A fake of the code-hosting service's REST API over a bare Git repository
(real blob, tree and commit ids from git). It answers, under
/repos/<owner>/<name>/: git/trees/<branch>?recursive=1, contents/<path> (GET,
PUT, DELETE), git/blobs/<sha>, git/ref/heads/<branch>, git/commits/<sha>,
POST git/trees, POST git/commits and PATCH git/refs/heads/<branch>, with
ETags and 304, the X-RateLimit-* headers, 401 for any other token, 404,
409 and 422 as the repository decides.

The repository is seeded from --seed FOLDER (every file under it, in one
commit), or gets a few example items under "shingles/" (--example), or one
README (neither). It lives in a temporary folder unless --storage names one;
a repository already there is served as it is.

--answer ROUTE=FILE answers every GET whose route (the path after
/repos/<owner>/<name>/) starts with ROUTE with FILE's bytes as they stand
(a tree or an item answer of any size, built beforehand); --no-length
ROUTE=BYTES answers them with a PNG signature and filler up to BYTES, without
a Content-Length. --contents-limit sets the file size past which a contents
answer comes without the bytes (GitHub's 1 MiB).

It prints the base URL, the repository, the branch, the token and the
setting that points the app at it, then each request with its headers and the
status it got. Enter the token in the app's token sheet (it goes to the
keyring). Ctrl-C stops it and removes a temporary repository.)";

// Header names are matched without regard to case, as HTTP requires. A value ending in "wxyz" is
// shown as "…wxyz"; one of four bytes or fewer is replaced whole, since its last four would be all
// of it.
QByteArray shownValue(const QByteArray &name, const QByteArray &value) {
  if (name.compare("Authorization", Qt::CaseInsensitive) != 0) return value;
  return value.size() > 4 ? "…" + value.right(4) : QByteArray("…");
}

// The texts go into the JSON unescaped, so they must not hold quotes, backslashes or control
// characters. The three-argument arg() fills the places in one pass: %2 is used twice, and a "%1"
// inside an argument is not taken for another place.
QByteArray exampleItem(const QString &id, const QString &description, const QString &updatedAt) {
  return QStringLiteral(R"({"id":"%1","description":"%2","test_instructions":["Open the app","Check that %2"],)"
                        R"("results":[],"image_urls":[],"created_at":"2026-01-05T09:00:00Z","updated_at":"%3","platform":"linux"})")
      .arg(id, description, updatedAt)
      .toUtf8();
}

// One blue pixel.
QByteArray examplePng() {
  return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

}  // namespace

// Exit status 2 means an option value was rejected, 1 that the storage folder, the seed or the
// port could not be used.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  parser.addHelpOption();
  parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."), QStringLiteral("port"), QStringLiteral("0")});
  parser.addOption({QStringLiteral("repo"), QStringLiteral("Repository as owner/name (default: the one the app is built to use)."),
                    QStringLiteral("owner/name"), QStringLiteral(FAKE_CODE_HOST_REPO)});
  parser.addOption({QStringLiteral("branch"), QStringLiteral("Branch to serve."), QStringLiteral("branch"),
                    QString::fromLatin1(fake::FakeCodeHost::kDefaultBranch)});
  parser.addOption({QStringLiteral("token"), QStringLiteral("The one token accepted; any other gets 401."), QStringLiteral("token"),
                    QString::fromLatin1(fake::FakeCodeHost::kDefaultToken)});
  parser.addOption({QStringLiteral("seed"), QStringLiteral("Commit every file under this folder as the repository's content."), QStringLiteral("folder")});
  parser.addOption({QStringLiteral("example"), QStringLiteral("Commit a few example items under shingles/ (agent, human, done, queue).")});
  parser.addOption({QStringLiteral("storage"), QStringLiteral("Keep the repository in this folder (reused when it is there)."), QStringLiteral("folder")});
  parser.addOption({QStringLiteral("rate-limit"), QStringLiteral("Requests per hour before 403 (default 5000)."), QStringLiteral("n"), QStringLiteral("5000")});
  parser.addOption({QStringLiteral("answer"), QStringLiteral("Answer GETs whose route starts with ROUTE with FILE's bytes (repeatable)."),
                    QStringLiteral("route=file")});
  parser.addOption({QStringLiteral("no-length"), QStringLiteral("Answer GETs whose route starts with ROUTE with BYTES of a picture, no length given."),
                    QStringLiteral("route=bytes")});
  parser.addOption({QStringLiteral("contents-limit"), QStringLiteral("Largest file a contents answer carries (default 1 MiB)."),
                    QStringLiteral("bytes")});
  parser.addOption({QStringLiteral("quiet"), QStringLiteral("Do not print the requests.")});
  // Prints the help or an unknown-option error and exits the process itself, so the code below
  // runs only with options declared above.
  parser.process(app);

  const QString repoName = parser.value(QStringLiteral("repo"));
  // Exactly one slash, and not at either end: "owner/name" passes, while "name", "/name", "owner/"
  // and "a/b/c" are refused.
  if (repoName.count(QLatin1Char('/')) != 1 || repoName.startsWith(QLatin1Char('/')) || repoName.endsWith(QLatin1Char('/'))) {
    fprintf(stderr, "fake-code-host: --repo must be owner/name\n");
    return 2;
  }
  if (parser.isSet(QStringLiteral("storage")) && !QDir().mkpath(parser.value(QStringLiteral("storage")))) {
    fprintf(stderr, "fake-code-host: cannot create %s\n", qPrintable(parser.value(QStringLiteral("storage"))));
    return 1;
  }
  fake::FakeCodeHost host(parser.value(QStringLiteral("storage")));
  host.setToken(parser.value(QStringLiteral("token")));
  bool limitOk = false;
  const int limit = parser.value(QStringLiteral("rate-limit")).toInt(&limitOk);
  if (!limitOk || limit < 0) {
    fprintf(stderr, "fake-code-host: --rate-limit must be a whole number\n");
    return 2;
  }
  host.setRateBudget(limit, limit, platform::Clock::now().addingTimeInterval(host.windowSeconds));
  fake::GitRepository &repo = host.addRepository(repoName, parser.value(QStringLiteral("branch")));

  // --seed wins when --example is given too. The README goes only into an empty repository, so
  // restarting on the same --storage without either option adds no commit.
  if (parser.isSet(QStringLiteral("seed"))) {
    const QString folder = parser.value(QStringLiteral("seed"));
    if (repo.seedFromFolder(folder, QStringLiteral("Seed from ") + QDir(folder).dirName()).isEmpty()) {
      fprintf(stderr, "fake-code-host: cannot seed from %s\n", qPrintable(folder));
      return 1;
    }
  } else if (parser.isSet(QStringLiteral("example"))) {
    repo.commit(
        fake::FileChanges{
            {QStringLiteral("shingles/agent/a-101/shingle.json"), exampleItem(QStringLiteral("a-101"), QStringLiteral("the sleep chart shows last night"), QStringLiteral("2026-01-05T10:00:00Z"))},
            {QStringLiteral("shingles/human/h-201/shingle.json"), exampleItem(QStringLiteral("h-201"), QStringLiteral("the wallet balance refreshes after a payment"), QStringLiteral("2026-01-06T11:30:00Z"))},
            {QStringLiteral("shingles/human/h-201/screenshot.png"), examplePng()},
            {QStringLiteral("shingles/human/h-202/shingle.json"), exampleItem(QStringLiteral("h-202"), QStringLiteral("the filter toggle survives a restart"), QStringLiteral("2026-01-06T12:00:00Z"))},
            {QStringLiteral("shingles/done/d-301/shingle.json"), exampleItem(QStringLiteral("d-301"), QStringLiteral("friends list sorts by name"), QStringLiteral("2026-01-04T08:00:00Z"))},
            {QStringLiteral("shingles/queue/q-401/shingle.json"), exampleItem(QStringLiteral("q-401"), QStringLiteral("habit streaks count today"), QStringLiteral("2026-01-03T08:00:00Z"))},
        },
        QStringLiteral("Example items"));
  } else if (repo.isEmpty()) {
    repo.commit(fake::FileChanges{{QStringLiteral("README.md"), "Work items live under shingles/.\n"}},
                QStringLiteral("Start"));
  }

  // Scripted answers hold for every matching request.
  constexpr int kAlways = 1'000'000;
  // The first '=' divides the spec: "contents/a=/tmp/x=1.json" gives the route "contents/a" and
  // the file "/tmp/x=1.json". A file name may therefore hold '=' but a route may not.
  for (const QString &spec : parser.values(QStringLiteral("answer"))) {
    const qsizetype eq = spec.indexOf(QLatin1Char('='));
    QFile file(eq > 0 ? spec.mid(eq + 1) : QString());
    if (eq <= 0 || !file.open(QIODevice::ReadOnly)) {
      fprintf(stderr, "fake-code-host: --answer needs ROUTE=FILE with a readable file: %s\n", qPrintable(spec));
      return 2;
    }
    // json() is used for its status 200; the body is then replaced by the file's bytes, which are
    // not parsed. They are read once here, so a later edit of the file shows only after a restart.
    fake::CodeHostReply reply = fake::CodeHostReply::json(200, {});
    reply.body = file.readAll();
    host.scriptFailure("GET", spec.left(eq), reply, kAlways);
  }
  for (const QString &spec : parser.values(QStringLiteral("no-length"))) {
    const qsizetype eq = spec.indexOf(QLatin1Char('='));
    bool ok = false;
    const qint64 bytes = eq > 0 ? spec.mid(eq + 1).toLongLong(&ok) : 0;
    // The answer opens with the four bytes of "\x89PNG" (the hex escape ends at 'P', which is no
    // hex digit), so a smaller total could not hold them. A spec without a usable '=' leaves ok
    // false and is refused here too.
    if (!ok || bytes < 4) {
      fprintf(stderr, "fake-code-host: --no-length needs ROUTE=BYTES: %s\n", qPrintable(spec));
      return 2;
    }
    host.scriptFailure("GET", spec.left(eq), fake::CodeHostReply::huge("\x89PNG", bytes, false), kAlways);
  }
  if (parser.isSet(QStringLiteral("contents-limit"))) {
    bool ok = false;
    const qint64 bytes = parser.value(QStringLiteral("contents-limit")).toLongLong(&ok);
    if (!ok || bytes < 0) {
      fprintf(stderr, "fake-code-host: --contents-limit must be a whole number\n");
      return 2;
    }
    host.setContentsSizeLimit(bytes);
  }

  // A stop signal ends the event loop, so the temporary repository is removed.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stopPipe) == 0) {
    auto *notifier = new QSocketNotifier(stopPipe[1], QSocketNotifier::Read, &app);
    // A signal that comes during setup is not lost: its byte waits in the socket, and the notifier
    // fires once app.exec() runs.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
  }

  if (!host.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
    fprintf(stderr, "fake-code-host: cannot listen\n");
    return 1;
  }
  if (!parser.isSet(QStringLiteral("quiet"))) {
    host.onAnswered = [](const fake::CodeHostRequest &r) {
      // The temporaries behind these pointers live until printf() returns, so they must be built
      // inside the call. A status of 0 prints as a cut connection.
      printf("%llu %s %s -> %s\n", static_cast<unsigned long long>(r.serial), r.request.method.constData(),
             qPrintable(r.request.path + (r.request.rawQuery.isEmpty() ? QString() : QLatin1Char('?') + QString::fromUtf8(r.request.rawQuery))),
             r.status ? QByteArray::number(r.status).constData() : "(connection cut)");
      for (const auto &[name, value] : r.request.headers) printf("    %s: %s\n", name.constData(), shownValue(name, value).constData());
      // Into a pipe or file stdout is fully buffered; without the flush a reader would see
      // requests late, in blocks.
      fflush(stdout);
    };
  }
  // Printed after listen(), because with port 0 the real port is known only then. The token stands
  // here in full, unlike in the request log, and the last line can be pasted into a shell.
  printf("url: %s\nrepo: %s\nbranch: %s\ntoken: %s\nstorage: %s\nexport VANTRY_GITHUB_API_URL=%s\n", qPrintable(host.url()),
         qPrintable(repoName), qPrintable(repo.branch()), qPrintable(host.token()), qPrintable(repo.dir()), qPrintable(host.url()));
  fflush(stdout);
  // Returns after quit(); host is then destroyed before app, as it was declared later, so its
  // cleanup runs while the application object still exists.
  return app.exec();
}
