/*
 * Holds the list of grading jobs in memory and on disk, and decides when sending is attempted.
 * start() loads one user's list, repairs and prunes it, then asks for a drain; a connectivity
 * observer, a 30-second timer and enqueue() ask for further ones. Frames reach the disk before the
 * job that names them joins the list, and updateJob() finds a job by id, changes it and saves the
 * whole list. currentUserId_ selects where save() writes, so it must match the loaded list. alive_
 * is the shared flag that tells callbacks and suspended coroutines that the queue is gone.
 */
#include "VerificationJobQueue.h"

#include "SharedVerificationClient.h"
#include "SizeTexts.h"

#include "Account/AuthManager.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitController.h"
#include "Habits/VerificationJobOrder.h"
#include "Verification/DayRecordings.h"
#include "Habits/HabitSeams.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/PathMonitor.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace vantry {
namespace {
using Status = VerificationJob::Status;

// Never destroyed at exit: its timers and listeners would outlive the application object.
VerificationJobQueue *&sharedVerificationJobQueue() {
  static VerificationJobQueue *instance = nullptr;
  return instance;
}

QString jobsFilePath() { return platform::Paths::documentPath(QString::fromLatin1(VerificationJobQueue::kFileName)); }

// One job that cannot be read is left out; the others are kept.
std::vector<VerificationJob> decodeJobs(const QJsonArray &array) {
  return platform::json::decodeList<VerificationJob>(
      array, [](const QJsonValue &v) { return VerificationJob::fromJson(v); }, "verification job");
}

QJsonArray encodeJobs(const std::vector<VerificationJob> &jobs) {
  return platform::json::encodeList(jobs, [](const VerificationJob &j) { return j.toJson(); });
}

// The user-keyed file; an unreadable one is moved aside by the document store.
QJsonObject readJobsFile() {
  // A file that cannot be read and one whose top level is not an object both give an empty object,
  // so callers can look up a user without handling a failure.
  const auto r = platform::DocumentStore::readJson(jobsFilePath(), platform::store_limits::verificationJobs, [](const QJsonDocument &d) { return d.isObject(); });
  return r.state == platform::DocumentStore::ReadState::Ok ? r.document.object() : QJsonObject{};
}


QString plural(qsizetype n, const char *word) { return QStringLiteral("%1 %2(s)").arg(n).arg(QLatin1String(word)); }
}  // namespace

// Constructor and destructor are defined here because the header only forward-declares QTimer, and
// the unique_ptr needs the full type to delete it.
VerificationJobQueue::VerificationJobQueue() = default;
// Clearing the flag's value matters as well as releasing it: a suspended drain holds its own
// strong reference, so an expired weak pointer alone would not tell it that the queue is gone.
VerificationJobQueue::~VerificationJobQueue() {
  *alive_ = false;
  if (monitorStarted_) platform::PathMonitor::shared().removeObserver(monitorToken_);
}

VerificationJobQueue &VerificationJobQueue::shared() {
  auto &p = sharedVerificationJobQueue();
  if (!p) p = new VerificationJobQueue();
  return *p;
}
void VerificationJobQueue::resetSharedForTesting() {
  delete sharedVerificationJobQueue();
  sharedVerificationJobQueue() = nullptr;
}

// --- files ---

QString VerificationJobQueue::framesFolder(const QUuid &jobId) {
  // The id alone determines the folder, so nothing about the path is stored in the job. The movie
  // lives in the same folder as the frames, which is why removing the folder drops both.
  return platform::Paths::documentsDir() + QStringLiteral("/video_verification_frames/") + platform::json::uuidText(jobId);
}
QString VerificationJobQueue::originalMoviePath(const QUuid &jobId) {
  return framesFolder(jobId) + QStringLiteral("/recording.mov");
}

