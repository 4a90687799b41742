// Frames cut from a sprite sheet: equal cells read row by row, left to right.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace vantry {

// The cells of a columns × rows grid, each (W div columns) × (H div rows)
// pixels from the top-left corner; pixels left over at the right and bottom
// belong to no cell. Empty unless every cell could be cut.
std::vector<QImage> cutSpriteSheet(const QImage &sheet, int columns, int rows);

// The frames of the bundled sheet ":/assets/<name>.png", or empty when it is
// missing or does not cut into columns × rows cells.
std::vector<QImage> loadSpriteSheet(const QString &assetName, int columns, int rows);

}  // namespace vantry
