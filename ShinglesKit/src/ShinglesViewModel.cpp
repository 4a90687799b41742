/*
 * Stands between the views and the sync engine: it maps the engine's records to list items, and
 * turns user actions into SyncChange values that the engine applies. Verdicts not yet submitted
 * are kept here as overrides by item id and laid over the mapped items; submitting one writes it
 * into the shingle and drops the override once the engine has stored it. Changes to the model's
 * own state end in publishChange(), which matters because the cached human list is checked against
 * change counts. Items bundled with the app fill the human list when there are no records for it
 * and no token.
 */
#include "ShinglesViewModel.h"

#include "ShinglesKit/core/RequestWording.h"
#include "ShinglesKit/core/ScrollPerfProbe.h"
#include "ShinglesKit/core/ShinglesSecrets.h"
#include "ShinglesKit/src/ShinglesCredentialsView.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace shingles {

namespace {

// bannerSetting() reads this key and setShowWhatTesting() writes it; renaming it would lose the
// choice already stored.
const QString kBannerKey = QStringLiteral("testing_banner_enabled");

// The item files bundled with the app, tried in this order.
const char *const kBundleNames[] = {"shingle_human", "shingles", "human_shingle"};

// ":" is the root of Qt's resource system, so the first file tried is ":/shingle_human.json". A
// reference is returned so that setBundleFolderForTesting() can replace the folder for the whole
// process.
QString &bundleFolder() {
  static QString folder = QStringLiteral(":");
  return folder;
}

bool bannerSetting() {
  // Anything but a Boolean (a number, a text) reads as on.
  const QJsonValue stored = platform::UserDefaults::standard().value(kBannerKey);
  return stored.isBool() ? stored.toBool() : true;
}


TestResult testResult(const QString &at, TestVerdict verdict, std::optional<QString> notes, QStringList images = {}) {
  TestResult t;
  t.at = at;
  t.result = verdict;
  t.notes = std::move(notes);
  t.imageUrls = std::move(images);
  return t;
}

// In-process notices by name: handlers by token, run in token order; a handler
// may remove itself while it runs.
class Notice {
 public:
  // Runs over a copy of the map, so handlers can add or remove entries without upsetting the loop,
  // and one that removes itself is not destroyed while running. A handler removed by an earlier
  // one still runs in this round; one added during the round waits for the next post.
  void post() const {
    const auto handlers = handlers_;
    for (const auto &entry : handlers)
      if (entry.second) entry.second();
  }
  // Tokens count up from 1 and are not reused after a removal, so 0 can stand for "not registered"
  // and an old token cannot remove a newer handler.
  int add(std::function<void()> handler) {
    handlers_[++next_] = std::move(handler);
    return next_;
  }
  void remove(int token) { handlers_.erase(token); }

 private:
  std::map<int, std::function<void()>> handlers_;
  int next_ = 0;
};

// One notice serves the whole process, so a post reaches the handlers whichever view model is in
// use.
Notice &openTestingPanelNotice() {
  static Notice notice;
  return notice;
}
Notice &shingleCreatedNotice() {
  static Notice notice;
  return notice;
}

}  // namespace

// Kinds other than iterate have no tint, and the caller has to handle the empty result.
std::optional<ui::Color> workKindTint(ShingleWorkKind kind) {
  if (kind != ShingleWorkKind::iterate) return std::nullopt;
  return ShinglesTheme::current().success;
}

platform::Error SubmitError::makeNoPAT() {
  return {QString::fromLatin1(kDomain), noPAT,
          QStringLiteral("No GitHub PAT configured. Set one in Dev Features → Set GitHub PAT.")};
}

// --- tabs ---

QString ShinglesViewModel::rawValue(QueueTab tab) {
  // folder() looks these strings up as folder names and dereferences the result, so each one must
  // also be the raw name of a folder.
  switch (tab) {
    case QueueTab::human: return QStringLiteral("human");
    case QueueTab::agent: return QStringLiteral("agent");
    case QueueTab::done: return QStringLiteral("done");
    case QueueTab::queue: return QStringLiteral("queue");
  }
  return {};
}

