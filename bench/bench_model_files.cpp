// Model files: SHA-256 of a 1 GiB file in 1 MiB reads against sha256sum on the
// same file (with the peak memory the hashing adds), and a refresh of the
// model sheet's store with eleven entries and three installed 5 GB models
// (sparse files) when nothing changed. The files live in the build tree and
// are deleted at the end.
#include <benchmark/benchmark.h>

#include "AIChat/ChatModelStore.h"
#include "AIChat/ModelDownloadManager.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QString bigFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/bench-model-files-1GiB.bin"); }

void makeBigFile() {
  QFile f(bigFile());
  if (f.exists() && f.size() == (qint64(1) << 30)) return;
  f.open(QIODevice::WriteOnly);
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (int i = 0; i < 1024; ++i) {
    for (int j = 0; j < block.size(); j += 4) *reinterpret_cast<quint32 *>(block.data() + j) = quint32(i * 2654435761u + j);
    f.write(block);
  }
}

long peakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_Sha256Ours(benchmark::State &state) {
  makeBigFile();
  const long before = peakRssKiB();
  for (auto _ : state) {
    const auto digest = vantry::ModelDownloadManager::sha256Hex(bigFile());
    benchmark::DoNotOptimize(digest.ok());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(1) << 30));
  state.counters["peak_rss_added_MiB"] = double(peakRssKiB() - before) / 1024.0;
}

void BM_Sha256Sum(benchmark::State &state) {
  makeBigFile();
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {bigFile()});
    p.waitForFinished(-1);
    benchmark::DoNotOptimize(p.readAllStandardOutput());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(1) << 30));
}

// Eleven rows, all with addresses and digests; three installed as 5 GB sparse files.
struct SheetFixture {
  static constexpr qint64 kSize = 5000000000;
  QString digest;

  SheetFixture() {
    QJsonArray vision;
    const QString sparse = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-model-files-sparse.bin");
    {
      QFile f(sparse);
      f.open(QIODevice::WriteOnly);
      f.resize(kSize);
    }
    digest = *vantry::ModelDownloadManager::sha256Hex(sparse);
    QFile::remove(sparse);
    for (int i = 0; i < 11; ++i) {
      const QString id = QStringLiteral("Model-%1").arg(i);
      vision.append(QJsonObject{{"id", id}, {"name", id}, {"params", "~5B"}, {"license", "MIT"}, {"modelVersion", "v"},
                                {"published", true}, {"onModelHost", true}, {"storageBase", "https://files.invalid/m"},
                                {"files", QJsonArray{QJsonObject{{"name", "model.gguf"}, {"bytes", double(kSize)}, {"sha256", digest}}}}});
      if (i % 4 != 1) continue;
      const QString dir = vantry::ModelDownloadManager::modelDirectory(id);
      QDir().mkpath(dir);
      QFile f(dir + QStringLiteral("/model.gguf"));
      f.open(QIODevice::WriteOnly);
      f.resize(kSize);
    }
    vantry::ModelDownloadManager::setBakedTableForTesting(QJsonDocument(QJsonObject{{"vision", vision}, {"voice", QJsonArray{}}}).toJson());
  }
};

void BM_SheetRefreshNothingChanged(benchmark::State &state) {
  static SheetFixture fixture;
  vantry::ChatModelStore &store = vantry::ChatModelStore::shared();
  QCoro::waitFor(store.refresh());  // the first look hashes each installed file once
  int installed = 0;
  for (const auto &m : store.models()) installed += m->installed() ? 1 : 0;
  state.counters["installed"] = installed;
  state.counters["entries"] = double(store.models().size());
  for (auto _ : state) QCoro::waitFor(store.refresh());
}

}  // namespace

BENCHMARK(BM_Sha256Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256Sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SheetRefreshNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  // Nothing answers the catalogue: the built-in rows are the catalogue.
  qputenv("VANTRY_MODELS_URL", "http://127.0.0.1:1");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vantry::ChatModelStore::resetSharedForTesting();
  QFile::remove(bigFile());
  return 0;
}
