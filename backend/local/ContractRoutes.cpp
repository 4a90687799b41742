// The money contract tables: "friend_contracts", "friend_contract_lines",
// "friend_contract_signatures" (keyed on contract_id and user_id, so an upsert
// without on_conflict merges) and "friend_contract_exceptions". Only the two
// parties read a contract and its rows; the proposer writes the contract and
// its lines; a user writes only their own signature; only the proposer
// withdraws, only the signer declines; a day off is asked in the asker's name
// and decided only by the other party. Deleting a contract deletes its rows,
// and the house account's held signature is the backend's own.
#include "ContractRoutes.h"

#include "FakeBackend.h"

#include <map>

namespace fake {
namespace {

const QString kHouseAccountId = QStringLiteral("00000000-0000-4000-8000-000000000001");
QString contractText(const QJsonObject &row, const char *column) { return row.value(QLatin1String(column)).toString(); }
bool contractHas(const QJsonObject &row, const char *column) {
  const QJsonValue v = row.value(QLatin1String(column));
  return !v.isUndefined() && !v.isNull();
}

struct ContractTablesState {
  HouseCountersign mode = HouseCountersign::immediate;
  std::vector<QJsonObject> held;  // countersignatures a test has yet to grant
};
std::map<const FakeBackend *, ContractTablesState> &contractTableStates() {
  static std::map<const FakeBackend *, ContractTablesState> s;
  return s;
}

std::optional<QJsonObject> contractOf(FakeBackend &backend, const QString &contractId) {
  for (const QJsonObject &c : backend.tables().rows(QStringLiteral("friend_contracts")))
    if (contractText(c, "id") == contractId) return c;
  return std::nullopt;
}

RowRules::Check partyOfContract(FakeBackend &backend) {
  return [&backend](const QJsonObject &row, const QString &uid) {
    const auto c = contractOf(backend, contractText(row, "contract_id"));
    return c && !uid.isEmpty() && (contractText(*c, "proposer_id") == uid || contractText(*c, "signer_id") == uid);
  };
}

// The house's held signature for each contract with the house whose
// proposer's signature is held and that has none yet.
std::vector<QJsonObject> missingCountersignatures(FakeBackend &backend) {
  std::vector<QJsonObject> out;
  const auto &sigs = backend.tables().rows(QStringLiteral("friend_contract_signatures"));
  for (const QJsonObject &c : backend.tables().rows(QStringLiteral("friend_contracts"))) {
    if (contractText(c, "signer_id").toLower() != kHouseAccountId) continue;
    bool proposerHeld = false, houseSigned = false;
    for (const QJsonObject &s : sigs) {
      if (contractText(s, "contract_id") != contractText(c, "id")) continue;
      proposerHeld = proposerHeld || (contractText(s, "user_id") == contractText(c, "proposer_id") && contractHas(s, "held_at"));
      houseSigned = houseSigned || contractText(s, "user_id") == contractText(c, "signer_id");
    }
    if (!proposerHeld || houseSigned) continue;
    const QString now = postgrest::timestampNow();
    out.push_back(QJsonObject{{"contract_id", contractText(c, "id")}, {"user_id", contractText(c, "signer_id")},
                              {"strokes", QJsonValue::Null}, {"signed_at", now}, {"held_at", now}});
  }
  return out;
}

void countersign(FakeBackend &backend) {
  ContractTablesState &state = contractTableStates()[&backend];
  if (state.mode == HouseCountersign::withheld) return;
  for (const QJsonObject &sig : missingCountersignatures(backend)) {
    if (state.mode == HouseCountersign::immediate) {
      backend.tables().insert(QStringLiteral("friend_contract_signatures"), sig);
      continue;
    }
    const bool queued = std::any_of(state.held.begin(), state.held.end(), [&sig](const QJsonObject &h) {
      return h.value("contract_id") == sig.value("contract_id");
    });
    if (!queued) state.held.push_back(sig);
  }
}

// Rows of a deleted contract go with it.
void dropOrphans(FakeBackend &backend) {
  for (const char *child : {"friend_contract_lines", "friend_contract_signatures", "friend_contract_exceptions"}) {
    auto &rows = backend.tables().rows(QLatin1String(child));
    std::erase_if(rows, [&backend](const QJsonObject &r) { return !contractOf(backend, contractText(r, "contract_id")); });
  }
}

}  // namespace

void setHouseCountersign(FakeBackend &backend, HouseCountersign mode) {
  contractTableStates()[&backend].mode = mode;
  if (mode == HouseCountersign::immediate) countersign(backend);
}

int grantHouseCountersignatures(FakeBackend &backend) {
  ContractTablesState &state = contractTableStates()[&backend];
  const int n = int(state.held.size());
  for (const QJsonObject &sig : state.held) backend.tables().insert(QStringLiteral("friend_contract_signatures"), sig);
  state.held.clear();
  return n;
}

void installContractTables(FakeBackend &backend) {
  contractTableStates()[&backend] = ContractTablesState{};
  const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u','); };
  const RowRules::Check party = partyOfContract(backend);
  const RowRules::Check proposerOfContract = [&backend](const QJsonObject &row, const QString &uid) {
    const auto c = contractOf(backend, contractText(row, "contract_id"));
    return c && !uid.isEmpty() && contractText(*c, "proposer_id") == uid;
  };

  FakeTable &contracts = backend.tables().define(
      QStringLiteral("friend_contracts"),
      cols("id,proposer_id,signer_id,proposer_username,period_start,period_end,time_zone,message,created_at,"
           "withdrawn_at,declined_at"));
  const RowRules::Check eitherSide = RowRules::eitherOwner(QStringLiteral("proposer_id"), QStringLiteral("signer_id"));
  contracts.rules.read = eitherSide;
  contracts.rules.insert = [](const QJsonObject &row, const QString &uid) {
    return !uid.isEmpty() && contractText(row, "proposer_id") == uid && !contractHas(row, "withdrawn_at") &&
           !contractHas(row, "declined_at");
  };
  // Seen on the row before and after the change: a withdrawal is the proposer's, a refusal the signer's.
  contracts.rules.update = [](const QJsonObject &row, const QString &uid) {
    if (uid.isEmpty()) return false;
    if (contractHas(row, "withdrawn_at") && contractText(row, "proposer_id") != uid) return false;
    if (contractHas(row, "declined_at") && contractText(row, "signer_id") != uid) return false;
    return contractText(row, "proposer_id") == uid || contractText(row, "signer_id") == uid;
  };
  contracts.rules.remove = RowRules::owner(QStringLiteral("proposer_id"));
  contracts.rules.updatableColumns = cols("withdrawn_at,declined_at");
  contracts.afterWrite = [&backend] { dropOrphans(backend); };

  FakeTable &lines = backend.tables().define(
      QStringLiteral("friend_contract_lines"),
      cols("id,contract_id,user_id,habit_id,habit_name,habit_goal,verification_method,rate_cents,"
           "edit_delay_seconds,block_delay_seconds,blocked_items,created_at"));
  lines.rules = {party, proposerOfContract, RowRules::nobody(), proposerOfContract};

  FakeTable &signatures = backend.tables().define(QStringLiteral("friend_contract_signatures"),
                                                  cols("contract_id,user_id,strokes,signed_at,held_at"),
                                                  cols("contract_id,user_id"));
  const RowRules::Check own = RowRules::owner(QStringLiteral("user_id"));
  signatures.rules = {party, {}, own, own};
  signatures.rules.insert = [party, own](const QJsonObject &row, const QString &uid) {
    return own(row, uid) && party(row, uid);
  };
  signatures.rules.updatableColumns = cols("strokes,signed_at,held_at");
  signatures.afterWrite = [&backend] { countersign(backend); };

  FakeTable &exceptions = backend.tables().define(
      QStringLiteral("friend_contract_exceptions"),
      cols("id,contract_id,asker_id,answerer_id,asker_username,day,reason,created_at,decided_at,approved"));
  exceptions.defaults = QJsonObject{{"approved", false}};
  exceptions.onInsert = [&backend](QJsonObject &row) {
    if (const auto c = contractOf(backend, contractText(row, "contract_id")))
      row.insert(QStringLiteral("answerer_id"), contractText(row, "asker_id") == contractText(*c, "proposer_id")
                                                    ? contractText(*c, "signer_id")
                                                    : contractText(*c, "proposer_id"));
  };
  exceptions.rules.read = party;
  exceptions.rules.insert = [party](const QJsonObject &row, const QString &uid) {
    return party(row, uid) && contractText(row, "asker_id") == uid && !contractHas(row, "decided_at") &&
           !row.value(QStringLiteral("approved")).toBool();
  };
  exceptions.rules.update = [](const QJsonObject &row, const QString &uid) {
    return !uid.isEmpty() && contractText(row, "answerer_id") == uid && contractText(row, "asker_id") != uid;
  };
  exceptions.rules.remove = RowRules::nobody();
  exceptions.rules.updatableColumns = cols("decided_at,approved");
}

}  // namespace fake
