// The QA tool's view model: the items of one configuration as the screens
// draw them, the tester's queue tab and on-screen verdicts, and every change
// a screen makes, handed to the configuration's sync engine one at a time.
// Main thread only. Several may exist for one configuration; they share the
// engine and the client, and each keeps its own tab, overrides and memo.
#pragma once

#include "ShinglesKit/core/ShingleItem.h"
#include "ShinglesKit/core/ShinglesConfig.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"
#include "platform/ui/Color.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace shingles {

// "No GitHub PAT configured. Set one in Dev Features → Set GitHub PAT."
namespace SubmitError {
inline constexpr const char *kDomain = "SubmitError";
enum Code { noPAT = 1 };
platform::Error makeNoPAT();
}  // namespace SubmitError

// The colour rows give a work kind: the theme's success colour for iterate,
// none for the others.
std::optional<ui::Color> workKindTint(ShingleWorkKind kind);

class ShinglesViewModel : public platform::ObservableObject {
 public:
  // The tabs in screen order; each lists the folder of the same name.
  enum class QueueTab { human, agent, done, queue };
  static constexpr QueueTab kAllTabs[] = {QueueTab::human, QueueTab::agent, QueueTab::done, QueueTab::queue};
  static QString rawValue(QueueTab tab);
  static std::optional<QueueTab> queueTabFromRaw(const QString &raw);
  static ShingleFolder folder(QueueTab tab);

  // A verdict given on screen and not yet written into the item.
  struct VerdictOverride {
    ShingleVerdict verdict = ShingleVerdict::pending();
    std::optional<QString> notes;
    QStringList imageUrls;
    bool operator==(const VerdictOverride &) const = default;
  };

  // Starts a sync (or asks the running one for another).
  explicit ShinglesViewModel(ShinglesConfig config);

  const ShinglesConfig config;
  // The configuration's shared client and engine.
  GitHubShinglesClient &client() const;
  SyncEngine &engine() const;

  // --- tabs and lists ---
  QueueTab currentTab() const { return (observed(), currentTab_); }
  // Also makes the engine list the done folder exactly while `done` is shown.
  void setCurrentTab(QueueTab tab);
  QCoro::Task<> selectTab(QueueTab tab);
  // Waiting for a tester; while no token is set and nothing was pulled, the
  // items bundled with the app.
  std::vector<ShingleItem> humanItems() const;
  std::vector<ShingleItem> items(QueueTab tab) const;
  std::vector<Shingle> agentShingles() const { return engine().shingles(ShingleFolder::agent); }
  std::vector<Shingle> doneShingles() const { return engine().shingles(ShingleFolder::done); }
  std::vector<Shingle> queueShingles() const { return engine().shingles(ShingleFolder::queue); }
  int count(QueueTab tab) const { return engine().count(folder(tab)); }
  // What the last listing of the folder reported; none when it was not listed.
  std::optional<int> rawCount(ShingleFolder folder) const;
  std::optional<int> rawCount(QueueTab tab) const { return rawCount(folder(tab)); }
  std::optional<int> humanRawCount() const { return rawCount(ShingleFolder::human); }
  std::optional<int> agentRawCount() const { return rawCount(ShingleFolder::agent); }
  std::optional<int> doneRawCount() const { return rawCount(ShingleFolder::done); }
  std::optional<int> queueRawCount() const { return rawCount(ShingleFolder::queue); }
  // Human items by verdict (overrides count at once).
  int pendingCount() const;
  int failedCount() const;
  int testedCount() const;
  // The display item of an item (reused while the item is clean and unchanged).
  ShingleItem makeItem(const Shingle &shingle) const;

  // --- state the screens read ---
  // A stored token in one of GitHub's personal-access-token forms, blanks
  // trimmed: the keychain's, else the developer key file's.
  bool hasGitHubToken() const;
  std::optional<QString> loadError() const;
  // Banner over listed items, blocking in place of an empty list, or none.
  static LoadErrorPlacement loadErrorPlacement(const std::optional<QString> &error, bool itemsShown);
  bool isSyncing() const { return engine().isSyncing(); }
  std::optional<platform::Date> lastSyncedAt() const { return engine().lastSyncedAt(); }
  bool isInitialLoad() const;
  bool hasLoadedOnce() const;
  bool hasVerdictOverrides() const { return (observed(), !verdictOverrides_.empty()); }
  const std::map<QString, VerdictOverride> &verdictOverrides() const { return (observed(), verdictOverrides_); }
  bool isDirty(const QString &id) const;
  bool hasRecord(const QString &id) const;
  // The reporter's address from user defaults, trimmed; none when blank.
  std::optional<QString> reporterEmail() const;
  NetworkMonitor &networkMonitor() const { return engine().networkMonitor(); }
  bool isSubmitting() const { return (observed(), isSubmitting_); }
  // Why the last new item was not stored here (the same for every view model
  // of the configuration); none once one is.
  std::optional<QString> applyError() const;
  // The text of that item, for the next composer; empty when none is kept.
  QString unfiledText() const;
  // Ids whose row shows that a commit is under way (set by the rows).
  const std::set<QString> &committingIds() const { return (observed(), committingIds_); }
  void setCommitting(const QString &id, bool on);

