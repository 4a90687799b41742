/*
 * Builds a chat-completions request, sends it and turns the response into either reply text or a
 * platform error. complete() drives the path: endpointURL() must accept the address first,
 * requestBody() makes the JSON, and replyText() or errorMessage() reads the answer depending on
 * the HTTP status. The key is handed to complete() by the caller, who can get it from
 * loadAPIKey(), which runs the blocking keychain read on a serial queue. The model is likewise an
 * argument, with selectedModel() supplying the saved choice.
 */
#include "OpenRouterClient.h"

#include "AIChat/AIChatSettings.h"
#include "AIChat/URLLoadingError.h"
#include "platform/core/Async.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantry {
namespace open_router_detail {

// The queue is created on first use and never deleted, so it outlives static destruction at exit
// and a late key read can't meet a destroyed queue.
platform::SerialQueue &keyQueue() {
  static auto *queue = new platform::SerialQueue(QStringLiteral("OpenRouterClient.key"));
  return *queue;
}

// Malformed JSON and a top-level array both give a null value. Calling toObject() on that yields
// an empty object, so the readers below find their keys missing and need no separate parse check.
QJsonValue parseJson(const QByteArray &body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
  return doc.object();
}

}  // namespace open_router_detail

QString OpenRouterClientError::localizedDescription() const {
  switch (kind) {
    case Kind::apiError: return message;
    case Kind::invalidResponse: return QStringLiteral("OpenRouter returned an invalid response.");
    case Kind::invalidPayload: return QStringLiteral("Could not parse OpenRouter response payload.");
  }
  return {};
}

platform::Error OpenRouterClientError::toError() const {
  // The code is the enumerator's position: apiError 0, invalidResponse 1, invalidPayload 2.
  // Reordering Kind would change the codes callers receive.
  return {QString::fromLatin1(kDomain), int(kind), localizedDescription()};
}

const QStringList &OpenRouterClient::availableModels() {
  // The first entry doubles as the default in selectedModel(), so the list must not be empty and
  // its order matters.
  static const QStringList models{
      QStringLiteral("google/gemini-3.5-flash"),      QStringLiteral("google/gemini-3.1-pro-preview"),
      QStringLiteral("openai/gpt-4o"),                QStringLiteral("openai/gpt-4o-mini"),
      QStringLiteral("anthropic/claude-3.5-sonnet"),  QStringLiteral("anthropic/claude-3-haiku"),
      QStringLiteral("qwen/qwen2.5-vl-72b-instruct"), QStringLiteral("meta-llama/llama-3.1-70b-instruct"),
      QStringLiteral("mistralai/mistral-large"),      QStringLiteral("deepseek/deepseek-v3")};
  return models;
}

QString OpenRouterClient::selectedModel() {
  const QString stored =
      platform::UserDefaults::standard().string(QString::fromLatin1(kSelectedModelKey)).value_or(availableModels()[0]);
  // A saved model that is no longer listed falls back to the first one. The saved setting itself
  // is left as it is.
  return availableModels().contains(stored, Qt::CaseSensitive) ? stored : availableModels()[0];
}

// Reads the first choice only, whose content may be a plain string or an array of parts. A blank
// string comes back as an empty string while an array without text gives nullopt, so a caller has
// to check for both, as complete() does.
std::optional<QString> OpenRouterClient::replyText(const QByteArray &body) {
  const QJsonObject root = open_router_detail::parseJson(body).toObject();
  const QJsonValue choices = root.value(QLatin1String("choices"));
  if (!choices.isArray() || choices.toArray().isEmpty()) return std::nullopt;
  const QJsonValue first = choices.toArray().first();
  if (!first.isObject()) return std::nullopt;
  const QJsonValue message = first.toObject().value(QLatin1String("message"));
  if (!message.isObject()) return std::nullopt;
  const QJsonValue content = message.toObject().value(QLatin1String("content"));
  if (content.isString()) return content.toString().trimmed();
  if (!content.isArray()) return std::nullopt;
  QStringList texts;
  // Parts without a string "text" are skipped: "A", an image part and "B" join to "A" and "B" on
  // two lines.
  for (const QJsonValue &part : content.toArray()) {
    const QJsonValue text = part.toObject().value(QLatin1String("text"));
    if (text.isString()) texts << text.toString();
  }
  const QString joined = texts.join(u'\n').trimmed();
  if (joined.isEmpty()) return std::nullopt;
  return joined;
}

std::optional<QString> OpenRouterClient::errorMessage(const QByteArray &body) {
  const QJsonValue error = open_router_detail::parseJson(body).toObject().value(QLatin1String("error"));
  const QJsonValue message = error.toObject().value(QLatin1String("message"));
  if (!error.isObject() || !message.isString()) return std::nullopt;
  return message.toString();
}

