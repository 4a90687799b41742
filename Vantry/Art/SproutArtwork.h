// The sprout art the app bundles, drawn from code: the four clay sprout layers,
// the 8 × 6 growth sheet built from the same drawing, and the 24-frame habits
// tab sheet that springs the app icon's sprout (LaunchSprout.svg). The
// generator (tools/sprout-art) writes them into the
// asset folders; a test draws them again and compares.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace vantry::SproutArtwork {

// The grain's fixed seed: every run draws the same pixels.
inline constexpr unsigned grainSeed = 3407;

inline constexpr int layerSide = 512;
inline constexpr int growthCell = 160;
inline constexpr int habitsCell = 96;

// Layer 0 is the stem (with its mound of soil), 1 … 3 the leaves in the order of ClaySproutLayers.
QImage layer(int index, int side = layerSide);
// The sprout at a growth between 0 (a seed on its mound) and 1 (every layer at rest).
QImage growthFrame(double growth, int side = growthCell);
// 48 frames, 8 to a row, growth k / 47 in frame k.
QImage growthSheet(int cell = growthCell);

// 24 frames, 6 to a row, of the sprout in `svg` springing back to rest; frame 0
// is the picture at rest. Only the alpha is used (as a mask). None, with the
// reason in `error`, when the drawing holds anything but the sprout's paths.
std::optional<QImage> habitsSheet(const QByteArray &svg, QString *error, int cell = habitsCell);

}  // namespace vantry::SproutArtwork
