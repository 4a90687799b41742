// Runs the fake model host by hand: fake-model-host [--port N] [--size MB].
// It serves one generated two-file model "Test-VL" (slowed, so a pause can be
// tried) and prints the setting to export.
#include "../FakeModelHost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>

#include <cstdio>

// Registers the files first, then builds the catalogue and manifest from the same ids and paths,
// and serves until the event loop ends.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("port"), QStringLiteral("port to listen on"), QStringLiteral("port"), QStringLiteral("0")});
  parser.addOption({QStringLiteral("size"), QStringLiteral("size of each file in MB"), QStringLiteral("mb"), QStringLiteral("8")});
  parser.process(app);
  fake::FakeModelHost host;
  // Listening comes before the manifest is built, because its file URLs start with the host's own
  // URL. Text that is not a number parses to 0, the same as the default.
  if (!host.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
    fprintf(stderr, "fake-model-host: cannot listen\n");
    return 1;
  }
  // The default of 8 MB gives 8388608 bytes a file, and totalBytes below is twice that.
  const qint64 size = parser.value(QStringLiteral("size")).toLongLong() * 1024 * 1024;
  for (const char *name : {"test-vl-Q4_0.gguf", "mmproj-test-vl-Q8_0.gguf"}) {
    // The seed comes from the file name, so the two files differ from each other.
    fake::FakeModelHost::File &f =
        host.addFile(QStringLiteral("/api/model/Test-VL/") + QLatin1String(name), fake::FakeModelHost::generated(size, qHash(QLatin1String(name))));
    // At the default 64 KB chunk, 8 MB is 128 chunks, so a download takes about 2.5 seconds.
    f.chunkDelayMs = 20;
  }
  const QJsonObject model{{QStringLiteral("id"), QStringLiteral("Test-VL")},     {QStringLiteral("name"), QStringLiteral("Test VL")},
                          {QStringLiteral("params"), QStringLiteral("~1B")},     {QStringLiteral("license"), QStringLiteral("MIT")},
                          {QStringLiteral("modelVersion"), QStringLiteral("t1")}, {QStringLiteral("totalBytes"), double(2 * size)},
                          {QStringLiteral("published"), true}};
  host.setCatalog(QJsonObject{{QStringLiteral("models"), QJsonArray{model}}});
  // No sizes or digests are given, so the manifest takes them from the served bytes.
  host.setManifest(QStringLiteral("Test-VL"),
                   host.manifest(QStringLiteral("t1"), {{QStringLiteral("test-vl-Q4_0.gguf"), QStringLiteral("/api/model/Test-VL/test-vl-Q4_0.gguf")},
                                                        {QStringLiteral("mmproj-test-vl-Q8_0.gguf"), QStringLiteral("/api/model/Test-VL/mmproj-test-vl-Q8_0.gguf")}}));
  printf("export VANTRY_MODELS_URL=%s\n", qPrintable(host.url()));
  // Piped output is buffered and exec keeps the process running, so without the flush a script
  // would wait for this line.
  fflush(stdout);
  return app.exec();
}
