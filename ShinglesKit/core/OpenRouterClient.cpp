/*
 * Sends one chat-completions request and turns the answer into drafts, checking it layer by layer.
 * generate() refuses an empty key or an unacceptable address before sending, then goes through
 * transport result, HTTP status, outer JSON and message text in that order. parseDrafts() reads
 * that text as a second JSON document, and DraftShingle::fromJson() decides on each element. A
 * failure comes back as a platform::Error, never as a partial list.
 */
#include "OpenRouterClient.h"

#include "JsonFields.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>

namespace shingles {

using namespace Qt::Literals::StringLiterals;

std::optional<DraftShingle> DraftShingle::fromJson(const QJsonValue &v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  const std::optional<QString> description = fields::text(o, "description"_L1);
  const std::optional<QStringList> steps = fields::textList(o.value("test_instructions"_L1));
  if (!description || !steps) return std::nullopt;
  return DraftShingle{*description, *steps};
}

QJsonObject DraftShingle::toJson() const {
  return QJsonObject{{"description"_L1, description}, {"test_instructions"_L1, fields::toArray(testInstructions)}};
}

QString GenerateError::description() const {
  switch (kind) {
    // The status is filled in before the detail, so a "%1" inside a reply body stays as it is. The
    // cut to 200 characters affects this sentence alone; detail keeps the whole body.
    case Kind::http: return u"OpenRouter HTTP %1: %2"_s.arg(status).arg(detail.left(200));
    case Kind::decode: return u"Couldn't parse model output: "_s + detail;
    case Kind::noKey: return u"No OpenRouter key configured (Settings → Save Key)."_s;
  }
  return {};
}

// The code is the position in Kind: http 0, decode 1, noKey 2. Reordering the enum changes the
// codes that callers see.
platform::Error GenerateError::toError() const { return {QString::fromLatin1(kDomain), int(kind), description()}; }

namespace {

// An empty value counts as unset at each level: an environment variable set to nothing still lets
// the stored setting through, and an empty stored one the fallback.
QString setting(const char *key, const char *fallback) {
  const QString env = qEnvironmentVariable(key);
  if (!env.isEmpty()) return env;
  if (const std::optional<QString> stored = platform::UserDefaults::standard().string(QString::fromLatin1(key));
      stored && !stored->isEmpty())
    return *stored;
  return QString::fromLatin1(fallback);
}

platform::Error decodeError(const QString &message) { return GenerateError{GenerateError::Kind::decode, 0, message}.toError(); }

// Every element must be a draft; one bad element fails the whole list.
std::optional<std::vector<DraftShingle>> draftList(const QJsonValue &v) {
  if (!v.isArray()) return std::nullopt;
  std::vector<DraftShingle> out;
  for (const QJsonValue &e : v.toArray()) {
    std::optional<DraftShingle> d = DraftShingle::fromJson(e);
    if (!d) return std::nullopt;
    out.push_back(std::move(*d));
  }
  return out;
}

}  // namespace

QString OpenRouterClient::baseURL() { return setting(kBaseURLSetting, kDefaultBaseURL); }
QString OpenRouterClient::referer() { return setting(kRefererSetting, kDefaultReferer); }

const QString &OpenRouterClient::systemPrompt() {
  static const QString prompt = QStringLiteral(
      "You convert a developer's rough request into a JSON array of shingles for human QA. Each shingle has:\n"
      "  - \"description\": one short imperative sentence describing the change\n"
      "  - \"test_instructions\": 1\u20133 short bullet steps a tester follows to verify it\n"
      "\n"
      "Rules:\n"
      "- Reply with ONLY a JSON array (no prose, no markdown fences).\n"
      "- Split distinct asks into separate shingles (e.g. \"make button red AND   add settings\" \u2192 two shingles).\n"
      "- If the user describes one thing, return one shingle.\n"
      "- Never invent unrelated work. Stay faithful to the user's input.\n"
      "- Keep descriptions under 100 chars.");
  return prompt;
}

platform::Result<std::vector<DraftShingle>> OpenRouterClient::parseDrafts(const QString &content) {
  QString text = content.trimmed();
  // The longer fence goes first: taking out the bare fence first would leave the word json in
  // front of the array, which does not parse.
  text.remove(u"```json"_s);
  text.remove(u"```"_s);
  text = text.trimmed();
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  const QByteArray bytes = encoder(text);
  // A lone surrogate ends here. Stateless makes one at the very end of the text an error too,
  // rather than the start of a next chunk.
  if (encoder.hasError()) return decodeError(u"non-utf8"_s);
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (doc.isArray()) {
    if (std::optional<std::vector<DraftShingle>> list = draftList(doc.array()); list && !list->empty()) return std::move(*list);
  } else if (doc.isObject()) {
    const QJsonObject o = doc.object();
    // Each key may be missing, but one that is there must read.
    const QJsonValue shingles = o.value("shingles"_L1), items = o.value("items"_L1);
    // With "shingles" an empty list and "items" holding one draft, a is empty and b is returned.
    // With one draft in "shingles" and the number 5 in "items", b does not read and the whole
    // reply is refused. Two empty lists, like an empty bare array, end in the decode error, so a
    // success holds at least one draft.
    const std::optional<std::vector<DraftShingle>> a = draftList(shingles), b = draftList(items);
    const bool readable = (fields::absent(shingles) || a) && (fields::absent(items) || b);
    if (readable && a && !a->empty()) return *a;
    if (readable && b && !b->empty()) return *b;
  }
  return decodeError(u"expected JSON array of {description, test_instructions}"_s);
}

// The request is taken by value because the coroutine outlives the caller's expression. Members
// are read before the co_await and not after it.
QCoro::Task<platform::Result<std::vector<DraftShingle>>> OpenRouterClient::generate(QString request) const {
  if (apiKey.isEmpty()) co_return GenerateError{GenerateError::Kind::noKey, 0, {}}.toError();
  const QUrl url(baseURL() + QString::fromLatin1(kPath), QUrl::StrictMode);
  // This check comes before the key is put into a header. Status -1 marks that no HTTP exchange
  // took place.
  if (!url.isValid() || url.host().isEmpty() || !platform::isSecureOrLocal(url)) {
    platform::logOnce(u"shingles-openrouter-url"_s, u"the drafting service address is not https (or http to this machine)"_s);
    co_return GenerateError{GenerateError::Kind::http, -1, {}}.toError();
  }
  // The response format asks for an object while the prompt asks for an array; parseDrafts() reads
  // either.
  const QJsonObject body{
      {"model"_L1, model},
      {"temperature"_L1, 0.2},
      {"response_format"_L1, QJsonObject{{"type"_L1, u"json_object"_s}}},
      {"messages"_L1, QJsonArray{QJsonObject{{"role"_L1, u"system"_s}, {"content"_L1, systemPrompt()}},
                                 QJsonObject{{"role"_L1, u"user"_s}, {"content"_L1, request}}}},
  };
  platform::HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.timeoutMs = 60000;
  r.sameOriginRedirectsOnly = true;  // the key goes nowhere else
  r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  r.header("Content-Type", "application/json")
      .header("Authorization", "Bearer " + apiKey.toUtf8())
      .header("HTTP-Referer", referer().toUtf8())
      .header("X-Title", "Shingles");
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(r));
  if (response.isTransportError())
    co_return platform::Error(u"URLError"_s, response.networkError,
                              response.timedOut ? u"The request timed out."_s : u"Couldn't reach the drafting service."_s);
  if (!response.isSuccess()) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(response.body);
    if (decoder.hasError()) text.clear();
    co_return GenerateError{GenerateError::Kind::http, response.status, text}.toError();
  }
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    co_return platform::Error(u"JSONReader"_s, int(parseError.error), u"The reply is not JSON: "_s + parseError.errorString());
  // A missing or mistyped step on this path yields an empty or undefined value instead of failing,
  // so the single isString() check below covers them, an empty choices array included.
  const QJsonValue content =
      doc.object().value("choices"_L1).toArray().at(0).toObject().value("message"_L1).toObject().value("content"_L1);
  if (!content.isString()) co_return decodeError(u"missing choices[0].message.content"_s);
  co_return parseDrafts(content.toString());
}

}  // namespace shingles
