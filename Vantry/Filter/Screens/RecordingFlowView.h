// Record sites: while the filter captures every name looked up, the user sorts
// the captured names into the allowed and blocked lists, and Save hands the
// changed ones back to the list editor. The session holds the page's state and
// actions; the captures live in the filter controller, the lists in the block
// set the editor passed in. Main thread only.
#pragma once

#include "filter-model/src/CapturedDomain.h"
#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterDomainVerdict.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class RecordingFlowView : public ui::Component<RecordingFlowView> {
 public:
  enum class Dest { allow, block };

  struct PreparedRow {
    CapturedDomain captured;
    QString normalized;
    bool isPinned = false;
    FilterBlockSet::DomainStatus status = FilterBlockSet::DomainStatus::none;
    Dest dest = Dest::block;
    bool isChanged = false;
    std::optional<platform::Date> pendingAllowAt;
    std::optional<FilterDomainVerdict::Outcome> live;
    bool operator==(const PreparedRow &) const = default;
  };
  struct Prepared {
    std::vector<PreparedRow> rows;
    int changedCount = 0;
  };

  // The row key: trimmed, lower-case, without scheme or path; IP addresses in
  // canonical form, other names without a leading "www.".
  static QString normalizedName(const QString &domain);
  // What rows are judged against, taken once from the block set the page opened with.
  struct Lists {
    enum Mark : quint8 { allowedEntry = 1, blockedEntry = 2, allowedParent = 4, blockedParent = 8, alwaysAllowed = 16 };
    // Every entry of the lists and of the always-allowed names, and every name
    // some list entry lies under ("b.c" and "c" for "a.b.c"), with its marks:
    // a row's status takes one lookup per parent name, for all lists at once.
    QHash<QString, quint8> names;
    std::map<QString, platform::Date> pendingAllow;
    static Lists of(const FilterBlockSet &blockSet);
    // FilterBlockSet::domainStatus against these lists.
    FilterBlockSet::DomainStatus status(const QString &name) const;
    // The same for a name already in normalizeFilterDomain's form.
    FilterBlockSet::DomainStatus statusOfNormalized(const QString &normalized) const;
    // What prepareRows learnt of each captured name (its row key, status and
    // the tunnel's verdict), kept for its next call: the page prepares the same
    // captures every second. Valid while the lists above stay as `of` made
    // them; copies share it. Main thread only.
    struct Memo;
    mutable std::shared_ptr<Memo> memo;
  };
  // One row per normalized name (the capture with the highest count), newest first.
  static Prepared prepareRows(const std::vector<CapturedDomain> &captures, const Lists &lists,
                              const std::map<QString, Dest> &destOf, const std::optional<FilterNameSet> &liveBlocked,
                              const FilterNameSet &liveAllowed);
  static bool liveDisagrees(const PreparedRow &row);
  static std::vector<PreparedRow> sortRowsByCount(std::vector<PreparedRow> rows);
  static std::vector<PreparedRow> rowsInColumn(Dest dest, const std::vector<PreparedRow> &rows);
  static QString elapsedText(double seconds);
  // The state and tunnel text of one row in the recorded-sites lines.
  static QString rowStateText(const PreparedRow &row, platform::Date now);

  class Session : public platform::ObservableObject {
   public:
    Session(FilterBlockSet currentBlockSet, std::function<void(std::vector<CapturedDomain>, std::vector<CapturedDomain>)> onFinish,
            std::function<void()> onCancel, QString copyHint);
    ~Session() override;

    const FilterBlockSet currentBlockSet;
    const std::function<void(std::vector<CapturedDomain>, std::vector<CapturedDomain>)> onFinish;
    const std::function<void()> onCancel;
    const QString copyHint;

    platform::Published<std::map<QString, Dest>> destOf{this};
    platform::Published<platform::Date> startDate{this, platform::Date::now()};
    platform::Published<bool> busy{this, false};
    platform::Published<bool> didFinish{this, false};
    platform::Published<bool> showHelp{this, false};
    platform::Published<bool> justCopied{this, false};
    platform::Published<std::optional<FilterNameSet>> liveBlocked{this};
    platform::Published<FilterNameSet> liveAllowed{this};

    Prepared prepareRows(const std::vector<CapturedDomain> &captures) const;
    // The rows of the controller's current captures.
    Prepared currentRows() const;
    void moveAll(Dest dest);
    void moveRow(const PreparedRow &row);
    // Starts the recording and polls it every second until it stops or the page goes.
    QCoro::Task<> runSession(platform::CancellationToken token);
    QCoro::Task<> refreshLiveLists();
    // Stops the recording and hands the changed rows to onFinish.
    QCoro::Task<> saveSession();
    void leaveSession();
    QStringList recordedSitesLines() const;
    // The note under the header while nothing is captured; empty for none.
    QString listeningNote(const std::vector<PreparedRow> &rows) const;

   private:
    const Lists lists_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  };

  // The page without its recording task (what a render shows).
  struct Content : ui::Component<Content> {
    std::shared_ptr<Session> session;
    ui::View body(ui::Context &ctx) const;
  };

  std::shared_ptr<Session> session;
  ui::View body() const;
};

}  // namespace vantry
