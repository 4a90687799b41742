// The money contract tables: "friend_contracts", "friend_contract_lines",
// "friend_contract_signatures" (keyed on contract_id and user_id, so an upsert
// without on_conflict merges) and "friend_contract_exceptions". Only the two
// parties read a contract and its rows; it is proposed to a friend or the
// house account; the proposer writes the contract and its lines, and a change
// of lines takes back the signer's hold; a user writes only their own
// signature; only the proposer withdraws, only the signer declines, and either
// is final. Once both parties hold it, the contract, its lines and signatures
// neither change nor go. A day off is asked in the asker's name, 3 a month,
// and decided only by the other party. Deleting a contract deletes its rows,
// and the house account's held signature is the backend's own.
#include "ContractRoutes.h"

#include "LocalBackend.h"

#include <algorithm>
#include <map>

namespace localbackend {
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
std::map<const LocalBackend *, ContractTablesState> &contractTableStates() {
  static std::map<const LocalBackend *, ContractTablesState> s;
  return s;
}

std::optional<QJsonObject> contractOf(LocalBackend &backend, const QString &contractId) {
  for (const QJsonObject &c : backend.tables().rows(QStringLiteral("friend_contracts")))
    if (contractText(c, "id") == contractId) return c;
  return std::nullopt;
}

// Both parties hold their signature of a contract neither withdrawn nor
// declined: it is live and stays as signed.
bool contractIsSigned(LocalBackend &backend, const QString &contractId) {
  const auto c = contractOf(backend, contractId);
  if (!c || contractHas(*c, "withdrawn_at") || contractHas(*c, "declined_at")) return false;
  bool proposer = false, signer = false;
  for (const QJsonObject &s : backend.tables().rows(QStringLiteral("friend_contract_signatures"))) {
    if (contractText(s, "contract_id") != contractId || !contractHas(s, "held_at")) continue;
    proposer = proposer || contractText(s, "user_id") == contractText(*c, "proposer_id");
    signer = signer || contractText(s, "user_id") == contractText(*c, "signer_id");
  }
  return proposer && signer;
}

// Still open to signatures and lines: neither withdrawn, declined nor held by both.
bool contractIsOpen(LocalBackend &backend, const QString &contractId) {
  const auto c = contractOf(backend, contractId);
  return c && !contractHas(*c, "withdrawn_at") && !contractHas(*c, "declined_at") &&
         !contractIsSigned(backend, contractId);
}

// The signer held other lines than these: a change of lines takes their hold back.
void unholdSigner(LocalBackend &backend, const QString &contractId) {
  const auto c = contractOf(backend, contractId);
  if (!c) return;
  for (QJsonObject &s : backend.tables().rows(QStringLiteral("friend_contract_signatures")))
    if (contractText(s, "contract_id") == contractId &&
        contractText(s, "user_id") == contractText(*c, "signer_id") && contractHas(s, "held_at"))
      s.insert(QStringLiteral("held_at"), QJsonValue::Null);
}

// Days off: 3 a calendar month per asker over all their contracts; pending and approved asks count.
std::optional<QueryError> overDayOffAllowance(LocalBackend &backend, const std::vector<QJsonObject> &added) {
  std::vector<QJsonObject> all = backend.tables().rows(QStringLiteral("friend_contract_exceptions"));
  all.insert(all.end(), added.begin(), added.end());
  for (const QJsonObject &ask : added) {
    if (!contractHas(ask, "day")) continue;
    const QString month = contractText(ask, "day").left(7);
    const auto counts = [&](const QJsonObject &e) {
      return contractText(e, "asker_id") == contractText(ask, "asker_id") && contractHas(e, "day") &&
             contractText(e, "day").left(7) == month &&
             (!contractHas(e, "decided_at") || e.value(QLatin1String("approved")).toBool());
    };
    if (std::count_if(all.begin(), all.end(), counts) > 3)
      return QueryError{400, QStringLiteral("23514"), QStringLiteral("at most 3 days off a month")};
  }
  return std::nullopt;
}

RowRules::Check partyOfContract(LocalBackend &backend) {
  return [&backend](const QJsonObject &row, const QString &uid) {
    const auto c = contractOf(backend, contractText(row, "contract_id"));
    return c && !uid.isEmpty() && (contractText(*c, "proposer_id") == uid || contractText(*c, "signer_id") == uid);
  };
}

// The house's held signature for each contract with the house whose
// proposer's signature is held and that has none yet.
std::vector<QJsonObject> missingCountersignatures(LocalBackend &backend) {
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

void countersign(LocalBackend &backend) {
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
void dropOrphans(LocalBackend &backend) {
  for (const char *child : {"friend_contract_lines", "friend_contract_signatures", "friend_contract_exceptions"}) {
    auto &rows = backend.tables().rows(QLatin1String(child));
    std::erase_if(rows, [&backend](const QJsonObject &r) { return !contractOf(backend, contractText(r, "contract_id")); });
  }
}

}  // namespace

void setHouseCountersign(LocalBackend &backend, HouseCountersign mode) {
  contractTableStates()[&backend].mode = mode;
  if (mode == HouseCountersign::immediate) countersign(backend);
}

int grantHouseCountersignatures(LocalBackend &backend) {
  ContractTablesState &state = contractTableStates()[&backend];
  const int n = int(state.held.size());
  for (const QJsonObject &sig : state.held) backend.tables().insert(QStringLiteral("friend_contract_signatures"), sig);
  state.held.clear();
  return n;
}

void installContractTables(LocalBackend &backend) {
  contractTableStates()[&backend] = ContractTablesState{};
  const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u','); };
  const RowRules::Check party = partyOfContract(backend);
  const RowRules::Check proposerOfContract = [&backend](const QJsonObject &row, const QString &uid) {
    const auto c = contractOf(backend, contractText(row, "contract_id"));
    return c && !uid.isEmpty() && contractText(*c, "proposer_id") == uid;
  };

