// The filter page's state while it is shown: its copy of the user's block set
// and the history, the enforced-state answer, the flags that push and present
// its pages, and the four tasks that keep the copy in step with the saved set,
// the account and the daemon. Every change goes through `edit`, which takes a
// set saved meanwhile by another writer (a friend's waiver, the account) before
// it applies the change, so the page never writes a stale copy over it.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Filter/FilterStatusRealtime.h"
#include "NetworkFilterPageSupport.h"
#include "RecordingFlowView.h"

#include "filter-model/src/CapturedDomain.h"
#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterDiagSnapshot.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class NetworkFilterController;

// The messaging service's web, network and short-link domains.
extern const std::array<const char *, 3> messagingAllowDomains;

class NetworkFilterPageModel : public platform::ObservableObject,
                               public std::enable_shared_from_this<NetworkFilterPageModel> {
 public:
  NetworkFilterPageModel();

  platform::Published<std::vector<FilterDeviceShareStatus>> historyDevices{this};
  platform::Published<std::vector<FilterStatusEvent>> historyEvents{this};
  platform::Published<FilterBlockSet> blockSet{this};
  platform::Published<bool> confirmOff{this, false};
  platform::Published<bool> devEnabled{this, false};
  platform::Published<bool> showRecordingFlow{this, false};
  platform::Published<bool> showEditDelayPage{this, false};
  platform::Published<std::optional<FilterDiagSnapshot>> enforced{this};
  platform::Published<std::optional<bool>> enforcedInSync{this};
  platform::Published<bool> showAllowSheet{this, false};
  platform::Published<bool> showBlockSheet{this, false};
  platform::Published<bool> showCatalogPage{this, false};
  platform::Published<bool> showDetailedControl{this, false};
  // The list and catalogue pages' texts and alerts, kept while the page lives.
  platform::Published<QString> allowSearch{this}, blockSearch{this}, catalogSearch{this};
  platform::Published<QString> allowAddText{this}, blockAddText{this};
  platform::Published<std::optional<QString>> transferAlert{this};
  platform::Published<std::optional<QString>> openSwipeRowId{this};
  // The record-sites page's session while it is open.
  std::shared_ptr<RecordingFlowView::Session> recordingSession;

  // This computer's filter device id, read once.
  const QString thisDeviceId;

  static NetworkFilterController &controller();
  // The saved set: the app-group suite's, else the built-in default.
  static FilterBlockSet savedBlockSet();
  static std::optional<QString> signedInUserId();

  // ---- Changes and saving.
  // Applies one change to the page's set (after taking a set another writer
  // saved meanwhile) and saves once.
  void edit(const std::function<void(FilterBlockSet &)> &change);
  // Hands a copy of the set to the controller; nothing waits for it.
  void saveAndApply();
  // Takes the saved set when someone else wrote it since the page last read or
  // saved; true when it did.
  bool adoptSavedIfChanged();
  int savesStarted() const { return savesStarted_; }

  // ---- History and sync state.
  QCoro::Task<> refreshHistory();
  void updateInSync();

  // ---- The page's tasks (each takes the model, as coroutines capture nothing).
  static QCoro::Task<> syncTask(platform::CancellationToken token, std::shared_ptr<NetworkFilterPageModel> model);
  static QCoro::Task<> historyTask(platform::CancellationToken token, std::shared_ptr<NetworkFilterPageModel> model);
  static QCoro::Task<> landingLoop(platform::CancellationToken token, std::shared_ptr<NetworkFilterPageModel> model);
  static QCoro::Task<> enforcedStateLoop(platform::CancellationToken token,
                                         std::shared_ptr<NetworkFilterPageModel> model);
  // The sync task's end: takes the set the controller's sync returned, with a
  // delay only the page's copy has; saves only then (true).
  bool takeSynced(FilterBlockSet synced);
  // One landing pass; true when something landed.
  bool landDueEdits();
  // Reactions of the shown page.
  void realtimeChanged(const std::optional<FilterStatusRealtime::Change> &change);
  void runStateChanged();

  // ---- The status card.
  void setFilterOn(bool on);
  void confirmTurnOff();
  void toggleDevOverlay();

  // ---- Detailed control.
  int allowedListCount() const;
  int blockedListCount() const;
  // Every catalogue service blocked and the catalogue's size.
  std::pair<int, int> catalogCounts() const;
  void openRecordingFlow();
  // A recorded site as the lists keep it: bare, lower-case, without a scheme,
  // path or leading "www."; an IP address in canonical form. Empty: skipped.
  static QString recordedSiteName(const QString &domain);
  void applyRecordedSites(const std::vector<CapturedDomain> &allow, const std::vector<CapturedDomain> &block);

  // ---- Edit delay.
  void setEditDelay(double seconds);
  void cancelDelayChange();
  void cancelPendingChange(const FilterPendingEdit &edit);
  void cancelDomainChanges(const QString &domain);
  // The waiting list edits, a move from Blocked to Allowed as one row.
  std::vector<FilterPendingChangeRow> pendingChangeRows() const;
  struct MessagingState {
    bool allowed = false;
    bool pending = false;
    bool isOn() const { return allowed || pending; }
  };
  MessagingState messagingState() const;
  void setMessagingAllowed(bool on);

 private:
  // Writes the set back; the in-sync state follows a change at once.
  void writeBack(FilterBlockSet set);
  // The last set the page read from the store, and the sets it handed to the
  // controller since (oldest first): a saved set among them is the page's own.
  std::optional<FilterBlockSet> known_;
  std::deque<FilterBlockSet> ownSaves_;
  int savesStarted_ = 0;
};

}  // namespace vantry
