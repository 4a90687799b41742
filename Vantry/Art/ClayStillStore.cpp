/*
 * Loads still images off the main thread and hands them back to it. A request marks the name as in
 * flight and queues a task on a two-thread pool; the task decodes the image and posts it to the
 * main thread, where finishLoad settles the name as loaded, with its toned copies, or as
 * unavailable. Tasks carry copies of what they need and leave the store's maps and sets alone,
 * which is why those have no lock. Pool threads and the holder of a PoolHold share just the gate,
 * guarded by its mutex.
 */
#include "ClayStillStore.h"

#include "Art/ClayHabitIcon.h"

#include "platform/core/Async.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRunnable>
#include <QScreen>
#include <QThreadPool>

#include <cmath>
#include <condition_variable>
#include <mutex>

// Outside any namespace, as Qt's resource initialiser must be.
static void initClayStillsResource() { Q_INIT_RESOURCE(ClayStills); }

namespace vantry {
namespace clay_store_detail {

// Held by pointer so that a reset can swap in another store; destroying the old one also drops its
// alive_ token.
std::unique_ptr<ClayStillStore> &sharedInstance() {
  static std::unique_ptr<ClayStillStore> instance;
  return instance;
}

// A few threads of their own: a screen's worth of stills decodes in parallel
// without taking the threads the rest of the app's background work runs on.
QThreadPool &pool() {
  // Allocated and not deleted, so no static destructor has to wait for running decodes when the
  // process exits.
  static QThreadPool *p = [] {
    auto *made = new QThreadPool;
    made->setMaxThreadCount(2);
    return made;
  }();
  return *p;
}

struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  int holds = 0;
};
Gate &gate() {
  static Gate g;
  return g;
}

// Blocks the calling pool thread until the count of holds is back to zero. Holds may overlap: with
// two held, releasing one still leaves the tasks waiting.
void waitWhileHeld() {
  Gate &g = gate();
  std::unique_lock lock(g.mutex);
  g.opened.wait(lock, [&] { return g.holds == 0; });
}

double primaryScreenScale() {
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return 2;
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 2;
}

// The size is known before the pixels are decoded, so the reader can be told to deliver the small
// image directly. With maxPixels 320, a 640×480 file gets the factor 0.5 and comes out as 320×240.
// A 1000×1 file would round to a height of 0, which the lower bound of 1 prevents.
QImage readScaled(const QString &path, double maxPixels) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize natural = reader.size();
  if (natural.isValid() && std::max(natural.width(), natural.height()) > maxPixels) {
    const double factor = maxPixels / std::max(natural.width(), natural.height());
    reader.setScaledSize(QSize(std::max(1, int(std::lround(natural.width() * factor))),
                               std::max(1, int(std::lround(natural.height() * factor)))));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The named asset (any picture the assets hold under the name), drawn into an
// sRGB bitmap of at most `maxPixels` on its longer side, never enlarged.
QImage rasterizeNamedAsset(const QString &name, double maxPixels) {
  // The first extension that decodes wins; an unreadable file just moves on to the next one. The
  // factor is capped at 1, so a 200×100 picture keeps its size under a limit of 320.
  for (const char *extension : {".png", ".svg", ".jpg"}) {
    QImageReader reader(QStringLiteral(":/assets/") + name + QLatin1String(extension));
    QImage source = reader.read();
    if (source.isNull()) continue;
    const int w = source.width(), h = source.height(), m = std::max(w, h);
    if (m <= 0) return {};
    const double factor = std::min(maxPixels / m, 1.0);
    const QSize size(std::max(1, int(std::lround(w * factor))), std::max(1, int(std::lround(h * factor))));
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), source);
    return out;
  }
  return {};
}

class LoadTask final : public QRunnable {
 public:
  LoadTask(QStringList folders, QString name, double maxPixels, double scale, std::weak_ptr<bool> alive)
      : folders_(std::move(folders)), name_(std::move(name)), maxPixels_(maxPixels), scale_(scale),
        alive_(std::move(alive)) {}
  void run() override {
    waitWhileHeld();
    QImage image = ClayStillStore::decode(folders_, name_, maxPixels_, scale_);
    // The pool deletes the task once run() returns, so the closure owns its name, image and token.
    // The token is tested on the main thread, right before the result is delivered, rather than
    // here on the pool thread.
    platform::onMain([name = name_, image = std::move(image), alive = alive_]() mutable {
      if (alive.expired()) return;  // the store it was asked for was reset meanwhile
      ClayStillStore::shared().finishLoad(name, image);
    });
  }

 private:
  QStringList folders_;
  QString name_;
  double maxPixels_, scale_;
  std::weak_ptr<bool> alive_;
};

}  // namespace clay_store_detail

QStringList ClayStillStore::defaultFolders() {
  return {QStringLiteral(":/assets"), QStringLiteral(":/assets/ClayStills")};
}

namespace clay_store_detail {
// Must run before any lookup of the stills' resource paths, hence the calls from the constructor
// and both static lookups; call_once makes repeated calls harmless.
void ensureAssets() {
  static std::once_flag once;
  std::call_once(once, [] { initClayStillsResource(); });
}
}  // namespace clay_store_detail

QString ClayStillStore::bundledAssetName(const QString &name) {
  clay_store_detail::ensureAssets();
  return QStringLiteral("ClayStills/") + name;
}