// The match is exact, including case; an unknown string gives nullopt, not a default tab.
std::optional<ShinglesViewModel::QueueTab> ShinglesViewModel::queueTabFromRaw(const QString &raw) {
  for (QueueTab tab : kAllTabs)
    if (rawValue(tab) == raw) return tab;
  return std::nullopt;
}

// By name: the tabs and the folders are declared in different orders.
ShingleFolder ShinglesViewModel::folder(QueueTab tab) { return *shingleFolderFromRaw(rawValue(tab)); }

// --- construction ---

ShinglesViewModel::ShinglesViewModel(ShinglesConfig config)
    : config(std::move(config)), showWhatTesting_(bannerSetting()) {
  // Inside this body the name config means the constructor's parameter, which has already been
  // moved from. The sync is started through a member function, which reads the member instead.
  startImmediateSync();
}

GitHubShinglesClient &ShinglesViewModel::client() const { return GitHubShinglesClient::shared(config); }

SyncEngine &ShinglesViewModel::engine() const {
  // The engine is looked up on first use and the pointer is kept, so later calls return it without
  // consulting config again. This object does not own it.
  if (!engine_) engine_ = &SyncEngine::shared(config);
  return *engine_;
}

// The flag on the engine is set even when the tab stays the same, so the two agree after every
// call. Only a real change of tab is published.
void ShinglesViewModel::setCurrentTab(QueueTab tab) {
  if (tab != currentTab_) {
    currentTab_ = tab;
    publishChange();
  }
  engine().includeDone = tab == QueueTab::done;
}

QCoro::Task<> ShinglesViewModel::selectTab(QueueTab tab) {
  // The tab comes first: it sets includeDone, which has to be in place before the sync starts.
  setCurrentTab(tab);
  co_await syncNow();
}

// --- lists ---

ShingleItem ShinglesViewModel::makeItem(const Shingle &shingle) const {
  // A shingle without a record, such as a bundled one, is mapped with a null record and so has no
  // dirty state.
  const ShingleRecords &records = engine().records();
  const auto record = records.find(shingle.id);
  return makeItem(shingle, record != records.end() ? &record->second : nullptr);
}

// Only clean items, with neither unpushed changes nor an override, are read from or written to the
// memo. The key covers the shingle and the config but not those two, so caching a changed item
// would go on showing its temporary state afterwards.
ShingleItem ShinglesViewModel::makeItem(const Shingle &shingle, const ShingleRecord *record) const {
  observed();
  const DirtyState *dirty = record && record->dirty ? &*record->dirty : nullptr;
  const auto override = verdictOverrides_.find(shingle.id);
  const bool clean = !dirty && override == verdictOverrides_.end();
  if (clean) {
    const auto memo = memo_.entries.constFind(shingle.id);
    if (memo != memo_.entries.cend() && memo->key.matches(shingle, config)) return memo->item;
  }
  ScrollPerfProbe::shared().noteItemMapping();
  ShingleItem item = makeShingleItem(shingle, dirty, config, engine().now(), &looksLikePlanRequest);
  // The override replaces the verdict and the notes outright, but the images only if it has some;
  // without them the item keeps the images it was mapped with.
  if (override != verdictOverrides_.end()) {
    item.verdict = override->second.verdict;
    item.pendingNotes = override->second.notes;
    if (!override->second.imageUrls.isEmpty()) item.imageUrls = override->second.imageUrls;
  }
  if (clean) memo_.entries.insert(shingle.id, {ShingleItemMemo::Key::of(shingle, config), item});
  return item;
}

