// Loads the clay still images of habit kinds once per process, downsized to the
// pixels the icons need, and keeps them, so no icon decodes while a screen draws.
// Decoding runs on a small pool of its own; results land on the main thread.
// Every name goes not requested → in flight → loaded or unavailable, and the
// last two are final: no retry, no eviction.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/core/Observable.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vantry {

class ClayStillStore : public platform::ObservableObject {
 public:
  // Where the stills are looked for, in order: the assets' top, then their "ClayStills" folder.
  static QStringList defaultFolders();

  explicit ClayStillStore(QStringList folders = defaultFolders());
  ~ClayStillStore() override;

  static ClayStillStore &shared();

  // The stills as pictures of the assets: the name a ui::Image finds one by, and whether it is there.
  static QString bundledAssetName(const QString &name);
  static bool hasBundledStill(const QString &name);
  // Tests start from an empty store, optionally reading stills from other folders.
  static void resetSharedForTesting(QStringList folders = defaultFolders());

  // The names of a kind's stills: its complete and incomplete ones, the four of
  // tech use, none for `other`.
  static std::vector<QString> stillNames(HabitObjectKind kind);

  // Starts loading every still of each kind (one per habit; duplicates allowed); returns at once.
  void prewarm(const std::vector<HabitObjectKind> &kinds);
  // Starts loading each name not yet loaded, unavailable or in flight; returns at once.
  void load(const std::vector<QString> &names);
  // The loaded image, or none while loading, unavailable or never asked for.
  std::optional<QImage> still(const QString &name) const;
  // The loaded image in the clay chrome's tone: done, greyed for not done, or as loaded.
  std::optional<QImage> tonedStill(const QString &name, bool done, bool greyscale) const;
  // True when every name is loaded or unavailable (so for an empty list).
  bool isSettled(const std::vector<QString> &names) const;

  // Pixels per point of the loaded stills: the primary screen's, 2 without one.
  double displayScale() const { return displayScale_; }
  // Longest side of a loaded still in pixels: 160 points' worth.
  double targetPixels() const { return targetPixels_; }
  // How many decodes were started, for the tests of what loads once.
  int loadsStarted() const { return loadsStarted_; }
  bool isInFlight(const QString &name) const;
  bool isUnavailable(const QString &name) const;

  // Decodes one still file (or the named asset when there is no file) at most
  // `maxPixels` on its longer side; a null image when neither yields one. Any thread.
  static QImage decode(const QStringList &folders, const QString &name, double maxPixels, double scale);

  // The end of one load, on the main thread: the name leaves the loads in
  // flight for the loaded stills, or for the unavailable ones without an image.
  void finishLoad(const QString &name, const QImage &image);

  // While held, no decode starts; the store still takes requests. For the tests
  // of what happens before any decode.
  class PoolHold {
   public:
    PoolHold();
    ~PoolHold();
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;
  };

 private:
  QStringList folders_;
  std::map<QString, QImage> stills_;
  // Each loaded still toned for done and for not done, made as it lands.
  struct Toned {
    QImage done, greyed;
  };
  std::map<QString, Toned> toned_;
  std::set<QString> unavailable_;
  std::set<QString> inFlight_;
  double displayScale_ = 2;
  double targetPixels_ = 320;
  int loadsStarted_ = 0;
  // Tells results that arrive after a reset that their store is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
