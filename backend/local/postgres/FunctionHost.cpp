/*
 * Runs each named function as a Deno child process and passes the backend's requests on to it over
 * HTTP. start() builds one environment for all of them, launches the processes and registers a
 * route for each name. A function is starting while its url and failure are both empty, and
 * requests then queue in waiting. The port it prints, its exit or a failed launch sets one of the
 * two, and settle releases the queue through forward.
 */
#include "FunctionHost.h"

#include "LocalCluster.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <signal.h>
#include <sys/prctl.h>

namespace localbackend {

FunctionHost::FunctionHost(LocalBackend &backend) : backend_(backend) {}

// The signals are cut before the kill; otherwise the finished handler would run during the wait
// and answer queued requests from an object being destroyed.
FunctionHost::~FunctionHost() {
  for (auto &[name, f] : functions_) {
    if (!f.process) continue;
    f.process->disconnect();
    f.process->kill();
    f.process->waitForFinished();
  }
}

// Each name is both the route's name and the folder that holds its handler.ts, so a new function
// needs an entry here and that folder.
const QStringList &FunctionHost::names() {
  static const QStringList all{QStringLiteral("verify-images"), QStringLiteral("chat-push")};
  return all;
}

QString FunctionHost::deno() {
  const QString configured = qEnvironmentVariable("VANTRY_DENO");
  // Taken as given, without a check: a wrong path shows up later as a failed start.
  if (!configured.isEmpty()) return configured;
  if (QFileInfo(QStringLiteral("/opt/vantry/bin/deno")).isExecutable()) return QStringLiteral("/opt/vantry/bin/deno");
  return QStandardPaths::findExecutable(QStringLiteral("deno"));
}

// The npm packages the functions import, copied once from the cache
// scripts/setup filled: a data folder's first start then needs no registry.
static void seedPackages(const QString &cacheFolder) {
  const QString installed = QStringLiteral("/opt/vantry/deno-cache/npm");
  const QString own = cacheFolder + QStringLiteral("/npm");
  // A cache that already has its npm folder is left alone, even if the installed one has changed
  // since.
  if (cacheFolder.isEmpty() || QFileInfo::exists(own) || !QFileInfo(installed).isDir()) return;
  QDirIterator it(installed, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  const QString partial = own + QStringLiteral(".partial");
  // Clears what an interrupted copy left behind.
  QDir(partial).removeRecursively();
  QDir().mkpath(partial);
  while (it.hasNext()) {
    const QString from = it.next();
    // Keeps the path below the installed folder: ".../npm/a/b.js" gives "/a/b.js", which goes
    // under npm.partial.
    const QString to = partial + from.mid(installed.size());
    if (it.fileInfo().isDir()) QDir().mkpath(to);
    else QFile::copy(from, to);
  }
  // Whole or not at all: deno fetches what a half copy would lack.
  QDir().rename(partial, own);
}

// Called once the backend listens, since its address goes into the environment. The functions
// start in the background, and this returns without waiting for them.
void FunctionHost::start(const Settings &s) {
  seedPackages(s.cacheFolder);
  const QString program = deno();
  const QString folder = LocalCluster::sqlFolder();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DENO_DIR"), s.cacheFolder);
  env.insert(QStringLiteral("DENO_NO_UPDATE_CHECK"), QStringLiteral("1"));
  env.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
  env.insert(QStringLiteral("SUPABASE_URL"), backend_.url());
  env.insert(QStringLiteral("SUPABASE_ANON_KEY"), backend_.anonKey());
  env.insert(QStringLiteral("SUPABASE_SERVICE_ROLE_KEY"), backend_.serviceKey());
  env.insert(QStringLiteral("GRADING_BASE_URL"), s.modelUrl);
  // When the setting is empty, a value inherited from the backend's own environment stays in
  // force; the same holds for the referer.
  if (!s.model.isEmpty()) env.insert(QStringLiteral("GRADING_MODEL"), s.model);
  if (!s.referer.isEmpty()) env.insert(QStringLiteral("GRADING_REFERER"), s.referer);
  // Unlike the model, the key is never inherited: without one in the settings, the function gets
  // none.
  env.remove(QStringLiteral("GRADING_API_KEY"));
  if (!s.modelKey.isEmpty()) env.insert(QStringLiteral("GRADING_API_KEY"), s.modelKey);
  // The functions reach this backend and the model's service, nothing else.
  const QString modelHost = QUrl(s.modelUrl).host();
  QString allowNet = QStringLiteral("--allow-net=127.0.0.1");
  if (!modelHost.isEmpty() && !modelHost.contains(u',')) allowNet += u',' + modelHost;

  for (const QString &name : names()) {
    // The handlers below keep this reference. That works because a std::map does not move its
    // entries when others are added.
    Function &f = functions_[name];
    if (program.isEmpty()) {
      // The route is still registered below, so requests get this text in a 503.
      f.failure = QStringLiteral("Deno is not installed (scripts/setup installs it), so the function %1 cannot run.")
                      .arg(name);
    } else {
      f.process = std::make_unique<QProcess>();
      f.process->setProcessEnvironment(env);
      // The relative paths in the arguments start from here: ".." is the backend folder, which
      // limits what the function may read.
      f.process->setWorkingDirectory(folder + QStringLiteral("/local"));
      f.process->setProgram(program);
      f.process->setArguments({QStringLiteral("run"), QStringLiteral("--quiet"), QStringLiteral("--no-prompt"), allowNet,
                               QStringLiteral("--allow-read=.."), QStringLiteral("--allow-env"),
                               QStringLiteral("serve-function.ts"),
                               QStringLiteral("../functions/%1/handler.ts").arg(name)});
      f.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      // It goes with the backend, even one that is killed.
      f.process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
      QObject::connect(f.process.get(), &QProcess::readyReadStandardOutput, this, [this, &f] {
        // Output can arrive in pieces, so it is gathered and the whole searched each time.
        f.output += f.process->readAllStandardOutput();
        static const QRegularExpression listening(QStringLiteral("listening on (\\d+)"));
        if (const auto m = listening.match(QString::fromUtf8(f.output)); m.hasMatch() && f.url.isEmpty()) {
          f.url = QStringLiteral("http://127.0.0.1:") + m.captured(1);
          settle(f);
        }
      });
      // Clearing url sends later requests to the 503 in forward, and requests still queued are
      // answered the same way. Nothing starts the function again.
      QObject::connect(f.process.get(), &QProcess::finished, this, [this, &f, name] {
        f.url.clear();
        f.failure = QStringLiteral("The function %1 stopped; restart the local backend.").arg(name);
        settle(f);
      });
      QObject::connect(f.process.get(), &QProcess::errorOccurred, this, [this, &f, name](QProcess::ProcessError e) {
        // Other errors are left to the finished handler; a process that never started does not
        // emit finished, so its queue is settled here.
        if (e != QProcess::FailedToStart) return;
        f.failure = QStringLiteral("Deno could not start the function %1.").arg(name);
        settle(f);
      });
      f.process->start();
    }
    backend_.setAsyncFunction(name, [this, name](const LoggedRequest &request, std::function<void(HttpReply)> answer) {
      Function &f = functions_[name];
      if (f.url.isEmpty() && f.failure.isEmpty()) {
        // Holds copies of the request and its answer, as both outlast this call.
        f.waiting.push_back([this, &f, request, answer] { forward(f, request, answer); });
        return;
      }
      forward(f, request, std::move(answer));
    });
  }
}

// Empties the queue before running it, so a second call, such as when the function later stops,
// does not run a request twice.
void FunctionHost::settle(Function &f) {
  std::deque<std::function<void()>> waiting;
  waiting.swap(f.waiting);
  for (auto &go : waiting) go();
}

void FunctionHost::forward(Function &f, const LoggedRequest &logged, std::function<void(HttpReply)> answer) {
  if (f.url.isEmpty()) {
    answer(HttpReply::json(503, QJsonObject{{"error", f.failure}, {"stage", "host"}, {"retryable", false}}));
    return;
  }
  const HttpRequest &r = logged.request;
  QUrl url(f.url + r.path);
  url.setQuery(QString::fromUtf8(r.rawQuery));
  QNetworkRequest request(url);
  // Only these four headers reach the function; the others are dropped.
  for (const QByteArray &header : {QByteArray("authorization"), QByteArray("apikey"), QByteArray("content-type"),
                                   QByteArray("x-client-info")})
    if (!r.header(header).isEmpty()) request.setRawHeader(header, r.header(header));
  // Zero turns the transfer timeout off, so a slow function is not cut short.
  request.setTransferTimeout(0);
  QNetworkReply *reply = network_.sendCustomRequest(request, r.method, r.body);
  QObject::connect(reply, &QNetworkReply::finished, this, [reply, answer] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No status means no HTTP response came at all, hence a 502 marked as retryable. An error
    // status from the function itself, such as 404, is passed on with its body.
    if (status == 0) {
      answer(HttpReply::json(502, QJsonObject{{"error", "The function did not answer: " + reply->errorString()},
                                              {"stage", "host"},
                                              {"retryable", true}}));
      return;
    }
    HttpReply out;
    out.status = status;
    out.body = reply->readAll();
    const QByteArray type = reply->rawHeader("content-type");
    if (!type.isEmpty()) out.headers.append({"Content-Type", type});
    answer(out);
  });
}

}  // namespace localbackend
