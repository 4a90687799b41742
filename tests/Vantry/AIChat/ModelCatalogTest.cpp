// The model catalogue, built-in rows and manifests against the fake web service.
#include "AIChatTestSupport.h"

#include "AIChat/ModelDownloadError.h"
#include "AIChat/ModelDownloadManager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace vantry::testing {
namespace {

// With withPublished false the key is left out altogether, which is not the same as sending false:
// the catalogue test expects such an entry to spoil the whole answer.
QJsonObject catalogEntry(const QString &id, bool withPublished = true) {
  QJsonObject o{{"id", id},          {"name", id + QStringLiteral(" name")}, {"params", "~1B"}, {"license", "MIT"},
                {"modelVersion", "v1"}, {"totalBytes", 1234}};
  if (withPublished) o.insert("published", true);
  return o;
}

// The shipped table with a storage base and digests filled in for one row.
QByteArray completedTable(const QString &rowID, const QString &storageBase, const QString &renameFirstFile = {}) {
  // Starting from the table in the application's resources keeps the row ids, versions and sizes
  // real; only the values set below differ.
  QFile shipped(QStringLiteral(":/aichat/baked-models.json"));
  shipped.open(QIODevice::ReadOnly);
  QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
  QJsonArray vision = root.value("vision").toArray();
  for (qsizetype i = 0; i < vision.size(); ++i) {
    QJsonObject row = vision[i].toObject();
    if (row.value("id").toString() != rowID) continue;
    row.insert("storageBase", storageBase);
    QJsonArray files = row.value("files").toArray();
    for (qsizetype j = 0; j < files.size(); ++j) {
      // Qt's JSON objects and arrays are values, so this is a copy. Each changed level has to be
      // written back into its parent, from file to list to row to table, or the edit is lost.
      QJsonObject f = files[j].toObject();
      // 64 hex digits is the length of a SHA-256 digest, so the placeholder has the right form
      // without matching any real file.
      f.insert("sha256", QString(64, u'a'));
      if (j == 0 && !renameFirstFile.isEmpty()) f.insert("name", renameFirstFile);
      files[j] = f;
    }
    row.insert("files", files);
    vision[i] = row;
  }
  root.insert("vision", vision);
  return QJsonDocument(root).toJson();
}

// Fixture for catalogue and manifest requests, which also undoes any table a test has put in place
// of the built-in one.
class ModelCatalogTest : public AIChatTest {
 protected:
  void TearDown() override {
    // The replacement is set through a static function and isn't tied to a manager, so it would
    // carry over into later tests if it weren't cleared here.
    ModelDownloadManager::setBakedTableForTesting({});
    AIChatTest::TearDown();
  }
  // Each call uses a new manager with its own state, so nothing is remembered between ids. The
  // manager is a local, which works because await finishes the fetch before it is destroyed.
  platform::Result<ModelManifest> manifestFor(const QString &id) {
    ModelDownloadManager manager(id, std::nullopt, QStringLiteral("test"), std::make_shared<ModelDownloadState>());
    return await(manager.fetchManifest());
  }
};

TEST_F(ModelCatalogTest, FallbackCatalogueFromTheBuiltInRows) {
  // A well-formed answer that lists no models counts as no answer, so the built-in rows take its
  // place.
  host.setCatalog(QJsonObject{{"models", QJsonArray{}}});
  const std::vector<CatalogModel> models = await(ModelDownloadManager::fetchCatalog());
  ASSERT_EQ(models.size(), 11u);
  EXPECT_EQ(models.front().id, QStringLiteral("LFM2.5-VL-1.6B"));
  // The sum is 1278862368, which still fits in an int, so the addition needs no wider type.
  EXPECT_EQ(models.front().totalBytes, 695752480 + 583109888);
  EXPECT_TRUE(models.front().published);
  // These rows stay in the list with a size of 0 and a note that explains why they can't be
  // fetched. The note is asserted before it is dereferenced.
  for (const CatalogModel &m : {models[9], models[10]}) {
    EXPECT_TRUE(m.id.startsWith(QStringLiteral("InternVL3-"))) << m.id.toStdString();
    EXPECT_EQ(m.totalBytes, 0);
    EXPECT_FALSE(m.published);
    ASSERT_TRUE(m.note.has_value());
    EXPECT_TRUE(m.note->startsWith(QStringLiteral("Gated HuggingFace repo")));
  }
  // Rows whose file host and digests are not configured in this build are listed, not offered.
  EXPECT_FALSE(models[2].published);
  EXPECT_FALSE(ModelDownloadManager::bakedManifest(QStringLiteral("Qwen2-VL-2B")).has_value());

  // Filling in the storage base and the digests is all that changes, and the same row at index 2
  // turns from unpublished to published. So the flag follows from the row being complete, and the
  // table is consulted again after it has been replaced.
  ModelDownloadManager::setBakedTableForTesting(completedTable(QStringLiteral("Qwen2-VL-2B"), QStringLiteral("https://files.test/q")));
  EXPECT_TRUE(ModelDownloadManager::fallbackCatalog()[2].published);
  // completedTable edits the "vision" list alone, so the voice rows must come through unchanged.
  EXPECT_EQ(ModelDownloadManager::bakedVoiceModels().size(), 2u);
}

TEST_F(ModelCatalogTest, CatalogueAnswersAndTheirFallbacks) {
  QJsonObject noted = catalogEntry(QStringLiteral("With-Note"));
  noted.insert("note", "soon");
  struct Case {
    const char *name;
    std::optional<fake::Answer> answer;  // none: nothing listens
    QStringList ids;                     // empty: the fallback
  };
  // Two kinds of bad entry are treated differently. One that lacks "published" discards the whole
  // answer, even though "B" beside it is good, while an id that could act as a path, such as
  // "../up" or "a/b", drops just that entry and "Fine" survives. The HTTP status plays no part: a
  // 503 with a readable body is used.
  const std::vector<Case> cases{
      {"service list in its order",
       fake::Answer::json(200, QJsonObject{{"models", QJsonArray{catalogEntry("B"), noted, catalogEntry("A")}}}),
       {"B", "With-Note", "A"}},
      {"entry without published", fake::Answer::json(200, QJsonObject{{"models", QJsonArray{catalogEntry("B"), catalogEntry("C", false)}}}), {}},
      {"error page", fake::Answer::text(500, "<html>oops</html>", "text/html"), {}},
      {"status ignored when the body decodes",
       fake::Answer::json(503, QJsonObject{{"models", QJsonArray{catalogEntry("B")}}}), {"B"}},
      {"hostile ids skipped",
       fake::Answer::json(200, QJsonObject{{"models", QJsonArray{catalogEntry("../up"), catalogEntry(".hidden"), catalogEntry("a/b"),
                                                                 catalogEntry(""), catalogEntry("."), catalogEntry("Fine")}}}),
       {"Fine"}},
      {"nothing listening", std::nullopt, {}},
  };
  for (const Case &c : cases) {
    // The case without an answer points the service address at a local port where nothing should
    // listen. That setting outlasts the iteration, so this case has to stay last in the table.
    if (c.answer) host.setCatalogAnswer(*c.answer);
    else qputenv("VANTRY_MODELS_URL", "http://127.0.0.1:1");
    const std::vector<CatalogModel> models = await(ModelDownloadManager::fetchCatalog());
    QStringList ids;
    for (const CatalogModel &m : models) ids << m.id;
    // An empty list of ids stands for the fallback, and whole models are compared then, not just
    // their ids.
    if (c.ids.isEmpty()) EXPECT_EQ(models, ModelDownloadManager::fallbackCatalog()) << c.name;
    else EXPECT_EQ(ids, c.ids) << c.name;
  }
  // Puts the address of the fake host back, since the last case left it pointing elsewhere.
  qputenv("VANTRY_MODELS_URL", host.url().toUtf8());
  host.setCatalogAnswer(fake::Answer::json(200, QJsonObject{{"models", QJsonArray{catalogEntry("B"), noted}}}));
  const std::vector<CatalogModel> models = await(ModelDownloadManager::fetchCatalog());
  ASSERT_EQ(models.size(), 2u);
  EXPECT_FALSE(models[0].note.has_value());
  EXPECT_EQ(models[1].note, std::optional<QString>(QStringLiteral("soon")));
}

TEST_F(ModelCatalogTest, ManifestAddresses) {
  // The default model is requested without a query, and any other id tested here is named in the
  // "model" parameter.
  EXPECT_EQ(ModelDownloadManager::defaultManifestURL(QStringLiteral("LFM2.5-VL-1.6B")).toString(),
            host.url() + QStringLiteral("/api/model-manifest"));
  EXPECT_EQ(ModelDownloadManager::defaultManifestURL(QStringLiteral("InternVL3-8B")).toString(),
            host.url() + QStringLiteral("/api/model-manifest?model=InternVL3-8B"));
  // These characters have a meaning of their own in a query. Unescaped, the "&" would cut the
  // value down to "a", and a "+" could be read as a space, so the id must arrive exactly as it was
  // sent.
  const QString odd = QStringLiteral("a&b=c+d e");
  host.setManifest(odd, host.manifest(QStringLiteral("v"), {}));
  (void)manifestFor(odd);
  const auto requests = host.requestsTo(QStringLiteral("/api/model-manifest"));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].queryValue(QStringLiteral("model")), std::optional<QString>(odd));
}

