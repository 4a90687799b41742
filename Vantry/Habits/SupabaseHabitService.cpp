/*
 * Sends habit reads and writes to a PostgREST table for the user id kept in the defaults. Every
 * request passes through exchange, which adds the headers and awaits the reply. Reads then go
 * through send, which turns a bad status into an error, while the habit writes hand the raw reply
 * to outcomeOf, which sorts it into outcomes the caller can act on. Without a user id, the habit
 * calls return early and send nothing. The list fetch and the writes also report through the
 * shared errorMessage.
 */
#include "SupabaseHabitService.h"

#include "Account/AuthManager.h"
#include "Backend/BackendRefusals.h"
#include "Backend/BackendSettings.h"
#include "Habits/SupabaseHabit.h"
#include "Backend/TransportError.h"

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>

#include <memory>

namespace vantry {
namespace supabase_habit_service_detail {

// Returns the slot itself by reference, so that shared() can fill it and resetSharedForTesting()
// can empty it.
SupabaseHabitService *&instance() {
  static SupabaseHabitService *s = nullptr;
  return s;
}

// Holds replaced instances until the program ends. A coroutine still waiting for a reply uses its
// service's members after it resumes, so deleting the instance at reset would leave it with a
// dangling pointer.
std::vector<std::unique_ptr<SupabaseHabitService>> &retired() {
  static std::vector<std::unique_ptr<SupabaseHabitService>> r;
  return r;
}

// An empty stored id counts as none, so no request goes out with a filter on an empty user.
std::optional<QString> userId() {
  const auto id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

// "id=eq.<habit id>&user_id=eq.<user id>"
QueryItems rowFilter(const QUuid &habitId, const QString &user) {
  // Both conditions must match, so an id that belongs to another user's row selects nothing.
  QueryItems items;
  items.emplace_back(QStringLiteral("id"), postgrest::eq(platform::json::uuidText(habitId)));
  items.emplace_back(QStringLiteral("user_id"), postgrest::eq(user));
  return items;
}

QueryItems fetchQuery(const QString &user) {
  QueryItems items;
  items.emplace_back(QStringLiteral("user_id"), postgrest::eq(user));
  items.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.asc"));
  return items;
}

}  // namespace supabase_habit_service_detail

SupabaseHabitService &SupabaseHabitService::shared() {
  SupabaseHabitService *&s = supabase_habit_service_detail::instance();
  if (!s) s = new SupabaseHabitService();
  return *s;
}

void SupabaseHabitService::resetSharedForTesting() {
  SupabaseHabitService *&s = supabase_habit_service_detail::instance();
  if (s) supabase_habit_service_detail::retired().emplace_back(s);
  s = nullptr;
}

// The address and key are read once, here. Settings that change later reach only an instance
// constructed after the change.
SupabaseHabitService::SupabaseHabitService() {
  const BackendSettings settings = BackendSettings::current();
  supabaseURL = settings.projectURL;
  supabaseKey = settings.anonKey;
}

QCoro::Task<std::vector<std::pair<QByteArray, QByteArray>>> SupabaseHabitService::requestHeaders() {
  const std::optional<QString> token = co_await AuthManager::shared().validAccessToken();
  // Without an access token the project key stands in as the bearer, so the request still goes
  // out, but not in the user's name. The token is asked for again on each request.
  const QString bearer = token.value_or(supabaseKey);
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  headers.emplace_back("apikey", supabaseKey.toUtf8());
  headers.emplace_back("Authorization", "Bearer " + bearer.toUtf8());
  headers.emplace_back("Content-Type", "application/json");
  // Makes PostgREST answer a write with the affected rows. outcomeOf needs them to notice an
  // update that matched nothing.
  headers.emplace_back("Prefer", "return=representation");
  co_return headers;
}

// The parameters are taken by value because the coroutine is suspended while it waits for the
// token and the reply; references could outlive what they point to.
QCoro::Task<platform::HttpResponse> SupabaseHabitService::exchange(QByteArray method, QString path, QueryItems query,
                                                                   QByteArray body) {
  platform::HttpRequest request;
  request.method = method;
  // A POST goes to the bare table address and its query is ignored; the other methods carry their
  // row filter in the address.
  request.url = method == "POST" ? QUrl(supabaseURL + QStringLiteral("/rest/v1/") + path)
                                 : postgrest::restUrl(supabaseURL, path, query);
  request.timeoutMs = 60000;
  request.headers = co_await requestHeaders();
  if (method == "POST" || method == "PATCH") request.body = body;
  co_return co_await platform::HttpClient::shared().send(std::move(request));
}

QCoro::Task<platform::Result<QByteArray>> SupabaseHabitService::send(QByteArray method, QString path,
                                                                     QueryItems query, QByteArray body) {
  // The method is copied and not moved, because the error text below still uses it.
  const platform::HttpResponse reply = co_await exchange(method, std::move(path), std::move(query), std::move(body));
  if (reply.isTransportError()) co_return transportError(reply);
  // No expired-token check here: a refused token fails like any other status.
  if (reply.status > 399)
    co_return platform::Error(QStringLiteral("SupabaseHabitService"), -1,
                              QString::fromLatin1(method) + QStringLiteral(" failed"));
  co_return reply.body;
}

// Sorts a write's reply: failed may succeed on another try, refused needs a changed row, and noRow
// means the update matched nothing. The first two also set errorMessage, starting with the
// caller's failure text; noRow puts its sentence in the outcome only.
HabitWriteOutcome SupabaseHabitService::outcomeOf(const platform::HttpResponse &reply, const QByteArray &method,
                                                  const QString &failure) {
  using Kind = HabitWriteOutcome::Kind;
  HabitWriteOutcome out;
  if (reply.isTransportError()) {
    out.kind = Kind::failed;
    errorMessage.set(failure + transportError(reply).description);
    return out;
  }
  if (reply.status > 399) {
    // A server fault, a token to refresh, a time-out or a throttle may pass; any
    // other answer judged the row itself.
    const int status = reply.status;
    // So 503 and 429 give failed, while 400 and 409 give refused.
    if (status >= 500 || status == 401 || status == 408 || status == 429) {
      out.kind = Kind::failed;
      errorMessage.set(failure + QString::fromLatin1(method) + QStringLiteral(" failed"));
      return out;
    }
    out.kind = Kind::refused;
    out.sentence = backendRefusalSentence(reply.body).value_or(QStringLiteral("The server refused this."));
    errorMessage.set(failure + out.sentence);
    return out;
  }
  // An update asks for the rows it changed: an empty list changed none.
  if (method == "PATCH") {
    // A body that does not parse, or is not a list, is not taken as proof of a missing row, so the
    // update then counts as done. A DELETE that matched nothing is not told apart from one that
    // removed a row.
    const auto parsed = platform::json::parse(reply.body);
    if (parsed && parsed->isArray() && parsed->array().isEmpty()) {
      out.kind = Kind::noRow;
      // PGRST116 is PostgREST's code for a single-row request that did not get exactly one row. It
      // is passed in to reuse that wording, and the dereference relies on backendRefusalSentence
      // having a sentence for it.
      out.sentence = *backendRefusalSentence(R"({"code":"PGRST116"})");
    }
  }
  return out;
}

QCoro::Task<platform::Result<QByteArray>> SupabaseHabitService::get(QString path, QueryItems query) {
  co_return co_await send("GET", std::move(path), std::move(query), {});
}

QCoro::Task<platform::Result<QByteArray>> SupabaseHabitService::post(QString path, QByteArray body) {
  co_return co_await send("POST", std::move(path), {}, std::move(body));
}

// Drops the returned rows, so unlike updateHabit it reports success even when the filter matched
// nothing.
QCoro::Task<platform::Result<void>> SupabaseHabitService::patch(QString path, QueryItems query, QByteArray body) {
  const platform::Result<QByteArray> r = co_await send("PATCH", std::move(path), std::move(query), std::move(body));
  if (!r.ok()) co_return r.error();
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<void>> SupabaseHabitService::remove(QString path, QueryItems query) {
  const platform::Result<QByteArray> r = co_await send("DELETE", std::move(path), std::move(query), {});
  if (!r.ok()) co_return r.error();
  co_return platform::Result<void>::success();
}

// An empty list means the user has no habits; no value means signed out or failed. In the
// signed-out case errorMessage and isLoading are left untouched.
QCoro::Task<std::optional<std::vector<UserHabit>>> SupabaseHabitService::fetchHabits() {
  namespace d = supabase_habit_service_detail;
  const std::optional<QString> user = d::userId();
  if (!user) co_return std::nullopt;
  // Set only once a user is known. Each return from here on has to set it back to false, or the
  // loading state would stay on.
  isLoading.set(true);
  errorMessage.set(std::nullopt);
  const platform::Result<QByteArray> reply = co_await get(QStringLiteral("habits"), d::fetchQuery(*user));
  if (!reply.ok()) {
    errorMessage.set(QStringLiteral("Failed to fetch habits: ") + reply.error().description);
    isLoading.set(false);
    co_return std::nullopt;
  }
  QString error;
  const auto parsed = platform::json::parse(reply.value());
  std::vector<UserHabit> habits;
  if (!parsed || !parsed->isArray()) {
    error = QStringLiteral("The data couldn't be read because it isn't in the correct format.");
  } else {
    for (const QJsonValue &v : parsed->array()) {
      const auto row = SupabaseHabit::fromJson(v, &error);
      if (!row) break;  // one unreadable row rejects the whole reply
      habits.push_back(row->asUserHabit());
    }
  }
  // Rows already converted are thrown away here, so a caller never takes a partial list for the
  // full one.
  if (!error.isEmpty()) {
    errorMessage.set(QStringLiteral("Failed to fetch habits: ") + error);
    isLoading.set(false);
    co_return std::nullopt;
  }
  isLoading.set(false);
  co_return habits;
}

QCoro::Task<HabitWriteOutcome> SupabaseHabitService::createHabit(UserHabit habit) {
  const std::optional<QString> user = supabase_habit_service_detail::userId();
  if (!user) co_return HabitWriteOutcome{HabitWriteOutcome::Kind::notSent, {}};
  // Keeps the habit's own id when it has one, so the row and the habit can be matched later;
  // otherwise the row gets a random one.
  const QUuid rowId = habit.id.value_or(QUuid::createUuid());
  const SupabaseHabit row = SupabaseHabit::fromHabit(habit, rowId, *user, platform::Date::now());
  const platform::HttpResponse reply =
      co_await exchange("POST", QStringLiteral("habits"), {}, platform::json::compact(row.toJson()));
  co_return outcomeOf(reply, "POST", QStringLiteral("Failed to save habit: "));
}

QCoro::Task<HabitWriteOutcome> SupabaseHabitService::updateHabit(UserHabit habit) {
  const std::optional<QString> user = supabase_habit_service_detail::userId();
  // An update needs an id to filter by. A habit without one is reported as notSent and not
  // created.
  if (!user || !habit.id) co_return HabitWriteOutcome{HabitWriteOutcome::Kind::notSent, {}};
  const SupabaseHabit row = SupabaseHabit::fromHabit(habit, *habit.id, *user, platform::Date::now());
  const platform::HttpResponse reply =
      co_await exchange("PATCH", QStringLiteral("habits"), supabase_habit_service_detail::rowFilter(*habit.id, *user),
                        platform::json::compact(row.toJson()));
  co_return outcomeOf(reply, "PATCH", QStringLiteral("Failed to update habit: "));
}

QCoro::Task<HabitWriteOutcome> SupabaseHabitService::deleteHabit(UserHabit habit) {
  const std::optional<QString> user = supabase_habit_service_detail::userId();
  if (!user || !habit.id) co_return HabitWriteOutcome{HabitWriteOutcome::Kind::notSent, {}};
  const platform::HttpResponse reply = co_await exchange(
      "DELETE", QStringLiteral("habits"), supabase_habit_service_detail::rowFilter(*habit.id, *user), {});
  co_return outcomeOf(reply, "DELETE", QStringLiteral("Failed to delete habit: "));
}

// Three results are possible: an error when the request or the reading fails, an empty optional
// when signed out or when no row matches, and the habit itself. Unlike fetchHabits, it leaves
// isLoading and errorMessage alone, so a single lookup does not disturb the state of the list.
QCoro::Task<platform::Result<std::optional<UserHabit>>> SupabaseHabitService::fetchHabit(QUuid habitId) {
  const std::optional<QString> user = supabase_habit_service_detail::userId();
  if (!user) co_return std::optional<UserHabit>();
  const platform::Result<QByteArray> reply =
      co_await get(QStringLiteral("habits"), supabase_habit_service_detail::rowFilter(habitId, *user));
  if (!reply.ok()) co_return reply.error();
  const auto parsed = platform::json::parse(reply.value());
  if (!parsed || !parsed->isArray())
    co_return platform::Error(QStringLiteral("SupabaseHabitService"), -1,
                              QStringLiteral("The data couldn't be read because it isn't in the correct format."));
  if (parsed->array().isEmpty()) co_return std::optional<UserHabit>();
  QString error;
  // The filter names one id, so only the first row is read.
  const auto row = SupabaseHabit::fromJson(parsed->array().first(), &error);
  if (!row) co_return platform::Error(QStringLiteral("SupabaseHabitService"), -1, error);
  co_return std::optional<UserHabit>(row->asUserHabit());
}

}  // namespace vantry
