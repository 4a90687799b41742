#include "VerificationJobQueue.h"

#include "platform/core/Log.h"

#include <QTimer>

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<VerificationJobQueue> &sharedVerificationJobQueue() {
  static std::unique_ptr<VerificationJobQueue> instance;
  return instance;
}
}  // namespace

VerificationJobQueue::VerificationJobQueue() = default;
VerificationJobQueue::~VerificationJobQueue() { *alive_ = false; }

VerificationJobQueue &VerificationJobQueue::shared() {
  auto &p = sharedVerificationJobQueue();
  if (!p) p = std::make_unique<VerificationJobQueue>();
  return *p;
}
void VerificationJobQueue::resetSharedForTesting() { sharedVerificationJobQueue().reset(); }

void VerificationJobQueue::start(const QString &) { platform::notBuiltYet("VerificationJobQueue::start"); }
std::optional<VerificationJob> VerificationJobQueue::enqueue(const std::vector<VerificationJob::Candidate> &,
                                                             platform::Date, std::optional<platform::Date>,
                                                             const std::vector<QByteArray> &,
                                                             const std::optional<QString> &,
                                                             const std::vector<VerificationJob::LogEvent> &) {
  platform::notBuiltYet("VerificationJobQueue::enqueue");
  return std::nullopt;
}
std::vector<VerificationJob> VerificationJobQueue::jobsOnDay(platform::Date) const { return {}; }
bool VerificationJobQueue::hasSavedFrames(const VerificationJob &) const { return false; }
bool VerificationJobQueue::hasOriginalMovie(const VerificationJob &) const { return false; }
std::vector<QString> VerificationJobQueue::frameURLs(const VerificationJob &) const { return {}; }
QString VerificationJobQueue::framesFolder(const QUuid &) { return {}; }
QString VerificationJobQueue::originalMoviePath(const QUuid &) { return {}; }
void VerificationJobQueue::updateJob(const QUuid &, const std::function<void(VerificationJob &)> &) {}
platform::Result<std::vector<QString>> VerificationJobQueue::writeFrames(const std::vector<QByteArray> &,
                                                                        const QUuid &, const QString &) {
  return platform::Error{};
}
void VerificationJobQueue::save() {}
std::vector<VerificationJob> VerificationJobQueue::load(const QString &) const { return {}; }
QCoro::Task<> VerificationJobQueue::drain() {
  platform::notBuiltYet("VerificationJobQueue::drain");
  co_return;
}
QCoro::Task<> VerificationJobQueue::sendJob(QUuid) { co_return; }
void VerificationJobQueue::setLiveProgress(const QUuid &, std::optional<QString>, std::optional<double>) {}
void VerificationJobQueue::retry(const QUuid &) { platform::notBuiltYet("VerificationJobQueue::retry"); }
void VerificationJobQueue::resend(const QUuid &) { platform::notBuiltYet("VerificationJobQueue::resend"); }
void VerificationJobQueue::reanalyze(const QUuid &) { platform::notBuiltYet("VerificationJobQueue::reanalyze"); }
QCoro::Task<> VerificationJobQueue::publishDayReports() { co_return; }
double VerificationJobQueue::earlierRecordingSeconds(const VerificationJob &, const QUuid &) const { return 0; }
void VerificationJobQueue::handlePathUpdate(bool) {}
void VerificationJobQueue::resetInterruptedJobs() {}
void VerificationJobQueue::pruneExpiredJobs() {}
void VerificationJobQueue::pruneOriginalMovies() {}
void VerificationJobQueue::startPollTimer() {}
QCoro::Task<> VerificationJobQueue::runReanalysis(QUuid) { co_return; }

}  // namespace vantry
