// The queue of recordings waiting to be graded: it keeps each user's jobs and
// their frames on disk, sends them to the grading function when the network is
// up, retries on a fixed back-off and turns replies into verdicts.
#pragma once

#include "Habits/VerificationJob.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace vantry {

class VerificationJobQueue : public platform::ObservableObject {
 public:
  VerificationJobQueue();
  ~VerificationJobQueue() override;

  static VerificationJobQueue &shared();
  static void resetSharedForTesting();

  static constexpr const char *kFileName = "verification_jobs.json";
  static constexpr const char *kGuestKey = "verification_jobs_guest";

  // The current user's jobs, newest first.
  platform::Published<std::vector<VerificationJob>> jobs{this};
  // Last connectivity state reported by the monitor.
  platform::Published<bool> isOnline{this, true};
  // Jobs whose kept movie is being resampled right now.
  platform::Published<QSet<QUuid>> resampling{this};

  int maxServerAttempts = 6;
  int retentionDays = 30;

  // Whose jobs are loaded; empty means signed out.
  const QString &currentUserId() const { return currentUserId_; }
  bool isDraining() const { return isDraining_; }

  // Loads the user's jobs, resets interrupted uploads, drops old finished jobs and movies,
  // starts the connectivity watch and the poll, and drains.
  void start(const QString &userId);

  // Writes the frames, keeps the movie (moved from `moviePath`) and queues a job;
  // none when the frames could not be written.
  std::optional<VerificationJob> enqueue(const std::vector<VerificationJob::Candidate> &candidates,
                                         platform::Date recordedAt, std::optional<platform::Date> endedAt,
                                         const std::vector<QByteArray> &frames,
                                         const std::optional<QString> &moviePath,
                                         const std::vector<VerificationJob::LogEvent> &events);

  std::vector<VerificationJob> jobsOnDay(platform::Date day) const;
  bool hasSavedFrames(const VerificationJob &job) const;
  bool hasOriginalMovie(const VerificationJob &job) const;
  // The resampled frames when the job has that list (even empty), else the sampled ones.
  std::vector<QString> frameURLs(const VerificationJob &job) const;
  static QString framesFolder(const QUuid &jobId);
  static QString originalMoviePath(const QUuid &jobId);

  // The one routine through which stored jobs change: clears the live fields of a
  // job that is not uploading, stamps `updatedAt` and saves. Unknown ids: nothing.
  void updateJob(const QUuid &jobId, const std::function<void(VerificationJob &)> &change);
  platform::Result<std::vector<QString>> writeFrames(const std::vector<QByteArray> &frames, const QUuid &jobId,
                                                     const QString &prefix);
  void save();
  std::vector<VerificationJob> load(const QString &userId) const;

  // Sends every due job of the signed-in user, one after another; one drain at a time.
  QCoro::Task<> drain();
  // One grading attempt; never fails.
  QCoro::Task<> sendJob(QUuid jobId);
  // The live progress line and fraction, in memory only.
  void setLiveProgress(const QUuid &jobId, std::optional<QString> text, std::optional<double> fraction);

  // User actions on a finished or stuck job.
  void retry(const QUuid &jobId);
  void resend(const QUuid &jobId);
  void reanalyze(const QUuid &jobId);

  // Publishes the day reports after a verdict; coalesces passes that overlap.
  QCoro::Task<> publishDayReports();
  // Seconds of this habit's graded recordings earlier on the job's day.
  double earlierRecordingSeconds(const VerificationJob &job, const QUuid &habitId) const;

  void handlePathUpdate(bool online);

  // The movie sampler a reanalysis uses: frames, or the sampling error.
  using ReanalysisSampler =
      std::function<QCoro::Task<platform::Result<std::vector<QByteArray>>>(const QString &moviePath)>;
  void setReanalysisSamplerForTesting(ReanalysisSampler sampler) { reanalysisSampler_ = std::move(sampler); }

 private:
  void resetInterruptedJobs();
  void pruneExpiredJobs();
  void pruneOriginalMovies();
  void startPollTimer();
  QCoro::Task<> runReanalysis(QUuid jobId);

  QString currentUserId_;
  bool isDraining_ = false;
  bool monitorStarted_ = false;
  int monitorToken_ = 0;
  std::unique_ptr<QTimer> pollTimer_;
  ReanalysisSampler reanalysisSampler_;
  // Lets timer and monitor callbacks notice a queue that is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