  // Whether the testing banner and panel show ("testing_banner_enabled", default on).
  bool showWhatTesting() const { return (observed(), showWhatTesting_); }
  void reloadShowWhatTesting();
  // Stores the choice under "testing_banner_enabled" and shows it.
  void setShowWhatTesting(bool on);

  // --- syncing ---
  void loadBundleFallbackIfNeeded();
  // The bundled items, then a sync now (or one more after the running one).
  void requestSync();
  void kickSync();
  // Each awaits one sync of the engine (and any it causes) to its end.
  QCoro::Task<> refresh();
  QCoro::Task<> reload();
  QCoro::Task<> pullRefresh();
  QCoro::Task<> syncNow();

  // --- filing ---
  // A missing e-mail becomes the reporter's; a local store failure shows in
  // `applyError` and files nothing, keeping `typedText` for the next composer.
  QCoro::Task<> submit(Shingle shingle, ShingleFolder folder, std::vector<MediaFile> media, QString typedText = {});
  // Into the agent folder; how many were stored.
  QCoro::Task<int> submitBatch(std::vector<Shingle> shingles);

  // --- moves and marks (a failure of the engine is dropped) ---
  QCoro::Task<> move(ShingleItem item, ShingleFolder from, ShingleFolder to);
  QCoro::Task<> sendToAgent(ShingleItem item);
  QCoro::Task<> sendToQueue(ShingleItem item);
  QCoro::Task<> sendToHuman(ShingleItem item);
  QCoro::Task<> returnToHuman(ShingleItem item);
  QCoro::Task<> setCritical(ShingleItem item, bool on);
  QCoro::Task<> deleteItem(ShingleItem item);
  QCoro::Task<> deleteItem(QString id);
  QCoro::Task<> markDoneFromAgent(Shingle shingle);
  // Back to the agent with the tester's note ("Re-opened" when blank).
  QCoro::Task<> reopen(Shingle shingle, QString note);

  // --- verdicts ---
  void setPassedOverride(const ShingleItem &item, const std::optional<QString> &note, const QStringList &images);
  void setFailedOverride(const ShingleItem &item, const QString &note, const QStringList &images);
  void clearOverride(const ShingleItem &item);
  void clearAllOverrides();
  // A test result at the front of the item's history, the item into done
  // (passed) or agent (failed) with the named attachments; the engine's
  // error is passed on and the override then stays.
  QCoro::Task<platform::Result<void>> submitVerdict(ShingleItem item, bool passed, QString notes, QStringList imageUrls);
  // Passes every human item listed at the start; one item's failure is dropped.
  QCoro::Task<> passAllHuman();
  // Commits every on-screen verdict of the human items; stops at the first
  // failure of the engine. Without a token it fails at once with noPAT.
  QCoro::Task<platform::Result<void>> submitTestedVerdicts();

  // --- diagnostics ---
  // A plain-text picture of the queue for a bug report: configuration and
  // sync state, the repository's folders read fresh (or why that failed),
  // every local record with its upload state, and how to read it.
  QCoro::Task<QString> diagnosticsSnapshot();

  // The local file of an item's image, fetching it when needed.
  QCoro::Task<std::optional<QString>> localImageURL(QString path);

  // --- notices ---
  // "openTestingPanel": asks the floating banner to open its testing panel.
  static void postOpenTestingPanel();
  static int onOpenTestingPanel(std::function<void()> handler);
  static void removeOpenTestingPanelHandler(int token);
  // "shingleCreated": new items were filed.
  static void postShingleCreated();
  static int onShingleCreated(std::function<void()> handler);
  static void removeShingleCreatedHandler(int token);

  // Where the bundled item files are looked up (the app's resources).
  static void setBundleFolderForTesting(const QString &folder);

 private:
  void startImmediateSync();
  void setSubmitting(bool on);
  void setOverride(const QString &id, VerdictOverride value);
  void eraseOverride(const QString &id);
  QCoro::Task<> applyDropping(SyncChange change);
  // The engine's copy of the item, else one made from what the screen shows.
  Shingle baseShingle(const ShingleItem &item) const;
  // With the engine's record of it, when there is one.
  ShingleItem makeItem(const Shingle &shingle, const ShingleRecord *record) const;
  std::vector<MediaFile> readAttachments(const QStringList &names) const;
  // A missing e-mail becomes the reporter's (or stays missing).
  void fillEmail(Shingle &shingle) const;

  mutable SyncEngine *engine_ = nullptr;
  std::map<QString, VerdictOverride> verdictOverrides_;
  mutable ShingleItemMemo memo_;
  // The human list while neither the engine nor this model published a
  // change since it was made, kept only when every item in it was clean.
  struct HumanListMemo {
    const SyncEngine *engine = nullptr;
    unsigned long long engineChanges = 0, ownChanges = 0;
    std::vector<ShingleItem> items;
  };
  mutable std::optional<HumanListMemo> humanMemo_;
  std::set<QString> committingIds_;
  std::optional<std::vector<Shingle>> bundleFallback_;
  bool showWhatTesting_ = true;
  QueueTab currentTab_ = QueueTab::human;
  bool isSubmitting_ = false;
};

}  // namespace shingles
