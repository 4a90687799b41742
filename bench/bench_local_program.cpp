// The local backend program on its own PostgreSQL, as a person runs it:
// its first start (making the cluster) and a later one, each to the first
// answered request; a 500-row insert of verification records and a filtered
// read (one day of one habit) at 1,000 and at 100,000 stored rows; and
// another account's read while a 500-row insert runs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// One keep-alive connection; each call waits for its answer.
class Client {
 public:
  // Opens no connection yet: the first send does, so a client can be made before anything is sent
  // to its server.
  Client(const QString &url, QByteArray anonKey) : url_(url), anon_(std::move(anonKey)) {}
  // Empty until the caller has a session; send then puts the anon key in the Authorization header
  // instead, as for the sign-up calls and the first request after a start.
  QByteArray token;

  // Writes the request and returns without waiting for the answer. Each send needs one receive
  // after it, as answers are matched to requests by their order alone.
  void send(const QByteArray &method, const QString &path, const QByteArray &body = {}, const QByteArray &prefer = {}) {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      socket_.connectToHost(url_.host(), quint16(url_.port()));
      socket_.waitForConnected(5000);
    }
    QByteArray r = method + ' ' + QUrl(path).toEncoded() + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + anon_ +
                   "\r\nAuthorization: Bearer " + (token.isEmpty() ? anon_ : token) +
                   "\r\nContent-Type: application/json\r\n";
    if (!prefer.isEmpty()) r += "Prefer: " + prefer + "\r\n";
    socket_.write(r + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // No event loop runs during the benchmarks, so the write is pushed out here rather than left
    // to one.
    socket_.flush();
  }
  // The status and body of the answer to what was sent; 0 when none came.
  std::pair<int, QByteArray> receive() {
    QDeadlineTimer deadline(600000);
    // The buffer is looked at before the socket is read, since an earlier read may already have
    // brought the whole answer.
    while (!deadline.hasExpired()) {
      const qsizetype end = buffer_.indexOf("\r\n\r\n");
      if (end >= 0) {
        qint64 length = 0;
        for (const QByteArray &line : buffer_.left(end).split('\n'))
          if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        // The head ends at `end`, its blank line takes 4 bytes and the body follows: with end =
        // 100 and a length of 20, the answer is complete at 124 bytes.
        if (buffer_.size() >= end + 4 + length) {
          // In "HTTP/1.1 201 Created" the code is the three characters from index 9.
          const int status = buffer_.mid(9, 3).toInt();
          const QByteArray body = buffer_.mid(end + 4, length);
          // Takes off just this answer; bytes beyond it stay for the next receive.
          buffer_.remove(0, end + 4 + length);
          return {status, body};
        }
      }
      // A quiet second is no failure while the connection stands, as a large insert may take
      // longer; the ten-minute deadline is what ends that wait.
      if (!socket_.waitForReadyRead(1000) && socket_.state() != QAbstractSocket::ConnectedState) break;
      buffer_ += socket_.readAll();
    }
    return {0, {}};
  }
  std::pair<int, QByteArray> call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                                  const QByteArray &prefer = {}) {
    send(method, path, body, prefer);
    return receive();
  }

 private:
  QUrl url_;
  QByteArray anon_;
  QTcpSocket socket_;
  QByteArray buffer_;
};

// The program on a data folder, started and stopped as a person does.
struct Program {
  QProcess process;
  QString url;
  QByteArray anonKey;

  // Seconds from the start to the first answered request; negative when it failed.
  double start(const QString &dir) {
    QElapsedTimer clock;
    clock.start();
    process.setProgram(QStringLiteral(LOCAL_BACKEND_PROGRAM));
    process.setArguments({"--port", "0", "--data", dir});
    // With both streams merged, the export lines are found on either one, and the message for a
    // failed start shows everything printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    QByteArray output;
    // Ends when the key has been read, the program has exited or two minutes have passed.
    while (anonKey.isEmpty() && process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
      process.waitForReadyRead(100);
      output += process.readAll();
      for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("export VANTRY_BACKEND_URL=")) url = QString::fromUtf8(line.mid(26));
        if (line.startsWith("export VANTRY_BACKEND_ANON_KEY=")) anonKey = line.mid(31);
      }
    }
    if (anonKey.isEmpty()) {
      fprintf(stderr, "%s\n", output.constData());
      return -1;
    }
    // The printed key is not yet the end of the measurement: the clock runs on until a real
    // request is answered with 200.
    Client first(url, anonKey);
    if (first.call("GET", "/rest/v1/filter_catalog?select=version&limit=1").first != 200) return -1;
    return clock.elapsed() / 1000.0;
  }
  void stop() {
    process.terminate();
    process.waitForFinished(60000);
    // start waits while the key is empty, so an old key left here would let a second start skip
    // reading the new output.
    anonKey.clear();
  }
  ~Program() {
    // Asks the program to end and waits for it, before the QProcess member is destroyed.
    if (process.state() != QProcess::NotRunning) stop();
  }
};

void BM_FirstAndLaterStart(benchmark::State &state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    Program first;
    const double made = first.start(dir.filePath("data"));
    // The first run must have ended before the second opens the same data folder.
    first.stop();
    Program later;
    const double again = later.start(dir.filePath("data"));
    if (made < 0 || again < 0) state.SkipWithError("the program did not start");
    state.SetIterationTime(made + again);
    state.counters["first_start_s"] = made;
    state.counters["later_start_s"] = again;
  }
}
// The time reported is the sum of both starts, set by hand; the counters give each alone.
BENCHMARK(BM_FirstAndLaterStart)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Two accounts; the first has a habit whose verification records fill the table.
struct Served {
  // Declared before the program so that it is destroyed after it: the program has stopped by the
  // time its folder is removed.
  QTemporaryDir dir;
  Program program;
  std::unique_ptr<Client> ann, bo;
  QString annId, boId, habitId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Counts the records built by batch, and so gives the next record's timestamp.
  int stored = 0;