// The cached list is used only while the engine, its change count and this model's own count are
// all as they were when it was stored. A list is stored only if every item in it is clean, and an
// empty or bundled list is not stored at all.
std::vector<ShingleItem> ShinglesViewModel::humanItems() const {
  observed();  // also when nothing is mapped: the bundled items may come
  const SyncEngine &e = engine();
  if (humanMemo_ && humanMemo_->engine == &e && humanMemo_->engineChanges == e.changeCount() &&
      humanMemo_->ownChanges == changeCount()) {
    e.observed();  // the reader still follows the engine
    return humanMemo_->items;
  }
  humanMemo_.reset();
  std::vector<ShingleItem> out;
  const std::vector<const ShingleRecord *> live = e.folderRecords(ShingleFolder::human);
  if (live.empty()) {
    // The bundled items stand in only while no token is set.
    if (!bundleFallback_ || hasGitHubToken()) return out;
    for (const Shingle &s : *bundleFallback_) out.push_back(makeItem(s));
    return out;
  }
  out.reserve(live.size());
  bool clean = true;
  for (const ShingleRecord *record : live) {
    out.push_back(makeItem(record->shingle, record));
    clean = clean && !record->dirty && !verdictOverrides_.count(record->shingle.id);
  }
  if (clean) humanMemo_ = HumanListMemo{&e, e.changeCount(), changeCount(), out};
  return out;
}

// Only the human tab has a cached list; the others are mapped anew on each call, though clean
// items still come from the per-item memo.
std::vector<ShingleItem> ShinglesViewModel::items(QueueTab tab) const {
  if (tab == QueueTab::human) return humanItems();
  std::vector<ShingleItem> out;
  for (const ShingleRecord *record : engine().folderRecords(folder(tab))) out.push_back(makeItem(record->shingle, record));
  return out;
}

// Nullopt means that no count is known for the folder, which differs from a count of 0. If the
// listing saw 10 items and 2 of them have since been moved elsewhere locally but not pushed, the
// result is 8.
std::optional<int> ShinglesViewModel::rawCount(ShingleFolder folder) const {
  const std::map<ShingleFolder, int> counts = engine().rawCounts();
  const auto it = counts.find(folder);
  if (it == counts.end()) return std::nullopt;
  // Items the listing saw here that were moved away or deleted and are not
  // pushed yet are not missing: they must not read as failed to load.
  int count = it->second;
  // An item is subtracted only if it is dirty, was seen remotely in this folder, and is now
  // deleted or held in another one. An item merely edited in place still counts.
  for (const auto &[id, record] : engine().records())
    if (record.dirty && record.remoteFolders.count(folder) && (record.deleted || record.folder != folder)) --count;
  return std::max(count, 0);
}

// The bool adds 0 or 1. This and testedCount() split the human list between them, so together they
// give its length.
int ShinglesViewModel::pendingCount() const {
  int n = 0;
  for (const ShingleItem &item : humanItems()) n += !item.verdict.isDecided();
  return n;
}

int ShinglesViewModel::failedCount() const {
  int n = 0;
  for (const ShingleItem &item : humanItems()) n += item.verdict.isFailed();
  return n;
}

int ShinglesViewModel::testedCount() const {
  int n = 0;
  for (const ShingleItem &item : humanItems()) n += item.verdict.isDecided();
  return n;
}

// --- state ---

bool ShinglesViewModel::hasGitHubToken() const {
  const SecretLookup token = ShinglesSecrets::shared().gitHubToken(config.patKey);
  // A stored value that does not look like a GitHub token counts as no token, so the error text
  // and the bundled items appear for it too.
  return token.found() && looksLikeGitHubToken(token.value);
}

// The first cause found wins: a missing token, then an item that could not be stored, then the
// engine's last error.
std::optional<QString> ShinglesViewModel::loadError() const {
  if (!hasGitHubToken()) return QStringLiteral("No GitHub PAT configured. Open Settings (gear icon) and paste a token.");
  if (const std::optional<QString> error = applyError()) return error;
  return engine().lastError();
}

// Nullopt and an empty text both give the default placement. A real error blocks the view only
// when there are no items to show; otherwise it becomes a banner above them.
LoadErrorPlacement ShinglesViewModel::loadErrorPlacement(const std::optional<QString> &error, bool itemsShown) {
  if (!error || error->isEmpty()) return {};
  return {itemsShown ? LoadErrorPlacement::Kind::banner : LoadErrorPlacement::Kind::blocking, *error};
}

// A sync that runs while records are already held does not count as the initial load.
bool ShinglesViewModel::isInitialLoad() const { return engine().isSyncing() && engine().records().empty(); }