TEST_F(ModelCatalogTest, BuiltInManifestsNeedNoRequest) {
  // The base ends in a slash here, unlike the one used in the fallback test, and the addresses
  // below must still have a single slash before the file name. The first file is renamed to
  // contain a space so that its escaping to %20 can be seen.
  ModelDownloadManager::setBakedTableForTesting(
      completedTable(QStringLiteral("Qwen2-VL-2B"), QStringLiteral("https://files.test/qwen/"), QStringLiteral("model file.gguf")));
  const auto manifest = manifestFor(QStringLiteral("Qwen2-VL-2B"));
  ASSERT_TRUE(manifest.ok());
  // Nothing may reach the host, neither for the catalogue nor for the manifest, when the row is
  // complete.
  EXPECT_TRUE(host.requests().empty());
  EXPECT_EQ(manifest->modelVersion, QStringLiteral("Qwen2-VL-2B-Instruct-q4_k_m"));
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_EQ(manifest->files[0].name, QStringLiteral("model file.gguf"));
  EXPECT_EQ(manifest->files[0].url.toString(QUrl::FullyEncoded), QStringLiteral("https://files.test/qwen/model%20file.gguf"));
  EXPECT_EQ(manifest->files[1].url.toString(), QStringLiteral("https://files.test/qwen/mmproj-Qwen2-VL-2B-Instruct-Q8_0.gguf"));
  EXPECT_EQ(manifest->files[1].bytes, 709883360);
}

