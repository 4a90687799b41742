// A program that quits while background work is still under way, as the app
// does when it is closed in the middle of a sync: a request the server never
// answers, a serial queue's work that ends only after the application object
// is gone, and a detached task asleep. Exits 0 when nothing resumed after the
// application was gone and no network thread outlived it; otherwise prints
// what went wrong and exits 1.
#include "platform/core/Async.h"
#include "platform/core/HttpClient.h"
#include "platform/core/SerialQueue.h"

#include "../../support/LeakCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace {

std::atomic<bool> applicationGone{false};
std::atomic<int> lateResumes{0};

void noteResumed(const char *what) {
  if (!applicationGone.load()) return;
  ++lateResumes;
  std::fprintf(stderr, "app-shutdown: %s resumed after the application was gone\n", what);
}

QCoro::Task<> unansweredRequest(QUrl url) {
  platform::HttpRequest request;
  request.url = url;
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(request);
  noteResumed(response.isTransportError() ? "a dropped request" : "an answered request");
}

QCoro::Task<> slowQueueWork(platform::SerialQueue *queue, std::shared_future<void> finish) {
  auto work = [finish] {
    finish.wait();
    return 1;
  };
  const int done = co_await platform::runOn(*queue, std::move(work));
  noteResumed(done == 1 ? "the queue's answer" : "the queue");
}

QCoro::Task<> sleeper() {
  const bool slept = co_await platform::sleepFor(std::chrono::minutes(10));
  noteResumed(slept ? "a sleep" : "a cancelled sleep");
}

// Threads of this process still named as Qt names the network manager's thread.
int networkThreads() {
  int count = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess")) ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char **argv) {
  // Outlives the application, as a store's queue in a static singleton does.
  static platform::SerialQueue queue(QStringLiteral("app-shutdown"));
  std::promise<void> finishQueueWork;
  {
    QCoreApplication app(argc, argv);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) return 2;
    // The request is under way once its bytes reached the server, which never answers.
    QEventLoop requestArrived;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &requestArrived] {
      while (QTcpSocket *socket = server.nextPendingConnection())
        QObject::connect(socket, &QTcpSocket::readyRead, &requestArrived, &QEventLoop::quit);
    });
    platform::detach(unansweredRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(server.serverPort()))));
    requestArrived.exec();
    platform::detach(slowQueueWork(&queue, finishQueueWork.get_future().share()));
    platform::detach(sleeper());
    if (platform::detachedTaskCount() != 3) {
      std::fprintf(stderr, "app-shutdown: %d tasks under way, not 3\n", platform::detachedTaskCount());
      return 1;
    }
    vantry_test::checkLeaksBeforeQuit();
  }
  applicationGone = true;
  // The queue's work ends now, with no application to hand its answer to.
  finishQueueWork.set_value();
  queue.sync([] {});
  // A stopped thread leaves the process list a moment after it finished.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int threads = networkThreads();
  while (threads > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    threads = networkThreads();
  }
  if (threads > 0) std::fprintf(stderr, "app-shutdown: the network thread outlived the application\n");
  return lateResumes.load() == 0 && threads == 0 ? 0 : 1;
}