// A failed sync counts as loaded, and so does having no token, so a view waiting on this does not
// wait forever in either case.
bool ShinglesViewModel::hasLoadedOnce() const {
  return !hasGitHubToken() || engine().lastSyncedAt() || engine().lastError() || !engine().records().empty();
}

bool ShinglesViewModel::isDirty(const QString &id) const {
  const ShingleRecords &records = engine().records();
  const auto it = records.find(id);
  return it != records.end() && it->second.dirty.has_value();
}

bool ShinglesViewModel::hasRecord(const QString &id) const { return engine().records().count(id) != 0; }

std::optional<QString> ShinglesViewModel::reporterEmail() const {
  const QString email = ShinglesSecrets::trimmedDefaultsString(config.emailKey);
  if (email.isEmpty()) return std::nullopt;
  return email;
}

// insert() reports whether the id was new and erase() how many it removed, so a call that changes
// nothing returns early. Switching the same id on twice publishes once.
void ShinglesViewModel::setCommitting(const QString &id, bool on) {
  if (on ? !committingIds_.insert(id).second : committingIds_.erase(id) == 0) return;
  publishChange();
}

// Takes up a setting changed elsewhere; it only reads the store and does not write back.
void ShinglesViewModel::reloadShowWhatTesting() {
  const bool on = bannerSetting();
  if (on == showWhatTesting_) return;
  showWhatTesting_ = on;
  publishChange();
}

void ShinglesViewModel::setShowWhatTesting(bool on) {
  if (on != showWhatTesting_) {
    showWhatTesting_ = on;
    publishChange();
  }
  // Written even when the flag is unchanged: a stored text already reads as on, and setting it to
  // true puts a real Boolean in its place.
  platform::UserDefaults::standard().set(kBannerKey, on);
}

// --- syncing ---

void ShinglesViewModel::startImmediateSync() { engine().scheduleSync(true); }

// Does nothing once a list is held or while a token is set. A file counts only as a whole: if it
// holds five entries and the third fails to decode, the first two are dropped with it and the next
// name is tried. An empty array is passed over as well.
void ShinglesViewModel::loadBundleFallbackIfNeeded() {
  if (bundleFallback_ || hasGitHubToken()) return;
  for (const char *name : kBundleNames) {
    QFile file(bundleFolder() + u'/' + QLatin1String(name) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray()) continue;
    std::vector<Shingle> items;
    bool decoded = true;
    for (const QJsonValue &v : doc.array()) {
      if (!v.isObject()) {
        decoded = false;
        break;
      }
      platform::Result<Shingle> item = Shingle::fromJson(v.toObject());
      if (!item.ok()) {
        decoded = false;
        break;
      }
      items.push_back(std::move(item).value());
    }
    if (!decoded || items.empty()) continue;
    // Stored before publishing, so that a reader woken by the change already finds the items.
    bundleFallback_ = std::move(items);
    publishChange();
    return;
  }
}

// The bundled items are loaded first and can be shown before the sync has brought anything.
// kickSync() leaves that step out.
void ShinglesViewModel::requestSync() {
  loadBundleFallbackIfNeeded();
  startImmediateSync();
}

void ShinglesViewModel::kickSync() { startImmediateSync(); }

QCoro::Task<> ShinglesViewModel::refresh() {
  loadBundleFallbackIfNeeded();
  co_await syncNow();
}

QCoro::Task<> ShinglesViewModel::reload() { return refresh(); }
QCoro::Task<> ShinglesViewModel::pullRefresh() { return refresh(); }

QCoro::Task<> ShinglesViewModel::syncNow() {
  QCoro::Task<> sync = engine().syncNow();
  co_await std::move(sync);
}

// An empty folder brings back the resource root. A list that a view model has already loaded is
// kept, so this has to be called before its first load.
void ShinglesViewModel::setBundleFolderForTesting(const QString &folder) {
  bundleFolder() = folder.isEmpty() ? QStringLiteral(":") : folder;
}

// --- filing ---

