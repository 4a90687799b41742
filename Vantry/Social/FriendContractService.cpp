/*
 * Reads and writes money contracts through SharingService, and joins rows from three tables into
 * whole FriendContract values. Contract reads end in readContracts; day-off requests live in a
 * fourth table and are read apart. A new contract goes through propose, sign and hold, in that
 * order, then confirmSignatures, which reads back what was stored. Retries pass the same proposal
 * id, so propose can pick up an earlier save. The coroutines take arguments by value because these
 * must stay alive across a co_await. The fields mine and loadedMine hold the user's own contracts
 * and whether that list is known.
 */
#include "Social/FriendContractService.h"

#include "Social/SharingService.h"
#include "Backend/TransportError.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"

#include <QTimeZone>
#include <QUuid>

#include <memory>

namespace vantry {
namespace {

// Holds the one instance behind a function, so it is built on first use and resetSharedForTesting
// can empty it.
std::unique_ptr<FriendContractService> &sharedContractService() {
  static std::unique_ptr<FriendContractService> s;
  return s;
}

const QString kContractsTable = QStringLiteral("friend_contracts");
const QString kContractLinesTable = QStringLiteral("friend_contract_lines");
const QString kContractSignaturesTable = QStringLiteral("friend_contract_signatures");
const QString kContractExceptionsTable = QStringLiteral("friend_contract_exceptions");
const QString kContractDomain = QStringLiteral("FriendContractService");

// An empty stored id counts as signed out, so callers need just one test and no query is built
// around an empty user.
std::optional<QString> contractUserId() {
  auto id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}
// Gives empty text when no email is stored. Proposals and day-off requests send this value as the
// username.
QString contractUserEmail() {
  return platform::UserDefaults::standard().string(QStringLiteral("user_email")).value_or(QString());
}
// Taken from the device's clock, so the stamps for signing, holding, deciding, withdrawing and
// declining carry this device's time.
QString contractNowText() { return platform::Iso8601::format(platform::Date::now()); }
// Folds empty text into JSON null, so the table holds one form of "not given" instead of two.
QJsonValue contractTextOrNull(const std::optional<QString> &v) {
  return v && !v->isEmpty() ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
// Codes used here: 401 for proposing while signed out, 403 for the wrong party, 409 from
// contractError, 422 for a proposal without lines, 500 for a failed save and -1 for an unreadable
// contract.
platform::Error contractServiceError(int code, const QString &sentence) { return {kContractDomain, code, sentence}; }
platform::Error contractNotAllowed(const QString &sentence) { return contractServiceError(403, sentence); }

std::vector<QString> contractIdsOf(const std::vector<FriendContractRow> &rows) {
  std::vector<QString> ids;
  for (const FriendContractRow &r : rows) ids.push_back(r.id);
  return ids;
}

std::vector<QString> contractIdsOf(const std::vector<FriendContract> &contracts) {
  std::vector<QString> ids;
  for (const FriendContract &c : contracts) ids.push_back(c.id());
  return ids;
}

}  // namespace

// Creates the service again if a reset has emptied the holder, so callers need no setup step.
FriendContractService &FriendContractService::shared() {
  auto &s = sharedContractService();
  if (!s) s = std::make_unique<FriendContractService>();
  return *s;
}
// Destroys the instance. A reference taken from shared() earlier must not be used after this.
void FriendContractService::resetSharedForTesting() { sharedContractService().reset(); }

platform::Error FriendContractService::contractError(const QString &sentence) { return contractServiceError(409, sentence); }

// Built once and handed out by reference. It carries code 409, unlike propose, which answers a
// signed-out user with its own 401 and another sentence.
const platform::Error &FriendContractService::signedOutError() {
  static const platform::Error e = contractError(QStringLiteral("You're signed out. Sign in again, then submit."));
  return e;
}

std::optional<QString> FriendContractService::currentUserId() { return contractUserId(); }
QString FriendContractService::currentUserEmail() { return contractUserEmail(); }

// The id is made on the client so that it is known before the first request. Keep it for retries
// of the same proposal: propose looks it up first, and a fresh id would create a second contract.
QString FriendContractService::newProposalId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QJsonObject FriendContractService::DraftLine::jsonObject(const QString &contractId) const {
  // Unset values are written as null instead of being left out, so the lines of one proposal have
  // the same keys. PostgREST refuses a bulk insert whose objects differ in their keys.
  QJsonObject o{{"contract_id", contractId},
                {"user_id", userId},
                {"habit_name", habitName},
                {"rate_cents", double(rateCents)},
                {"habit_id", contractTextOrNull(habitId)},
                {"habit_goal", contractTextOrNull(habitGoal)},
                {"verification_method", contractTextOrNull(verificationMethod)},
                {"edit_delay_seconds", QJsonValue::Null},
                {"block_delay_seconds", QJsonValue::Null},
                {"blocked_items", QJsonValue::Null}};
  // Replaces the nulls set above. With terms, an edit delay of 0 is sent as 0, which stays
  // distinct from the null of a line without terms; a missing block delay or block list keeps its
  // null.
  if (terms) {
    o.insert(QStringLiteral("edit_delay_seconds"), double(terms->editDelaySeconds));
    if (terms->blockDelaySeconds) o.insert(QStringLiteral("block_delay_seconds"), double(*terms->blockDelaySeconds));
    if (terms->blockedItems) o.insert(QStringLiteral("blocked_items"), platform::json::toArray(*terms->blockedItems));
  }
  return o;
}

// ---- Reads

// Every page of a read limited to 500 rows: a full page asks for the next one.
QCoro::Task<platform::Result<QByteArray>> FriendContractService::getAllPages(QString table, QueryItems query) {
  // The query must bring a stable order and no limit of its own, since limit and offset are added
  // here. With pages of 500, 1200 rows take requests at offsets 0, 500 and 1000, and the last
  // returns 200 rows and ends the loop. Exactly 500 rows cost a second, empty page.
  QJsonArray all;
  for (int offset = 0;; offset += kBatchLimit) {
    QueryItems page = query;
    page.emplace_back(QStringLiteral("limit"), QString::number(kBatchLimit));
    if (offset > 0) page.emplace_back(QStringLiteral("offset"), QString::number(offset));
    const platform::Result<QByteArray> reply = co_await SharingService::shared().get(table, page);
    // An error on a later page drops the pages already collected, so a caller doesn't mistake part
    // of the rows for the whole.
    if (!reply) co_return reply.error();
    const auto doc = platform::json::parse(*reply);
    if (!doc || !doc->isArray()) co_return QByteArray("[]");
    const QJsonArray rows = doc->array();
    for (const QJsonValue &v : rows) all.append(v);
    // A short page is taken as the end, so kBatchLimit must not exceed the number of rows the
    // server will return at once.
    if (rows.size() < kBatchLimit) break;
  }
  co_return platform::json::compact(all);
}

QCoro::Task<platform::Result<std::vector<FriendContractLine>>> FriendContractService::fetchLines(
    std::vector<QString> contractIds) {
  const auto ids = postgrest::inList(contractIds);
  // No usable id filter means no request: the answer is an empty list, not an error.
  if (!ids) co_return std::vector<FriendContractLine>{};
  // Lines of one contract are posted together and may share a created_at, so id breaks the tie.
  // Without it, a row could turn up on two pages and another on none.
  const QueryItems query{{QStringLiteral("contract_id"), *ids}, {QStringLiteral("order"), QStringLiteral("created_at.asc,id.asc")}};
  const auto body = co_await getAllPages(kContractLinesTable, query);
  if (!body) co_return body.error();
  co_return decodeContractLines(*body).value_or(std::vector<FriendContractLine>{});
}

QCoro::Task<platform::Result<std::vector<FriendContractSignature>>> FriendContractService::fetchSignatures(
    std::vector<QString> contractIds) {
  const auto ids = postgrest::inList(contractIds);
  if (!ids) co_return std::vector<FriendContractSignature>{};
  // Pages need a stable order.
  const QueryItems query{{QStringLiteral("contract_id"), *ids},
                         {QStringLiteral("order"), QStringLiteral("contract_id.asc,user_id.asc")}};
  const auto body = co_await getAllPages(kContractSignaturesTable, query);
  if (!body) co_return body.error();
  co_return decodeContractSignatures(*body).value_or(std::vector<FriendContractSignature>{});
}

// The caller's query sets filter, order and limit for the contract rows, which are read in one
// request; the lines and signatures that belong to them are paged.
QCoro::Task<platform::Result<std::vector<FriendContract>>> FriendContractService::readContracts(QueryItems query) {
  const platform::Result<QByteArray> reply = co_await SharingService::shared().get(kContractsTable, query);
  if (!reply) co_return reply.error();
  auto rows = decodeContractRows(*reply);
  // Rows decode as a whole, so one malformed contract makes this an error and not a shorter list.
  if (!rows) co_return contractServiceError(-1, QStringLiteral("The contract couldn't be read."));
  std::vector<FriendContract> out;
  if (rows->empty()) co_return out;
  const std::vector<QString> ids = contractIdsOf(*rows);
  // Lines or signatures that failed to read fail the whole read: without them
  // a signed contract would read as unsigned, offering a withdraw the backend refuses.
  const auto lines = co_await fetchLines(ids);
  if (!lines) co_return lines.error();
  const auto signatures = co_await fetchSignatures(ids);
  if (!signatures) co_return signatures.error();
  const std::vector<FriendContractLine> &lineRows = *lines;
  const std::vector<FriendContractSignature> &signatureRows = *signatures;
  // Joins by contract id and keeps the query order. Given contracts A and B and line rows A1, B1,
  // A2, contract A gets A1 and A2, and B gets B1. The row is moved first, so the id must be read
  // from c.row from then on.
  for (FriendContractRow &row : *rows) {
    FriendContract c;
    c.row = std::move(row);
    for (const FriendContractLine &l : lineRows)
      if (l.contractId == c.row.id) c.lines.push_back(l);
    for (const FriendContractSignature &s : signatureRows)
      if (s.contractId == c.row.id) c.signatures.push_back(s);
    out.push_back(std::move(c));
  }
  co_return out;
}

QCoro::Task<> FriendContractService::fetchMine() {
  const auto me = contractUserId();
  const auto filter = me ? postgrest::orEq(QStringLiteral("proposer_id"), QStringLiteral("signer_id"), *me) : std::nullopt;
  // Without a usable user id the list is known to be empty. Clearing it here also removes
  // contracts left from a user who was signed in before.
  if (!filter) {
    mine = {};
    loadedMine = true;
    co_return;
  }
  // Matches contracts on either side of the user, newest first, so the limit of 200 cuts off the
  // oldest.
  const QueryItems query{{QStringLiteral("or"), *filter},
                         {QStringLiteral("order"), QStringLiteral("created_at.desc")},
                         {QStringLiteral("limit"), QStringLiteral("200")}};
  const auto read = co_await readContracts(query);
  // A failed read tells nothing: a list never read stays unknown, not empty.
  if (!read) co_return;
  // Replaced in one step after a good read; until then, and after a failed one, the previous list
  // stays in place.
  mine = *read;
  loadedMine = true;
}

QCoro::Task<platform::Result<std::vector<FriendContract>>> FriendContractService::fetchContractsWithFriend(
    QString friendId) {
  const auto me = contractUserId();
  // Both ids are pasted into the filter text below, so they must be UUIDs: a comma or bracket in
  // one would change the filter's meaning.
  if (!me || !postgrest::isUuid(*me) || !postgrest::isUuid(friendId)) co_return std::vector<FriendContract>{};
  // Each id is used twice to cover both directions: for users A and B it finds contracts A
  // proposed to B and those B proposed to A, but not their contracts with others.
  const QString filter = QStringLiteral("(and(proposer_id.eq.%1,signer_id.eq.%2),and(proposer_id.eq.%2,signer_id.eq.%1))")
                             .arg(*me, friendId);
  const QueryItems query{{QStringLiteral("or"), filter},
                         {QStringLiteral("order"), QStringLiteral("created_at.asc")},
                         {QStringLiteral("limit"), QStringLiteral("100")}};
  co_return co_await readContracts(query);
}

// Has three outcomes that propose and discardProposal rely on: an error means the contract's state
// is unknown, an empty optional means that none was found or the id is no UUID, and a value is the
// contract.
QCoro::Task<platform::Result<std::optional<FriendContract>>> FriendContractService::readContract(QString contractId) {
  if (!postgrest::isUuid(contractId)) co_return std::optional<FriendContract>{};
  const QueryItems query{{QStringLiteral("id"), postgrest::eq(contractId)}, {QStringLiteral("limit"), QStringLiteral("1")}};
  const auto read = co_await readContracts(query);
  if (!read) co_return contractServiceError(-1, QStringLiteral("The contract couldn't be read."));
  if (read->empty()) co_return std::optional<FriendContract>{};
  co_return std::optional<FriendContract>{read->front()};
}

// Folds "couldn't be read" and "not found" into nullopt. Use readContract where the difference
// decides whether something is written or deleted.
QCoro::Task<std::optional<FriendContract>> FriendContractService::fetchContract(QString contractId) {
  const auto read = co_await readContract(contractId);
  if (!read) co_return std::nullopt;
  co_return *read;
}

QCoro::Task<platform::Result<std::vector<FriendContractException>>> FriendContractService::fetchExceptionsForContracts(
    std::vector<FriendContract> contracts) {
  // The requests of the given contracts come back as one list, oldest first; contractId tells them
  // apart.
  const auto ids = postgrest::inList(contractIdsOf(contracts));
  if (contracts.empty() || !ids) co_return std::vector<FriendContractException>{};
  const QueryItems query{{QStringLiteral("contract_id"), *ids}, {QStringLiteral("order"), QStringLiteral("created_at.asc,id.asc")}};
  const auto body = co_await getAllPages(kContractExceptionsTable, query);
  if (!body) co_return body.error();
  co_return decodeContractExceptions(*body).value_or(std::vector<FriendContractException>{});
}

// Turns a failed read into an empty list. A caller that must know whether the requests were read
// needs loadMyExceptions.
QCoro::Task<std::vector<FriendContractException>> FriendContractService::fetchMyExceptions() {
  const std::optional<std::vector<FriendContractException>> mine = co_await loadMyExceptions();
  co_return mine.value_or(std::vector<FriendContractException>{});
}

// Nullopt means that the request failed or a row didn't decode; an empty list means signed out or
// no requests.
QCoro::Task<std::optional<std::vector<FriendContractException>>> FriendContractService::loadMyExceptions() {
  const auto me = contractUserId();
  if (!me) co_return std::vector<FriendContractException>{};
  // Latest days come first, so the limit of 200 drops the earliest days.
  const QueryItems query{{QStringLiteral("asker_id"), postgrest::eq(*me)},
                         {QStringLiteral("order"), QStringLiteral("day.desc")},
                         {QStringLiteral("limit"), QStringLiteral("200")}};
  const platform::Result<QByteArray> reply = co_await SharingService::shared().get(kContractExceptionsTable, query);
  if (!reply) co_return std::nullopt;
  co_return decodeContractExceptions(*reply);
}

// ---- Day off, withdrawing and declining

QCoro::Task<platform::Result<void>> FriendContractService::requestException(FriendContract contract, platform::Date day,
                                                                            std::optional<QString> reason) {
  const auto me = contractUserId();
  if (!me) co_return platform::Result<void>::success();
  // The body names the asker but no answerer. The day goes as a plain date, so no time of day can
  // shift it.
  QJsonObject body{{"contract_id", contract.id()},
                   {"asker_id", *me},
                   {"asker_username", contractUserEmail()},
                   {"day", contractDayText(day)}};
  // The key is left out, not sent as null, when no reason was typed.
  if (reason && !reason->isEmpty()) body.insert(QStringLiteral("reason"), *reason);
  const QByteArray bytes = platform::json::compact(body);
  const platform::Result<QByteArray> reply = co_await SharingService::shared().post(kContractExceptionsTable, bytes);
  if (!reply) co_return reply.error();
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<void>> FriendContractService::decideException(FriendContractException exception,
                                                                           bool approved) {
  const auto me = contractUserId();
  if (!me) co_return signedOutError();
  // With asker A and answerer B, B passes while A and an outsider C get a 403. If the answerer id
  // is empty, this test shuts out just the asker.
  if (*me == exception.askerId || (!exception.answererId.isEmpty() && *me != exception.answererId))
    co_return contractNotAllowed(QStringLiteral("Only the other side of the contract decides a day off."));
  // Both fields go in one patch. A refusal is approved = false with a decided_at; without the time
  // it would look like a request still waiting, as false is also the default.
  const QJsonObject body{{"decided_at", contractNowText()}, {"approved", approved}};
  const QueryItems query{{QStringLiteral("id"), postgrest::eq(exception.id)}};
  const QByteArray bytes = platform::json::compact(body);
  platform::Result<void> done = co_await SharingService::shared().patch(kContractExceptionsTable, query, bytes);
  co_return done;
}

// One patch serves both sides: the flag picks who may act and which time column is set. The row
// itself stays, and discardProposal uses this for a proposal whose row is still there after its
// delete.
QCoro::Task<platform::Result<void>> FriendContractService::withdrawOrDecline(FriendContract contract, bool decline) {
  const auto me = contractUserId();
  if (!me) co_return signedOutError();
  if (decline && *me != contract.row.signerId)
    co_return contractNotAllowed(QStringLiteral("Only the one asked to sign can decline this contract."));
  if (!decline && *me != contract.row.proposerId)
    co_return contractNotAllowed(QStringLiteral("Only the one who proposed this contract can withdraw it."));
  const QJsonObject body{{decline ? "declined_at" : "withdrawn_at", contractNowText()}};
  const QueryItems query{{QStringLiteral("id"), postgrest::eq(contract.id())}};
  const QByteArray bytes = platform::json::compact(body);
  platform::Result<void> done = co_await SharingService::shared().patch(kContractsTable, query, bytes);
  co_return done;
}

// ---- Proposing and signing

QCoro::Task<platform::Result<FriendContract>> FriendContractService::propose(
    QString signerId, std::vector<DraftLine> lines, platform::Date start, platform::Date end,
    std::optional<QString> message, QString proposalId) {
  // Saves in steps: look for an earlier save, post the contract row, post the lines, read it all
  // back. These first checks run before the first request, so a refusal here leaves nothing
  // behind.
  const auto me = contractUserId();
  if (!me) co_return contractServiceError(401, QStringLiteral("Sign in to write a contract."));
  if (lines.empty()) co_return contractServiceError(422, QStringLiteral("Pick at least one habit to put money on."));
  const platform::Error notSaved = contractServiceError(500, QStringLiteral("The contract didn't save."));
  if (!postgrest::isUuid(proposalId)) co_return notSaved;
  SharingService &sharing = SharingService::shared();

  // A try whose reply was lost may have saved the contract already.
  const auto earlier = co_await readContract(proposalId);
  // If the lookup fails, nothing is posted, since it is unknown whether the contract exists
  // already.
  if (!earlier) co_return earlier.error();
  FriendContract saved;
  if (earlier->has_value()) {
    // The stored row is used as it stands; signer, period and message from this call are not sent
    // again.
    saved = **earlier;
  } else {
    // The caller's id is stored as the row's id, which is what lets a retry find it. The period is
    // two bare dates, so the time zone is sent beside them.
    QJsonObject row{{"id", proposalId},
                    {"proposer_id", *me},
                    {"signer_id", signerId},
                    {"proposer_username", contractUserEmail()},
                    {"period_start", contractDayText(start)},
                    {"period_end", contractDayText(end)},
                    {"time_zone", QString::fromUtf8(QTimeZone::systemTimeZoneId())}};
    if (message && !message->isEmpty()) row.insert(QStringLiteral("message"), *message);
    const QByteArray bytes = platform::json::compact(row);
    const platform::Result<QByteArray> reply = co_await sharing.post(kContractsTable, bytes);
    if (!reply) co_return reply.error();
    const auto rows = decodeContractRows(*reply);
    // The saved row must come back in the reply, as its id is used for the lines and the final
    // read.
    if (!rows || rows->empty()) co_return notSaved;
    saved.row = rows->front();
  }

  // True for a new contract and for a retry after which just the row was saved. A retry that finds
  // lines skips the post, so habits and their money are not doubled.
  if (saved.lines.empty()) {
    QJsonArray body;
    // The lines travel as one array in one request, each tied to the saved contract's id.
    for (const DraftLine &line : lines) body.append(line.jsonObject(saved.id()));
    const QByteArray bytes = platform::json::compact(body);
    const platform::Result<QByteArray> linesReply = co_await sharing.post(kContractLinesTable, bytes);
    if (!linesReply) {
      // Lines and contract go together: the next try starts clean.
      const QueryItems byId{{QStringLiteral("id"), postgrest::eq(saved.id())}};
      const platform::Result<void> dropped = co_await sharing.remove(kContractsTable, byId);
      (void)dropped;
      // The caller gets the reason the lines failed, whatever became of the removal. If the
      // contract row is still there, a retry with the same id finds it without lines and posts
      // them.
      co_return linesReply.error();
    }
  }

  // The fresh read brings the lines as stored, with the ids that the drafts lack.
  const auto reread = co_await fetchContract(saved.id());
  if (reread) co_return *reread;
  // The contract is saved by now, so a failed read-back is still a success. Both lists are emptied
  // so that nothing from the earlier lookup passes as current; here, empty means not read back.
  saved.lines.clear();
  saved.signatures.clear();
  co_return saved;
}

QCoro::Task<platform::Result<void>> FriendContractService::sign(FriendContract contract, SignatureStrokes strokes) {
  const auto me = contractUserId();
  if (!me) co_return signedOutError();
  // Leaves out held_at, because holding is a separate step that hold() writes.
  const QJsonObject row{{"contract_id", contract.id()},
                        {"user_id", *me},
                        {"strokes", strokesJson(strokes)},
                        {"signed_at", contractNowText()}};
  const QByteArray bytes = platform::json::compact(QJsonArray{row});
  // Makes the post an upsert: signing again replaces the strokes and time in the user's existing
  // row instead of failing as a duplicate.
  const std::optional<QString> prefer = QStringLiteral("resolution=merge-duplicates");
  const platform::Result<QByteArray> reply = co_await SharingService::shared().post(kContractSignaturesTable, bytes, prefer);
  if (!reply) co_return reply.error();
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<void>> FriendContractService::hold(FriendContract contract) {
  const auto me = contractUserId();
  if (!me) co_return signedOutError();
  // Patches the user's own signature row, so sign must have stored one first. If no row matches,
  // nothing is written, and confirmSignatures then finds no held signature.
  const QueryItems query{{QStringLiteral("contract_id"), postgrest::eq(contract.id())},
                         {QStringLiteral("user_id"), postgrest::eq(*me)}};
  const QByteArray bytes = platform::json::compact(QJsonObject{{"held_at", contractNowText()}});
  platform::Result<void> done = co_await SharingService::shared().patch(kContractSignaturesTable, query, bytes);
  co_return done;
}

QCoro::Task<platform::Result<FriendContract>> FriendContractService::confirmSignatures(FriendContract contract) {
  const auto me = contractUserId();
  if (!me) co_return signedOutError();
  const auto reread = co_await fetchContract(contract.id());
  if (!reread)
    co_return contractError(QStringLiteral("Saved, but the contract couldn't be read back. Check your connection and "
                                           "submit again — it won't make a second one."));
  // Looks at the stored copy, not the contract passed in, and wants a held signature: strokes
  // without held_at are not enough.
  const auto own = reread->signature(me);
  if (!own || !own->held())
    co_return contractError(
        QStringLiteral("Your signature didn't stick on the server. Submit again — it won't make a second contract."));
  // A friend may sign later, so a contract with one passes with just the user's signature held.
  // When the house account is the signer, both must be held before this succeeds.
  if (isHouseAccount(reread->row.signerId) && !reread->bothHeld())
    co_return contractError(
        QStringLiteral("You're signed, but Vantry's countersignature didn't land. Submit again to retry the check."));
  co_return *reread;
}

QCoro::Task<bool> FriendContractService::discardProposal(FriendContract contract) {
  // Never throw away what the other side has signed, nor what cannot be checked.
  const auto current = co_await readContract(contract.id());
  // An unreadable contract is kept, but one that is not found goes on to the steps below.
  if (!current) co_return false;
  if (current->has_value()) {
    const FriendContract &c = **current;
    // A signature row from the signer is enough to stop here, even if it isn't held yet.
    if (c.bothHeld() || c.signature(c.row.signerId)) co_return false;
  }
  SharingService &sharing = SharingService::shared();
  // Takes away the user's own signature before the contract it points to. A signed-out user skips
  // this step.
  if (const auto me = contractUserId()) {
    const QueryItems own{{QStringLiteral("contract_id"), postgrest::eq(contract.id())},
                         {QStringLiteral("user_id"), postgrest::eq(*me)}};
    const platform::Result<void> unsigned_ = co_await sharing.remove(kContractSignaturesTable, own);
    (void)unsigned_;
  }
  const QueryItems byId{{QStringLiteral("id"), postgrest::eq(contract.id())}};
  const platform::Result<void> deleted = co_await sharing.remove(kContractsTable, byId);
  (void)deleted;
  // Acts as a fallback: if the delete left the row in place, it is marked withdrawn; if the row is
  // gone, the patch has nothing to match.
  const platform::Result<void> withdrawn = co_await withdrawOrDecline(contract, false);
  (void)withdrawn;
  // True means that the checks allowed the discard and the steps were tried. Their results are not
  // part of the answer.
  co_return true;
}

// ---- The text dump

QString FriendContractService::debugText(const FriendContract &contract, const std::optional<QString> &userId,
                                         const QString &otherName) {
  const FriendContractRow &r = contract.row;
  const auto shown = [](const std::optional<QString> &v) { return v.value_or(QStringLiteral("-")); };
  // Signed out, both sides are shown under otherName, because no id can match.
  const auto party = [&](const QString &id) { return userId && id == *userId ? QStringLiteral("me") : otherName; };
  const qint64 daily = contract.dailyCentsAllLines();
  QStringList out;
  out << QStringLiteral("CONTRACT ") + r.id;
  out << QStringLiteral("me: ") + userId.value_or(QStringLiteral("signed out"));
  out << QStringLiteral("proposer: %1  signer: %2").arg(r.proposerId, r.signerId);
  // The values go into one arg() call, which fills the places in a single pass. Chained calls
  // would treat a "%2" inside a stored text as a place to fill.
  out << QStringLiteral("window: %1 → %2 (%3 days, %4)")
             .arg(r.periodStart, r.periodEnd, QString::number(contract.dayCount()), r.timeZone.value_or(QStringLiteral("?")));
  out << QStringLiteral("state: %1  bothHeld: %2")
             .arg(caseName(contract.state(userId, platform::Date::now())),
                  contract.bothHeld() ? QStringLiteral("true") : QStringLiteral("false"));
  out << QStringLiteral("withdrawn: %1  declined: %2").arg(shown(r.withdrawnAt), shown(r.declinedAt));
  // Multiplies the daily amount by the contract's days: 500 cents a day over 7 days gives 3500
  // cents. It is one figure for the contract, not one per user.
  out << QStringLiteral("daily: %1  worst case: %2")
             .arg(contractMoneyText(daily), contractMoneyText(daily * contract.dayCount()));
  out << QStringLiteral("lines (%1):").arg(contract.lines.size());
  for (const FriendContractLine &l : contract.lines) {
    // Keeps "not set" apart from zero: a missing delay prints "-", a delay of 0 prints "0".
    const auto number = [](const std::optional<qint64> &v) {
      return v ? QString::number(*v) : QStringLiteral("-");
    };
    QStringList blocks;
    if (l.blockedItems)
      for (const QString &item : *l.blockedItems) blocks << item;
    // An empty block list prints nothing after "blocks=", while a line without a list prints "-".
    out << QStringLiteral("  · %1 %2 @ %3/day goal=%4 verify=%5 habit=%6 delay=%7 blockDelay=%8 blocks=%9")
               .arg(party(l.userId), l.habitName, contractMoneyText(l.rateCents), shown(l.habitGoal),
                    shown(l.verificationMethod), shown(l.habitId), number(l.editDelaySeconds),
                    number(l.blockDelaySeconds), l.blockedItems ? blocks.join(u',') : QStringLiteral("-"));
  }
  // Strokes are given as a count, so the drawing stays out of the dump; missing strokes and an
  // empty drawing both show 0.
  out << QStringLiteral("signatures (%1):").arg(contract.signatures.size());
  for (const FriendContractSignature &s : contract.signatures)
    out << QStringLiteral("  · %1 signed=%2 held=%3 strokes=%4")
               .arg(party(s.userId), shown(s.signedAt), shown(s.heldAt),
                    QString::number(s.strokes ? s.strokes->size() : 0));
  return out.join(u'\n');
}

}  // namespace vantry
