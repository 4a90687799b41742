#include "DenoFunction.h"

#include "backend/testing/PostgresCluster.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace backend_testing {

DenoFunction::DenoFunction(const QString &function, const Environment &e)
    : process_(std::make_unique<QProcess>()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *proxy :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    env.remove(proxy);
  // The npm packages the functions import come from the cache scripts/setup
  // filled, never from the network.
  env.insert("DENO_DIR", QStringLiteral(VANTRY_DENO_CACHE));
  env.insert("DENO_NO_UPDATE_CHECK", "1");
  env.insert("NO_COLOR", "1");
  env.insert("SUPABASE_URL", e.projectUrl);
  env.insert("SUPABASE_ANON_KEY", e.anonKey);
  env.insert("SUPABASE_SERVICE_ROLE_KEY", e.serviceKey);
  env.insert("GRADING_BASE_URL", e.modelUrl);
  env.insert("GRADING_MODEL", e.model);
  env.insert("GRADING_TIMEOUT_MS", QString::number(e.gradingTimeoutMs));
  if (!e.modelKey.isEmpty()) env.insert("GRADING_API_KEY", e.modelKey);
  for (const auto &[name, value] : e.more) env.insert(name, value);
  process_->setProcessEnvironment(env);
  const QString backend = PostgresCluster::backendFolder();
  process_->setWorkingDirectory(backend + "/tests/functions");
  process_->setProgram(QStringLiteral(VANTRY_DENO));
  // The folder is named from the working directory: deno splits a flag's
  // list at commas, and a checkout's path may hold one.
  process_->setArguments({"run", "--quiet", "--no-prompt", "--cached-only", "--allow-net=127.0.0.1", "--allow-read=../..",
                          "--allow-env", "../../local/serve-function.ts", "../../functions/" + function + "/handler.ts"});
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_->setChildProcessModifier([limit = e.openFileLimit] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (limit > 0) {
      const rlimit files{rlim_t(limit), rlim_t(limit)};
      setrlimit(RLIMIT_NOFILE, &files);
    }
  });
  process_->start();
  // Its first line names the port; a cold cache makes the first start slow.
  static const QRegularExpression listening(QStringLiteral("listening on (\\d+)"));
  QByteArray out;
  const QDeadlineTimer deadline(120000);
  while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
    out += process_->readAllStandardOutput();
    if (const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out)); m.hasMatch()) {
      url_ = "http://127.0.0.1:" + m.captured(1);
      return;
    }
    process_->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
  }
  out += process_->readAllStandardOutput();
  failure_ = function + " did not start under deno: " + QString::fromUtf8(out);
}

DenoFunction::~DenoFunction() {
  process_->kill();
  process_->waitForFinished();
}

}  // namespace backend_testing
