// The one owner of the user's habits inside the app: it restores them at start
// and sign-in, keeps them in category order, saves every change at once (the
// local habit file while someone is signed in, the "userHabits" user default
// while nobody is), pushes changes to the backend's habit rows and merges the
// backend's copy back in, repairs habits stored by older versions, and credits
// completions from evidence (recordings, steps, water, protein, meals,
// supplements, sleep). Every completion fans out to the completion history,
// the entry log, a celebration card, a notification and the widget snapshot.
//
// Contract: one process-wide instance on the main thread. File access runs
// synchronously on the local store's queue. Backend pushes are tasks started
// after the local save that nobody awaits; an update the backend did not
// answer stays in the habit service's error text and leaves the habit not
// sent (syncedWithServer false), so the next server sync sends it again. A push the backend refused is not sent again: the habit takes
// the backend's row back at once (or goes, when the backend holds none) and
// the refusal is told in words (lastWriteRefusal, and the installed hook). An operation that
// takes a habit id acts on the first habit with that id (an absent id matching
// an absent id) and does nothing when there is none.
#pragma once

#include "HabitTemplate.h"
#include "RecordingCreditOutcome.h"
#include "UserHabit.h"

#include "Habits/DietMeal.h"
#include "Habits/DayReport.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace platform {
class Pedometer;
struct PedometerData;
}  // namespace platform

namespace vantry {

class HabitController : public platform::ObservableObject {
 public:
  static HabitController &shared();
  // Tests: the next shared() builds a fresh controller (which loads at once).
  static void resetSharedForTesting();
  // Tests shorten the restore watchdog (8 seconds).
  static std::chrono::milliseconds restoreWatchdogDelay;

  // --- observed state ---
  platform::Published<std::vector<UserHabit>> habits{this};
  platform::Published<bool> isRestoringHabits{this, false};
  platform::Published<std::optional<qint64>> lastKnownHabitCount{this};
  platform::Published<std::optional<platform::Date>> stepListeningAnchor{this};
  platform::Published<std::optional<platform::Date>> lastLiveWindowCheck{this};
  platform::Published<bool> isScanningBestWindow{this, false};
  platform::Published<bool> isWatchingProtein{this, false};

  // A write of a habit row the backend refused, as the person hears of it.
  struct WriteRefusal {
    std::optional<QUuid> habitId;
    // "Your change to Diet wasn't saved", "Diet wasn't added", …
    QString headline;
    // The backend's refusal in words.
    QString reason;
    // What the habit shows now ("Diet shows what the server keeps."; empty when nothing changed here).
    QString shown;
    bool operator==(const WriteRefusal &) const = default;
  };
  platform::Published<std::optional<WriteRefusal>> lastWriteRefusal{this};
  // Who tells the person (the shell's error banner); installed at start-up.
  using WriteRefusalHook = std::function<void(const WriteRefusal &)>;
  static void installWriteRefusalHook(WriteRefusalHook hook);

  const std::vector<HabitTemplate> templates;
  const QString habitsKey = QStringLiteral("userHabits");
  const int maxVerificationAttemptsPerHabit = 100;

  ~HabitController() override;

  // --- store, restore and server sync (HabitController.cpp) ---
  void loadHabits();
  void saveHabits();
  int mergeGuestHabits();
  void resetForSignOut(const std::optional<QString> &userId);
  // Starts one merge with the backend; runServerSync is that task, for callers that await it.
  void syncFromServer();
  QCoro::Task<> runServerSync();
  // Before a sign-out, while habits the backend never confirmed remain: a
  // server sync, and a second one that sees the rows the first created
  // (resetForSignOut keeps those still unconfirmed).
  QCoro::Task<> pushBeforeSignOut();
  // How many server syncs are under way.
  int runningServerSyncs() const { return runningServerSyncs_; }
  QCoro::Task<> syncEntryLog(QString userId);
  void updateWaterWatching();
  void startWaterWatching();
  void assignMissingIds();
  void sortHabitsByCategory();
  void beginRestoring();
  void finishRestoring();
  bool isRestoreWatchdogRunning() const;
  void updateHabitCountHint(const QString &userId);
  void syncSleepTimesToAlarms();
  void syncAccessGates();

  struct MergeResult {
    std::vector<UserHabit> merged;
    std::vector<UserHabit> toCreate;
    std::vector<UserHabit> toUpdate;
    bool changed = false;
  };
  // Name-keyed merge of the local list with the server's; `completedToday` maps
  // lower-cased habit ids to today's completion time from the history.
  static MergeResult mergeServerHabits(const std::vector<UserHabit> &local, const std::vector<UserHabit> &server,
                                       const std::map<QString, platform::Date> &completedToday);
  static bool localHabitIsNewer(const UserHabit &local, const UserHabit &server);
  static void mergeTodayProgress(UserHabit &merged, const UserHabit &server);
  // The fields a habit row carries, taken from the server's copy `server`.
  static void takeServerRow(UserHabit &merged, const UserHabit &server);

  // One write of a habit row (HabitControllerRefusals.cpp): sent, and when the
  // backend refuses it, the habit shows what the backend holds and the
  // refusal is told.
  enum class RowWrite { create, update, remove };
  QCoro::Task<> sendRowWrite(RowWrite write, UserHabit habit);
  // Started and left to run, for pushes nobody awaits.
  void pushRowWrite(RowWrite write, const UserHabit &habit);