void ShinglesViewModel::fillEmail(Shingle &shingle) const {
  // Present, even empty, is the filer's choice.
  if (shingle.email) return;
  shingle = shingle.withEmail(QString());
  // When no address is set this is nullopt, so the field ends up absent and not empty.
  shingle.email = reporterEmail();
}

void ShinglesViewModel::setSubmitting(bool on) {
  if (on == isSubmitting_) return;
  isSubmitting_ = on;
  publishChange();
}

// The refused item is held by the engine, not by this model; submit() sets it on a failure and
// clears it on the next success.
std::optional<QString> ShinglesViewModel::applyError() const {
  const std::optional<SyncEngine::UnfiledItem> &unfiled = engine().unfiled();
  if (!unfiled) return std::nullopt;
  return unfiled->why;
}

QString ShinglesViewModel::unfiledText() const {
  const std::optional<SyncEngine::UnfiledItem> &unfiled = engine().unfiled();
  return unfiled ? unfiled->text : QString();
}

// The arguments are taken by value so that the coroutine owns them. It has no co_await, and a
// QCoro::Task starts at once, so the change has been applied by the time the caller gets the task
// back.
QCoro::Task<> ShinglesViewModel::submit(Shingle shingle, ShingleFolder folder, std::vector<MediaFile> media, QString typedText) {
  fillEmail(shingle);
  const platform::Result<void> stored = engine().apply(SyncChange::upsert(std::move(shingle), folder, std::move(media)));
  if (!stored.ok()) {
    // Said on the panel, which the tester sees once the composer has gone.
    QString why = QStringLiteral("Couldn't save the recording locally: ") + stored.error().localizedDescription();
    if (!typedText.isEmpty()) why += QStringLiteral(" Your text is kept: open a new item to send it again.");
    engine().setUnfiled(SyncEngine::UnfiledItem{why, typedText});
    co_return;
  }
  // A success clears the earlier failure even if that was about a different item, and its kept
  // text goes with it. The notice comes last, so handlers see the cleared state.
  engine().setUnfiled(std::nullopt);
  postShingleCreated();
}

// A refused shingle is skipped and the rest go on, without an unfiled entry. If one of three is
// refused, the result is 2 and a single notice is posted for the batch.
QCoro::Task<int> ShinglesViewModel::submitBatch(std::vector<Shingle> shingles) {
  int stored = 0;
  for (Shingle &shingle : shingles) {
    fillEmail(shingle);
    stored += engine().apply(SyncChange::upsert(std::move(shingle), ShingleFolder::agent)).ok();
  }
  if (stored >= 1) postShingleCreated();
  co_return stored;
}

// --- moves and marks ---

QCoro::Task<> ShinglesViewModel::applyDropping(SyncChange change) {
  (void)engine().apply(std::move(change));
  // Makes this function a coroutine, so that callers get a finished task although nothing is
  // awaited. The result of apply() is dropped, so they do not learn of a failure.
  co_return;
}

QCoro::Task<> ShinglesViewModel::move(ShingleItem item, ShingleFolder from, ShingleFolder to) {
  // Moving an item to the folder it is in would only create a change to push.
  if (from == to) co_return;
  co_await applyDropping(SyncChange::move(item.stableId, to));
}

QCoro::Task<> ShinglesViewModel::sendToAgent(ShingleItem item) {
  return applyDropping(SyncChange::move(item.stableId, ShingleFolder::agent));
}
QCoro::Task<> ShinglesViewModel::sendToQueue(ShingleItem item) {
  return applyDropping(SyncChange::move(item.stableId, ShingleFolder::queue));
}
QCoro::Task<> ShinglesViewModel::sendToHuman(ShingleItem item) {
  return applyDropping(SyncChange::move(item.stableId, ShingleFolder::human));
}
QCoro::Task<> ShinglesViewModel::returnToHuman(ShingleItem item) { return sendToHuman(std::move(item)); }
QCoro::Task<> ShinglesViewModel::setCritical(ShingleItem item, bool on) {
  return applyDropping(SyncChange::setCritical(item.stableId, on));
}
QCoro::Task<> ShinglesViewModel::deleteItem(ShingleItem item) { return deleteItem(item.stableId); }
QCoro::Task<> ShinglesViewModel::deleteItem(QString id) { return applyDropping(SyncChange::remove(std::move(id))); }