// An empty user id selects the guest list in the user defaults; any other id selects that user's
// entry in the shared file. Nothing stored, or an entry that is not an array, gives an empty list.
std::vector<VerificationJob> VerificationJobQueue::load(const QString &userId) const {
  if (!userId.isEmpty()) {
    const QJsonValue entry = readJobsFile().value(userId);
    return entry.isArray() ? decodeJobs(entry.toArray()) : std::vector<VerificationJob>{};
  }
  auto &defaults = platform::UserDefaults::standard();
  const std::optional<QByteArray> data = defaults.data(QString::fromLatin1(kGuestKey));
  if (!data) return {};
  const auto doc = platform::json::parse(*data);
  if (!doc || !doc->isArray()) {
    // Kept aside, never overwritten by the next save.
    defaults.setData(QString::fromLatin1(kGuestKey) + QStringLiteral(".unreadable"), *data);
    defaults.remove(QString::fromLatin1(kGuestKey));
    platform::logWarning(QStringLiteral("verification queue: unreadable guest jobs kept aside"));
    return {};
  }
  return decodeJobs(doc->array());
}

void VerificationJobQueue::save() {
  const QJsonArray list = encodeJobs(jobs.get());
  if (currentUserId_.isEmpty()) {
    platform::UserDefaults::standard().setData(QString::fromLatin1(kGuestKey), platform::json::compact(list));
    return;
  }
  // The file holds the lists of several users, so it is read again and only the current user's
  // entry is replaced. Writing just this list would erase the others.
  QJsonObject byUser = readJobsFile();
  byUser.insert(currentUserId_, list);
  platform::DocumentStore::writeJson(jobsFilePath(), QJsonDocument(byUser));
}

// Returns the file names without their folder, in frame order. It stops at the first failed write
// and leaves the files already written in place. An empty input still creates the folder and
// succeeds with an empty list.
platform::Result<std::vector<QString>> VerificationJobQueue::writeFrames(const std::vector<QByteArray> &frames,
                                                                        const QUuid &jobId, const QString &prefix) {
  const QString folder = framesFolder(jobId);
  if (!QFileInfo(platform::Paths::ensureDir(folder)).isDir())
    return platform::Error(QStringLiteral("VerificationJobQueue"), 1,
                           QStringLiteral("Couldn't create the folder %1.").arg(folder));
  std::vector<QString> names;
  for (size_t i = 0; i < frames.size(); ++i) {
    // The number is padded so that names sort in frame order: with the prefix "frame", index 7
    // becomes frame_007.jpg. Another prefix keeps a second set in the same folder from overwriting
    // the first.
    const QString name = prefix + QString::asprintf("_%03d.jpg", int(i));
    if (!platform::DocumentStore::writeAtomically(folder + QLatin1Char('/') + name, frames[i]))
      return platform::Error(QStringLiteral("VerificationJobQueue"), 2,
                             QStringLiteral("Couldn't write the frame %1.").arg(name));
    names.push_back(name);
  }
  return names;
}

// --- reads for screens ---

std::vector<VerificationJob> VerificationJobQueue::jobsOnDay(platform::Date day) const {
  // A recording belongs to the day it was recorded, not the day it was queued or graded.
  std::vector<VerificationJob> out;
  for (const VerificationJob &j : jobs.get())
    if (platform::Calendar::isSameDay(j.recordedAt, day)) out.push_back(j);
  return out;
}

// One surviving frame is enough for true, which matches sendJob(), where a job goes out with
// whatever frames can still be read. A job without frame names gives false.
bool VerificationJobQueue::hasSavedFrames(const VerificationJob &job) const {
  const QString folder = framesFolder(job.id) + QLatin1Char('/');
  return std::any_of(job.frameFilenames.begin(), job.frameFilenames.end(),
                     [&](const QString &name) { return QFileInfo::exists(folder + name); });
}

bool VerificationJobQueue::hasOriginalMovie(const VerificationJob &job) const {
  return QFileInfo::exists(originalMoviePath(job.id));
}

// Returns plain file paths and does not check that they exist. An empty resampled list yields no
// paths here, whereas sendJob() falls back to the first sample in that case.
std::vector<QString> VerificationJobQueue::frameURLs(const VerificationJob &job) const {
  const QString folder = framesFolder(job.id) + QLatin1Char('/');
  std::vector<QString> out;
  for (const QString &name : job.reanalyzeFrameFilenames ? *job.reanalyzeFrameFilenames : job.frameFilenames)
    out.push_back(folder + name);
  return out;
}

