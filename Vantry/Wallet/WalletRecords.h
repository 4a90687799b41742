// The carrot wallet's value records: the wallet row, one booking, a habit
// commitment and one day's result for it. Amounts are cents of a carrot.
// Coding keys are the field names; the backend rows take them in snake_case
// with ISO 8601 dates, the local cache as they are with dates as seconds since
// 2001 (WalletCoding says which).
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Result.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

enum class CarrotTransactionType { deposit, withdrawal, commitment, refund, burn };
enum class HabitCommitmentStatus { active, settled, cancelled };
enum class HabitCommitmentOutcome { binary, proportional };

QString rawText(CarrotTransactionType t);
QString rawText(HabitCommitmentStatus s);
QString rawText(HabitCommitmentOutcome o);
// Case-sensitive; text that names no case gives none.
std::optional<CarrotTransactionType> carrotTransactionType(const QString &text);
std::optional<HabitCommitmentStatus> habitCommitmentStatus(const QString &text);
std::optional<HabitCommitmentOutcome> habitCommitmentOutcome(const QString &text);

struct WalletCoding {
  bool snakeCaseKeys = false;
  bool isoDates = false;  // else seconds since 2001-01-01
  static WalletCoding backend() { return {true, true}; }
  static WalletCoding local() { return {false, false}; }
};

struct CarrotWallet {
  QUuid id;
  QString userId;
  qint64 balanceCents = 0;
  platform::Date createdAt;
  platform::Date updatedAt;
  qint64 syncVersion = 1;

  QJsonObject toJson(WalletCoding coding) const;
  static platform::Result<CarrotWallet> fromJson(const QJsonObject &o, WalletCoding coding);
  bool operator==(const CarrotWallet &) const = default;  // for tests and the cache check
};

struct CarrotTransaction {
  QUuid id;
  QString userId;
  qint64 amountCents = 0;
  CarrotTransactionType type = CarrotTransactionType::deposit;
  std::optional<QString> referenceId;
  std::optional<QString> description;
  platform::Date createdAt;

  QJsonObject toJson(WalletCoding coding) const;
  static platform::Result<CarrotTransaction> fromJson(const QJsonObject &o, WalletCoding coding);
};

struct HabitCommitment {
  QUuid id;
  QString userId;
  QString habitName;
  qint64 carrotsAmountCents = 0;
  std::optional<qint64> month;
  std::optional<qint64> year;
  HabitCommitmentStatus status = HabitCommitmentStatus::active;
  qint64 daysHit = 0;
  qint64 daysMissed = 0;
  qint64 totalDays = 0;
  platform::Date createdAt;
  std::optional<platform::Date> periodStart;
  std::optional<platform::Date> periodEnd;
  std::optional<HabitCommitmentOutcome> outcomeMode;

  QJsonObject toJson(WalletCoding coding) const;
  static platform::Result<HabitCommitment> fromJson(const QJsonObject &o, WalletCoding coding);
};

struct DailyHabitLog {
  QUuid id;
  QUuid commitmentId;
  platform::Date date;
  bool hit = false;
  std::optional<QString> verifiedVia;
  platform::Date createdAt;

  QJsonObject toJson(WalletCoding coding) const;
  static platform::Result<DailyHabitLog> fromJson(const QJsonObject &o, WalletCoding coding);
};

}  // namespace vantry