// The result is added before the upsert because the shingle is moved into the change; result and
// new folder thus travel together.
QCoro::Task<> ShinglesViewModel::markDoneFromAgent(Shingle shingle) {
  shingle.addResult(testResult(isoTimestampNow(), TestVerdict::passed, QStringLiteral("Marked done from agent")));
  return applyDropping(SyncChange::upsert(std::move(shingle), ShingleFolder::done));
}

// A note of blanks only is trimmed to nothing and becomes "Re-opened", so the failed result added
// here has a text in every case.
QCoro::Task<> ShinglesViewModel::reopen(Shingle shingle, QString note) {
  note = note.trimmed();
  if (note.isEmpty()) note = QStringLiteral("Re-opened");
  shingle.addResult(testResult(isoTimestampNow(), TestVerdict::failed, note));
  return applyDropping(SyncChange::upsert(std::move(shingle), ShingleFolder::agent));
}

// --- verdicts ---

void ShinglesViewModel::setOverride(const QString &id, VerdictOverride value) {
  // Replaces an earlier override for the same id whole, its notes and images included.
  verdictOverrides_[id] = std::move(value);
  publishChange();
}

void ShinglesViewModel::eraseOverride(const QString &id) {
  verdictOverrides_.erase(id);
  publishChange();
}

void ShinglesViewModel::setPassedOverride(const ShingleItem &item, const std::optional<QString> &note,
                                          const QStringList &images) {
  setOverride(item.stableId, {ShingleVerdict::passed(), note && !note->isEmpty() ? note : std::nullopt, images});
}

// The verdict keeps the note even when empty, while the pending notes become nullopt;
// submitTestedVerdicts() then falls back on the verdict's reason.
void ShinglesViewModel::setFailedOverride(const ShingleItem &item, const QString &note, const QStringList &images) {
  setOverride(item.stableId,
              {ShingleVerdict::failed(note), note.isEmpty() ? std::nullopt : std::optional<QString>(note), images});
}

void ShinglesViewModel::clearOverride(const ShingleItem &item) { eraseOverride(item.stableId); }

void ShinglesViewModel::clearAllOverrides() {
  verdictOverrides_.clear();
  publishChange();
}

// The engine's record is preferred because it is the full shingle. Without one, as for a bundled
// item, a shingle is rebuilt from what the item carries, and createdAt takes the update time. The
// images come from reportImageUrls, since an override may have replaced imageUrls with those of
// the verdict.
Shingle ShinglesViewModel::baseShingle(const ShingleItem &item) const {
  const ShingleRecords &records = engine().records();
  if (const auto it = records.find(item.stableId); it != records.end()) return it->second.shingle;
  Shingle s;
  s.id = item.stableId;
  s.description = item.title;
  s.testInstructions = item.testInstructions;
  s.results = item.results.entries();
  s.imageUrls = item.reportImageUrls;
  s.createdAt = item.updatedAt;
  s.updatedAt = item.updatedAt;
  return s;
}

std::vector<MediaFile> ShinglesViewModel::readAttachments(const QStringList &names) const {
  std::vector<MediaFile> media;
  if (names.isEmpty()) return media;
  const QDir documents(platform::Paths::documentsDir());
  for (const QString &name : names) {
    // Only a plain file name: an attachment never reaches outside its folder.
    if (!isOnePathComponent(name)) continue;
    // The image folder is tried before the audio folder and the first file that opens is taken. A
    // name found in neither is left out without an error.
    for (const char *folder : {"ShingleImages", "ShingleAudio"}) {
      QFile file(documents.filePath(QLatin1String(folder) + u'/' + name));
      if (!file.open(QIODevice::ReadOnly)) continue;
      media.push_back({file.readAll(), name});
      break;
    }
  }
  return media;
}

