// Text shaping and line layout over QTextLayout, with a shared cache of laid
// out text. Fonts are made for a 72-dpi device so a point is a pixel of our
// coordinates; glyph runs are drawn as they are, so screen DPI never scales
// them twice. Internal.
#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/ShapeStyle.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class DisplayList;

struct TextSpec {
  struct Run {
    QString text;
    QFont font;
    bool monospacedDigit = false;
    std::optional<ShapeStyle> style;  // none: the environment's foreground style
    bool underline = false;
    bool strikethrough = false;
    double baselineOffset = 0;
  };
  std::vector<Run> runs;
  std::optional<int> lineLimit;
  TextAlignment alignment = TextAlignment::leading;
  TruncationMode truncation = TruncationMode::tail;
  double minimumScale = 1;
  double lineSpacing = 0;
  std::uint64_t hash = 0;
  QString plain() const;
  void computeHash();
};

struct TextLines {
  struct Piece {
    QGlyphRun run;
    int runIndex = 0;  // into TextSpec::runs (for its style)
  };
  struct Line {
    double y = 0;        // top
    double baseline = 0; // from the top of the text
    double width = 0;
    double height = 0;
    std::vector<Piece> pieces;  // positions relative to the line's left edge and the text's top
  };
  std::vector<Line> lines;
  QSizeF size;
  bool truncated = false;
  double scale = 1;
  double firstBaseline = 0;
  double lastBaseline = 0;
};

// Lays text out for a width (none: no wrapping) and a height (none: no limit).
std::shared_ptr<const TextLines> layoutText(const TextSpec &spec, std::optional<double> width,
                                           std::optional<double> height);
// Records the text into a display list, aligned inside `bounds`.
void drawText(const TextSpec &spec, const TextLines &lines, const QRectF &bounds, const EnvironmentValues &env,
              DisplayList &list);
// Where each character of the plain text stands when drawn inside `bounds`
// (laid out for `width`, as drawn); empty where truncation cut it off.
std::vector<QRectF> characterBoxes(const TextSpec &spec, std::optional<double> width, std::optional<double> height,
                                   const QRectF &bounds);
// The QFont for a font description at a scale (72-dpi points).
QFont resolveFont(const Font &font, std::optional<Font::Weight> weight = std::nullopt, std::optional<bool> italic = std::nullopt);
// The font the environment gives text with no font of its own.
Font environmentFont(const EnvironmentValues &env);
// The 72-dpi device text is laid out for.
class QPaintDevice *textDevice();

}  // namespace ui
