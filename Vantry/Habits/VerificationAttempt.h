// One logged try at verifying a habit, and where it came from.
#pragma once

#include "VerificationType.h"

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>

namespace vantry {

// `success` starts false, so an attempt built with defaults counts as failed until a caller sets
// it.
enum class VerificationAttemptSource {
  photoCapture,
  photoAI,
  location,
  stepCount,
  screenTime,
  water,
  protein,
  unsupported,
  cancelled,
  videoAI,
  journalEntry,
  manualCheckOff,
  dietLog,
};

QString toText(VerificationAttemptSource source);
std::optional<VerificationAttemptSource> verificationAttemptSourceFromText(const QString &text);

struct VerificationAttempt {
  // Made when the attempt is constructed and carried along by copies, so a copy still equals the
  // attempt it came from.
  QUuid id = QUuid::createUuid();
  platform::Date date;
  VerificationType methodType = VerificationType::manual;
  VerificationAttemptSource source = VerificationAttemptSource::manualCheckOff;
  bool success = false;
  QString reason;
  // Ordered by key, so walking it gives the same sequence whatever order the entries were added
  // in.
  std::map<QString, QString> metadata;

  // Dates take the form of the document that holds the attempt.
  QJsonObject toJson(platform::json::DateForm dates) const;
  static std::optional<VerificationAttempt> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                                     QString *error = nullptr);

  // Compares `id` too: two tries with the same date, source and outcome are still different
  // attempts unless one is a copy of the other.
  bool operator==(const VerificationAttempt &) const = default;
};
// Must give equal attempts equal hashes; otherwise a QSet or QHash keyed by attempts would miss
// entries it holds.
size_t qHash(const VerificationAttempt &a, size_t seed = 0);

}  // namespace vantry
