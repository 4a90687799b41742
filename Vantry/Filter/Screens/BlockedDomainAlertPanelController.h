// The floating blocked-site alert: a frameless tool window of 420 by 84 at the
// top centre of the primary screen that slides down (0.3 s), never takes focus,
// is replaced in place by a newer alert and slides up (0.22 s) 10 seconds after
// the latest one. Wayland lets no client place a window, so there a desktop
// notification with the same text stands in, closed after 10 seconds.
// Main thread only.
#pragma once

#include "BlockedDomainWatcher.h"

#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace ui {
class WindowHost;
}

namespace vantry {

class BlockedDomainAlertPanelController {
 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 84;
  static constexpr int kSlideInMs = 300;
  static constexpr int kSlideOutMs = 220;
  static constexpr double kShowSeconds = 10;
  static constexpr const char *kNotificationId = "blocked-domain";

  static BlockedDomainAlertPanelController &shared();
  BlockedDomainAlertPanelController();
  ~BlockedDomainAlertPanelController();

  // Shows or replaces the alert and restarts the 10-second dismissal. A show
  // during the slide-out cancels it: the new alert stays.
  void show(const BlockedDomainHit &hit);
  // Cancels the dismissal and slides a shown alert out.
  void dismiss();
  // What "Open Vantry" does besides dismissing: the shell opens the main window.
  void setBringAppToFront(std::function<void()> action);

  // The panel's resting frame on a screen's available area.
  static QRect finalFrame(const QRect &available);
  // Tests.
  ui::WindowHost *panel() const { return panel_.get(); }
  std::optional<BlockedDomainHit> shownHit() const { return shown_; }
  bool isSlidingOut() const { return slidingOut_; }
  bool isAnimating() const;
  void resetForTesting();
  // Tests: act as on a desktop that cannot place windows (Wayland).
  static void setPlacesWindowsForTesting(std::optional<bool> places);

 private:
  void bringAppToFront();
  void slide(bool in);
  void restartDismissal();
  static bool placesWindows();

  std::unique_ptr<ui::WindowHost> panel_;
  std::unique_ptr<QVariantAnimation> slide_;
  std::function<void()> bringAppToFront_;
  std::optional<BlockedDomainHit> shown_;
  bool slidingOut_ = false;
  int dismissTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