QCoro::Task<platform::Result<void>> ShinglesViewModel::submitVerdict(ShingleItem item, bool passed, QString notes,
                                                                     QStringList imageUrls) {
  Shingle shingle = baseShingle(item);
  TestResult result = testResult(isoTimestampNow(), passed ? TestVerdict::passed : TestVerdict::failed,
                                 notes.isEmpty() ? std::nullopt : std::optional<QString>(notes), imageUrls);
  result.scrollProbe = ScrollPerfProbe::shared().reportTextIfAny();
  // The new result goes to the front of the list, ahead of the earlier ones.
  shingle.results.insert(shingle.results.begin(), std::move(result));
  const platform::Result<void> stored = engine().apply(
      SyncChange::upsert(std::move(shingle), passed ? ShingleFolder::done : ShingleFolder::agent, readAttachments(imageUrls)));
  // The override goes only after the engine has stored the change, so a failed attempt leaves the
  // tester's verdict in place to be sent again.
  if (stored.ok()) eraseOverride(item.stableId);
  co_return stored;
}

QCoro::Task<> ShinglesViewModel::passAllHuman() {
  // The list is copied first because each stored verdict changes what humanItems() returns. A
  // failure is ignored and the loop goes on to the next item.
  const std::vector<ShingleItem> snapshot = humanItems();
  for (const ShingleItem &item : snapshot) (void)co_await submitVerdict(item, true, QString(), {});
}

// A call made while another is under way returns success without filing anything. The flag is
// reset on both ways out of the loop; left on, it would turn every later call into such an empty
// success.
QCoro::Task<platform::Result<void>> ShinglesViewModel::submitTestedVerdicts() {
  if (!hasGitHubToken()) co_return SubmitError::makeNoPAT();
  if (isSubmitting_) co_return platform::Result<void>::success();
  setSubmitting(true);
  // Taken once, so all results of this round carry the same time.
  const QString at = isoTimestampNow();
  for (const ShingleItem &item : humanItems()) {
    if (!item.verdict.isDecided()) continue;
    Shingle shingle = baseShingle(item);
    const bool failed = item.verdict.isFailed();
    std::optional<QString> notes = item.pendingNotes;
    if (!notes && failed) notes = item.verdict.reason();
    shingle.addResult(testResult(at, failed ? TestVerdict::failed : TestVerdict::passed, notes, item.imageUrls));
    const platform::Result<void> stored = engine().apply(SyncChange::upsert(
        std::move(shingle), failed ? ShingleFolder::agent : ShingleFolder::done, readAttachments(item.imageUrls)));
    // Stops at the first failure. Of four tested items with the third refused, the first two stay
    // filed, while the third and fourth keep their overrides for another attempt.
    if (!stored.ok()) {
      setSubmitting(false);
      co_return stored;
    }
    eraseOverride(item.stableId);
  }
  setSubmitting(false);
  co_return platform::Result<void>::success();
}

// The path is taken by value because it must outlive the suspension while the client fetches the
// file.
QCoro::Task<std::optional<QString>> ShinglesViewModel::localImageURL(QString path) {
  const std::optional<QString> url =
      co_await client().localImageURL(path, requestTriggerPath(std::nullopt, QStringLiteral("media:") + path));
  co_return url;
}

// --- notices ---

void ShinglesViewModel::postOpenTestingPanel() { openTestingPanelNotice().post(); }
// The returned token is the only way to remove the handler, so an owner that captures itself must
// keep it and remove the handler before it goes away.
int ShinglesViewModel::onOpenTestingPanel(std::function<void()> handler) {
  return openTestingPanelNotice().add(std::move(handler));
}
void ShinglesViewModel::removeOpenTestingPanelHandler(int token) { openTestingPanelNotice().remove(token); }

void ShinglesViewModel::postShingleCreated() { shingleCreatedNotice().post(); }
int ShinglesViewModel::onShingleCreated(std::function<void()> handler) {
  return shingleCreatedNotice().add(std::move(handler));
}
void ShinglesViewModel::removeShingleCreatedHandler(int token) { shingleCreatedNotice().remove(token); }

}  // namespace shingles