// --- start ---

void VerificationJobQueue::start(const QString &userId) {
  // Must come first: the reset and prune steps below may call save(), which files the list under
  // this id.
  currentUserId_ = userId;
  std::vector<VerificationJob> loaded = load(userId);
  sortJobsNewestFirst(loaded);
  jobs = std::move(loaded);
  resetInterruptedJobs();
  pruneExpiredJobs();
  // start() can run again for another user, so the observer is registered once and kept; the
  // timer, by contrast, is replaced on each call.
  if (!monitorStarted_) {
    monitorStarted_ = true;
    std::weak_ptr<bool> alive = alive_;
    monitorToken_ = platform::PathMonitor::shared().observe([this, alive](bool online) {
      if (auto a = alive.lock(); a && *a) handlePathUpdate(online);
    });
  }
  startPollTimer();
  platform::detach(drain());
}

// A stored job still marked as uploading belongs to an attempt whose result was never recorded. It
// becomes pending with no wait, so the next drain can take it, and attemptCount stays as it is, so
// the interruption does not use up a try.
void VerificationJobQueue::resetInterruptedJobs() {
  bool changed = false;
  jobs.mutate([&](std::vector<VerificationJob> &list) {
    for (VerificationJob &j : list) {
      if (j.status != Status::uploading) continue;
      j.status = Status::pending;
      j.nextRetryAt.reset();
      j.liveProgress.reset();
      changed = true;
    }
  });
  if (changed) save();
}

// Applies two limits to the kept movies: an age of 604800 s (7 days), then a combined size of
// 2,000,000,000 bytes. Jobs and frames are untouched, so a job can outlive its movie.
void VerificationJobQueue::pruneOriginalMovies() {
  const platform::Date cutoff = platform::Date::now().addingTimeInterval(-604800);
  std::vector<VerificationJob> byAge = jobs.get();
  sortJobsNewestFirst(byAge);
  std::vector<std::pair<QString, qint64>> kept;
  for (const VerificationJob &j : byAge) {
    const QString movie = originalMoviePath(j.id);
    if (!QFileInfo::exists(movie)) continue;
    if (j.recordedAt < cutoff) QFile::remove(movie);
    else kept.emplace_back(movie, QFileInfo(movie).size());
  }
  qint64 total = 0;
  for (const auto &[movie, size] : kept) {
    // The sum runs from newest to oldest and includes files that get removed, so once the limit is
    // passed, the older ones go too. With sizes of 900, 900, 300 and 50 MB the sums are 900, 1800,
    // 2100 and 2150, and the last two are deleted.
    total += size;
    if (total > 2000000000LL) QFile::remove(movie);
  }
}

void VerificationJobQueue::pruneExpiredJobs() {
  pruneOriginalMovies();
  const platform::Date cutoff = platform::Date::now().addingTimeInterval(-double(retentionDays) * 86400);
  std::vector<VerificationJob> kept;
  bool removed = false;
  for (const VerificationJob &j : jobs.get()) {
    // Only finished jobs expire, counted from their last update rather than from the recording. A
    // pending job stays however old it is, because it still has no verdict.
    const bool finished = j.status == Status::verified || j.status == Status::failed;
    if (finished && j.updatedAt < cutoff) {
      QDir(framesFolder(j.id)).removeRecursively();
      removed = true;
    } else {
      kept.push_back(j);
    }
  }
  if (!removed) return;
  jobs = std::move(kept);
  save();
}

void VerificationJobQueue::startPollTimer() {
  // Assigning a new timer destroys the previous one along with its connection, so repeated starts
  // do not stack up polls. The queue owns the timer, which is why the callback may use this
  // directly.
  pollTimer_ = std::make_unique<QTimer>();
  pollTimer_->setInterval(30000);
  QObject::connect(pollTimer_.get(), &QTimer::timeout, [this] { platform::detach(drain()); });
  pollTimer_->start();
}

void VerificationJobQueue::handlePathUpdate(bool online) {
  const bool was = isOnline.get();
  isOnline = online;
  // Only the change from offline to online drains. isOnline begins as true, so a first report of
  // being online does nothing here; start() asks for its own drain.
  if (!was && online) platform::detach(drain());
}

