#include "VerificationJob.h"

#include "platform/core/Log.h"

namespace vantry {

QString VerificationJob::rawValue(Status) { return {}; }
std::optional<VerificationJob::Status> VerificationJob::statusFromRaw(const QString &) { return std::nullopt; }
QString VerificationJob::PipelineStage::id() const { return {}; }
void VerificationJob::appendEvent(const QString &, const QString &, platform::Date) {}
QJsonObject VerificationJob::toJson() const { return {}; }
std::optional<VerificationJob> VerificationJob::fromJson(const QJsonValue &, QString *) { return std::nullopt; }
QString VerificationJob::statusText() const { return {}; }
QString VerificationJob::timeRangeText() const { return {}; }
std::optional<QString> VerificationJob::costText() const { return std::nullopt; }
QString VerificationJob::diagnosticsText() const { return {}; }
std::vector<VerificationJob::PipelineStage> VerificationJob::pipelineStages() const { return {}; }
size_t qHash(const VerificationJob::Verdict &, size_t seed) { return seed; }
size_t qHash(const VerificationJob::Candidate &, size_t seed) { return seed; }
size_t qHash(const VerificationJob::LogEvent &, size_t seed) { return seed; }
size_t qHash(const VerificationJob::PipelineStage &, size_t seed) { return seed; }
size_t qHash(const VerificationJob &, size_t seed) { return seed; }

}  // namespace vantry