QByteArray OpenRouterClient::requestBody(const std::vector<AIChatMessage> &history, const QString &prompt,
                                         const std::optional<QByteArray> &imageJPEG, const QString &model) {
  QJsonArray messages;
  for (const AIChatMessage &turn : history) {
    // Turns with no text are left out, so the sent history can be shorter than the one passed in.
    if (turn.text.isEmpty()) continue;
    messages.append(QJsonObject{
        {QStringLiteral("role"),
         turn.role == AIChatMessage::Role::assistant ? QStringLiteral("assistant") : QStringLiteral("user")},
        {QStringLiteral("content"), turn.text}});
  }
  // With an image the content becomes an array of parts, the text part first and dropped when the
  // prompt is empty. Without one it is the bare prompt string, sent even when empty.
  if (imageJPEG) {
    QJsonArray parts;
    if (!prompt.isEmpty()) parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), prompt}});
    // The image travels inside the JSON as a base64 data URL, which makes it about a third larger
    // than the JPEG bytes.
    const QString url = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(imageJPEG->toBase64());
    parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                             {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}}});
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), parts}});
  } else {
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}});
  }
  const QJsonObject body{{QStringLiteral("model"), model}, {QStringLiteral("messages"), messages}};
  return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QUrl> OpenRouterClient::endpointURL() {
  const QUrl url(ai_chat_settings::address(kBaseURLKey, kDefaultBaseURL) + QString::fromLatin1(kPath),
                 QUrl::StrictMode);
  // Checked before any request is built, because complete() puts the key in a header for whatever
  // address this returns.
  if (!url.isValid() || url.host().isEmpty() || !platform::isSecureOrLocal(url)) {
    platform::logOnce(QStringLiteral("openrouter-url"),
                      QStringLiteral("the chat-completions address is not https (or http to this machine)"));
    return std::nullopt;
  }
  return url;
}

QString OpenRouterClient::referer() { return ai_chat_settings::address(kRefererKey, kDefaultReferer); }

// The arguments are taken by value because the coroutine suspends during the request; references
// could dangle by the time it resumes.
QCoro::Task<platform::Result<QString>> OpenRouterClient::complete(QString apiKey, std::vector<AIChatMessage> history,
                                                                  QString prompt, std::optional<QByteArray> imageJPEG,
                                                                  QString model, int timeoutMs) {
  const std::optional<QUrl> url = endpointURL();
  if (!url) co_return OpenRouterClientError{OpenRouterClientError::Kind::invalidResponse, {}}.toError();
  platform::HttpRequest request;
  request.method = "POST";
  request.url = *url;
  request.timeoutMs = timeoutMs;
  request.header("Content-Type", "application/json")
      .header("Authorization", "Bearer " + apiKey.toUtf8())
      .header("HTTP-Referer", referer().toUtf8())
      .header("X-Title", "Vantry");
  request.body = requestBody(history, prompt, imageJPEG, model);
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  // Transport failures are sorted out first, since the status and body are only worth reading once
  // a response has arrived.
  if (response.isTransportError())
    co_return urlLoadingError(response.cancelled, response.timedOut, response.networkError);
  if (response.isSuccess()) {
    const std::optional<QString> text = replyText(response.body);
    // A success status with no usable text becomes invalidPayload, which keeps the promise that a
    // returned reply is never empty.
    if (text && !text->isEmpty()) co_return *text;
    co_return OpenRouterClientError{OpenRouterClientError::Kind::invalidPayload, {}}.toError();
  }
  const std::optional<QString> message = errorMessage(response.body);
  // The service's own message is preferred. A 502 with an HTML body doesn't parse, so the caller
  // sees "OpenRouter request failed with status code 502."
  const QString text = message ? *message
                               : QStringLiteral("OpenRouter request failed with status code %1.").arg(response.status);
  co_return OpenRouterClientError{OpenRouterClientError::Kind::apiError, text}.toError();
}

QString OpenRouterClient::storedAPIKey() {
  const QString service = QString::fromLatin1(kKeychainService);
  const QString account = QString::fromLatin1(kAPIKeyName);
  const platform::SecretRead read = platform::Keychain::lookup(service, account);
  // A key in the keychain wins outright, and user defaults are not consulted.
  if (read.status == platform::SecretStatus::Found) return QString::fromUtf8(read.secret).trimmed();
  // An older build kept the key in user defaults: move it once, then forget it there.
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  const std::optional<QString> legacy = defaults.string(account);
  if (!legacy) return {};
  // The old copy is removed only after the keychain write succeeds, so a failed write can't lose
  // the key and the next call tries again. The write happens only when the keychain reports the
  // key absent: after any other failed read a key may still be there, and it must not be
  // overwritten. The old key is returned in each case.
  if (read.status == platform::SecretStatus::Absent && platform::Keychain::write(service, account, legacy->toUtf8()))
    defaults.remove(account);
  return legacy->trimmed();
}

QCoro::Task<QString> OpenRouterClient::loadAPIKey() {
  // Reads started here share one serial queue, so two of them can't run the move out of user
  // defaults at the same time.
  auto read = platform::runOn(open_router_detail::keyQueue(), [] { return storedAPIKey(); });
  const QString key = co_await read;
  co_return key;
}

// Writes on the calling thread, not on the key queue, so it can block there. A false result means
// the key was not stored.
bool OpenRouterClient::storeAPIKey(const QString &key) {
  return platform::Keychain::write(QString::fromLatin1(kKeychainService), QString::fromLatin1(kAPIKeyName),
                                   key.trimmed().toUtf8());
}

}  // namespace vantry
