// Money contracts between two users (or a user and the house account): the
// rows of the four contract tables as value records, a whole contract, what
// follows from one (its days, state and lines in force) and the terms a habit
// is put under contract with. Rows decode strictly: a missing or mistyped
// required value fails the row, and one bad row fails the array it is in.
#pragma once

#include "platform/core/Date.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct UserHabit;
struct FilterBlockSet;

// The backend user that stands for the app itself, shown as "Vantry".
inline constexpr QLatin1StringView kHouseAccountId{"00000000-0000-4000-8000-000000000001"};
bool isHouseAccount(const QString &userId);  // compared in lower case

// The monthly allowance of day-off requests per user.
inline constexpr int kContractExceptionsPerMonth = 3;

struct SignaturePoint {
  double x = 0;  // fractions of the drawing area, never clamped
  double y = 0;
  bool operator==(const SignaturePoint &) const = default;
  static std::optional<SignaturePoint> fromJson(const QJsonValue &value, QString *error = nullptr);
};
using SignatureStroke = std::vector<SignaturePoint>;
using SignatureStrokes = std::vector<SignatureStroke>;
QJsonArray strokesJson(const SignatureStrokes &strokes);
std::optional<SignatureStrokes> strokesFromJson(const QJsonValue &value, QString *error = nullptr);

struct FriendContractRow {
  QString id;
  QString proposerId;
  QString signerId;
  std::optional<QString> proposerUsername;
  QString periodStart;
  QString periodEnd;
  std::optional<QString> timeZone;
  std::optional<QString> message;
  std::optional<QString> createdAt;
  std::optional<QString> withdrawnAt;
  std::optional<QString> declinedAt;

  bool operator==(const FriendContractRow &) const = default;
  static std::optional<FriendContractRow> fromJson(const QJsonValue &value, QString *error = nullptr);
};

struct FriendContractLine {
  QString id;
  QString contractId;
  QString userId;
  std::optional<QString> habitId;
  QString habitName;
  std::optional<QString> habitGoal;
  std::optional<QString> verificationMethod;
  qint64 rateCents = 0;
  std::optional<qint64> editDelaySeconds;
  std::optional<qint64> blockDelaySeconds;
  std::optional<std::vector<QString>> blockedItems;

  bool operator==(const FriendContractLine &) const = default;
  static std::optional<FriendContractLine> fromJson(const QJsonValue &value, QString *error = nullptr);
};

struct FriendContractSignature {
  QString contractId;
  QString userId;
  std::optional<SignatureStrokes> strokes;
  std::optional<QString> signedAt;
  std::optional<QString> heldAt;

  bool held() const { return heldAt.has_value(); }
  bool operator==(const FriendContractSignature &) const = default;
  static std::optional<FriendContractSignature> fromJson(const QJsonValue &value, QString *error = nullptr);
};

struct FriendContractException {
  QString id;
  QString contractId;
  QString askerId;
  QString answererId;
  std::optional<QString> askerUsername;
  QString day;
  std::optional<QString> reason;
  std::optional<QString> createdAt;
  std::optional<QString> decidedAt;
  bool approved = false;

  bool operator==(const FriendContractException &) const = default;
  static std::optional<FriendContractException> fromJson(const QJsonValue &value, QString *error = nullptr);
  // "Tuesday 4 March off", or the stored text when it is not a day.
  QString dayText() const;
  static QString decisionText(bool approved, bool decidedByViewer, const QString &otherName);
};

// A whole array of rows, or nothing when any row fails.
std::optional<std::vector<FriendContractRow>> decodeContractRows(const QByteArray &body);
std::optional<std::vector<FriendContractLine>> decodeContractLines(const QByteArray &body);
std::optional<std::vector<FriendContractSignature>> decodeContractSignatures(const QByteArray &body);
std::optional<std::vector<FriendContractException>> decodeContractExceptions(const QByteArray &body);

enum class FriendContractState { withdrawn, declined, yourTurn, waitingOnThem, live, ended };
QString caseName(FriendContractState state);  // "yourTurn" …
QString stateLabel(FriendContractState state, const QString &otherName);

struct FriendContract {
  FriendContractRow row;
  std::vector<FriendContractLine> lines;
  std::vector<FriendContractSignature> signatures;

  const QString &id() const { return row.id; }
  bool operator==(const FriendContract &) const = default;

  std::optional<platform::Date> startDate() const;
  std::optional<platform::Date> endDate() const;
  int dayCount() const;
  std::optional<std::pair<platform::Date, platform::Date>> dateRange() const;
  bool bothHeld() const;
  std::optional<FriendContractSignature> signature(const std::optional<QString> &userId) const;
  FriendContractState state(const std::optional<QString> &userId, platform::Date at) const;
  qint64 worstCaseCents(const std::optional<QString> &userId) const;
  qint64 dailyCentsAllLines() const;
  // The habits its lines hold, each once and alphabetically: "Reading", "Diet
  // and Reading", "Diet, Reading and Water"; empty without lines.
  QString habitsText() const;
};

// Contract days: "yyyy-MM-dd" in the local zone; a longer text is read by its first 10 characters.
std::optional<platform::Date> contractDay(const QString &text);
QString contractDayText(platform::Date day);

struct ContractLineInForce {
  FriendContract contract;
  FriendContractLine line;
};
std::vector<FriendContract> contractLinesInForce(const std::vector<FriendContract> &contracts,
                                                 const std::optional<QString> &userId, platform::Date at);
std::vector<ContractLineInForce> liveContractLines(const std::vector<FriendContract> &contracts,
                                                   const std::optional<QString> &userId, platform::Date at);
int liveContractHabitCount(const std::vector<FriendContract> &contracts, const std::optional<QString> &userId,
                           platform::Date at);
qint64 liveContractRateCentsTotal(const std::vector<FriendContract> &contracts,
                                  const std::optional<QString> &userId, platform::Date at);
int exceptionsLeftThisMonth(const std::vector<FriendContractException> &exceptions,
                            const std::optional<QString> &userId, platform::Date at);

struct ContractHabitTerms {
  qint64 editDelaySeconds = 0;
  std::optional<qint64> blockDelaySeconds;
  std::optional<std::vector<QString>> blockedItems;

  bool operator==(const ContractHabitTerms &) const = default;
  static ContractHabitTerms current(const UserHabit &habit, const FilterBlockSet &blockSet);
  // "Delay 30 min · Blocks Adult sites, VPNs +3"
  static QString summaryText(qint64 editDelaySeconds, std::optional<qint64> blockDelaySeconds,
                             const std::optional<std::vector<QString>> &blockedItems);
};
std::vector<QString> contractBlockedItems(const FilterBlockSet &blockSet);

// Texts shared by every contract screen.
QString contractMoneyText(qint64 cents);
QString contractRateSummaryText(qint64 centsPerDay, int days, qint64 worstCaseCents);
// A contract card's name to a screen reader: its title with the habits it is
// for ("You proposed a contract for Reading and Diet"), then its other lines.
QString contractCardName(const QString &title, const FriendContract &contract, const QStringList &lines);
QString contractWindowText(std::optional<platform::Date> start, std::optional<platform::Date> end);
QString contractWindowPhrase(std::optional<platform::Date> start, std::optional<platform::Date> end);
QString contractPromiseOpeningText(std::optional<platform::Date> start, std::optional<platform::Date> end);
QString exceptionExplainerText(const QString &otherName);
QString exceptionsLeftText(int count);
QString underContractSummaryText(int habitCount, qint64 cents);

}  // namespace vantry
