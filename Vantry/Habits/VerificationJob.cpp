/*
 * Turns a recording job into stored JSON and back, and builds the texts shown for it. Reading
 * pulls each field through one `Reader` and checks for failure once at the end, so a job is
 * returned whole or not at all. The texts are computed from the job's current fields on each call,
 * with only the time label cached across jobs. The diagnostics text is assembled from the other
 * text methods, so a wording change in those shows up there too.
 */
#include "VerificationJob.h"

#include "Habits/HabitHash.h"

#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <mutex>

namespace vantry {
namespace {
using platform::json::Reader;
namespace DF = platform::DateFormat;
// Used for the job and its nested events alike, on both the writing and the reading side, so the
// two must change together.
constexpr auto kDates = platform::json::DateForm::Iso8601;
QLatin1StringView key(const char *k) { return QLatin1StringView(k); }

// The braces fill the candidate by position and are evaluated left to right, so this order must
// match the members of the candidate type. A failed field leaves the reader not ok, which is why
// one check after the last read is enough.
std::optional<VerificationJob::Candidate> candidateFromJson(const QJsonValue &v, QString *error) {
  Reader r = Reader::of(v, kDates);
  VerificationJob::Candidate c{r.uuid(key("habitId")), r.string(key("name")), r.string(key("description"))};
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return c;
}

std::optional<VerificationJob::LogEvent> eventFromJson(const QJsonValue &v, QString *error) {
  Reader r = Reader::of(v, kDates);
  VerificationJob::LogEvent e{r.date(key("at")), r.string(key("stage")), r.string(key("message"))};
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return e;
}

std::optional<VerificationJob::Verdict> verdictFromJson(const QJsonValue &v, QString *error) {
  Reader r = Reader::of(v, kDates);
  VerificationJob::Verdict d;
  // Optional, unlike the label and the reasoning: a verdict that names no habit is still a valid
  // verdict.
  d.matchedHabitId = r.optUuid(key("matchedHabitId"));
  d.activityLabel = r.string(key("activityLabel"));
  d.reasoning = r.string(key("reasoning"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return d;
}

std::optional<QString> stringFromJson(const QJsonValue &v, QString *error) {
  // An empty string passes; numbers, null and other kinds are refused instead of being converted
  // to text.
  if (v.isString()) return v.toString();
  if (error) *error = QStringLiteral("expected text");
  return std::nullopt;
}

QString costAmount(double cost) {
  // Smaller amounts get more decimals so they don't round away to nothing: 0.00005 gives
  // $0.000050, 0.0012 gives $0.0012 and 0.25 gives $0.250. The limits are exclusive, so exactly
  // 0.01 gives $0.010.
  const int places = cost < 0.0001 ? 6 : cost < 0.01 ? 4 : 3;
  return QStringLiteral("$") + QString::number(cost, 'f', places);
}
}  // namespace

// These words are what `toJson` stores and `fromJson` compares against, so renaming one makes jobs
// already saved with it fail to load.
QString VerificationJob::rawValue(Status status) {
  switch (status) {
    case Status::pending: return QStringLiteral("pending");
    case Status::uploading: return QStringLiteral("uploading");
    case Status::verified: return QStringLiteral("verified");
    case Status::failed: return QStringLiteral("failed");
  }
  return {};
}

std::optional<VerificationJob::Status> VerificationJob::statusFromRaw(const QString &text) {
  // Finds the status by running `rawValue` over this list, so the texts live in one place. A new
  // status has to be added here as well, or it could be written but not read back. Matching is
  // case-sensitive.
  for (Status s : {Status::pending, Status::uploading, Status::verified, Status::failed})
    if (rawValue(s) == text) return s;
  return std::nullopt;
}

QString VerificationJob::PipelineStage::id() const {
  // Indexed by the numeric value of `kind`, so the names must stay in the order of the `Kind`
  // enumerators: `upload` is 2 and picks the third name.
  static const char *names[] = {"record", "frames", "upload", "server", "verdict"};
  return QString::fromLatin1(names[int(kind)]);
}

void VerificationJob::appendEvent(const QString &stage, const QString &message, platform::Date at) {
  // The log stays absent until the first event, which lets a job without one leave the key out of
  // its JSON. Events keep the order in which they are appended; `at` is not used to sort them.
  if (!events) events.emplace();
  events->push_back(LogEvent{at, stage, message});
}

QJsonObject VerificationJob::toJson() const {
  using namespace platform::json;
  QJsonObject o;
  o.insert(key("id"), uuidText(id));
  o.insert(key("userId"), userId);
  o.insert(key("recordedAt"), dateValue(recordedAt, kDates));
  if (endedAt) o.insert(key("endedAt"), dateValue(*endedAt, kDates));
  o.insert(key("candidates"), encodeList(candidates, [](const Candidate &c) {
             return QJsonObject{{QStringLiteral("habitId"), uuidText(c.habitId)},
                                {QStringLiteral("name"), c.name},
                                {QStringLiteral("description"), c.description}};
           }));
  o.insert(key("frameFilenames"), toArray(frameFilenames));
  o.insert(key("status"), rawValue(status));
  if (verdict) {
    QJsonObject v{{QStringLiteral("activityLabel"), verdict->activityLabel},
                  {QStringLiteral("reasoning"), verdict->reasoning}};
    // Leaves the key out when no habit matched, the form `verdictFromJson` reads back as an empty
    // optional.
    if (verdict->matchedHabitId) v.insert(key("matchedHabitId"), uuidText(*verdict->matchedHabitId));
    o.insert(key("verdict"), v);
  }
  put(o, key("isReanalysis"), isReanalysis);
  if (reanalyzeFrameFilenames) o.insert(key("reanalyzeFrameFilenames"), toArray(*reanalyzeFrameFilenames));
  put(o, key("model"), model);
  put(o, key("costUSD"), costUSD);
  put(o, key("promptTokens"), promptTokens);
  put(o, key("completionTokens"), completionTokens);
  put(o, key("lastError"), lastError);
  // The live fields are saved with the rest, so a job read back while uploading shows its last
  // progress text.
  put(o, key("liveProgress"), liveProgress);
  put(o, key("liveUploadFraction"), liveUploadFraction);
  o.insert(key("attemptCount"), attemptCount);
  if (nextRetryAt) o.insert(key("nextRetryAt"), dateValue(*nextRetryAt, kDates));
  o.insert(key("createdAt"), dateValue(createdAt, kDates));
  o.insert(key("updatedAt"), dateValue(updatedAt, kDates));
  // Tests for presence, not for content: an empty log is written as an empty array and an absent
  // one not at all. Equality tells the two apart, so the stored form has to as well.
  if (events)
    o.insert(key("events"), encodeList(*events, [](const LogEvent &e) {
               return QJsonObject{{QStringLiteral("at"), dateValue(e.at, kDates)},
                                  {QStringLiteral("stage"), e.stage},
                                  {QStringLiteral("message"), e.message}};
             }));
  return o;
}

std::optional<VerificationJob> VerificationJob::fromJson(const QJsonValue &value, QString *error) {
  Reader r = Reader::of(value, kDates);
  VerificationJob j;
  // Replaces the random id the new job was given, so a job read back keeps its stored identity.
  j.id = r.uuid(key("id"));
  j.userId = r.string(key("userId"));
  j.recordedAt = r.date(key("recordedAt"));
  j.endedAt = r.optDate(key("endedAt"));
  // The fallback to an empty vector only gives the member a value to take when no list comes back;
  // whether the job is accepted is decided by the check at the end.
  j.candidates = r.list<Candidate>(key("candidates"), candidateFromJson, true).value_or(std::vector<Candidate>{});
  j.frameFilenames = r.list<QString>(key("frameFilenames"), stringFromJson, true).value_or(std::vector<QString>{});
  const QString raw = r.string(key("status"));
  // Looks at the status text only while every earlier read has succeeded, so a previous failure
  // isn't followed by a second, misleading one about the status.
  if (r.ok()) {
    if (auto s = statusFromRaw(raw)) j.status = *s;
    else r.fail(QStringLiteral("status: unknown value \"%1\"").arg(raw));
  }
  j.verdict = r.nested<Verdict>(key("verdict"), verdictFromJson, false);
  j.isReanalysis = r.optBoolean(key("isReanalysis"));
  j.reanalyzeFrameFilenames = r.list<QString>(key("reanalyzeFrameFilenames"), stringFromJson, false);
  j.model = r.optString(key("model"));
  j.costUSD = r.optNumber(key("costUSD"));
  j.promptTokens = r.optInteger(key("promptTokens"));
  j.completionTokens = r.optInteger(key("completionTokens"));
  j.lastError = r.optString(key("lastError"));
  j.liveProgress = r.optString(key("liveProgress"));
  j.liveUploadFraction = r.optNumber(key("liveUploadFraction"));
  j.attemptCount = int(r.integer(key("attemptCount")));
  j.nextRetryAt = r.optDate(key("nextRetryAt"));
  j.createdAt = r.date(key("createdAt"));
  j.updatedAt = r.date(key("updatedAt"));
  j.events = r.list<LogEvent>(key("events"), eventFromJson, false);
  // Nothing read above may be used before this check, since a failed read can leave a placeholder
  // in the job. `error` is written only on failure.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return j;
}

QString VerificationJob::statusText() const {
  switch (status) {
    case Status::uploading: return liveProgress.value_or(QStringLiteral("Interpreting…"));
    case Status::verified: return verdict ? verdict->activityLabel : QStringLiteral("Interpreted");
    case Status::failed: return QStringLiteral("Couldn't interpret — click to retry");
    case Status::pending:
      // The last error takes precedence over the attempt count. With two attempts and the error
      // "timeout" the text is "Retrying soon · timeout"; with two attempts and no error it is the
      // retrying text; with neither, the recording is simply waiting.
      if (lastError) return QStringLiteral("Retrying soon · ") + *lastError;
      if (attemptCount != 0) return QStringLiteral("Waiting to interpret (retrying)");
      return QStringLiteral("Recorded · waiting to interpret");
  }
  return {};
}

QString VerificationJob::timeRangeText() const {
  // Lists show a label per job on every redraw and each formatter is costly to
  // make, so labels are remembered per locale, time zone and the two times.
  static std::mutex lock;
  static QHash<QString, QString> labels;
  // Not-a-number stands for a missing end and prints as "nan" in the key, so a recording without
  // an end can't share a label with one that ends at a real time.
  const double end = endedAt ? endedAt->timeIntervalSinceReferenceDate() : std::nan("");
  // Seventeen significant digits are enough to tell any two doubles apart, so times that differ by
  // a fraction of a second get separate entries.
  const QString key = QStringLiteral("%1|%2|%3|%4")
                          .arg(QLocale().name(), QString::fromUtf8(qgetenv("TZ")))
                          .arg(recordedAt.timeIntervalSinceReferenceDate(), 0, 'g', 17)
                          .arg(end, 0, 'g', 17);
  {
    // Held only for the lookup, so slow formatting doesn't block other threads. Two threads may
    // then build the same label at once; the later insert just replaces it with an equal one.
    std::lock_guard g(lock);
    if (auto it = labels.constFind(key); it != labels.cend()) return *it;
  }
  QString label;
  // A range needs an end strictly after the start. A missing, equal or earlier end falls through
  // to the single date and time below.
  if (endedAt && *endedAt > recordedAt) {
    label = DF::fromTemplate(recordedAt, QStringLiteral("MMMd")) + QStringLiteral(", ") +
            DF::styled(recordedAt, DF::Style::none, DF::Style::shortStyle) + QStringLiteral(" – ") +
            DF::styled(*endedAt, DF::Style::none, DF::Style::shortStyle);
  } else {
    label = DF::styled(recordedAt, DF::Style::medium, DF::Style::shortStyle);
  }
  std::lock_guard g(lock);
  // Keeps the cache bounded by emptying it entirely instead of evicting single entries. It can
  // reach 8193 labels; the next new label then clears it and starts again at one.
  if (labels.size() > 8192) labels.clear();
  labels.insert(key, label);
  return label;
}

std::optional<QString> VerificationJob::costText() const {
  // No cost is different from a cost of zero: the first returns nothing and leaves the wording to
  // the caller, the second gives $0.000000.
  if (!costUSD) return std::nullopt;
  return costAmount(*costUSD);
}

QString VerificationJob::diagnosticsText() const {
  QStringList lines;
  lines << QStringLiteral("Recording ") + platform::json::uuidText(id);
  lines << QStringLiteral("When: ") + timeRangeText();
  lines << QStringLiteral("Status: ") + statusText();
  if (verdict) {
    lines << QStringLiteral("Verdict: ") +
                 (verdict->isMatch() ? QStringLiteral("matched ") + verdict->activityLabel
                                     : QStringLiteral("no tracked habit"));
    lines << QStringLiteral("Reasoning: ") + verdict->reasoning;
  }
  if (model) lines << QStringLiteral("Model: ") + *model;
  // Any one of the three is enough to show the cost line, so a job that has a verdict or a model
  // but no cost says the cost wasn't reported. A job with none of them leaves the line out.
  if (verdict || model || costUSD)
    lines << QStringLiteral("OpenRouter cost: ") + costText().value_or(QStringLiteral("not reported by the grader"));
  // Needs both counts to be present; a count of zero is still printed.
  if (promptTokens && completionTokens)
    lines << QStringLiteral("Tokens: %1 prompt + %2 completion").arg(*promptTokens).arg(*completionTokens);
  if (lastError) lines << QStringLiteral("Last error: ") + *lastError;
  // The empty string becomes a blank line in the final join and sets the log apart from the
  // summary.
  lines << QString() << QStringLiteral("Flow log:");
  // An absent log and an empty one get the same placeholder, although the stored form keeps them
  // apart.
  if (!events || events->empty()) {
    lines << QStringLiteral("(no steps recorded — this recording predates the diagnostic log)");
  } else {
    for (const LogEvent &e : *events)
      lines << QStringLiteral("[") + DF::styled(e.at, DF::Style::medium, DF::Style::medium) + QStringLiteral("] ") +
                   e.stage + QStringLiteral(": ") + e.message;
  }
  return lines.join(QLatin1Char('\n'));
}

size_t qHash(const VerificationJob::Verdict &v, size_t seed) {
  return habit_hash::all(seed, v.matchedHabitId, v.activityLabel, v.reasoning);
}
size_t qHash(const VerificationJob::Candidate &c, size_t seed) {
  return habit_hash::all(seed, c.habitId, c.name, c.description);
}
size_t qHash(const VerificationJob::LogEvent &e, size_t seed) {
  return habit_hash::all(seed, e.at, e.stage, e.message);
}
size_t qHash(const VerificationJob::PipelineStage &s, size_t seed) {
  return habit_hash::all(seed, s.kind, s.state, s.detail, s.progress);
}
// Covers every member that the defaulted equality compares. A new member joins equality by itself
// but has to be added by hand here and in `toJson` and `fromJson`. Since status and progress count
// too, a job that has changed no longer finds the entry made under its earlier state.
size_t qHash(const VerificationJob &j, size_t seed) {
  return habit_hash::all(seed, j.id, j.userId, j.recordedAt, j.endedAt, j.candidates, j.frameFilenames, j.status,
                         j.verdict, j.isReanalysis, j.reanalyzeFrameFilenames, j.model, j.costUSD, j.promptTokens,
                         j.completionTokens, j.lastError, j.liveProgress, j.liveUploadFraction, j.attemptCount,
                         j.nextRetryAt, j.createdAt, j.updatedAt, j.events);
}

}  // namespace vantry
