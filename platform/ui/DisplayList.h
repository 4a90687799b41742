// A recorded list of drawing commands in a node's local coordinates, replayed
// with QPainter on every frame until the node's size or look changes.
// Internal (Canvas users see GraphicsContext).
#pragma once

#include <QBrush>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ui {

namespace display_detail {
// Hashes of drawing values, equal for equal values.
std::uint64_t hashRect(const QRectF &r);
std::uint64_t hashTransform(const QTransform &t);
std::uint64_t hashPath(const QPainterPath &p);
}  // namespace display_detail

class DisplayList {
 public:
  // Drawing state a command is drawn with (Canvas contexts change it).
  struct State {
    QTransform transform;
    std::shared_ptr<const QPainterPath> clip;  // in the list's coordinates
    double opacity = 1;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    bool operator==(const State &o) const {
      return transform == o.transform && clip == o.clip && opacity == o.opacity && mode == o.mode;
    }
  };

  void setState(const State &state);
  const State &state() const { return states_.empty() ? defaultState() : states_.back(); }

  void fillPath(const QPainterPath &path, const QBrush &brush, bool antialias = true);
  void fillRect(const QRectF &rect, const QBrush &brush);
  void strokePath(const QPainterPath &path, const QPen &pen, bool antialias = true);
  void drawGlyphs(QPointF origin, const QGlyphRun &run, const QBrush &brush);
  void drawImage(const QRectF &target, const QImage &image, const QRectF &source = QRectF(), bool smooth = true);
  void drawTiled(const QRectF &target, const QImage &image, double scale);
  // Fills the path with a blurred copy of what is already drawn beneath it
  // (sigma in points); needs a raster image underneath, else draws nothing.
  void fillBackdrop(const QPainterPath &path, double sigma);
  // Opens a group drawn through an offscreen layer (opacity and blend apply to the whole).
  void beginLayer(double opacity, QPainter::CompositionMode mode);
  void endLayer();
  void append(const DisplayList &other, QPointF offset);
  // Empties the list for a new recording, keeping its storage.
  void clear();

  bool empty() const { return commands_.empty(); }
  size_t size() const { return commands_.size(); }
  // The area the commands may touch, for layers and caches.
  QRectF bounds() const { return bounds_; }
  std::uint64_t contentHash() const { return hash_; }
  // Whether its pixels depend on what is drawn beyond its own commands' area
  // (a blurred backdrop reads around it).
  bool readsBeneath() const { return readsBeneath_; }
  // The rectangle, when the list is one opaque fill of a single colour in its
  // own coordinates; `colour`, when given, receives the colour.
  std::optional<QRectF> opaqueFill(QColor *colour = nullptr) const;
  // The rectangle, when the list is one fill that leaves every pixel inside
  // it opaque: one opaque colour, or a gradient between opaque stops.
  std::optional<QRectF> opaqueCover() const;
  // The target, when the list is one image without alpha drawn plainly: each
  // pixel inside it is the image's own, whatever lay beneath.
  std::optional<QRectF> opaqueImage() const;

  // With `cull` (in the painter's logical coordinates, as its world
  // transform maps), commands drawn wholly outside it are skipped: a frame
  // repainting a small region does not rasterise the rest only to clip it.
  void replay(QPainter &painter, const QRectF *cull = nullptr) const;

  // How many backdrop blurs were computed (a still screen reuses its blur).
  static std::uint64_t backdropBlurCount();

 private:
  // The rectangle of the list's one rectangular fill, and its brush.
  std::optional<QRectF> singleFill(const QBrush **brush) const;
  struct FillPath {
    QPainterPath path;
    QBrush brush;
    bool antialias;
  };
  struct FillRect {
    QRectF rect;
    QBrush brush;
  };
  struct StrokePath {
    QPainterPath path;
    QPen pen;
    bool antialias;
  };
  struct Glyphs {
    QPointF origin;
    QGlyphRun run;
    QBrush brush;
  };
  struct Image {
    QRectF target;
    QImage image;
    QRectF source;
    bool smooth;
  };
  struct Tiled {
    QRectF target;
    QImage image;
    double scale;
  };
  struct Backdrop {
    QPainterPath path;
    double sigma;
  };
  struct BeginLayer {
    double opacity;
    QPainter::CompositionMode mode;
  };
  struct EndLayer {};
  using Command = std::variant<FillPath, FillRect, StrokePath, Glyphs, Image, Tiled, Backdrop, BeginLayer, EndLayer>;
  struct Entry {
    Command command;
    int state;    // index into states_, -1 for the default
    QRectF area;  // what it may touch, before its state's transform
  };
  static const State &defaultState();
  void add(Command c, const QRectF &area, std::uint64_t h);
  void replayRange(QPainter &painter, size_t &i, const QTransform &base, const QRectF *cull = nullptr) const;

  std::vector<Entry> commands_;
  std::vector<State> states_;
  QRectF bounds_;
  std::uint64_t hash_ = 0x51ULL;
  bool readsBeneath_ = false;
};

}  // namespace ui
