// The one client of the four contract tables: reads contracts with their
// lines and signatures (three requests plus further pages past 500 rows),
// day-off requests, and the writes of proposing, signing, holding, confirming,
// withdrawing, declining and deciding. Reads never fail: they give empty or
// absent results. Writes return the backend client's errors or the service's
// own (domain "FriendContractService"). Main thread only.
#pragma once

#include "Backend/PostgrestQuery.h"
#include "Social/FriendContract.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace vantry {

class FriendContractService : public platform::ObservableObject {
 public:
  static FriendContractService &shared();
  static void resetSharedForTesting();

  platform::Published<std::vector<FriendContract>> mine{this};  // newest first
  // True once a read of `mine` succeeded (or no one is signed in).
  platform::Published<bool> loadedMine{this, false};

  // One habit line of a contract being proposed.
  struct DraftLine {
    QString userId;
    std::optional<QString> habitId;
    QString habitName;
    std::optional<QString> habitGoal;
    std::optional<QString> verificationMethod;
    qint64 rateCents = 0;
    std::optional<ContractHabitTerms> terms;

    QString id() const { return userId + u'.' + habitId.value_or(habitName); }
    QJsonObject jsonObject(const QString &contractId) const;
    bool operator==(const DraftLine &) const = default;
  };

  // The signed-in user as user defaults hold them now (read at every use, never cached).
  static std::optional<QString> currentUserId();
  static QString currentUserEmail();

  static platform::Error contractError(const QString &sentence);  // code 409
  static const platform::Error &signedOutError();
  // A fresh id for a proposal; the draft keeps it, so a retry finds what an earlier try saved.
  static QString newProposalId();

  // ---- Reads
  QCoro::Task<> fetchMine();
  // The reads below fail with the request's error (TransportError.h tells a
  // server that gave no answer); rows that do not decode read as none.
  QCoro::Task<platform::Result<std::vector<FriendContract>>> fetchContractsWithFriend(QString friendId);
  QCoro::Task<std::optional<FriendContract>> fetchContract(QString contractId);
  QCoro::Task<platform::Result<std::vector<FriendContractLine>>> fetchLines(std::vector<QString> contractIds);
  QCoro::Task<platform::Result<std::vector<FriendContractSignature>>> fetchSignatures(std::vector<QString> contractIds);
  QCoro::Task<platform::Result<std::vector<FriendContractException>>> fetchExceptionsForContracts(
      std::vector<FriendContract> contracts);
  QCoro::Task<std::vector<FriendContractException>> fetchMyExceptions();
  // The same, with none when the request or the reply failed (a count that is unknown).
  QCoro::Task<std::optional<std::vector<FriendContractException>>> loadMyExceptions();

  // ---- Day off, withdrawing and declining
  QCoro::Task<platform::Result<void>> requestException(FriendContract contract, platform::Date day,
                                                       std::optional<QString> reason);
  QCoro::Task<platform::Result<void>> decideException(FriendContractException exception, bool approved);
  QCoro::Task<platform::Result<void>> withdrawOrDecline(FriendContract contract, bool decline);

  // ---- Proposing and signing
  // Inserts the contract under `proposalId` (a UUID) unless an earlier try
  // already saved it, then its lines unless it already has them.
  QCoro::Task<platform::Result<FriendContract>> propose(QString signerId, std::vector<DraftLine> lines,
                                                        platform::Date start, platform::Date end,
                                                        std::optional<QString> message, QString proposalId);
  QCoro::Task<platform::Result<void>> sign(FriendContract contract, SignatureStrokes strokes);
  QCoro::Task<platform::Result<void>> hold(FriendContract contract);
  QCoro::Task<platform::Result<FriendContract>> confirmSignatures(FriendContract contract);
  // Deletes a replaced proposal and marks it withdrawn, unless the other side
  // has signed it or it cannot be read (then it is kept: true means discarded).
  QCoro::Task<bool> discardProposal(FriendContract contract);

  // The plain-text account the contract page copies.
  static QString debugText(const FriendContract &contract, const std::optional<QString> &userId,
                           const QString &otherName);

  static constexpr int kBatchLimit = 500;

 private:
  // The contract as the backend holds it; a failed read is an error, a missing row none.
  QCoro::Task<platform::Result<std::optional<FriendContract>>> readContract(QString contractId);
  // Contracts with their lines and signatures (left empty when their read
  // failed, unless it got no answer: then the whole read fails so).
  QCoro::Task<platform::Result<std::vector<FriendContract>>> readContracts(QueryItems query);
  QCoro::Task<platform::Result<QByteArray>> getAllPages(QString table, QueryItems query);
};

}  // namespace vantry
