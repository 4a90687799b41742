// The full-window backdrop of the sign-in screens: a silent, looping plant
// time-lapse under a darkening gradient, playing while the window is active.
// Without the bundled video (or a decoder for it), until its first frame and
// when it fails, a still dark-green gradient shows in its place.
#pragma once

#include <QUrl>
#include <optional>

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthVideoBackground : ui::Component<AuthVideoBackground> {
  static inline const QUrl kBundledVideo{QStringLiteral("qrc:/media/plant-timelapse.mp4")};
  // The bundled "plant-timelapse.mp4", when it is there and can be decoded.
  static std::optional<QUrl> videoURL();
  // Which video the backdrop plays (another one only for a test's missing file).
  QUrl video = kBundledVideo;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
