// The QA tool's own small chat-completions client: turns a developer's rough
// request into draft work items (a short imperative description and one to
// three test steps each). Separate from the app's chat client; they share no
// code and no settings.
#pragma once

#include "platform/core/Result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace shingles {

struct DraftShingle {
  QString description;
  QStringList testInstructions;

  bool operator==(const DraftShingle &) const = default;
  // Both "description" (text) and "test_instructions" (list of text) are required.
  static std::optional<DraftShingle> fromJson(const QJsonValue &v);
  QJsonObject toJson() const;
};

// Why drafting failed; carried in platform::Error (domain kDomain, code = the
// kind's position, description = the sentence).
struct GenerateError {
  enum class Kind { http, decode, noKey };
  static constexpr const char *kDomain = "GenerateError";

  Kind kind = Kind::decode;
  int status = 0;   // http: the HTTP status, -1 when no HTTP reply came
  QString detail;   // http: the body; decode: the message

  QString description() const;
  platform::Error toError() const;
};

struct OpenRouterClient {
  QString apiKey;  // sent as the bearer token, exactly as stored
  QString model;

  // Settings: the environment, else the user-defaults key of the same name.
  static constexpr const char *kBaseURLSetting = "VANTRY_SHINGLES_OPENROUTER_URL";
  static constexpr const char *kDefaultBaseURL = "https://openrouter.ai";
  static constexpr const char *kRefererSetting = "VANTRY_SHINGLES_REFERER_URL";
  static constexpr const char *kDefaultReferer = "https://vantry.app";
  static constexpr const char *kPath = "/api/v1/chat/completions";
  static QString baseURL();
  static QString referer();
  static const QString &systemPrompt();

  // A non-empty list of drafts in the model's order; a GenerateError, the
  // transport's error, or the JSON reader's for a success reply that is no JSON.
  QCoro::Task<platform::Result<std::vector<DraftShingle>>> generate(QString request) const;
  // The model's content: a bare array, or an object holding one under
  // "shingles" or "items", fenced as Markdown code or not.
  static platform::Result<std::vector<DraftShingle>> parseDrafts(const QString &content);
};

}  // namespace shingles
