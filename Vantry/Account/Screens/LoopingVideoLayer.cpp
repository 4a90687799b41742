/*
 * Connects a video player to the view tree: the player's callbacks publish frames or a failure on
 * the box, the view observes the box and redraws, and changes of isPlaying go back to the player
 * through it.
 */
#include "LoopingVideoLayer.h"

#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Stack.h"

namespace vantry {

LoopingPlayerBox::LoopingPlayerBox()
    : player_(std::make_unique<platform::LoopingVideoPlayer>(
          [this](const QImage &image) {
            if (!failed.get()) frame.set(image);
          },
          [this](const QString &) {
            // Set before the frame is cleared, so a frame arriving late is dropped by the check
            // above and the picture stays empty.
            failed.set(true);
            frame.set(QImage());
          })) {}

// Defined here because the header only forward-declares the player, and unique_ptr needs the full
// type to delete it.
LoopingPlayerBox::~LoopingPlayerBox() = default;

void LoopingPlayerBox::prepare(const QUrl &url) { player_->prepare(url); }

void LoopingPlayerBox::applyPlayState(bool isPlaying) {
  if (isPlaying)
    player_->play();
  else
    player_->pause();
}

bool LoopingPlayerBox::isPlaying() const { return player_->isPlaying(); }

ui::View LoopingVideoLayer::body(ui::Context &ctx) const {
  const std::shared_ptr<LoopingPlayerBox> box =
      ctx.stateObject<LoopingPlayerBox>([] { return new LoopingPlayerBox; });
  const QImage &image = ctx.observe(*box).frame.get();
  // Frames fill the space and are cropped; nothing here animates, so a
  // resized window never shows the video's frame jumping.
  const ui::View picture =
      image.isNull() ? ui::View() : ui::View(ui::Image::fromQImage(image).resizable().scaledToFill());
  return ui::ZStack({ui::Color::clear(), picture})
      .frameMax()
      .clipped()
      .onChange(
          isPlaying,
          [box, u = url](const bool &, const bool &now) {
            // Preparing comes before playing, also on the first run, which the trailing true asks
            // for.
            box->prepare(u);
            box->applyPlayState(now);
          },
          true)
      .onDisappear([box] { box->applyPlayState(false); });
}

}  // namespace vantry
