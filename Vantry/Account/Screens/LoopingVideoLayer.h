// A looping, muted video filling its space (cropping what overflows), played
// while isPlaying holds. The player is made and prepared once per view and
// paused when the view goes away. Until its first frame, and for good once the
// video fails, it draws nothing: what lies under it shows.
#pragma once

#include <QImage>
#include <QUrl>
#include <memory>

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace platform {
class LoopingVideoPlayer;
}

namespace vantry {

// Keeps the player for as long as the view lives, and its latest frame.
class LoopingPlayerBox : public platform::ObservableObject {
 public:
  LoopingPlayerBox();
  ~LoopingPlayerBox() override;

  platform::Published<QImage> frame{this};
  // The video could not be played; its frames are gone.
  platform::Published<bool> failed{this, false};

  // Sets up looping once.
  void prepare(const QUrl &url);
  // Plays only a video that is not running; pauses otherwise.
  void applyPlayState(bool isPlaying);
  bool isPlaying() const;

 private:
  std::unique_ptr<platform::LoopingVideoPlayer> player_;
};

struct LoopingVideoLayer : ui::Component<LoopingVideoLayer> {
  LoopingVideoLayer(QUrl url, bool isPlaying) : url(std::move(url)), isPlaying(isPlaying) {}
  QUrl url;
  bool isPlaying = false;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
