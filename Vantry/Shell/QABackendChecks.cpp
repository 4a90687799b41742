/*
 * Runs small live checks against the backend's REST tables for the QA runner, using the stored
 * user id and the current session. A check builds a table request, send() adds the address and
 * headers and turns transport errors and high statuses into failures, and the check then judges
 * what is left. The two fetch checks also decode the rows. The create and delete checks are tied
 * together by a habit id kept in the process, so delete fails until a create has succeeded.
 * Creating a habit and loading carrots write real rows to the account.
 */
#include "QABackendChecks.h"

#include "Account/SessionTokenStore.h"
#include "Backend/BackendSettings.h"
#include "Backend/PostgrestQuery.h"
#include "Backend/RowDecoding.h"
#include "Backend/TransportError.h"
#include "Developer/QARunnerStore.h"
#include "Habits/VerificationMethod.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"
#include "platform/core/UserDefaults.h"

#include <QStringDecoder>

namespace vantry {
namespace {
using platform::Result;
namespace json = platform::json;

// One row of "user_habits" as these checks write and read it; dates in whole seconds.
struct SupabaseHabitPayload {
  QString id;
  QString userId;
  QString templateName;
  QString icon;
  QString color;
  QString configValue;
  VerificationMethod verificationMethod;
  std::optional<qint64> stepGoal;
  std::optional<double> locationLat;
  std::optional<double> locationLng;
  std::optional<qint64> screenTimeMinutes;
  qint64 streak = 0;
  std::optional<platform::Date> lastCompletedDate;
  platform::Date createdAt;

  // The keys must match the ones fromJson reads below, since rows written by the create check come
  // back through the fetch check.
  QJsonObject toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("user_id"), userId},
                  {QStringLiteral("template_name"), templateName},
                  {QStringLiteral("icon"), icon},
                  {QStringLiteral("color"), color},
                  {QStringLiteral("config_value"), configValue},
                  {QStringLiteral("verification_method"), verificationMethod.toJson()},
                  {QStringLiteral("streak"), double(streak)}};
    json::put(o, QLatin1StringView("step_goal"), stepGoal);
    json::put(o, QLatin1StringView("location_lat"), locationLat);
    json::put(o, QLatin1StringView("location_lng"), locationLng);
    json::put(o, QLatin1StringView("screen_time_minutes"), screenTimeMinutes);
    json::putIsoDate(o, QLatin1StringView("last_completed_date"), lastCompletedDate);
    json::putIsoDate(o, QLatin1StringView("created_at"), createdAt);
    return o;
  }

  // Dates with a fraction of a second do not decode.
  static std::optional<SupabaseHabitPayload> fromJson(const QJsonValue &value, QString *error) {
    // The reader remembers a failure, so the fields are read one after another without a test
    // each, and ok() is asked once at the end.
    json::Reader r = json::Reader::of(value, json::DateForm::Iso8601);
    SupabaseHabitPayload p;
    p.id = r.string(QLatin1StringView("id"));
    p.userId = r.string(QLatin1StringView("user_id"));
    p.templateName = r.string(QLatin1StringView("template_name"));
    p.icon = r.string(QLatin1StringView("icon"));
    p.color = r.string(QLatin1StringView("color"));
    p.configValue = r.string(QLatin1StringView("config_value"));
    // A missing or malformed method leaves the default in place for now; whether the row is
    // accepted is still decided by ok() below.
    if (const auto m =
            r.nested<VerificationMethod>(QLatin1StringView("verification_method"), VerificationMethod::fromJson, true))
      p.verificationMethod = *m;
    p.stepGoal = r.optInteger(QLatin1StringView("step_goal"));
    p.locationLat = r.optNumber(QLatin1StringView("location_lat"));
    p.locationLng = r.optNumber(QLatin1StringView("location_lng"));
    p.screenTimeMinutes = r.optInteger(QLatin1StringView("screen_time_minutes"));
    p.streak = r.integer(QLatin1StringView("streak"));
    p.lastCompletedDate = r.optDate(QLatin1StringView("last_completed_date"));
    p.createdAt = r.date(QLatin1StringView("created_at"));
    // Until this test passes, the payload may be only partly filled, so it must not be handed out
    // earlier.
    if (!r.ok()) {
      if (error) *error = r.error();
      return std::nullopt;
    }
    return p;
  }
};

