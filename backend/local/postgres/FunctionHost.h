// The project's functions (backend/functions/) served by the local backend
// as a host serves them: each under Deno on a port of 127.0.0.1 of its own,
// with the host's environment (the backend's address, its anonymous and
// service keys) and the chat-completions service's, and "/functions/v1/<name>"
// passed on to it. A request that comes while its function starts waits for
// it; a function that cannot run answers 503 and says why.
#pragma once

#include "backend/local/LocalBackend.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QProcess>

#include <deque>
#include <map>
#include <memory>

namespace localbackend {

class FunctionHost : public QObject {
 public:
  struct Settings {
    QString modelUrl = QStringLiteral("https://openrouter.ai");  // without /api/v1/chat/completions
    QString modelKey;  // empty: the grading function refuses to grade
    QString model;
    QString referer;
    QString cacheFolder;  // Deno's cache
  };
  explicit FunctionHost(LocalBackend &backend);
  ~FunctionHost() override;

  // Starts the functions (the backend must listen already) and routes their
  // paths to them. `settings` is asked at each start.
  void start(const Settings &settings);
  // Deno as found: VANTRY_DENO, /opt/vantry/bin/deno or deno on PATH; empty when none is.
  static QString deno();
  static const QStringList &names();

 private:
  struct Function {
    std::unique_ptr<QProcess> process;
    QByteArray output;
    QString url;      // where it answers, once it does
    QString failure;  // why it does not
    std::deque<std::function<void()>> waiting;
  };
  void forward(Function &f, const LoggedRequest &request, std::function<void(HttpReply)> answer);
  void settle(Function &f);

  LocalBackend &backend_;
  QNetworkAccessManager network_;
  std::map<QString, Function> functions_;
};

}  // namespace localbackend