TEST_F(ModelCatalogTest, ManifestsFromTheService) {
  host.addFile(QStringLiteral("/api/model/M/m.gguf"), QByteArray("model"));
  const QJsonObject good = host.manifest(QStringLiteral("v2"), {{QStringLiteral("m.gguf"), QStringLiteral("/api/model/M/m.gguf")}});
  // The empty key answers requests without a "model" parameter, which is how the default model
  // asks. The raw query of the first request is checked for that below.
  host.setManifest(QString(), good);
  host.setManifest(QStringLiteral("InternVL3-8B"), good);
  host.setManifest(QStringLiteral("Unknown-1"), good);
  for (const QString &id : {QStringLiteral("LFM2.5-VL-1.6B"), QStringLiteral("InternVL3-8B"), QStringLiteral("Unknown-1")}) {
    const auto manifest = manifestFor(id);
    ASSERT_TRUE(manifest.ok()) << id.toStdString();
    EXPECT_EQ(manifest->modelVersion, QStringLiteral("v2"));
  }
  const auto requests = host.requestsTo(QStringLiteral("/api/model-manifest"));
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].rawQuery.isEmpty());
  EXPECT_EQ(requests[1].queryValue(QStringLiteral("model")), std::optional<QString>(QStringLiteral("InternVL3-8B")));

  // Replaces the file list in a copy of the good manifest. Together with the helper below, each
  // malformed manifest built this way differs from an accepted one in a single value, so that
  // value must be what causes the refusal.
  const auto withFile = [&](QJsonObject file) {
    QJsonObject m = good;
    m.insert("files", QJsonArray{file});
    return m;
  };
  const QJsonObject goodFile = good.value("files").toArray()[0].toObject();
  const auto changed = [&](const char *key, const QJsonValue &value) {
    QJsonObject f = goodFile;
    f.insert(QLatin1String(key), value);
    return withFile(f);
  };
  // The file name becomes part of a path on disk, so separators, a leading dot and ".." are
  // refused. Addresses with the file and ftp schemes are refused too, and a size must be a JSON
  // number, so the text "5" won't do.
  const std::vector<std::pair<const char *, QJsonObject>> malformed{
      {"no files", QJsonObject{{"modelVersion", "v"}, {"files", QJsonArray{}}}},
      {"no version", QJsonObject{{"files", good.value("files")}}},
      {"parent name", changed("name", "../m.gguf")},
      {"hidden name", changed("name", ".m.gguf")},
      {"slash in name", changed("name", "a/m.gguf")},
      {"dot dot", changed("name", "..")},
      {"file address", changed("url", "file:///etc/passwd")},
      {"ftp address", changed("url", "ftp://files.test/m.gguf")},
      {"bytes as text", changed("bytes", "5")},
      {"short digest", changed("sha256", "abc")},
  };
  for (const auto &[name, body] : malformed) {
    // The same id is used in every round, with its manifest replaced first. The expected message
    // is the same for every defect, so the case name is what identifies a failure.
    host.setManifest(QStringLiteral("Bad"), body);
    const auto manifest = manifestFor(QStringLiteral("Bad"));
    ASSERT_FALSE(manifest.ok()) << name;
    EXPECT_EQ(manifest.error().description, QStringLiteral("The model manifest was malformed.")) << name;
  }
}

}  // namespace
}  // namespace vantry::testing