// One row of "wallets"; every field is required.
struct WalletPayload {
  QUuid id;
  QString userId;
  qint64 balanceCents = 0;
  platform::Date createdAt;
  platform::Date updatedAt;
  qint64 syncVersion = 0;

  static std::optional<WalletPayload> fromJson(const QJsonValue &value, QString *error) {
    // Works as the habit row does: read all fields first, then accept or refuse the row as a
    // whole.
    json::Reader r = json::Reader::of(value, json::DateForm::Iso8601);
    WalletPayload w;
    w.id = r.uuid(QLatin1StringView("id"));
    w.userId = r.string(QLatin1StringView("user_id"));
    w.balanceCents = r.integer(QLatin1StringView("balance_cents"));
    w.createdAt = r.date(QLatin1StringView("created_at"));
    w.updatedAt = r.date(QLatin1StringView("updated_at"));
    w.syncVersion = r.integer(QLatin1StringView("sync_version"));
    if (!r.ok()) {
      if (error) *error = r.error();
      return std::nullopt;
    }
    return w;
  }
};

// The habit row the create check made, for the delete check; kept for the process.
std::optional<QUuid> &lastCreatedHabitId() {
  static std::optional<QUuid> id;
  return id;
}

// The stored user id, which goes into every filter. One that is not a UUID is
// refused here: it never reaches a request.
Result<QString> storedUserId() {
  // A missing id and a malformed one fail with different messages, so the runner shows whether the
  // person is signed out or the stored value is damaged.
  const std::optional<QString> id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!id) return deviceCheckFailed(QStringLiteral("Not authenticated — user_id not in UserDefaults"));
  if (!postgrest::isUuid(*id))
    return deviceCheckFailed(QStringLiteral("The stored user_id is not a valid user ID — nothing was sent"));
  return *id;
}

// The anonymous key is the bearer only when no access token is stored at all.
std::vector<std::pair<QByteArray, QByteArray>> requestHeaders(const QString &anonKey) {
  // Read anew for each request, so a token stored between two checks is used by the second.
  const std::optional<QString> token = SessionTokenStore::shared().accessToken();
  // The Prefer header asks PostgREST to send the affected rows back in the reply to a write.
  return {{"apikey", anonKey.toUtf8()},
          {"Authorization", "Bearer " + token.value_or(anonKey).toUtf8()},
          {"Content-Type", "application/json"},
          {"Prefer", "return=representation"}};
}

// For error texts only: bytes that are not valid UTF-8 give an empty string, so the message then
// ends after the status. Stateless decoding also counts a sequence cut off at the end as an error,
// where a stateful decoder would wait for more bytes.
QString utf8OrEmpty(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  return decoder.hasError() ? QString() : text;
}

struct TableRequest {
  QByteArray method;
  QString table;
  QueryItems query;
  QByteArray body;
  QString failedPrefix;  // "GET /user_habits failed with status "
};

// The reply, or the failure a transport error or a status above 399 ends in.
QCoro::Task<Result<platform::HttpResponse>> send(TableRequest spec) {
  const BackendSettings settings = BackendSettings::current();
  platform::HttpRequest request;
  request.method = spec.method;
  request.url = postgrest::restUrl(settings.projectURL, spec.table, spec.query);
  request.headers = requestHeaders(settings.anonKey);
  request.body = spec.body;
  // One minute, in milliseconds.
  request.timeoutMs = 60000;
  const platform::HttpResponse reply = co_await platform::HttpClient::shared().send(std::move(request));
  // Asked before the status, so a failed connection is reported as such and not as a status
  // number.
  if (reply.isTransportError()) co_return transportError(reply);
  // 399 passes and 400 fails. A 404 on the habits fetch reads "GET /user_habits failed with status
  // 404: " followed by the reply's text.
  if (reply.status > 399)
    co_return deviceCheckFailed(spec.failedPrefix + QString::number(reply.status) + QStringLiteral(": ") +
                                utf8OrEmpty(reply.body));
  co_return reply;
}