// --- enqueue and changes ---

std::optional<VerificationJob> VerificationJobQueue::enqueue(const std::vector<VerificationJob::Candidate> &candidates,
                                                             platform::Date recordedAt,
                                                             std::optional<platform::Date> endedAt,
                                                             const std::vector<QByteArray> &frames,
                                                             const std::optional<QString> &moviePath,
                                                             const std::vector<VerificationJob::LogEvent> &events) {
  const QUuid id = QUuid::createUuid();
  // Frames are written before the job exists, so a failure leaves no job pointing at missing
  // files. This call also creates the folder that the movie is moved into below.
  auto written = writeFrames(frames, id, QStringLiteral("frame"));
  if (!written) {
    std::printf("VerificationJobQueue: failed to write frames — %s\n", qPrintable(written.error().description));
    std::fflush(stdout);
    return std::nullopt;
  }
  const platform::Date now = platform::Date::now();
  VerificationJob job;
  job.id = id;
  job.userId = currentUserId_;
  job.recordedAt = recordedAt;
  job.endedAt = endedAt;
  job.candidates = candidates;
  job.frameFilenames = written.value();
  job.createdAt = now;
  job.updatedAt = now;
  job.events = events;
  job.appendEvent(QStringLiteral("Queue"),
                  QStringLiteral("Saved %1 to disk and queued for grading against %2.")
                      .arg(plural(qsizetype(written->size()), "frame"), plural(qsizetype(candidates.size()), "habit candidate")),
                  now);
  // Losing the movie is not fatal: the job is queued with its frames either way, and the event log
  // records which case occurred.
  if (moviePath) {
    QFile source(*moviePath);
    if (source.rename(originalMoviePath(id))) {
      job.appendEvent(QStringLiteral("Queue"),
                      QStringLiteral("Kept the original movie for 7 days so it can be reanalyzed at 48 "
                                     "higher-resolution frames."),
                      platform::Date::now());
    } else {
      job.appendEvent(QStringLiteral("Queue"),
                      QStringLiteral("Couldn't keep the original movie (%1); this recording can't be reanalyzed.")
                          .arg(source.errorString()),
                      platform::Date::now());
    }
  }
  jobs.mutate([&](std::vector<VerificationJob> &list) { list.insert(list.begin(), job); });
  save();
  platform::detach(drain());
  return job;
}

// The change runs first and the live fields are cleared after it, so a change that ends an upload
// also drops its progress text in the same save. The position is looked up before the change, so
// the callback must not add or remove jobs.
void VerificationJobQueue::updateJob(const QUuid &jobId, const std::function<void(VerificationJob &)> &change) {
  const auto &list = jobs.get();
  auto it = std::find_if(list.begin(), list.end(), [&](const VerificationJob &j) { return j.id == jobId; });
  if (it == list.end()) return;
  const auto index = it - list.begin();
  jobs.mutate([&](std::vector<VerificationJob> &l) {
    VerificationJob &j = l[size_t(index)];
    change(j);
    if (j.status != Status::uploading) {
      j.liveProgress.reset();
      j.liveUploadFraction.reset();
    }
    j.updatedAt = platform::Date::now();
  });
  save();
}

void VerificationJobQueue::setLiveProgress(const QUuid &jobId, std::optional<QString> text,
                                           std::optional<double> fraction) {
  const auto &list = jobs.get();
  auto it = std::find_if(list.begin(), list.end(), [&](const VerificationJob &j) { return j.id == jobId; });
  // An unchanged value returns before the list is touched, so repeated identical ticks cause no
  // update. Unlike updateJob(), this neither saves nor stamps updatedAt, which keeps a
  // once-a-second refresh off the disk.
  if (it == list.end() || (it->liveProgress == text && it->liveUploadFraction == fraction)) return;
  const auto index = it - list.begin();
  jobs.mutate([&](std::vector<VerificationJob> &l) {
    l[size_t(index)].liveProgress = std::move(text);
    l[size_t(index)].liveUploadFraction = fraction;
  });
}

}  // namespace vantry
