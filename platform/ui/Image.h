// Images: bundled assets (Qt resources under :/assets, PNG, JPEG or SVG,
// "@2x" files for sharp pixels), system symbols by name (one table onto the
// Adwaita symbolic icons or glyphs drawn here), and images made in code.
// An image keeps its natural size unless made resizable. Symbols size with
// the font and take the foreground style; a name the table lacks draws a
// neutral placeholder and is logged once.
#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <memory>

class QImage;

namespace ui {

struct ImageSource;

enum class ImageResizingMode { stretch, tile };
enum class ImageRenderingMode { original, templateMode };
enum class ImageInterpolation { none, low, medium, high };
enum class ImageScale { small, medium, large };

class Image final : public Primitive, public Component<Image> {
 public:
  // A bundled asset by name.
  explicit Image(const QString &assetName);
  // A system symbol by the original's name ("chevron.backward").
  static Image system(const QString &symbolName);
  // Pixels made in code; `scale` pixels per point.
  static Image fromQImage(const QImage &image, double scale = 1.0);

  Image resizable(EdgeInsets capInsets = {}, ImageResizingMode mode = ImageResizingMode::stretch) const;
  Image renderingMode(ImageRenderingMode mode) const;
  Image interpolation(ImageInterpolation quality) const;
  Image antialiased(bool on) const;
  Image imageScale(ImageScale scale) const;
  // Symbols: the weight they are drawn at, when it differs from the font's.
  Image symbolWeight(Font::Weight weight) const;

  bool isSymbol() const;
  QString name() const;
  bool isMissing() const;
  // The natural size: points for pictures, the symbol box for the environment's font.
  QSizeF naturalSize(const EnvironmentValues &env) const;

  std::shared_ptr<const Primitive> resolved(const Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override;
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override;
  QString text() const override { return {}; }
  QString debugName() const override;

  // Records the image into `list` filling `rect` (Canvas drawing uses it).
  void drawInto(DisplayList &list, const QRectF &rect, const EnvironmentValues &env) const;

 private:
  Image() = default;
  std::shared_ptr<const ImageSource> source_;
  bool resizable_ = false;
  EdgeInsets caps_;
  ImageResizingMode mode_ = ImageResizingMode::stretch;
  std::optional<ImageRenderingMode> rendering_;
  ImageInterpolation interpolation_ = ImageInterpolation::high;
  std::optional<ImageScale> scale_;
  std::optional<Font::Weight> weight_;
  // Resolved from the environment.
  double symbolPoints_ = 13;
  Font::Weight symbolFontWeight_ = Font::Weight::regular;
};

// Symbols: the table from names to drawings, for tests and tools.
// A picture file read as the format its name ends in, and only that: Qt would
// otherwise ask every image plugin it has (a library each) whether it reads
// the file first. A null image when it cannot be read.
QImage imageFile(const QString &path);

namespace symbols {
// Whether a symbol name has a drawing (a glyph of ours or an installed icon).
bool has(const QString &name);
// Every name the table knows.
QStringList names();
// The Adwaita icon a name maps to, or empty when drawn here.
QString themeIconFor(const QString &name);
}  // namespace symbols

}  // namespace ui
