/*
 * Carries the REST traffic to the backend's table API and reloads the friends state when the
 * realtime hub's friends counter moves. The four operations each fill a RequestSpec and pass
 * through perform, which has sendWithRefresh build and send the request and then judges the last
 * reply by its status. Headers are made anew for each build, so a resend after a token refresh
 * picks up the new token. Errors come back as Result values. The singleton pointer has no lock, so
 * the calling code must stay on one thread.
 */
#include "SharingService.h"

#include "Account/AuthManager.h"
#include "Backend/BackendRefusals.h"
#include "Backend/BackendSettings.h"
#include "Backend/ServerReachability.h"
#include "Backend/TransportError.h"
#include "Filter/FilterStatusRealtime.h"

#include "platform/core/Async.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <memory>

namespace vantry {
namespace sharing_service_detail {

// Returns a reference to the pointer itself, so shared() can fill it and resetSharedForTesting()
// can clear it.
SharingService *&instance() {
  static SharingService *s = nullptr;
  return s;
}

// Replaced instances are kept: requests still in flight finish on them.
std::vector<std::unique_ptr<SharingService>> &retired() {
  static std::vector<std::unique_ptr<SharingService>> r;
  return r;
}

// Gives nothing for malformed JSON and for valid JSON that isn't an object. A body such as [] or
// [{...}], the usual shape of table rows, is therefore never searched for error fields.
std::optional<QJsonObject> bodyObject(const QByteArray &body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

}  // namespace sharing_service_detail

SharingService &SharingService::shared() {
  SharingService *&s = sharing_service_detail::instance();
  if (!s) s = new SharingService();
  return *s;
}

void SharingService::resetSharedForTesting() {
  SharingService *&s = sharing_service_detail::instance();
  if (!s) return;
  // Unsubscribing comes before retiring, because the callback holds a bare pointer and a retired
  // instance would otherwise go on reloading. Zeroing the token then keeps the destructor from
  // unsubscribing a second time.
  FilterStatusRealtime::shared().unsubscribe(s->realtimeToken_);
  s->realtimeToken_ = 0;
  sharing_service_detail::retired().emplace_back(s);
  s = nullptr;
}

SharingService::SharingService() {
  const BackendSettings settings = BackendSettings::current();
  supabaseURL = settings.projectURL;
  supabaseKey = settings.anonKey;
  notificationPoster_ = [](const QString &identifier, const QString &title, const QString &body,
                           std::function<void(bool)> done) {
    platform::NotificationRequest request;
    request.identifier = identifier;
    request.content.title = title;
    request.content.body = body;
    request.content.defaultSound = true;
    platform::NotificationCenter::current().add(request, done);
  };
  // The counter's value now is not a change; every later one reloads.
  FilterStatusRealtime &hub = FilterStatusRealtime::shared();
  lastFriendsSeq_ = hub.friendsSeq.get();
  // The callback captures this without owning it, so the subscription must end before the object
  // does; the destructor sees to that while the token is nonzero.
  realtimeToken_ = hub.subscribe([this] { onFriendsChanged(); });
}

SharingService::~SharingService() {
  if (realtimeToken_) FilterStatusRealtime::shared().unsubscribe(realtimeToken_);
}

// Filters hub calls by the counter: with 7 stored, a call that still reads 7 returns at once,
// while one that reads 8 stores 8 and starts a single reload. Storing before the detached task
// starts keeps a repeated call for 8 from starting another.
void SharingService::onFriendsChanged() {
  const qint64 seq = FilterStatusRealtime::shared().friendsSeq.get();
  if (seq == lastFriendsSeq_) return;
  lastFriendsSeq_ = seq;
  platform::detach(reloadAfterFriendsChange());
}

QCoro::Task<> SharingService::reloadAfterFriendsChange() {
  // The steps are awaited one after another, so the alerts are considered only once both loads
  // have finished.
  co_await loadFriendRequests();
  co_await loadFriends();
  co_await notifyNewFriendRequests();
}

std::optional<QString> SharingService::signedInUserId() {
  const auto id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  // An empty stored id counts as signed out, the same as a missing one.
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

// --- request building and sending ---

QCoro::Task<SharingService::Headers> SharingService::requestHeaders() {
  const std::optional<QString> token = co_await AuthManager::shared().validAccessToken();
  // Without a valid access token the project key doubles as the bearer, so a request still goes
  // out, but not in a user's name.
  const QString bearer = token.value_or(supabaseKey);
  Headers headers;
  headers.emplace_back("apikey", supabaseKey.toUtf8());
  headers.emplace_back("Authorization", "Bearer " + bearer.toUtf8());
  headers.emplace_back("Content-Type", "application/json");
  headers.emplace_back("Prefer", "return=representation");
  co_return headers;
}

QCoro::Task<platform::HttpRequest> SharingService::buildRequest(RequestSpec spec) {
  platform::HttpRequest request;
  request.method = spec.method;
  // A POST path is appended as written and spec.query is ignored: "rpc/<name>" becomes
  // "<supabaseURL>/rest/v1/rpc/<name>". Other methods have their query items built into the URL.
  if (spec.method == "POST")
    request.url = QUrl(supabaseURL + QStringLiteral("/rest/v1/") + spec.path);
  else
    request.url = postgrest::restUrl(supabaseURL, spec.path, spec.query);
  request.timeoutMs = 60000;
  request.headers = co_await requestHeaders();
  if (spec.prefer) {
    // Overwrites the standard value in place, so the header is sent once; spec.prefer must
    // therefore hold the complete value.
    for (auto &[name, value] : request.headers)
      if (name == "Prefer") value = spec.prefer->toUtf8();
  }
  if (spec.method == "POST" || spec.method == "PATCH") request.body = spec.body;
  co_return request;
}

QCoro::Task<platform::Result<platform::HttpResponse>> SharingService::sendWithRefresh(RequestSpec spec) {
  // The spec is passed as a copy, not moved, because the resend below builds from it again.
  platform::HttpRequest request = co_await buildRequest(spec);
  platform::HttpResponse reply = co_await platform::HttpClient::shared().send(std::move(request));
  ServerReachability::shared().note(reply);
  if (reply.isTransportError()) co_return transportError(reply);
  // Expiry is recognised from the body alone, whatever the status, so this must run before the
  // status is judged.
  if (!isExpiredTokenReply(reply.body)) co_return reply;

  // One refresh and one resend; the second reply is never tested again.
  const platform::Result<std::optional<QString>> refreshed = co_await AuthManager::shared().refreshAccessToken();
  // When no new token can be had, the first reply is handed back, and the caller's status check
  // turns it into the error shown.
  if (!refreshed.ok() || !refreshed.value() || refreshed.value()->isEmpty()) co_return reply;
  platform::HttpRequest again = co_await buildRequest(spec);
  platform::HttpResponse second = co_await platform::HttpClient::shared().send(std::move(again));
  ServerReachability::shared().note(second);
  if (second.isTransportError()) co_return transportError(second);
  co_return second;
}

// Fails in order: no backend URL, before anything is sent; then a transport error; then a refused
// status. Only after these does the caller get the raw body.
QCoro::Task<platform::Result<QByteArray>> SharingService::perform(RequestSpec spec) {
  if (supabaseURL.isEmpty()) co_return serviceError(QStringLiteral("Request failed"));
  const platform::Result<platform::HttpResponse> reply = co_await sendWithRefresh(spec);
  if (!reply.ok()) co_return reply.error();
  const platform::Result<void> check = checkResponse(reply.value());
  if (!check.ok()) co_return check.error();
  co_return reply.value().body;
}

QCoro::Task<platform::Result<QByteArray>> SharingService::get(QString path, QueryItems query) {
  // Named, not braced in the call: GCC 12 frees a braced argument of a coroutine early.
  const RequestSpec spec{"GET", std::move(path), std::move(query), {}, std::nullopt};
  co_return co_await perform(spec);
}

QCoro::Task<platform::Result<QByteArray>> SharingService::post(QString path, QByteArray body,
                                                               std::optional<QString> prefer) {
  std::optional<QString> header;
  // The standard value is kept in front: "resolution=merge-duplicates" is sent as
  // "return=representation,resolution=merge-duplicates", so the written rows still come back.
  if (prefer) header = QStringLiteral("return=representation,") + *prefer;
  const RequestSpec spec{"POST", std::move(path), {}, std::move(body), header};
  co_return co_await perform(spec);
}

QCoro::Task<platform::Result<void>> SharingService::patch(QString path, QueryItems query, QByteArray body) {
  const RequestSpec spec{"PATCH", std::move(path), std::move(query), std::move(body), std::nullopt};
  // The returned rows are dropped, so success means the request was accepted, not that a row
  // matched the query.
  const platform::Result<QByteArray> r = co_await perform(spec);
  if (!r.ok()) co_return r.error();
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<void>> SharingService::remove(QString path, QueryItems query) {
  const RequestSpec spec{"DELETE", std::move(path), std::move(query), {}, std::nullopt};
  const platform::Result<QByteArray> r = co_await perform(spec);
  if (!r.ok()) co_return r.error();
  co_return platform::Result<void>::success();
}

// --- reply judging ---

bool SharingService::isExpiredTokenReply(const QByteArray &body) {
  // Either sign is enough: the exact code, or a message containing the phrase in any letter case.
  // The type checks let a numeric code or a missing field fall through to the next test.
  const auto o = sharing_service_detail::bodyObject(body);
  if (!o) return false;
  const QJsonValue code = o->value(QLatin1String("code"));
  if (code.isString() && code.toString() == QLatin1String("PGRST303")) return true;
  const QJsonValue message = o->value(QLatin1String("message"));
  if (message.isString())
    return message.toString().contains(QLatin1String("JWT expired"), Qt::CaseInsensitive);
  return false;
}

// Picks the first that exists: the sentence known for this refusal, the raw body text, then a
// fixed sentence, so the message isn't left blank for an empty body.
QString SharingService::errorMessageFor(const QByteArray &body, const QString &text) {
  if (const std::optional<QString> sentence = backendRefusalSentence(body)) return *sentence;
  if (!text.isEmpty()) return text;
  return QStringLiteral("Request failed");
}

platform::Result<void> SharingService::checkResponse(const platform::HttpResponse &response) {
  // Statuses 1 to 399 pass, so 304 is a success and 400 is not. Zero or below counts as a failure
  // too.
  if (response.status > 0 && response.status <= 399) return platform::Result<void>::success();
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(response.body);
  // A body that isn't valid UTF-8 is discarded whole, so half-decoded text never reaches a screen.
  if (decoder.hasError()) text.clear();
  return serviceError(errorMessageFor(response.body, text));
}

// Empty text skips the parser and ends in the same error as unreadable text; the error quotes the
// rejected input.
platform::Result<platform::Date> SharingService::decodeISODate(const QString &text) {
  if (!text.isEmpty())
    if (const auto d = platform::Iso8601::parseEither(text)) return *d;
  return platform::Error(QStringLiteral("DecodingError"), 4864, QStringLiteral("Not an ISO-8601 timestamp: ") + text);
}

platform::Error SharingService::serviceError(const QString &sentence, int code) {
  return {QStringLiteral("SharingService"), code, sentence};
}

}  // namespace vantry
