// The sending side of the queue: the drain, one grading attempt, the failure
// rows and back-off, and the verdict that credits a habit.
#include "VerificationJobQueue.h"

#include "FrameSampler.h"
#include "SharedVerificationClient.h"
#include "SizeTexts.h"

#include "Account/AuthManager.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitController.h"
#include "Habits/RecordingCreditOutcome.h"
#include "Verification/DayRecordings.h"
#include "Habits/HabitSeams.h"

#include "platform/core/Async.h"
#include "platform/core/DateFormat.h"
#include "platform/core/DocumentStore.h"

#include <memory>

namespace vantry {
namespace {
using Status = VerificationJob::Status;
using ErrKind = SharedVerificationError::Kind;
// Seconds to wait after the first to fifth counted failure. With the default limit of six
// attempts, the sixth failure ends the job, so the waits add up to at most 9390 s, a little over
// two and a half hours, plus the delay until a drain runs.
constexpr double kBackOff[] = {30, 60, 300, 1800, 7200};

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

qint64 setBytes(const std::vector<QByteArray> &frames) {
  qint64 n = 0;
  for (const QByteArray &f : frames) n += f.size();
  return n;
}

// Turns the credit result into the sentence shown in the job's log. The minutes are read as the
// day's goal for belowGoal and as the required length for tooShort, while seconds is the time
// counted so far or the length of this recording.
QString habitEventText(const RecordingCreditOutcome &outcome, const QString &label, platform::Date recordedAt) {
  using K = RecordingCreditOutcome::Kind;
  const QString day = platform::DateFormat::styled(recordedAt, platform::DateFormat::Style::medium,
                                                   platform::DateFormat::Style::none);
  switch (outcome.kind) {
    case K::credited: return QStringLiteral("Marked ") + quoted(label) + QStringLiteral(" complete for ") + day + QStringLiteral(".");
    case K::belowGoal:
      return QStringLiteral("Recognized ") + quoted(label) + QStringLiteral(" and counted it toward ") + day +
             QStringLiteral(": ") + formatMinutesSeconds(outcome.seconds) + QStringLiteral(" of %1 min so far. It completes once the day's recordings add up to the goal.").arg(outcome.minutes);
    case K::tooShort:
      return QStringLiteral("Recognized ") + quoted(label) + QStringLiteral(", but the recording lasted ") +
             formatMinutesSeconds(outcome.seconds) +
             QStringLiteral(" and it needs at least %1 min on camera — nothing was completed. Record the full session and it will count.").arg(outcome.minutes);
    case K::habitNotFound:
      return QStringLiteral("The matched habit no longer exists on this device; nothing was completed.");
  }
  return {};
}

// Returns a copy, so the caller can hold it across a suspension while the list itself changes.
std::optional<VerificationJob> findJob(const std::vector<VerificationJob> &jobs, const QUuid &id) {
  for (const VerificationJob &j : jobs)
    if (j.id == id) return j;
  return std::nullopt;
}

// Refreshes the live line once a second until cancelled or the queue is gone.
QCoro::Task<> watchUpload(VerificationJobQueue *queue, std::weak_ptr<bool> alive, QUuid jobId,
                          std::shared_ptr<UploadTracker> tracker, platform::CancellationToken token) {
  while (!token.isCancelled()) {
    auto a = alive.lock();
    if (!a || !*a) co_return;
    // The strong reference is dropped before sleeping, so this loop does not keep the flag alive
    // between ticks. The raw queue pointer is used only after the check above, with no suspension
    // in between.
    a.reset();
    const UploadTracker::Snapshot s = tracker->snapshot();
    queue->setLiveProgress(jobId, UploadTracker::progressText(s, platform::Date::now()), UploadTracker::uploadFraction(s));
    const bool slept = co_await platform::sleepFor(std::chrono::seconds(1), token);
    if (!slept) co_return;
  }
}
}  // namespace

QCoro::Task<> VerificationJobQueue::drain() {
  // The flag is tested and set before the first suspension, so a second call made while this one
  // waits for the token or a reply returns at once.
  if (isDraining_ || !isOnline.get()) co_return;
  isDraining_ = true;
  std::shared_ptr<bool> alive = alive_;
  const std::optional<QString> token = co_await AuthManager::shared().validAccessToken();
  // Each co_await may resume after the queue was destroyed. The local strong reference keeps the
  // flag readable, and no member may be touched until it has been checked.
  if (!*alive) co_return;
  // Only the signed-in user's own jobs go out with that user's token.
  const std::optional<QString> signedIn = AuthManager::shared().currentUserId.get();
  // Both the signed-in id and the loaded id are read after the wait, since either could have
  // changed during it. A guest queue has an empty id and therefore never gets past this point; its
  // jobs stay stored.
  if (!token || token->isEmpty() || !signedIn || signedIn->isEmpty() || *signedIn != currentUserId_) {
    isDraining_ = false;
    co_return;
  }
  const platform::Date now = platform::Date::now();
  // Ids are collected up front because the list changes while jobs are sent. A job queued
  // meanwhile is not in this pass, and the drain that enqueue() asks for returns at the guard, so
  // a later trigger such as the poll picks it up.
  std::vector<QUuid> due;
  for (const VerificationJob &j : jobs.get())
    if ((j.status == Status::pending || j.status == Status::uploading) && (!j.nextRetryAt || *j.nextRetryAt <= now) &&
        j.userId == *signedIn)
      due.push_back(j.id);
  for (const QUuid &id : due) {
    // Going offline ends the pass without marking the remaining jobs, so they are still due when
    // the connection returns.
    if (!isOnline.get()) break;
    co_await sendJob(id);
    if (!*alive) co_return;
  }
  isDraining_ = false;
}

QCoro::Task<> VerificationJobQueue::sendJob(QUuid jobId) {
  std::shared_ptr<bool> alive = alive_;
  const std::optional<VerificationJob> found = findJob(jobs.get(), jobId);
  // The id may no longer be in the list, for example when start() has loaded another user's jobs
  // while an earlier job was being sent.
  if (!found) co_return;
  const VerificationJob job = *found;
  // Both the flag and a non-empty resampled list are required; otherwise the job is sent as an
  // ordinary attempt with its first sample.
  const bool reanalysis = job.isReanalysis.value_or(false) && job.reanalyzeFrameFilenames &&
                          !job.reanalyzeFrameFilenames->empty();
  const QString folder = framesFolder(job.id) + QLatin1Char('/');
  std::vector<QByteArray> frames;
  for (const QString &name : reanalysis ? *job.reanalyzeFrameFilenames : job.frameFilenames)
    if (auto bytes = platform::DocumentStore::readBytes(folder + name, platform::store_limits::verificationFrame)) frames.push_back(std::move(*bytes));
  // Single unreadable frames are passed over, and the job fails only when none is left. No retry
  // is scheduled, because waiting would not bring the files back.
  if (frames.empty()) {
    const auto n = job.frameFilenames.size();
    updateJob(jobId, [n](VerificationJob &j) {
      j.status = Status::failed;
      j.lastError = QStringLiteral("The recording's frames are no longer available on this device.");
      j.appendEvent(QStringLiteral("Failed"),
                    QStringLiteral("Found none of the %1 saved frame file(s) on disk; nothing to send.").arg(n),
                    platform::Date::now());
    });
    co_return;
  }

  // A reanalysis sends up to its first 48 frames exactly as stored, keeping their higher
  // resolution, while an ordinary attempt goes through compression with a limit of 24. The same
  // cap is used for the base64 size in the log.
  const int cap = reanalysis ? 48 : 24;
  std::vector<QByteArray> upload =
      reanalysis ? std::vector<QByteArray>(frames.begin(), frames.begin() + std::min<size_t>(frames.size(), 48))
                 : FrameSampler::compressForUpload(frames, 24);
  const qint64 readSize = setBytes(frames);
  const qint64 sentSize = setBytes(upload);
  const qint64 base64Size = SharedVerificationClient::encodedPayloadBytes(upload, cap);
  const bool online = isOnline.get();
  // The uploading status is saved before the request starts, so if the application ends during the
  // upload, the next start() finds the job and makes it pending again.
  updateJob(jobId, [&](VerificationJob &j) {
    j.status = Status::uploading;
    j.liveProgress = QStringLiteral("Connecting to the grader…");
    const platform::Date at = platform::Date::now();
    if (upload.size() != frames.size() || sentSize < readSize)
      j.appendEvent(QStringLiteral("Frames"),
                    QStringLiteral("Compressed %1 frame(s) (%2) to %3 (%4) for upload.")
                        .arg(frames.size())
                        .arg(byteCountText(readSize))
                        .arg(upload.size())
                        .arg(byteCountText(sentSize)),
                    at);
    // The number in the log comes from earlier Attempt events, not from attemptCount, which only
    // counted server failures raise. After two attempts without an answer and one such failure,
    // attemptCount is 1, but the next line reads Attempt 4.
    qsizetype attempts = 0;
    if (j.events)
      for (const auto &e : *j.events) attempts += e.stage == QLatin1String("Attempt") ? 1 : 0;
    j.appendEvent(QStringLiteral("Attempt"),
                  (reanalysis ? QStringLiteral("Reanalyze · ") : QString()) +
                      QStringLiteral("Attempt %1 · sending %2 frame(s) (%3; %4 as base64) to verify-images%5. Per frame: %6.")
                          .arg(attempts + 1)
                          .arg(upload.size())
                          .arg(FrameSampler::summaryText(upload), byteCountText(base64Size),
                               online ? QString() : QStringLiteral(" while this computer reports no network"),
                               FrameSampler::sizesText(upload)),
                  at);
  });

  // Shared ownership is needed because the detached watcher and the request both use the tracker,
  // and the watcher may finish later than this coroutine.
  auto tracker = std::make_shared<UploadTracker>();
  platform::CancellationToken watch;
  platform::detach(watchUpload(this, alive_, jobId, tracker, watch));
  const SharedVerificationClient::Outcome outcome =
      co_await SharedVerificationClient::grade(upload, job.candidates, reanalysis, tracker);
  // Cancelling comes before the check on the queue so that the watcher is told to stop in either
  // case; the token is local to this coroutine and still valid if the queue is gone.
  watch.cancel();
  if (!*alive) co_return;

  const auto trace = UploadTracker::stepTrace(tracker->snapshot(), platform::Date::now());
  // The upload steps are logged before the outcome is handled, so in the job's history they stand
  // ahead of the failure or verdict they led to.
  if (!trace.empty())
    updateJob(jobId, [&](VerificationJob &j) {
      for (const auto &[stage, message] : trace) j.appendEvent(stage, message, platform::Date::now());
    });

  if (const auto *error = std::get_if<SharedVerificationError>(&outcome)) {
    const QString m = error->text;
    switch (error->kind) {
      // The job becomes pending without a wait or a counted attempt. It is due at once, but
      // drain() holds it back until there is a token for the matching user.
      case ErrKind::notSignedIn:
        updateJob(jobId, [&](VerificationJob &j) {
          j.status = Status::pending;
          j.nextRetryAt.reset();
          j.lastError = QStringLiteral("Sign in to verify this recording. ") + m;
          j.appendEvent(QStringLiteral("Failed"), QStringLiteral("Holding until you sign in (stage: auth). ") + m,
                        platform::Date::now());
        });
        break;
      case ErrKind::quotaExhausted:
      // Failed jobs are not picked up by drain(), so these two kinds stop here until the status is
      // set back to pending. They differ only in the closing words of the log entry.
      case ErrKind::notRetryable: {
        const QString tail = error->kind == ErrKind::quotaExhausted
                                 ? QStringLiteral(" This recording was not graded; you can retry it later.")
                                 : QStringLiteral(" Not retrying — this needs fixing on the server. The recording is "
                                                  "kept; retry it once that's done.");
        updateJob(jobId, [&](VerificationJob &j) {
          j.status = Status::failed;
          j.nextRetryAt.reset();
          j.lastError = m;
          j.appendEvent(QStringLiteral("Failed"), m + tail, platform::Date::now());
        });
        break;
      }
      // A request without an answer does not raise attemptCount, so a poor connection can never
      // exhaust the limit; the job simply becomes due again every 30 s.
      case ErrKind::noAnswer:
        updateJob(jobId, [&](VerificationJob &j) {
          j.status = Status::pending;
          j.nextRetryAt = platform::Date::now().addingTimeInterval(30);
          j.lastError = m + QStringLiteral(" — will retry automatically.");
          j.appendEvent(QStringLiteral("Failed"), m + QStringLiteral(". Will retry automatically in 30 s."),
                        platform::Date::now());
        });
        break;
      default: {
        const QString d = error->localizedDescription();
        const int limit = maxServerAttempts;
        updateJob(jobId, [&](VerificationJob &j) {
          const int n = j.attemptCount + 1;
          j.attemptCount = n;
          j.lastError = d;
          // With a limit of 6, failures 1 to 5 leave the job pending, and the sixth marks it
          // failed and clears the retry time.
          if (n >= limit) {
            j.status = Status::failed;
            j.nextRetryAt.reset();
            j.appendEvent(QStringLiteral("Failed"), d + QStringLiteral(". Gave up after %1 attempt(s).").arg(n),
                          platform::Date::now());
          } else {
            j.status = Status::pending;
            // The clamp keeps the index within the five waits if maxServerAttempts is raised:
            // failure 1 waits 30 s, failure 3 waits 300 s, and failure 8 still uses the last
            // entry, 7200 s.
            j.nextRetryAt = platform::Date::now().addingTimeInterval(kBackOff[std::clamp(n, 1, 5) - 1]);
            j.appendEvent(QStringLiteral("Failed"), d + QStringLiteral(". Will retry (attempt %1).").arg(n),
                          platform::Date::now());
          }
        });
      }
    }
  } else {
    const auto &result = std::get<OpenRouterClient::VideoClassification>(outcome);
    const VerificationJob::Verdict &verdict = result.verdict;
    // A missing end time is passed on as no length at all, so that the credit step can tell an
    // unknown duration from a recording of zero seconds.
    const bool lengthKnown = job.endedAt.has_value();
    const double length = lengthKnown ? job.endedAt->timeIntervalSince(job.recordedAt) : 0;
    const double earlier = verdict.matchedHabitId ? earlierRecordingSeconds(job, *verdict.matchedHabitId) : 0;
    // Credited before the verdict is stored, so the day's total already counts it.
    const RecordingCreditOutcome credit =
        verdict.isMatch() ? HabitController::shared().creditRecording(
                                verdict.matchedHabitId, verdict.reasoning, job.recordedAt,
                                lengthKnown ? std::optional<double>(length) : std::nullopt, earlier)
                          : RecordingCreditOutcome::habitNotFound();
    // Status, verdict, cost and log entries are set in one change, so a single save stores them
    // together and the file never shows a verified job without its verdict.
    updateJob(jobId, [&](VerificationJob &j) {
      const platform::Date at = platform::Date::now();
      j.status = Status::verified;
      j.verdict = verdict;
      j.model = result.model;
      j.costUSD = result.costUSD;
      j.promptTokens = result.promptTokens;
      j.completionTokens = result.completionTokens;
      j.nextRetryAt.reset();
      j.lastError.reset();
      QString model = result.model + QStringLiteral(" responded");
      model += result.costUSD ? QString::asprintf(" (OpenRouter cost $%.6f)", *result.costUSD)
                              : QStringLiteral(" (no OpenRouter cost reported)");
      // Token counts appear only when both are known; 1200 prompt and 85 completion tokens read as
      // 1200+85 tokens.
      if (result.promptTokens && result.completionTokens)
        model += QStringLiteral(" · %1+%2 tokens").arg(*result.promptTokens).arg(*result.completionTokens);
      j.appendEvent(QStringLiteral("Model"), model + QStringLiteral(":\n") + result.rawReply, at);
      // Without a match, the credit value above is only a placeholder, so this branch writes its
      // own text instead of reporting a habit that no longer exists.
      if (!verdict.isMatch()) {
        j.appendEvent(QStringLiteral("Verdict"), QStringLiteral("Parsed as no tracked habit — ") + verdict.reasoning, at);
        j.appendEvent(QStringLiteral("Habit"), QStringLiteral("No tracked habit matched; nothing was completed."), at);
      } else {
        j.appendEvent(QStringLiteral("Verdict"),
                      QStringLiteral("Parsed as ") + quoted(verdict.activityLabel) + QStringLiteral(" — ") + verdict.reasoning, at);
        j.appendEvent(QStringLiteral("Habit"), habitEventText(credit, verdict.activityLabel, job.recordedAt), at);
      }
    });
    // Detached so that publishing does not delay the next job in the drain. It is requested after
    // the verdict is stored, and only for a match.
    if (verdict.isMatch()) platform::detach(publishDayReports());
  }
  // Each branch above has already moved the job out of the uploading state, which clears these
  // fields, so this call normally finds nothing to change and returns early.
  setLiveProgress(jobId, std::nullopt, std::nullopt);
}

// Adds up the time already recorded for one habit on this job's day, so that several short
// sessions can reach the goal together. A day with no entries gives 0.
double VerificationJobQueue::earlierRecordingSeconds(const VerificationJob &job, const QUuid &habitId) const {
  std::vector<VerificationJob> others;
  for (const VerificationJob &j : jobs.get())
    if (j.id != job.id) others.push_back(j);
  const auto days = recordingsByDay(others, {});
  const auto day = days.find(dayKeyString(job.recordedAt));
  if (day == days.end()) return 0;
  // Ids are compared as text, so this one is put into the same form first: lower case and without
  // braces.
  const QString habit = habitId.toString(QUuid::WithoutBraces).toLower();
  double total = 0;
  for (const DayRecording &r : day->second)
    if (r.habitId == habit) total += std::max(0.0, r.endedAt.timeIntervalSince(r.startedAt));
  return total;
}

QCoro::Task<> VerificationJobQueue::publishDayReports() { co_await HabitSeams::installed().publishDayReports(); }

}  // namespace vantry
