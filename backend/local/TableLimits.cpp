// Bounds the database's check constraints and statement triggers keep: every
// text value at most 10,000 characters unless its column is named below, and
// no insert larger than the app ever sends (one row; a contract's lines).
#include "LocalBackend.h"

namespace localbackend {

void installTableLimits(LocalBackend &backend) {
  const std::map<QString, std::map<QString, int>> named{
      {QStringLiteral("profiles"), {{"username", 320}}},
      {QStringLiteral("friend_requests"), {{"from_username", 320}, {"to_username", 320}}},
      {QStringLiteral("friends"),
       {{"user_username", 320}, {"friend_username", 320}, {"user_nickname", 200}, {"friend_nickname", 200}}},
      {QStringLiteral("pokes"),
       {{"from_username", 320}, {"habit_id", 100}, {"habit_name", 2000}, {"message", 4000}}},
      {QStringLiteral("delay_waivers"),
       {{"from_username", 320},
        {"target", 600},
        {"subject", 1000},
        {"detail", 4000},
        {"lands_at", 64},
        {"message", 4000}}},
      {QStringLiteral("feedback_messages"), {{"user_email", 320}}},
      {QStringLiteral("friend_contracts"),
       {{"proposer_username", 320},
        {"period_start", 64},
        {"period_end", 64},
        {"time_zone", 100},
        {"message", 4000}}},
      {QStringLiteral("friend_contract_lines"),
       {{"habit_id", 100}, {"habit_name", 1000}, {"habit_goal", 1000}, {"verification_method", 200}}},
      {QStringLiteral("friend_contract_exceptions"),
       {{"asker_username", 320}, {"day", 64}, {"reason", 4000}}},
  };
  const std::map<QString, int> batches{{QStringLiteral("friend_requests"), 1},
                                       {QStringLiteral("pokes"), 1},
                                       {QStringLiteral("delay_waivers"), 1},
                                       {QStringLiteral("feedback_messages"), 1},
                                       {QStringLiteral("friend_contracts"), 1},
                                       {QStringLiteral("friend_contract_lines"), 100},
                                       {QStringLiteral("friend_contract_signatures"), 1},
                                       {QStringLiteral("friend_contract_exceptions"), 1},
                                       {QStringLiteral("wallets"), 1}};
  for (auto &[name, table] : backend.tables().all()) {
    table.textBound = 10000;
    if (const auto it = named.find(name); it != named.end()) table.textBounds = it->second;
    if (const auto it = batches.find(name); it != batches.end()) table.maxInsertRows = it->second;
  }
}

}  // namespace localbackend
