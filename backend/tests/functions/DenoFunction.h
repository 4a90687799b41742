// One hosted function served under deno on 127.0.0.1, as the host serves it,
// with the host's environment: the project's address and keys (HostFront's)
// and the chat-completions service's. Stopped with the object, and with the
// test program even when it crashes.
#pragma once

#include <QProcess>
#include <QString>

#include <map>
#include <memory>

namespace backend_testing {

class DenoFunction {
 public:
  struct Environment {
    QString projectUrl, anonKey, serviceKey;
    QString modelUrl, modelKey;  // no key: the function cannot grade
    QString model = QStringLiteral("vision/model-1");
    int gradingTimeoutMs = 8000;
    int openFileLimit = 0;  // the process's limit on open files; 0 keeps the test's own
    std::map<QString, QString> more;  // further settings (the FUNCTION_* limits of serve.ts)
  };
  // `function` is a folder of backend/functions/ ("verify-images", "chat-push").
  DenoFunction(const QString &function, const Environment &environment);
  ~DenoFunction();
  DenoFunction(const DenoFunction &) = delete;
  DenoFunction &operator=(const DenoFunction &) = delete;

  // Where it answers; empty when it did not start (then failure() says why).
  QString url() const { return url_; }
  QString failure() const { return failure_; }
  // Whether the process still runs.
  bool running() const { return process_->state() == QProcess::Running; }

 private:
  std::unique_ptr<QProcess> process_;
  QString url_, failure_;
};

}  // namespace backend_testing
