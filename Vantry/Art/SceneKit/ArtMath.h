// Small pieces of arithmetic and drawing the art galleries share: the art hash,
// eased transitions, points and sectors on a clock face, resizing a sample list
// while keeping its members' state, and blurred glows kept as images.
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Path.h"
#include "platform/ui/State.h"

#include <QColor>
#include <QPainter>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <functional>
#include <cmath>
#include <optional>
#include <vector>

namespace vantry::art {

// x − floor(x): always in 0 up to 1, also for negative x.
inline double fract(double x) { return x - std::floor(x); }

// fract(sin(x) × 43758.5453), in double: a repeatable "random" number in 0...1.
inline double hash(double x) { return fract(std::sin(x) * 43758.5453); }

// The scene hash of many galleries: hash(127.1 s + 311.7 k).
inline double hash2(double s, double k) { return hash(127.1 * s + 311.7 * k); }

inline double clamp01(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

// p²(3 − 2p) with p limited to 0...1.
inline double smoothstep(double p) {
  const double q = clamp01(p);
  return q * q * (3 - 2 * q);
}

// How far a change made at `startedAt` has run after `duration` seconds, 0...1;
// without a recorded start the change is over (1).
double transitionProgress(std::optional<double> startedAt, double now, double duration);

// The level of a toggled habit: eased from rest (0) to full (1) over `duration`
// after it was turned on, back down after it was turned off; without a
// recorded toggle a done habit is at 1 and an undone one at 0.
double toggleLevel(bool done, std::optional<double> toggledAt, double now, double duration);

// A value eased from `from` to `to` over `duration` seconds after `startedAt`
// (at `to` without a start).
double easedValue(double from, double to, std::optional<double> startedAt, double now, double duration);

// Clock-face angles run clockwise from 12 o'clock, in radians.
inline QPointF clockPoint(QPointF centre, double radius, double angle) {
  return {centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle)};
}
// The angle of p seen from the centre, in 0...2π (0 straight above).
double clockAngle(QPointF centre, QPointF p);
// Which of `count` equal sectors (sector 0 starting at 12 o'clock) holds p;
// a count below 1 counts as 1.
int sectorAt(QPointF centre, QPointF p, int count);

// A sample list rebuilt at a new length: every new element whose `id` is in
// the current list takes that element's state through `carry(fresh, old)`;
// the others go through `reset(fresh)`.
template <class T, class Carry, class Reset>
std::vector<T> resizeById(const std::vector<T> &current, std::vector<T> fresh, Carry carry, Reset reset) {
  for (T &item : fresh) {
    auto old = std::find_if(current.begin(), current.end(), [&](const T &c) { return c.id == item.id; });
    if (old != current.end()) carry(item, *old);
    else reset(item);
  }
  return fresh;
}

// The common case: `done` carries over; a habit added back starts undone.
template <class T>
std::vector<T> resizeKeepingDone(const std::vector<T> &current, std::vector<T> fresh) {
  return resizeById(current, std::move(fresh), [](T &n, const T &o) { n.done = o.done; }, [](T &n) { n.done = false; });
}

// Flips `done` of the first element with that id, inside a spring of the given
// response and damping (no blend); an id not in the list changes nothing.
template <class T>
void toggleDone(const ui::Binding<std::vector<T>> &list, int id, double response, double damping) {
  std::vector<T> items = list.get();
  auto it = std::find_if(items.begin(), items.end(), [id](const T &item) { return item.id == id; });
  if (it == items.end()) return;
  it->done = !it->done;
  ui::withAnimation(ui::Animation::spring(response, damping, 0), [&] { list.set(items); });
}

// A glow: a shape filled, blurred by `radius` points (as a shadow of that
// radius) and tinted. Kept per (shape, colour, radius, scale), so a glow that
// only changes its strength from frame to frame is blurred once; draw it at
// the wanted opacity.
struct GlowSprite {
  QImage image;  // with its device pixel ratio
  QRectF rect;   // where it lands, in the shape's coordinates
};
const GlowSprite &glowSprite(const ui::Path &shape, const QColor &color, double radius, double scale);
// Draws a kept sprite made at `scale` pixels a point where it lands, at the
// given opacity (nothing when 0).
void drawSprite(ui::GraphicsContext &g, const GlowSprite &sprite, double scale, double opacity = 1);
// Draws the glow of a shape into a canvas at the given opacity (nothing when 0).
void drawGlow(ui::GraphicsContext &g, const ui::Path &shape, const QColor &color, double radius, double opacity);

// Several glows of one shape laid over each other (first lowest), each with its
// own colour and opacity, radius and offset, made into one kept sprite: a
// drawing whose glows keep their strengths pays for one image a frame.
struct GlowLayer {
  QColor color;  // with the layer's opacity
  double radius = 0;
  QPointF offset;
  bool operator==(const GlowLayer &) const = default;
};
const GlowSprite &glowSprite(const ui::Path &shape, const std::vector<GlowLayer> &layers, double scale);
void drawGlows(ui::GraphicsContext &g, const ui::Path &shape, const std::vector<GlowLayer> &layers, double opacity = 1);

// An image of a drawing that stays the same for its key and size, painted
// once per (key, size, scale) and kept while the kept images' bytes allow.
// An opaque one (it covers every pixel) is kept without alpha, which the
// painter copies rather than blends.
const QImage &stillImage(std::uint64_t key, QSizeF size, double scale, const std::function<void(QPainter &, QSizeF)> &paint,
                         bool opaque = false);
// The same for drawing recorded through a canvas context.
const QImage &stillImage(std::uint64_t key, QSizeF size, double scale, const ui::EnvironmentValues &env,
                         const std::function<void(ui::GraphicsContext &)> &draw);
// Copies a kept image into a canvas, filling `rect`.
void drawStill(ui::GraphicsContext &g, const QImage &image, double scale, const QRectF &rect);
// The display's scale times the canvas's own scaling: the pixels a point.
double canvasScale(const ui::GraphicsContext &g);

// A drawing that stays the same for its key and size (a sky, a sheet of
// paper): painted once per (key, size, display scale) into a kept image that
// each frame only copies.
struct StillDrawing : ui::Component<StillDrawing> {
  std::uint64_t key = 0;
  std::function<void(QPainter &, QSizeF)> paint;
  bool opaque = false;  // it paints every pixel
  ui::View body() const;
};

// A page that never moves: one colour under one radial glow (centred across,
// at `glowY` of the height), painted once per size and then copied. `key`
// names the page among the still drawings.
struct GlowingPage {
  std::uint64_t key = 0;
  ui::Color page;
  ui::Color glow;
  double glowOpacity = 1;
  double glowY = 0.5;
  double radius = 0;
  double focalRadius = 0;
};
ui::View glowingPage(const GlowingPage &g);

}  // namespace vantry::art
