// The hosted chat-completions client (one turn in, the reply text out), its
// model setting, and the reading of a grader's reply into a verdict, which the
// verification queue uses. Light on purpose: the request's coroutine type is
// only declared here; callers include <QCoroTask> themselves.
#pragma once

#include "AIChat/VideoVerdict.h"
#include "platform/core/Error.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace QCoro {
template <typename T>
class Task;
}

namespace vantry {

// One earlier turn of a conversation handed to the client.
struct AIChatMessage {
  enum class Role { user, assistant };
  QUuid id = QUuid::createUuid();  // not sent
  Role role = Role::user;
  QString text;
};

// A failure of the chat-completions request; the description is what the caller shows.
struct OpenRouterClientError {
  enum class Kind { apiError, invalidResponse, invalidPayload };
  Kind kind = Kind::invalidResponse;
  QString message;  // apiError only

  static constexpr const char *kDomain = "OpenRouterClientError";
  QString localizedDescription() const;
  // The same failure as the platform error a request result carries (domain
  // kDomain, code = the kind's position).
  platform::Error toError() const;
  bool operator==(const OpenRouterClientError &) const = default;
};

struct OpenRouterClient {
  static constexpr int kDefaultTimeoutMs = 60000;
  static constexpr const char *kPath = "/api/v1/chat/completions";
  // Settings read like the backend's: the environment, then user defaults.
  static constexpr const char *kBaseURLKey = "VANTRY_OPENROUTER_URL";
  static constexpr const char *kDefaultBaseURL = "https://openrouter.ai";
  static constexpr const char *kRefererKey = "VANTRY_REFERER_URL";
  static constexpr const char *kDefaultReferer = "https://vantry.app";
  // The service key: kept in the keychain under this account name.
  static constexpr const char *kAPIKeyName = "openrouter_api_key";
  static constexpr const char *kKeychainService = "com.vantry.openrouter";
  static constexpr const char *kSelectedModelKey = "selected_openrouter_model";

  // Sends one turn and returns the reply text (never empty, trimmed). Fails with
  // an OpenRouterClientError (domain kDomain) or the transport's error.
  static QCoro::Task<platform::Result<QString>> complete(QString apiKey, std::vector<AIChatMessage> history,
                                                         QString prompt, std::optional<QByteArray> imageJPEG,
                                                         QString model, int timeoutMs = kDefaultTimeoutMs);

  static const QStringList &availableModels();
  static QString selectedModel();

  static std::optional<QString> replyText(const QByteArray &body);
  static std::optional<QString> errorMessage(const QByteArray &body);
  // The request body exactly as sent.
  static QByteArray requestBody(const std::vector<AIChatMessage> &history, const QString &prompt,
                                const std::optional<QByteArray> &imageJPEG, const QString &model);

  // The endpoint, or none when the base setting gives no usable address
  // (https, or http to this machine only: the key must not cross in clear).
  static std::optional<QUrl> endpointURL();
  static QString referer();

  // The stored service key, trimmed; empty when there is none. A key found in
  // user defaults (where an older build kept it) is moved into the keychain
  // once. Blocks on the keyring: call it off the UI thread, or use loadAPIKey().
  static QString storedAPIKey();
  // storedAPIKey() on a worker queue, resumed on the main thread.
  static QCoro::Task<QString> loadAPIKey();
  static bool storeAPIKey(const QString &key);

  // A graded recording as the grading function answered it.
  struct VideoClassification {
    VideoVerdict verdict;
    QString rawReply;
    QString model;
    qint64 frameCount = 0;
    std::optional<double> costUSD;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;

    // Credits a candidate only when the grader names it, is not unsure, names its
    // evidence and saw it in enough frames.
    static VideoVerdict parseVerdict(const QString &reply,
                                                 const std::vector<VideoCandidate> &candidates,
                                                 qint64 frameCount);
    static QStringList tokens(const QString &text);
    static bool containsTokenRun(const QStringList &haystack, const QStringList &needle);
    // The candidate an activity names, as the app matches it; none for an activity naming two, or negated.
    static const VideoCandidate *namedCandidate(const QString &activity, const std::vector<VideoCandidate> &candidates);

    bool operator==(const VideoClassification &) const = default;
  };
};

}  // namespace vantry