bool ClayStillStore::hasBundledStill(const QString &name) {
  clay_store_detail::ensureAssets();
  return QFile::exists(QStringLiteral(":/assets/ClayStills/") + name + QStringLiteral(".png")) ||
         QFile::exists(QStringLiteral(":/assets/") + name + QStringLiteral(".png"));
}

ClayStillStore::ClayStillStore(QStringList folders) : folders_(std::move(folders)) {
  clay_store_detail::ensureAssets();
  // The scale comes first because the target size derives from it: a scale of 2 gives 320 pixels,
  // a scale of 3 gives 480.
  displayScale_ = clay_store_detail::primaryScreenScale();
  targetPixels_ = 160 * displayScale_;
}

ClayStillStore::~ClayStillStore() = default;

ClayStillStore &ClayStillStore::shared() {
  auto &p = clay_store_detail::sharedInstance();
  if (!p) p = std::make_unique<ClayStillStore>();
  return *p;
}

// The new store is built before the old one is destroyed. References obtained earlier from
// shared() are invalid afterwards.
void ClayStillStore::resetSharedForTesting(QStringList folders) {
  clay_store_detail::sharedInstance() = std::make_unique<ClayStillStore>(std::move(folders));
}

std::vector<QString> ClayStillStore::stillNames(HabitObjectKind kind) {
  if (kind == HabitObjectKind::other) return {};
  if (kind == HabitObjectKind::techUse)
    return {QStringLiteral("ClayTechUseComplete"), QStringLiteral("ClayTechUseNearComplete"),
            QStringLiteral("ClayTechUseDamaged"), QStringLiteral("ClayTechUseIncomplete")};
  // Both lookups are dereferenced unchecked, so each kind that gets this far must have a complete
  // and an incomplete name; `other` has already returned above.
  return {*clayStillName(kind, true), *clayStillName(kind, false)};
}

void ClayStillStore::prewarm(const std::vector<HabitObjectKind> &kinds) {
  std::vector<QString> names;
  for (HabitObjectKind kind : kinds)
    for (QString &name : stillNames(kind)) names.push_back(std::move(name));
  load(names);
}

void ClayStillStore::load(const std::vector<QString> &names) {
  observed();
  for (const QString &name : names) {
    // The name enters inFlight_ before its task starts, so a duplicate later in the same list is
    // skipped too.
    if (stills_.count(name) || unavailable_.count(name) || inFlight_.count(name)) continue;
    inFlight_.insert(name);
    ++loadsStarted_;
    publishChange();
    // The pool takes ownership of the task. The lower bounds keep the size limit and the pixel
    // ratio at 1 or more.
    clay_store_detail::pool().start(new clay_store_detail::LoadTask(
        folders_, name, std::max(targetPixels_, 1.0), std::max(displayScale_, 1.0), alive_));
  }
}

std::optional<QImage> ClayStillStore::still(const QString &name) const {
  observed();
  const auto it = stills_.find(name);
  if (it == stills_.end()) return std::nullopt;
  return it->second;
}

// `done` takes precedence over `greyscale`. The unchecked at() relies on finishLoad filling
// stills_ and toned_ together.
std::optional<QImage> ClayStillStore::tonedStill(const QString &name, bool done, bool greyscale) const {
  observed();
  const auto it = toned_.find(name);
  if (it == toned_.end()) return std::nullopt;
  if (done) return it->second.done;
  if (greyscale) return it->second.greyed;
  return stills_.at(name);
}

bool ClayStillStore::isSettled(const std::vector<QString> &names) const {
  observed();
  for (const QString &name : names)
    if (!stills_.count(name) && !unavailable_.count(name)) return false;
  return true;
}

bool ClayStillStore::isInFlight(const QString &name) const {
  observed();
  return inFlight_.count(name) > 0;
}

bool ClayStillStore::isUnavailable(const QString &name) const {
  observed();
  return unavailable_.count(name) > 0;
}

// Uses no member state, which lets pool threads call it. An unreadable file ends the folder search
// but still falls through to the named asset. The pixel ratio is set last: 320 pixels at scale 2
// then measure 160 points.
QImage ClayStillStore::decode(const QStringList &folders, const QString &name, double maxPixels, double scale) {
  QImage image;
  for (const QString &folder : folders) {
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (!QFile::exists(path)) continue;
    image = clay_store_detail::readScaled(path, maxPixels);
    break;  // the first file found is the still, readable or not
  }
  if (image.isNull()) image = clay_store_detail::rasterizeNamedAsset(name, maxPixels);
  if (!image.isNull()) image.setDevicePixelRatio(scale);
  return image;
}

void ClayStillStore::finishLoad(const QString &name, const QImage &image) {
  // A name that is not in flight is ignored, so a second result cannot replace the first.
  if (!inFlight_.erase(name)) return;
  publishChange();
  if (image.isNull()) {
    unavailable_.insert(name);
  } else {
    stills_.emplace(name, image);
    toned_[name] = {clayTonedStill(image, true, true), clayTonedStill(image, false, true)};
  }
  publishChange();
}

ClayStillStore::PoolHold::PoolHold() {
  const std::lock_guard lock(clay_store_detail::gate().mutex);
  ++clay_store_detail::gate().holds;
}

ClayStillStore::PoolHold::~PoolHold() {
  clay_store_detail::Gate &g = clay_store_detail::gate();
  {
    // The count changes under the mutex, so a waiter cannot miss it between testing and sleeping.
    // Notifying after the unlock lets woken threads take the mutex at once.
    const std::lock_guard lock(g.mutex);
    --g.holds;
  }
  g.opened.notify_all();
}

}  // namespace vantry
