// Sends one recording's frames and candidate habits to the grading function
// "verify-images" with the user's token, renewing it once when rejected.
#pragma once

#include "AIChat/OpenRouterClient.h"
#include "Verification/UploadTracker.h"
#include "Habits/VerificationJob.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vantry {

struct SharedVerificationError {
  enum class Kind { notSignedIn, authRejected, quotaExhausted, unavailable, notRetryable, noAnswer, failed, invalidResponse };
  Kind kind = Kind::failed;
  QString text;

  QString localizedDescription() const;
  bool operator==(const SharedVerificationError &) const = default;
};

class SharedVerificationClient {
 public:
  using Outcome = std::variant<OpenRouterClient::VideoClassification, SharedVerificationError>;

  // Sends the first 24 frames (48 for a reanalysis). Never throws.
  static QCoro::Task<Outcome> grade(std::vector<QByteArray> frames, std::vector<VerificationJob::Candidate> candidates,
                                    bool reanalysis, std::shared_ptr<UploadTracker> tracker = {});
  // Base64 characters the first n frames take in the body.
  static qint64 encodedPayloadBytes(const std::vector<QByteArray> &frames, int n);
  static QString httpFailureText(int status, const std::optional<QJsonObject> &body);
};

}  // namespace vantry