  LocalTable &contracts = backend.tables().define(
      QStringLiteral("friend_contracts"),
      cols("id,proposer_id,signer_id,proposer_username,period_start,period_end,time_zone,message,created_at,"
           "withdrawn_at,declined_at"));
  const RowRules::Check eitherSide = RowRules::eitherOwner(QStringLiteral("proposer_id"), QStringLiteral("signer_id"));
  contracts.rules.read = eitherSide;
  // Proposed to a friend or to the house account.
  contracts.rules.insert = [&backend](const QJsonObject &row, const QString &uid) {
    const QString signer = contractText(row, "signer_id");
    return !uid.isEmpty() && contractText(row, "proposer_id") == uid && !contractHas(row, "withdrawn_at") &&
           !contractHas(row, "declined_at") &&
           (signer.toLower() == kHouseAccountId || RowRules::areFriends(backend, uid, signer));
  };
  // Changed only while neither held by both nor withdrawn or declined, so either is final.
  contracts.rules.update = [&backend](const QJsonObject &row, const QString &uid) {
    return !uid.isEmpty() &&
           (contractText(row, "proposer_id") == uid || contractText(row, "signer_id") == uid) &&
           !contractHas(row, "withdrawn_at") && !contractHas(row, "declined_at") &&
           !contractIsSigned(backend, contractText(row, "id"));
  };
  // A withdrawal is the proposer's, a refusal the signer's.
  contracts.rules.updateCheck = [](const QJsonObject &row, const QString &uid) {
    if (uid.isEmpty()) return false;
    if (contractHas(row, "withdrawn_at") && contractText(row, "proposer_id") != uid) return false;
    if (contractHas(row, "declined_at") && contractText(row, "signer_id") != uid) return false;
    return contractText(row, "proposer_id") == uid || contractText(row, "signer_id") == uid;
  };
  contracts.rules.remove = [&backend](const QJsonObject &row, const QString &uid) {
    return !uid.isEmpty() && contractText(row, "proposer_id") == uid &&
           !contractIsSigned(backend, contractText(row, "id"));
  };
  contracts.rules.updatableColumns = cols("withdrawn_at,declined_at");
  contracts.afterWrite = [&backend] { dropOrphans(backend); };

  LocalTable &lines = backend.tables().define(
      QStringLiteral("friend_contract_lines"),
      cols("id,contract_id,user_id,habit_id,habit_name,habit_goal,verification_method,rate_cents,"
           "edit_delay_seconds,block_delay_seconds,blocked_items,created_at"));
  const auto notHeldByBoth = [&backend](const QJsonObject &row) {
    return !contractIsSigned(backend, contractText(row, "contract_id"));
  };
  // The proposer's, each on a party's habit, while the contract is not held by both.
  const RowRules::Check proposerWhileUnsigned = [proposerOfContract, notHeldByBoth](const QJsonObject &row,
                                                                                    const QString &uid) {
    return proposerOfContract(row, uid) && notHeldByBoth(row);
  };
  lines.rules = {party, proposerWhileUnsigned, RowRules::nobody(), proposerWhileUnsigned};
  lines.rules.insert = [proposerOfContract, &backend](const QJsonObject &row, const QString &uid) {
    const auto c = contractOf(backend, contractText(row, "contract_id"));
    const QString lineUser = contractText(row, "user_id");
    return proposerOfContract(row, uid) && contractIsOpen(backend, contractText(row, "contract_id")) &&
           (!contractHas(row, "user_id") || (c && (lineUser == contractText(*c, "proposer_id") ||
                                                   lineUser == contractText(*c, "signer_id"))));
  };
  lines.afterChange = [&backend](const QJsonObject &row) {
    unholdSigner(backend, contractText(row, "contract_id"));
  };