// Gives a reply that arrived but did not decode its own kind of error, with the reader's message
// inside, apart from the device check failures used elsewhere here.
platform::Error decodingError(const QString &what) {
  return platform::Error(QStringLiteral("DecodingError"), 4864, what);
}

// Limits a fetch to the rows of one user. The id has passed the UUID test in storedUserId before
// it gets here.
QueryItems ownedBy(const QString &userId) { return {{QStringLiteral("user_id"), postgrest::eq(userId)}}; }

QCoro::Task<Result<void>> testFetchHabits() {
  const Result<QString> user = storedUserId();
  if (!user.ok()) co_return user.error();
  QueryItems query = ownedBy(user.value());
  query.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.asc"));
  const TableRequest spec{"GET", QStringLiteral("user_habits"), query, {},
                          QStringLiteral("GET /user_habits failed with status ")};
  const Result<platform::HttpResponse> reply = co_await send(spec);
  if (!reply.ok()) co_return reply.error();
  // Any status below 400 (304 too) goes on to decoding.
  QString error;
  // The decoded rows are dropped and their number is not looked at: this check asks only whether
  // the reply can be read. The wallet check below also demands a row.
  if (!decodeBackendRows<SupabaseHabitPayload>(reply->body, SupabaseHabitPayload::fromJson, &error))
    co_return decodingError(error);
  co_return Result<void>{};
}

QCoro::Task<Result<void>> testCreateHabit() {
  const Result<QString> user = storedUserId();
  if (!user.ok()) co_return user.error();
  // The id is chosen here and not by the server, so the delete check can find the row without this
  // one reading the reply.
  const QUuid habitId = QUuid::createUuid();
  SupabaseHabitPayload payload;
  payload.id = json::uuidText(habitId);
  payload.userId = user.value();
  // Fixed sample values that make the row easy to recognise. Step goal, location, screen time and
  // last completion stay unset, as a manual habit needs none of them here.
  payload.templateName = QStringLiteral("Smoke Test Habit");
  payload.icon = QStringLiteral("flame");
  payload.color = QStringLiteral("#FF5733");
  payload.verificationMethod.name = QStringLiteral("Manual");
  payload.verificationMethod.icon = QStringLiteral("hand");
  payload.verificationMethod.type = VerificationType::manual;
  payload.createdAt = platform::Date::now();
  const TableRequest spec{"POST", QStringLiteral("user_habits"), {}, json::compact(payload.toJson()),
                          QStringLiteral("POST /user_habits failed with status ")};
  const Result<platform::HttpResponse> reply = co_await send(spec);
  if (!reply.ok()) co_return reply.error();
  // Stricter than send(), which lets everything below 400 through: a 204 would pass there but
  // fails here.
  if (reply->status != 200 && reply->status != 201)
    co_return deviceCheckFailed(QStringLiteral("POST /user_habits returned status ") + QString::number(reply->status) +
                                QStringLiteral(", expected 200/201"));
  // Remembered only after the row was accepted. A failed create returns earlier and leaves the
  // former id as it was.
  lastCreatedHabitId() = habitId;
  co_return Result<void>{};
}

