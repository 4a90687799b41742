// The local model wrapper and the bridges of a build without engines.
#include "AIChatTestSupport.h"

#include "AIChat/LlamaVLM.h"

namespace vantry::testing {
namespace {

// Fixture that builds model folders out of empty files, so the outcome of a load in these tests
// can depend on file names but not on contents.
class LlamaVLMTest : public AIChatTest {
 protected:
  // The counter goes up before use, giving t-1, t-2 and so on, so files of one case can't leak
  // into the next within a test.
  QString folder(const QStringList &files) {
    const QString dir = platform::Paths::appSupportDir() + QStringLiteral("/Models/t-") + QString::number(++n_);
    QDir().mkpath(dir);
    for (const QString &f : files) {
      QFile file(dir + u'/' + f);
      // Opening for writing is enough to create the file; it is closed, still empty, when the
      // QFile goes out of scope.
      file.open(QIODevice::WriteOnly);
    }
    return dir;
  }
  int n_ = 0;
};

TEST_F(LlamaVLMTest, FindsTheModelPairOrSaysWhichFolderLacksIt) {
  const QString llamaError = QStringLiteral("LlamaVLM was built without the mtmd/llama backend (offline-vision #5).");
  const auto missing = [](const QString &dir) {
    return QStringLiteral("Could not find the model and mmproj .gguf files in ") + dir + u'.';
  };
  struct Case {
    const char *name;
    QStringList files;
    bool pairFound;
  };
  // A folder needs one .gguf file with "mmproj" in its name, in either case, and another .gguf
  // file beside it. Two projectors leave no model, and a projector ending in .bin doesn't count.
  const std::vector<Case> cases{
      {"model and projector", {"mmproj-LFM2.5-VL-1.6b-Q8_0.gguf", "LFM2.5-VL-1.6B-Q4_0.gguf"}, true},
      {"upper-case projector", {"MMPROJ-X.GGUF", "model.gguf"}, true},
      {"projector of another type", {"mmproj-x.bin", "model.gguf"}, false},
      {"two projectors", {"mmproj-a.gguf", "mmproj-b.gguf"}, false},
      {"empty", {}, false},
  };
  for (const Case &c : cases) {
    LlamaVLM model;
    const QString dir = folder(c.files);
    const auto loaded = await(model.load(dir));
    ASSERT_FALSE(loaded.ok()) << c.name;
    // Both outcomes are failures, and the error tells how far the load got: the backend error
    // shows that the pair was found, the other that the search itself failed.
    if (c.pairFound) {
      EXPECT_EQ(loaded.error().domain, QStringLiteral("LlamaVLMErrorDomain")) << c.name;
      EXPECT_EQ(loaded.error().code, 1) << c.name;
      EXPECT_EQ(loaded.error().description, llamaError) << c.name;
    } else {
      EXPECT_EQ(loaded.error().description, missing(dir)) << c.name;
    }
    EXPECT_FALSE(model.loadedKey().has_value());
  }
  // A folder that was never created gives the same message as one without the files.
  LlamaVLM model;
  const QString gone = platform::Paths::appSupportDir() + QStringLiteral("/Models/none");
  EXPECT_EQ(await(model.load(gone)).error().description, missing(gone));

  // The only load on this object failed, so generate must refuse with its own error, and the
  // overload that takes image bytes must refuse as well.
  const auto generated = await(model.generate(QStringLiteral("hi"), 256));
  ASSERT_FALSE(generated.ok());
  EXPECT_EQ(generated.error().code, 5);
  EXPECT_EQ(generated.error().description, QStringLiteral("Call load(...) before generate(...)."));
  EXPECT_FALSE(await(model.generate(QByteArray("jpeg"), QStringLiteral("hi"), 256)).ok());
}

TEST_F(LlamaVLMTest, EveryBridgeReportsItsMissingEngine) {
  platform::Error error;
  EXPECT_FALSE(LlamaVLMBridge::isBackendAvailable());
  EXPECT_FALSE(WhisperBridge::isBackendAvailable());
  EXPECT_FALSE(KokoroTTSBridge::isBackendAvailable());
  WhisperBridge whisper;
  EXPECT_FALSE(whisper.loadModelAtPath(QStringLiteral("/m.bin"), &error));
  EXPECT_EQ(error, platform::Error(QStringLiteral("WhisperSTTErrorDomain"), 1,
                                   QStringLiteral("WhisperBridge was built without the whisper.cpp backend linked.")));
  // Passing nullptr for the error checks that a caller may leave out the details and still get an
  // empty result.
  const float samples[2] = {0, 0};
  EXPECT_FALSE(whisper.transcribePCM(samples, 2, nullptr).has_value());
  KokoroTTSBridge kokoro;
  qint32 rate = 0;
  // The error object still holds the Whisper failure from above, so the comparison that follows
  // also shows that this call replaces it.
  EXPECT_FALSE(kokoro.generateForText(QStringLiteral("hi"), 0, 1.0f, &rate, &error).has_value());
  EXPECT_EQ(error, platform::Error(QStringLiteral("KokoroTTSErrorDomain"), 1,
                                   QStringLiteral("KokoroTTSBridge was built without the sherpa-onnx backend linked.")));
  EXPECT_FALSE(kokoro.isLoaded());
}

}  // namespace
}  // namespace vantry::testing