  // --- single habits (HabitControllerEdits.cpp) ---
  void addHabit(const UserHabit &habit);
  // What starts when a habit is added beyond the model (the tutorial's lessons
  // for it). The tutorial sits above the habit model, so the shell installs it
  // at start-up; until then adding a habit starts nothing more.
  using HabitAddedHook = std::function<void(const UserHabit &)>;
  static void installHabitAddedHook(HabitAddedHook hook);
  void updateHabit(const UserHabit &habit);
  void deleteHabit(const UserHabit &habit);
  UserHabit currentHabit(const UserHabit &habit) const;
  std::optional<UserHabit> dietHabit() const;

  // --- templates (HabitControllerTemplates.cpp) ---
  ConfigType configType(const UserHabit &habit) const;
  QString configPrompt(const UserHabit &habit) const;
  std::optional<qint64> fixedDailyMinutes(const UserHabit &habit) const;
  std::vector<VerificationMethod> templateVerificationOptions(const UserHabit &habit) const;
  std::vector<VerificationMethod> visibleVerificationMethods(const UserHabit &habit) const;
  void addHabitFromTemplate(const HabitTemplate &templ, const QString &configValue,
                            const VerificationMethod &verificationMethod, std::optional<qint64> stepGoal,
                            const std::optional<HabitLocation> &location,
                            const std::optional<ScreenTimeConfig> &screenTimeConfig);
  void applyTemplateRepairs();

  // --- completions and attempts (HabitControllerCompletion.cpp) ---
  void markHabitCompleted(const std::optional<QUuid> &habitId);
  void markHabitCompletedFromRecording(const std::optional<QUuid> &habitId, platform::Date date,
                                       const std::optional<QString> &detail);
  void recordVerificationAttempt(const std::optional<QUuid> &habitId, VerificationAttemptSource source, bool success,
                                 const QString &reason, const std::map<QString, QString> &metadata,
                                 platform::Date date);
  std::map<QString, double> entryTargetsByHabit() const;
  std::optional<UserHabit> habitWithId(const std::optional<QUuid> &id) const;
  bool hasHabitForTemplate(const HabitTemplate &templ) const;
  void pushHabitUpdate(const UserHabit &habit);
  void recordCompletionDay(const UserHabit &habit, platform::Date date);
  RecordingCreditOutcome creditRecording(const std::optional<QUuid> &habitId, const QString &reason,
                                         platform::Date recordedAt, std::optional<double> recordedSeconds,
                                         double earlierSecondsToday);

  // --- supplements and meals (HabitControllerSupplements.cpp) ---
  void setSupplementTaken(const QString &name, bool taken, const std::optional<QUuid> &habitId);
  void setSupplementList(const std::vector<QString> &items, const std::optional<QUuid> &habitId);
  void completeSupplementsIfAllTaken(const UserHabit &habit);
  void reconcileSupplementCompletion(const std::optional<QUuid> &habitId);
  void recordDietMeal(const DietMeal &meal, const std::optional<QUuid> &habitId);

  // --- sleep (HabitControllerSleep.cpp) ---
  void evaluateSleepHabit();

  // --- steps (HabitControllerSteps.cpp) ---
  void checkStepGoal(const UserHabit &habit);
  void refreshStepHabits();
  void updateLiveStepListening();
  void stopLiveStepListening();
  void queryRecentStepsForPage(const UserHabit &habit, std::function<void(qint64)> completion = {});
  void recordBestStepWindow(qint64 steps, size_t index, platform::Date end);
  void scanBestStepWindow(std::function<void(qint64 steps, platform::Date end)> completion);
  void queryTodayPedometerSteps(const UserHabit &habit);
  // (sum, first index) of the highest sum of `width` consecutive counts; the earliest wins a tie.
  static std::pair<qint64, size_t> bestWindowSum(const std::vector<qint64> &counts, int width);

  // --- water and protein (HabitControllerAmounts.cpp) ---
  QCoro::Task<> refreshWaterFromDayReports(QString userId);
  void applyWaterMilliliters(qint64 milliliters);
  void updateProteinWatching();
  void startProteinWatching();
  void applyProteinGrams(qint64 grams);
  std::optional<UserHabit> proteinHabit() const;

  // --- the clock (HabitControllerDay.cpp) ---
  void resetForNewDay();
  bool applyDueChanges(platform::Date time);

  // --- widget (HabitControllerWidget.cpp) ---
  void publishWidgetSnapshot();
  void syncSleepActivityAlertConfig();

 private:
  HabitController();
  friend struct std::default_delete<HabitController>;

  bool isSignedIn() const;
  std::optional<QString> signedInUserId() const;
  std::optional<size_t> indexOf(const std::optional<QUuid> &id) const;
  void setHabitAt(size_t index, const UserHabit &habit);
  void assignHabits(std::vector<UserHabit> list);
  void pushHabits(std::vector<UserHabit> list);
  // The merge step of a server sync; fills the rows to create and update.
  void applyWaterFromReports(const std::vector<DayReport> &reports, platform::Date now);
  void applyServerHabits(const std::vector<UserHabit> &server, std::vector<UserHabit> &toCreate,
                         std::vector<UserHabit> &toUpdate);

  // Steps.
  void readRecentSteps(platform::Date now, std::function<void(qint64)> deliver);
  void setRecentStepCount(qint64 steps, size_t index, platform::Date end);
  void handleLiveStepUpdate();
  void applyRecentStepsToStepHabits(qint64 steps, platform::Date end);
  void dayTotalCheck(std::optional<platform::PedometerData> data, qint64 goal, const UserHabit &habit);
  bool hasOpenStepHabit() const;

  std::unique_ptr<platform::Pedometer> pedometer_;
  std::unique_ptr<platform::Pedometer> livePedometer_;
  QTimer *restoreWatchdog_ = nullptr;
  int dayChangeObserver_ = 0;
  int runningServerSyncs_ = 0;
  // Work that waits for an answer checks this before touching the controller.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