  bool open() {
    if (program.start(dir.filePath("data")) < 0) return false;
    // The tuples hold pointers to the members, so the loop body fills ann, bo and their ids
    // through them.
    for (auto [client, email, id] : {std::tuple{&ann, "ann@vantry.test", &annId}, std::tuple{&bo, "bo@vantry.test", &boId}}) {
      *client = std::make_unique<Client>(program.url, program.anonKey);
      const auto [status, body] = (*client)->call(
          "POST", "/auth/v1/signup", QJsonDocument(QJsonObject{{"email", email}, {"password", "bench password 1"}}).toJson());
      if (status != 200) return false;
      const QJsonObject session = QJsonDocument::fromJson(body).object();
      (*client)->token = session.value("access_token").toString().toUtf8();
      *id = session.value("user").toObject().value("id").toString();
    }
    return ann->call("POST", "/rest/v1/habits",
                     QJsonDocument(QJsonObject{{"id", habitId}, {"user_id", annId}, {"template_name", "Reading"},
                                               {"verification_method_type", "manual"}})
                         .toJson())
               .first == 201;
  }
  // 500 new records, ten minutes apart after those stored.
  QByteArray batch() {
    QJsonArray rows;
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < 500; ++i, ++stored)
      rows.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {"user_id", annId},
                              {"habit_id", habitId},
                              {"timestamp", from.addSecs(qint64(stored) * 600).toString(Qt::ISODate)},
                              {"is_verified", false}});
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
  }
  // Grows in whole batches: from 4,500 rows, 191 more make exactly 100,000.
  bool fillTo(int rows) {
    while (stored < rows)
      if (ann->call("POST", "/rest/v1/verification_records", batch()).first != 201) return false;
    return true;
  }
  double insertMs() {
    // Built before the clock starts, so making the JSON is not timed.
    const QByteArray rows = batch();
    QElapsedTimer t;
    t.start();
    const bool ok = ann->call("POST", "/rest/v1/verification_records", rows).first == 201;
    return ok ? t.nsecsElapsed() / 1e6 : -1;
  }
  // One day of the habit (144 records), as a friend's history reads it.
  double readMs() {
    QElapsedTimer t;
    t.start();
    const auto [status, body] =
        ann->call("GET", "/rest/v1/verification_records?select=id,timestamp,is_verified&user_id=eq." + annId +
                             "&habit_id=eq." + habitId +
                             "&timestamp=gte.2026-01-02T00:00:00Z&timestamp=lt.2026-01-03T00:00:00Z&order=timestamp");
    const double ms = t.nsecsElapsed() / 1e6;
    // Records 144 to 287 fall on 2 January (86,400 s / 600 s = 144 a day), so the answer stays the
    // same size however far the table grows. The time was taken before this parsing.
    return status == 200 && QJsonDocument::fromJson(body).array().size() == 144 ? ms : -1;
  }
};

// The median of a few runs of `measure`.
template <typename F>
double median(F measure, int runs = 7) {
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) v.push_back(measure());
  std::sort(v.begin(), v.end());
  // A failed run gives -1, which sorts to the front, so one failure fails the whole median. Of
  // seven runs the fourth smallest is returned.
  return v.front() < 0 ? -1 : v[v.size() / 2];
}

void BM_InsertAndReadAsTheTableGrows(benchmark::State &state) {
  for (auto _ : state) {
    Served s;
    if (!s.open() || !s.fillTo(1000)) {
      state.SkipWithError("the program did not take the rows");
      return;
    }
    // The inserts run before the reads and add 7 x 500 rows, so these reads see 4,500.
    const double insertSmall = median([&] { return s.insertMs(); }), readSmall = median([&] { return s.readMs(); });
    if (!s.fillTo(100000)) {
      state.SkipWithError("the program did not take 100,000 rows");
      return;
    }
    const double insertLarge = median([&] { return s.insertMs(); }), readLarge = median([&] { return s.readMs(); });
    // Another account's read while a 500-row insert is under way.
    const double otherRead = median([&] {
      // Sent without waiting; the other account then reads over its own connection.
      s.ann->send("POST", "/rest/v1/verification_records", s.batch());
      QElapsedTimer t;
      t.start();
      const bool ok = s.bo->call("GET", "/rest/v1/profiles?select=id&id=eq." + s.boId).first == 200;
      const double ms = t.nsecsElapsed() / 1e6;
      // receive stands before `ok` so that it runs even when the read failed: an answer left
      // unread would be taken for that of ann's next request.
      return s.ann->receive().first == 201 && ok ? ms : -1;
    });
    if (insertSmall < 0 || readSmall < 0 || insertLarge < 0 || readLarge < 0 || otherRead < 0)
      state.SkipWithError("a request failed");
    // The benchmark's own time is the other account's read, in seconds as the library expects; the
    // remaining figures appear as counters.
    state.SetIterationTime(otherRead / 1000.0);
    state.counters["insert_1000_ms"] = insertSmall;
    state.counters["insert_100000_ms"] = insertLarge;
    state.counters["read_1000_ms"] = readSmall;
    state.counters["read_100000_ms"] = readLarge;
    state.counters["other_read_ms"] = otherRead;
  }
}
BENCHMARK(BM_InsertAndReadAsTheTableGrows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // Made before any benchmark runs, as the Qt processes and sockets they use expect an application
  // object.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
