// The chat-completions client's namespace. So far it holds only the reading of
// a grader's reply into a verdict, which the verification queue uses.
#pragma once

#include "Verification/VerificationJob.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantry {

struct OpenRouterClient {
  // A graded recording as the grading function answered it.
  struct VideoClassification {
    VerificationJob::Verdict verdict;
    QString rawReply;
    QString model;
    qint64 frameCount = 0;
    std::optional<double> costUSD;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;

    // Credits a candidate only when the grader names it, is not unsure, names its
    // evidence and saw it in enough frames.
    static VerificationJob::Verdict parseVerdict(const QString &reply,
                                                 const std::vector<VerificationJob::Candidate> &candidates,
                                                 qint64 frameCount);
    static QStringList tokens(const QString &text);
    static bool containsTokenRun(const QStringList &haystack, const QStringList &needle);

    bool operator==(const VideoClassification &) const = default;
  };
};

}  // namespace vantry
