// The queue of recordings waiting to be graded: it keeps each user's jobs, sends them to the grading function when the network is up, retries and turns replies into verdicts.
#pragma once

#include "Verification/VerificationJob.h"

#include "platform/core/Observable.h"
#include <QCoroTask>
#include <QString>

namespace vantry {

class VerificationJobQueue : public platform::ObservableObject {
 public:
  static VerificationJobQueue &shared();
  static void resetSharedForTesting();

  // The queued jobs; the job record comes with the verification pipeline.
  platform::Published<int> jobCount{this, 0};
  // The queued and graded recordings.
  platform::Published<std::vector<VerificationJob>> jobs{this};

  // Loads the user's jobs, resets interrupted uploads, drops old finished jobs and starts polling.
  void start(const QString &userId);
  // Sends every pending job that is due, one after another.
  QCoro::Task<> drain();
};

}  // namespace vantry
