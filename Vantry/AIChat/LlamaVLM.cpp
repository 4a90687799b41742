/*
 * Runs model loads and generations as jobs on one serial queue, with the coroutines as thin
 * wrappers around the synchronous methods. loadDirectory() picks the two files and passes them to
 * loadPair(), which drives the bridge and records the loaded pair in loadedKey_. A load must have
 * succeeded before generateNow() can reply.
 */
#include "LlamaVLM.h"

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>

namespace vantry {

QString LlamaVLM::LoadError::localizedDescription() const {
  if (kind == Kind::backendUnavailable)
    return QStringLiteral("On-device vision is unavailable in this build (the mtmd/llama framework is not linked).");
  return QStringLiteral("Could not find the model and mmproj .gguf files in ") + directory + u'.';
}

LlamaVLM &LlamaVLM::shared() {
  // Allocated once and never deleted, so no destructor runs for it at program exit.
  static auto *model = new LlamaVLM();
  return *model;
}

LlamaVLM::LlamaVLM()
    : bridge_(std::make_unique<LlamaVLMBridge>()), queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("LlamaVLM"))) {}

// Defined here because the header only forward-declares SerialQueue, and unique_ptr needs the full
// type to delete it.
LlamaVLM::~LlamaVLM() = default;

platform::Result<void> LlamaVLM::loadPair(const QString &modelPath, const QString &mmprojPath) {
  // The separator keeps different pairs apart: "ab" with "c" and "a" with "bc" would otherwise
  // give the same key.
  const QString key = modelPath + QChar(0x0001) + mmprojPath;
  if (loadedKey_ == key && bridge_->isLoaded()) return {};
  // The old pair goes before the new one is tried, so a failed load leaves no model loaded; the
  // former one is not restored.
  if (bridge_->isLoaded()) {
    bridge_->unload();
    loadedKey_.reset();
  }
  platform::Error error;
  if (!bridge_->loadModelAtPath(modelPath, mmprojPath, &error)) return error;
  loadedKey_ = key;
  return {};
}

platform::Result<void> LlamaVLM::loadDirectory(const QString &directory) {
  std::optional<QString> model, projector;
  // Listing order, without sorting; an unreadable folder lists nothing.
  const QStringList entries = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const QString &entry : entries) {
    if (QFileInfo(entry).suffix().toLower() != QLatin1String("gguf")) continue;
    const bool isProjector = entry.toLower().contains(QLatin1String("mmproj"));
    // The first match of each sort wins and later ones are ignored. With "x.gguf" and
    // "mmproj-x.gguf", the second becomes the projector and the first the model, in whichever
    // order they are listed.
    if (isProjector && !projector) projector = directory + u'/' + entry;
    if (!isProjector && !model) model = directory + u'/' + entry;
  }
  // Returns before the bridge is touched, so a pair loaded earlier stays in use.
  if (!model || !projector) return LoadError{LoadError::Kind::modelFilesMissing, directory}.toError();
  return loadPair(*model, *projector);
}

platform::Result<QString> LlamaVLM::generateNow(const std::optional<QByteArray> &imageJPEG, const QString &prompt,
                                                qint64 maxTokens) {
  if (!bridge_->isLoaded())
    return platform::Error(QString::fromLatin1(LlamaVLMBridge::kErrorDomain), 5,
                           QStringLiteral("Call load(...) before generate(...)."));
  platform::Error error;
  // Only an absent image selects the text call; an empty byte array still counts as an image.
  const std::optional<QString> reply = imageJPEG ? bridge_->generateWithImageJPEG(*imageJPEG, prompt, maxTokens, &error)
                                                 : bridge_->generateWithPrompt(prompt, maxTokens, &error);
  if (!reply) return error;
  return *reply;
}

// The directory is taken by value and copied into the job, so neither depends on the caller's
// string while the coroutine is suspended.
QCoro::Task<platform::Result<void>> LlamaVLM::load(QString directory) {
  auto work = platform::runOn(*queue_, [this, directory] { return loadDirectory(directory); });
  const platform::Result<void> result = co_await work;
  co_return result;
}

QCoro::Task<platform::Result<QString>> LlamaVLM::generate(QString prompt, qint64 maxTokens) {
  auto work = platform::runOn(*queue_, [this, prompt, maxTokens] { return generateNow(std::nullopt, prompt, maxTokens); });
  const platform::Result<QString> result = co_await work;
  co_return result;
}

QCoro::Task<platform::Result<QString>> LlamaVLM::generate(QByteArray imageJPEG, QString prompt, qint64 maxTokens) {
  auto work = platform::runOn(*queue_, [this, imageJPEG, prompt, maxTokens] {
    return generateNow(imageJPEG, prompt, maxTokens);
  });
  const platform::Result<QString> result = co_await work;
  co_return result;
}

}  // namespace vantry
