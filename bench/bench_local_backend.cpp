// The tests' in-memory backend (the fake, MemoryBackend) on its durable store, over the loopback: a filtered read of
// 100 rows from a 10,000-row table, a one-row insert (committed before its
// answer) beside the disk's floor under it, and the database's size beside its
// rows' JSON. The server runs on a
// thread of its own, as the separate process it is for a person.
#include "backend/local/DurableStore.h"
#include "fakes/backend/FakeBackend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <future>
#include <memory>

namespace {

constexpr int kRows = 10000;
constexpr int kDays = 100;  // 100 rows a day

struct Served {
  QTemporaryDir dir;
  QThread thread;
  QString url, anonKey, token, userId;
  qint64 rowsJsonBytes = 0;
  fake::FakeBackend *backend = nullptr;
  QObject context;  // lives on the server's thread

  Served() {
    context.moveToThread(&thread);
    thread.start();
    std::promise<void> ready;
    QMetaObject::invokeMethod(&context, [this, &ready] {
      backend = new fake::FakeBackend;
      backend->useDurableStore(
          {dir.filePath("backend.sqlite3"), QByteArray(32, 'b'), fake::PasswordCost::Minimum});
      fake::stateSharedRowRules(*backend);
      userId = backend->addUser("bench@vantry.test", "secret-1").id;
      for (int i = 0; i < kRows; ++i) {
        const QJsonObject row{{"id", QStringLiteral("e-%1").arg(i)},
                              {"user_id", userId},
                              {"habit_id", "7c1e9a52-0d4b-4f3e-9a1d-2b6f0c8e4d21"},
                              {"day", QStringLiteral("2026-%1-%2")
                                          .arg(1 + (i % kDays) / 28, 2, 10, QChar(u'0'))
                                          .arg(1 + (i % kDays) % 28, 2, 10, QChar(u'0'))},
                              {"amount", 250 + i % 7},
                              {"target", 2000},
                              {"device_id", "desktop-1"},
                              {"created_at", "2026-12-28T09:00:00.000000+00:00"}};
        rowsJsonBytes += QJsonDocument(row).toJson(QJsonDocument::Compact).size();
        backend->tables().insert("habit_entries", row);
      }
      backend->commit();
      backend->listen();
      url = backend->url();
      anonKey = backend->anonKey();
      token = backend->accessTokenFor(userId, 86400);
      ready.set_value();
    });
    ready.get_future().wait();
  }
  ~Served() {
    QMetaObject::invokeMethod(
        &context, [this] { delete backend; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
};

Served &served() {
  static Served *s = new Served;
  return *s;
}

// One kept-alive connection, answers read to their last byte.
class Client {
 public:
  Client() {
    const QUrl u(served().url);
    socket_.connectToHost(u.host(), quint16(u.port()));
    socket_.waitForConnected();
  }
  int request(const QByteArray &method, const QByteArray &target, const QByteArray &body = {}) {
    Served &s = served();
    socket_.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + s.anonKey.toUtf8() +
                  "\r\nAuthorization: Bearer " + s.token.toUtf8() + "\r\nContent-Type: application/json\r\n" +
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket_.flush();
    for (;;) {
      const qsizetype end = buffer_.indexOf("\r\n\r\n");
      if (end >= 0) {
        const QByteArray head = buffer_.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qint64 length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (buffer_.size() >= end + 4 + length) {
          const int status = buffer_.mid(9, 3).toInt();
          lastBody = buffer_.mid(end + 4, length);
          buffer_.remove(0, end + 4 + length);
          return status;
        }
      }
      if (!socket_.waitForReadyRead(10000)) return 0;
      buffer_ += socket_.readAll();
    }
  }
  QByteArray lastBody;

 private:
  QTcpSocket socket_;
  QByteArray buffer_;
};

void BM_FilteredRead100Of10000(benchmark::State &state) {
  Client client;
  const QByteArray target =
      "/rest/v1/habit_entries?user_id=eq." + served().userId.toUtf8() + "&day=eq.2026-02-15";
  for (auto _ : state)
    if (client.request("GET", target) != 200) state.SkipWithError("the read failed");
  if (QJsonDocument::fromJson(client.lastBody).array().size() != kRows / kDays)
    state.SkipWithError("not 100 rows");
}
BENCHMARK(BM_FilteredRead100Of10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_InsertOneRow(benchmark::State &state) {
  Client client;
  int n = 0;
  const QByteArray user = served().userId.toUtf8();
  for (auto _ : state) {
    const QByteArray row =
        R"({"id": "n-)" + QByteArray::number(++n) + R"(", "user_id": ")" + user +
        R"(", "habit_id": "7c1e9a52-0d4b-4f3e-9a1d-2b6f0c8e4d21", "day": "2026-12-28", "amount": 250})";
    if (client.request("POST", "/rest/v1/habit_entries", row) != 201)
      state.SkipWithError("the insert failed");
  }
  // The next run starts from the same 10,000 rows.
  client.request("DELETE", "/rest/v1/habit_entries?day=eq.2026-12-28");
}
BENCHMARK(BM_InsertOneRow)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor under the insert: one row committed to a bare database beside the
// store's, in the same modes (WAL, synchronous=FULL): the log's flush to disk,
// which a committed answer cannot do without.
void BM_BareCommit(benchmark::State &state) {
  sqlite3 *db = nullptr;
  sqlite3_open(QFile::encodeName(served().dir.filePath("bare.sqlite3")).constData(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; CREATE TABLE t(body TEXT)", nullptr,
               nullptr, nullptr);
  sqlite3_stmt *insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t(body) VALUES('{\"id\": \"n\", \"amount\": 250}')", -1, &insert, nullptr);
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("the insert failed");
    sqlite3_reset(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(BM_BareCommit)->UseRealTime()->Unit(benchmark::kMillisecond);

// The database file (its log checkpointed into it) over the compact JSON of its rows.
void BM_DatabaseSize(benchmark::State &state) {
  Served &s = served();
  for (auto _ : state) benchmark::DoNotOptimize(s.rowsJsonBytes);
  sqlite3 *db = nullptr;
  sqlite3_open(QFile::encodeName(s.dir.filePath("backend.sqlite3")).constData(), &db);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const qint64 bytes = QFileInfo(s.dir.filePath("backend.sqlite3")).size() +
                       QFileInfo(s.dir.filePath("backend.sqlite3-wal")).size();
  state.counters["db_bytes"] = double(bytes);
  state.counters["json_bytes"] = double(s.rowsJsonBytes);
}
BENCHMARK(BM_DatabaseSize)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
