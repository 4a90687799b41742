// Retry, resend and reanalysis: a finished or stuck job back into the queue.
#include "VerificationJobQueue.h"

#include "FrameSampler.h"
#include "SizeTexts.h"

#include "Habits/HabitController.h"

#include "platform/core/Async.h"

#include <chrono>

namespace vantry {
namespace {
using JobStatus = VerificationJob::Status;

void requeue(VerificationJob &j) {
  j.status = JobStatus::pending;
  j.attemptCount = 0;
  j.nextRetryAt.reset();
  j.lastError.reset();
}

const VerificationJob *jobWithId(const std::vector<VerificationJob> &jobs, const QUuid &id) {
  for (const VerificationJob &j : jobs)
    if (j.id == id) return &j;
  return nullptr;
}
}  // namespace

void VerificationJobQueue::retry(const QUuid &jobId) {
  if (!jobWithId(jobs.get(), jobId)) return;
  jobs.mutate([&](std::vector<VerificationJob> &list) {
    for (VerificationJob &j : list)
      if (j.id == jobId) {
        requeue(j);
        j.updatedAt = platform::Date::now();
      }
  });
  save();
  platform::detach(drain());
}

void VerificationJobQueue::resend(const QUuid &jobId) {
  const VerificationJob *job = jobWithId(jobs.get(), jobId);
  if (!job || job->status == JobStatus::uploading || resampling.get().contains(jobId)) return;
  if (!hasSavedFrames(*job)) {
    updateJob(jobId, [](VerificationJob &j) {
      j.appendEvent(QStringLiteral("Resend"),
                    QStringLiteral("The recording's frames are no longer on this device, so there is nothing to send again."),
                    platform::Date::now());
    });
    return;
  }
  std::vector<VerificationJob::Candidate> candidates;
  for (const UserHabit &h : HabitController::shared().habits.get())
    candidates.push_back({h.id.value_or(QUuid::createUuid()), h.templateName, h.imageTaskDescription()});
  updateJob(jobId, [&](VerificationJob &j) {
    const size_t n = j.isReanalysis.value_or(false) ? (j.reanalyzeFrameFilenames ? j.reanalyzeFrameFilenames->size() : 0)
                                                    : j.frameFilenames.size();
    j.candidates = candidates;
    requeue(j);
    j.appendEvent(QStringLiteral("Resend"),
                  QStringLiteral("Resent by hand: %1 saved frame(s) queued for grading again against %2 current habit "
                                 "candidate(s). The previous verdict stays until the new one lands.")
                      .arg(n)
                      .arg(candidates.size()),
                  platform::Date::now());
  });
  platform::detach(drain());
}

void VerificationJobQueue::reanalyze(const QUuid &jobId) {
  const VerificationJob *job = jobWithId(jobs.get(), jobId);
  if (!job || job->status == JobStatus::uploading || resampling.get().contains(jobId)) return;
  if (!hasOriginalMovie(*job)) {
    updateJob(jobId, [](VerificationJob &j) {
      j.appendEvent(QStringLiteral("Reanalyze"),
                    QStringLiteral("The original movie is no longer on this device (kept 7 days), so it can't be resampled."),
                    platform::Date::now());
    });
    return;
  }
  resampling.mutate([&](QSet<QUuid> &s) { s.insert(jobId); });
  platform::detach(runReanalysis(jobId));
}

QCoro::Task<> VerificationJobQueue::runReanalysis(QUuid jobId) {
  std::shared_ptr<bool> alive = alive_;
  const auto started = std::chrono::steady_clock::now();
  const QString movie = originalMoviePath(jobId);
  platform::Result<std::vector<QByteArray>> sampled;
  if (reanalysisSampler_) sampled = co_await reanalysisSampler_(movie);
  else sampled = co_await FrameSampler::sampleFramesForReanalysis(QUrl::fromLocalFile(movie));
  if (!*alive) co_return;
  resampling.mutate([&](QSet<QUuid> &s) { s.remove(jobId); });
  if (!sampled) {
    const QString why = sampled.error().localizedDescription();
    updateJob(jobId, [&](VerificationJob &j) {
      j.appendEvent(QStringLiteral("Reanalyze"), QStringLiteral("Couldn't resample the movie: ") + why, platform::Date::now());
    });
    co_return;
  }
  auto written = writeFrames(sampled.value(), jobId, QStringLiteral("hires"));
  if (!written) {
    const QString why = written.error().localizedDescription();
    updateJob(jobId, [&](VerificationJob &j) {
      j.appendEvent(QStringLiteral("Reanalyze"), QStringLiteral("Couldn't save the resampled frames: ") + why,
                    platform::Date::now());
    });
    co_return;
  }
  const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  const QString summary = FrameSampler::summaryText(sampled.value());
  updateJob(jobId, [&](VerificationJob &j) {
    j.isReanalysis = true;
    j.reanalyzeFrameFilenames = written.value();
    requeue(j);
    j.appendEvent(QStringLiteral("Reanalyze"),
                  QStringLiteral("Resampled the original movie: %1 at up to 640 px in %2. Queued for a second look.")
                      .arg(summary, millisecondsText(ms)),
                  platform::Date::now());
  });
  platform::detach(drain());
}

}  // namespace vantry