  LocalTable &signatures = backend.tables().define(QStringLiteral("friend_contract_signatures"),
                                                  cols("contract_id,user_id,strokes,signed_at,held_at"),
                                                  cols("contract_id,user_id"));
  const RowRules::Check own = RowRules::owner(QStringLiteral("user_id"));
  const RowRules::Check ownWhileUnsigned = [own, notHeldByBoth](const QJsonObject &row, const QString &uid) {
    return own(row, uid) && notHeldByBoth(row);
  };
  // A signature goes on, or changes, only while the contract is open.
  const RowRules::Check ownWhileOpen = [own, &backend](const QJsonObject &row, const QString &uid) {
    return own(row, uid) && contractIsOpen(backend, contractText(row, "contract_id"));
  };
  signatures.rules = {party, {}, ownWhileOpen, ownWhileUnsigned};
  signatures.rules.insert = [party, ownWhileOpen](const QJsonObject &row, const QString &uid) {
    return ownWhileOpen(row, uid) && party(row, uid);
  };
  signatures.rules.updateCheck = own;
  signatures.rules.updatableColumns = cols("strokes,signed_at,held_at");
  signatures.afterWrite = [&backend] { countersign(backend); };

  LocalTable &exceptions = backend.tables().define(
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
  // Decided once: a decided day off stays as decided.
  const RowRules::Check answerer = [](const QJsonObject &row, const QString &uid) {
    return !uid.isEmpty() && contractText(row, "answerer_id") == uid && contractText(row, "asker_id") != uid;
  };
  exceptions.rules.update = [answerer](const QJsonObject &row, const QString &uid) {
    return answerer(row, uid) && !contractHas(row, "decided_at");
  };
  exceptions.rules.updateCheck = answerer;
  exceptions.rules.remove = RowRules::nobody();
  exceptions.checkAdded = [&backend](const std::vector<QJsonObject> &added, const QString &) {
    return overDayOffAllowance(backend, added);
  };
  exceptions.rules.updatableColumns = cols("decided_at,approved");

  // A removed friendship ends what was pending between the two: an undecided
  // waiver ask is answered "not now"; a proposal neither has both held is
  // withdrawn when its proposer ended the friendship, declined otherwise.
  backend.tables().find(QStringLiteral("friends"))->afterRemove = [&backend](const QJsonObject &gone,
                                                                            const QString &uid) {
    const QString a = contractText(gone, "user_id"), b = contractText(gone, "friend_id");
    if (RowRules::areFriends(backend, a, b)) return;
    const auto between = [&](const QJsonObject &row, const char *x, const char *y) {
      const QString p = contractText(row, x), q = contractText(row, y);
      return (p == a && q == b) || (p == b && q == a);
    };
    const QString now = postgrest::timestampNow();
    std::vector<QJsonObject> waivers, contracts;
    for (QJsonObject &w : backend.tables().rows(QStringLiteral("delay_waivers")))
      if (between(w, "from_user_id", "to_user_id") && !contractHas(w, "decided_at") &&
          contractText(w, "from_user_id") != contractText(w, "to_user_id")) {
        w.insert(QStringLiteral("decided_at"), now);
        w.insert(QStringLiteral("approved"), false);
        waivers.push_back(w);
      }
    for (QJsonObject &c : backend.tables().rows(QStringLiteral("friend_contracts")))
      if (between(c, "proposer_id", "signer_id") && !contractHas(c, "withdrawn_at") &&
          !contractHas(c, "declined_at") && !contractIsSigned(backend, contractText(c, "id"))) {
        c.insert(contractText(c, "proposer_id") == uid ? QStringLiteral("withdrawn_at") : QStringLiteral("declined_at"),
                 now);
        contracts.push_back(c);
      }
    // Announced to both parties as any change of those rows is.
    for (const auto &[table, changed] : {std::pair{"delay_waivers", &waivers}, std::pair{"friend_contracts", &contracts}})
      if (const auto &announce = backend.tables().find(QLatin1String(table))->afterChange)
        for (const QJsonObject &row : *changed) announce(row);
  };
}

}  // namespace localbackend