QCoro::Task<Result<void>> testDeleteHabit() {
  const Result<QString> user = storedUserId();
  if (!user.ok()) co_return user.error();
  const std::optional<QUuid> habitId = lastCreatedHabitId();
  if (!habitId) co_return deviceCheckFailed(QStringLiteral("No test habit ID found — run testCreateHabit first"));
  // Both filters must match, so the delete can touch only this one row and only when it belongs to
  // the stored user.
  QueryItems query{{QStringLiteral("id"), postgrest::eq(json::uuidText(*habitId))}};
  query.emplace_back(QStringLiteral("user_id"), postgrest::eq(user.value()));
  const TableRequest spec{"DELETE", QStringLiteral("user_habits"), query, {},
                          QStringLiteral("DELETE /user_habits failed with status ")};
  const Result<platform::HttpResponse> reply = co_await send(spec);
  // A failed request returns before the id is forgotten, so the delete can be run again for the
  // same row.
  if (!reply.ok()) co_return reply.error();
  // A delete that matched no row passes too.
  lastCreatedHabitId().reset();
  co_return Result<void>{};
}

QCoro::Task<Result<void>> testFetchCarrots() {
  const Result<QString> user = storedUserId();
  if (!user.ok()) co_return user.error();
  QueryItems query = ownedBy(user.value());
  // One row is enough to show that a wallet exists and decodes.
  query.emplace_back(QStringLiteral("limit"), QStringLiteral("1"));
  const TableRequest spec{"GET", QStringLiteral("wallets"), query, {},
                          QStringLiteral("GET /wallets failed with status ")};
  const Result<platform::HttpResponse> reply = co_await send(spec);
  if (!reply.ok()) co_return reply.error();
  QString error;
  const auto wallets = decodeBackendRows<WalletPayload>(reply->body, WalletPayload::fromJson, &error);
  if (!wallets) co_return decodingError(error);
  // An empty array decodes without error, so the missing wallet has to be caught separately from a
  // malformed reply.
  if (wallets->empty()) co_return deviceCheckFailed(QStringLiteral("No wallet found for user after fetch"));
  co_return Result<void>{};
}

// Each run books one more deposit of 100 cents for the account.
QCoro::Task<Result<void>> testLoadCarrots() {
  const Result<QString> user = storedUserId();
  if (!user.ok()) co_return user.error();
  // Converted to UTC before formatting, because the pattern writes no offset; it also leaves out
  // the fraction of a second.
  const QString createdAt =
      platform::Date::now().toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  // A new id each time keeps a repeated run from colliding with the deposit booked before.
  const QJsonObject booking{{QStringLiteral("id"), json::uuidText(QUuid::createUuid())},
                            {QStringLiteral("user_id"), user.value()},
                            {QStringLiteral("amount_cents"), 100},
                            {QStringLiteral("type"), QStringLiteral("deposit")},
                            {QStringLiteral("description"), QStringLiteral("Smoke test carrot load")},
                            {QStringLiteral("created_at"), createdAt}};
  const TableRequest spec{"POST", QStringLiteral("carrots_transactions"), {}, json::compact(booking),
                          QStringLiteral("POST /carrots_transactions failed with status ")};
  const Result<platform::HttpResponse> reply = co_await send(spec);
  // Any status below 400 counts as booked. The reply's rows are not read, and the wallet's balance
  // is not compared.
  if (!reply.ok()) co_return reply.error();
  co_return Result<void>{};
}
}  // namespace

// Registers each check under its name. The lambdas capture nothing and start a coroutine only when
// called, so installing sends no request.
void installQABackendChecks() {
  QARunnerStore::installCheck(QStringLiteral("API: Fetch Habits"), [] { return testFetchHabits(); });
  // Has to run before the delete check in the same process, which takes its id from this one.
  QARunnerStore::installCheck(QStringLiteral("API: Create Habit"), [] { return testCreateHabit(); });
  QARunnerStore::installCheck(QStringLiteral("API: Delete Habit"), [] { return testDeleteHabit(); });
  QARunnerStore::installCheck(QStringLiteral("API: Fetch Carrots"), [] { return testFetchCarrots(); });
  QARunnerStore::installCheck(QStringLiteral("API: Load Carrots"), [] { return testLoadCarrots(); });
}

// Forgets the id only; the habit row on the server stays.
void resetQABackendChecksForTesting() { lastCreatedHabitId().reset(); }

}  // namespace vantry
