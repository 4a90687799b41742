// One item of a friend chat thread: a poke, an ask to skip a delay or its
// answer, a contract, or a day-off ask or its answer; with a stable text id,
// a time, the merge of the four kinds of rows into one thread, and the texts
// the thread derives from them.
#pragma once

#include "Habits/DelayWaiver.h"
#include "Social/FriendContract.h"
#include "Social/Poke.h"

#include "platform/core/Date.h"

#include <QString>

#include <variant>
#include <vector>

namespace vantry {

struct FriendChatEntry {
  enum class Kind { poke, waiver, waiverAnswer, contract, exception, exceptionAnswer };
  Kind kind = Kind::poke;
  std::variant<Poke, DelayWaiver, FriendContract, FriendContractException> payload;

  static FriendChatEntry ofPoke(Poke p) { return {Kind::poke, std::move(p)}; }
  static FriendChatEntry ofWaiver(DelayWaiver w, bool answer) {
    return {answer ? Kind::waiverAnswer : Kind::waiver, std::move(w)};
  }
  static FriendChatEntry ofContract(FriendContract c) { return {Kind::contract, std::move(c)}; }
  static FriendChatEntry ofException(FriendContractException e, bool answer) {
    return {answer ? Kind::exceptionAnswer : Kind::exception, std::move(e)};
  }

  const Poke &poke() const { return std::get<Poke>(payload); }
  const DelayWaiver &waiver() const { return std::get<DelayWaiver>(payload); }
  const FriendContract &contract() const { return std::get<FriendContract>(payload); }
  const FriendContractException &exception() const { return std::get<FriendContractException>(payload); }

  // "poke.<id>", "waiver.<id>", "waiver.answer.<id>", "contract.<id>", "exception.<id>", "exception.answer.<id>".
  QString id() const;
  // From the row's timestamps; the distant past when none reads.
  platform::Date date() const;
  // The user id whose side the entry is drawn on (sender, asker, answerer or proposer).
  const QString &sideUserId() const;

  bool operator==(const FriendChatEntry &) const = default;

  // Every row once (a decided ask twice: the ask and its answer), earliest first, equal times by id.
  static std::vector<FriendChatEntry> timeline(const std::vector<Poke> &pokes, const std::vector<DelayWaiver> &waivers,
                                               const std::vector<FriendContract> &contracts,
                                               const std::vector<FriendContractException> &exceptions);
  // "Today", "Yesterday", "4 March", or "31 December 2023" in another year (current calendar).
  static QString dayLabel(platform::Date date, platform::Date now);
  static QString waiverAnswerLine(bool approved, bool answeredByMe, const QString &friendName);
};

}  // namespace vantry
