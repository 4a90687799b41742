/*
 * Turns a habit list, a record of toggle times and a set of drawing slots into one live scene.
 * Each timeline tick builds a frame from the size, the date, the habits and the toggle times, and
 * the canvas, tap, caption and overlay slots work from that frame. A tap ends in toggleDuskHabit,
 * which writes the list and the toggle time through bindings; later frames work out the easing
 * from that time. Parts that hold still between ticks are painted into an image cropped to what
 * they ink and copied under the moving drawing.
 */
#include "NatureScene.h"

#include "Art/SceneKit/PaperKit.h"

#include "Kit/ColorHex.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace vantry {

std::vector<DuskHabit> DuskHabit::samples(int count) {
  struct Row {
    const char16_t *name;
    const char16_t *tint;
  };
  static const Row rows[] = {{u"Walk", u"8FAE6B"},  {u"Move", u"C27E56"},     {u"Water", u"6FA3B5"},
                             {u"Write", u"D4A94E"}, {u"Sleep", u"9C8AC9"},    {u"Read", u"C46A6A"},
                             {u"Meditate", u"6FAE9A"}, {u"Teeth", u"A06A8C"}};
  // The limits keep the index inside the eight rows: a count of 0 gives three habits, 20 gives
  // eight.
  const int n = std::clamp(count, 3, 8);
  std::vector<DuskHabit> out;
  // The id is the row index, so lists of different lengths agree on ids. With three or four rows
  // just Move starts done, as Sleep is row 4.
  for (int i = 0; i < n; ++i)
    out.push_back({i, QString::fromUtf16(rows[i].name), colorFromHex(QString::fromUtf16(rows[i].tint)), i == 1 || i == 4});
  return out;
}

std::vector<DuskHabit> resizeDuskHabits(const std::vector<DuskHabit> &current, std::vector<DuskHabit> fresh) {
  return art::resizeKeepingDone(current, std::move(fresh));
}

std::vector<DuskHabit> resizeDuskHabits(const std::vector<DuskHabit> &current, int count) {
  return resizeDuskHabits(current, DuskHabit::samples(count));
}

// Changes copies and writes them back through the bindings. Both writes are needed: without the
// recorded time duskToggleLevel would treat the new state as settled and the scene would jump to
// it.
void toggleDuskHabit(qint64 id, const ui::Binding<std::vector<DuskHabit>> &habits, const ui::Binding<DuskAnim> &anim) {
  std::vector<DuskHabit> list = habits.get();
  auto it = std::find_if(list.begin(), list.end(), [id](const DuskHabit &h) { return h.id == id; });
  if (it == list.end()) return;
  it->done = !it->done;
  habits.set(list);
  DuskAnim a = anim.get();
  // A later toggle of the same habit replaces the time, so easing counts from the latest one.
  a.toggledAt[id] = platform::Clock::now();
  anim.set(a);
}

double duskToggleLevel(const DuskHabit &habit, const DuskAnim &anim, platform::Date now, double duration) {
  std::optional<double> at;
  if (auto it = anim.toggledAt.find(habit.id); it != anim.toggledAt.end()) at = sceneSeconds(it->second);
  return art::toggleLevel(habit.done, at, sceneSeconds(now), duration);
}

// Equality covers `done` too, so a copy taken before a toggle no longer matches its habit in the
// list. A result of 0 can mean the first habit or no match.
int duskIndexOf(const std::vector<DuskHabit> &habits, const DuskHabit &habit) {
  auto it = std::find(habits.begin(), habits.end(), habit);
  return it == habits.end() ? 0 : int(it - habits.begin());
}

int duskDoneCount(const std::vector<DuskHabit> &habits) {
  return int(std::count_if(habits.begin(), habits.end(), [](const DuskHabit &h) { return h.done; }));
}


double roundEdgeDistance(QPointF c, double a, double w, double h) {
  const double s = std::sin(a), k = std::cos(a);
  constexpr double far = std::numeric_limits<double>::max();
  double d = far;
  if (s > 0.0001) d = std::min(d, (w - c.x()) / s);
  if (s < -0.0001) d = std::min(d, (0 - c.x()) / s);
  if (k < -0.0001) d = std::min(d, (h - c.y()) / -k);
  if (k > 0.0001) d = std::min(d, (0 - c.y()) / -k);
  // Sine and cosine are never both near zero, so `far` survives when the angle is not a finite
  // number and every comparison fails.
  return d == far ? std::max(w, h) : d;
}

// Starts at the top and runs clockwise. The sines take whole multiples of phi, so point 48 falls
// on point 0 and the outline closes without a step. The radius factor stays within 1 ± 1.6 amp: an
// amp of 0.05 gives 0.92 to 1.08.
ui::Path paperWobblePath(QPointF p, double rx, double ry, double seed, double amp) {
  ui::Path path;
  for (int j = 0; j <= 48; ++j) {
    const double phi = 2 * std::numbers::pi * j / 48;
    const double rho = 1 + amp * std::sin(3 * phi + 1.9 * seed) + 0.6 * amp * std::sin(5 * phi + seed);
    const QPointF q(p.x() + rx * rho * std::sin(phi), p.y() - ry * rho * std::cos(phi));
    if (j == 0) path.move(q);
    else path.addLine(q);
  }
  path.closeSubpath();
  return path;
}

// In an area too small for both margins the upper limit wins: at width 60 and side 34, x is raised
// to 34 and then lowered to 26. std::clamp would not do here, as it requires the lower limit not
// to exceed the upper.
QPointF clampLabelPoint(QPointF p, QSizeF size, LabelBounds b) {
  // Raised to the lower bound first, then lowered to the upper one.
  const double x = std::min(std::max(p.x(), b.side), size.width() - b.side);
  const double y = std::min(std::max(p.y(), b.top), size.height() - b.bottom);
  return {x, y};
}

ui::View DuskBackground::body() const {
  return ui::Rectangle()
      .fill(ui::ShapeStyle::linear(ui::Gradient{top, bottom}, ui::UnitPoint::top(), ui::UnitPoint::bottom()))
      .ignoresSafeArea();
}

// The count word goes in last, so a percent sign and digit inside it are not taken for a
// placeholder.
QString duskTally(const std::vector<DuskHabit> &habits, const QString &countWord) {
  return QCoreApplication::translate("NatureScene", "%1 of %2 %3").arg(duskDoneCount(habits)).arg(habits.size()).arg(countWord);
}

ui::View DuskFurniture::body() const {
  static const ui::Color sage = colorFromHex(u"AEB8A2");
  return ui::VStack(ui::HorizontalAlignment::center(), std::nullopt,
                    {
                        ui::ZStack({
                                       DuskWhisper{{}, todayDateLine(), 11, sage.opacity(0.38)},
                                       ui::HStack({ui::Spacer(), DuskWhisper{{}, duskTally(habits, countWord), 9,
                                                                             sage.opacity(0.26)}}),
                                   })
                            .padding(ui::Edges::horizontal(), 22)
                            .padding(ui::Edge::top, 18),
                        ui::Spacer(),
                    })
      .allowsHitTesting(false);
}

NatureGeometry centredGeometry(QSizeF size) {
  return {{0.5 * size.width(), 0.5 * size.height()}, 0.29 * std::min(size.width(), size.height())};
}

// For 400 × 800 the centre is (200, 376) and the radius 116.
NatureGeometry paperGeometry(QSizeF size) {
  return {{0.5 * size.width(), 0.47 * size.height()}, 0.29 * std::min(size.width(), size.height())};
}

// Just the angle around the centre counts, so a tap at any distance picks a habit. The empty check
// also keeps n from being zero in the divisions below.
std::optional<qint64> NatureScene::sectorPick(QPointF p, const NatureFrame &f, bool centred) {
  if (f.habits.empty()) return std::nullopt;
  const int n = int(f.habits.size());
  const double phi = art::clockAngle(f.c, p);
  const double turn = 2 * std::numbers::pi;
  // Measures the angle in sectors. With four habits, 3.0 radians is 1.91 sectors and picks index
  // 1; centred, half a sector is added first, giving 2.41 and index 2.
  const double shifted = (phi + (centred ? std::numbers::pi / n : 0)) / turn * n;
  // Wraps both ways: −1 becomes n − 1, and n, reached when a centred sector straddles 12 o'clock,
  // becomes 0.
  const int k = ((int(std::floor(shifted)) % n) + n) % n;
  return f.habits[std::size_t(k)].id;
}

// Takes the habits as a snapshot, so all slots of one frame see the same list. A geometry slot
// that was cleared falls back to the centred one.
NatureFrame NatureScene::frameAt(QSizeF size, platform::Date date, const DuskAnim &anim) const {
  NatureFrame f;
  f.size = size;
  const NatureGeometry g = geometry ? geometry(size) : centredGeometry(size);
  f.c = g.c;
  f.R = g.R;
  f.date = date;
  f.t = sceneSeconds(date);
  f.habits = habits.get();
  f.anim = anim;
  return f;
}

namespace {

// Id and done share one number, so habit 3 gives 7 when done and 6 when not. Names and tints stay
// out of the key; a still that depends on them must vary its stillKey.
std::uint64_t habitsKey(const std::vector<DuskHabit> &habits) {
  std::uint64_t key = 0x6e617475ULL;
  for (const DuskHabit &h : habits) key = ui::mixHash(key, std::uint64_t(h.id) * 2 + (h.done ? 1 : 0));
  return key;
}

// The part of the canvas a still inks, on whole pixels, found once per still
// and size: most stills are a stone, a hub or a twig, and copying the whole
// transparent canvas every frame would cost more than the scene itself.
QRectF stillArea(std::uint64_t key, const ui::GraphicsContext &g, double scale,
                 const std::function<void(ui::GraphicsContext &)> &draw) {
  static std::unordered_map<std::uint64_t, QRectF> areas;  // main thread only, like every drawing
  const QSizeF size = g.size();
  std::uint64_t k = key;
  // Sizes and scale enter as whole 64ths, so 390.5 becomes 24992 and tinier differences share an
  // entry.
  for (const double v : {size.width(), size.height(), scale}) k = ui::mixHash(k, std::uint64_t(std::llround(v * 64)));
  if (const auto it = areas.find(k); it != areas.end()) return it->second;
  // This run of `draw` goes into a list read for its bounds alone; nothing reaches the canvas.
  ui::DisplayList list;
  ui::GraphicsContext recorder(list, g.environment(), size);
  draw(recorder);
  // A little beyond the recorded shapes for their strokes' width and smoothing.
  const QRectF inked = list.bounds().adjusted(-6, -6, 6, 6).intersected(QRectF(QPointF(0, 0), size));
  QRectF area;
  if (!list.empty() && !inked.isEmpty()) {
    // Rounds outwards in device pixels. At scale 2 a left edge of 10.3 becomes pixel 20, or 10.0
    // points, and a right edge of 50.2 becomes pixel 101, or 50.5.
    const QPointF from(std::floor(inked.left() * scale), std::floor(inked.top() * scale));
    const QPointF to(std::ceil(inked.right() * scale), std::ceil(inked.bottom() * scale));
    area = QRectF(from / scale, QSizeF(to.x() - from.x(), to.y() - from.y()) / scale);
  }
  // Bounds the table as sizes and habit states pile up. Clearing comes before the insert so the
  // new entry stays. Empty areas are stored too, which spares recording a blank still again.
  if (areas.size() > 512) areas.clear();
  return areas[k] = area;
}

}  // namespace

ui::View NatureScene::body(ui::Context &ctx) const {
  auto anim = ctx.state(initialAnim);
  // The closures below run after this call has returned, so they hold a copy of the scene and not
  // `this`.
  const NatureScene self = *this;
  const ui::Binding<DuskAnim> animBinding = anim.binding();
  return ui::GeometryReader([self, animBinding](const ui::GeometryProxy &proxy) {
    const QSizeF size = proxy.size();
    return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self, animBinding, size](const ui::TimelineContext &tc) {
      const NatureFrame f = self.frameAt(size, tc.date, animBinding.get());
      // Holds bindings and not the frame's list, so a tap changes the current habits even if the
      // frame is older.
      const auto toggle = [habits = self.habits, animBinding](qint64 id) { toggleDuskHabit(id, habits, animBinding); };
      ui::Views layers;
      layers.push_back(!self.background.isEmpty() ? self.background : ui::View(ui::Color::clear()));
      layers.push_back(ui::Canvas([self, f](ui::GraphicsContext &g, QSizeF) {
                         if (self.drawStill) {
                           const double scale = art::canvasScale(g);
                           // The key holds no time, so a drawStill that reads the frame's date, t
                           // or anim would stay as it was first painted.
                           const std::uint64_t key = ui::mixHash(self.stillKey, habitsKey(f.habits));
                           const auto still = [&](ui::GraphicsContext &c) { self.drawStill(c, f); };
                           const QRectF area = stillArea(key, g, scale, still);
                           if (!area.isEmpty()) {
                             const QImage &image = art::stillImage(key, area.size(), scale, g.environment(), [&](ui::GraphicsContext &c) {
                               // Moves the area's corner to the image's origin: with the area at
                               // (120, 80), a shape at (130, 95) is painted at (10, 15). Drawing
                               // the image into `area` undoes the shift.
                               c.translateBy(-area.left(), -area.top());
                               still(c);
                             });
                             art::drawStill(g, image, scale, area);
                           }
                         }
                         if (self.draw) self.draw(g, f);
                       }).allowsHitTesting(false));
      if (self.pick) {
        layers.push_back(RoundTapCatcher{{}, [self, f, toggle](QPointF p) {
                                              // Pick against the list as it is now, not as it was drawn.
                                              NatureFrame now = f;
                                              now.habits = self.habits.get();
                                              if (auto id = self.pick(p, now)) toggle(*id);
                                            }});
      }
      if (self.target) {
        layers.push_back(ui::ZStack(ui::Alignment::topLeading(),
                                    {ui::ForEach(f.habits, [](const DuskHabit &h) { return h.id; },
                                                 [self, f, toggle](const DuskHabit &h) {
                                                   // Each target gets a closure that already carries
                                                   // its habit's id, so the scene calls it without
                                                   // arguments.
                                                   return self.target(h, f, [toggle, id = h.id] { toggle(id); });
                                                 })})
                             .frame(size.width(), size.height()));
      }
      if (self.label) {
        layers.push_back(ui::ZStack(ui::Alignment::topLeading(),
                                    {ui::ForEach(f.habits, [](const DuskHabit &h) { return h.id; },
                                                 [self, f](const DuskHabit &h) -> ui::View {
                                                   const auto l = self.label(h, f);
                                                   if (!l) return ui::EmptyView();
                                                   return ui::View(DuskWhisper{{}, l->text, l->size, l->color})
                                                       .fixedSize()
                                                       .position(l->at.x(), l->at.y());
                                                 })})
                             .frame(size.width(), size.height())
                             .allowsHitTesting(false));
      }
      // Hit testing is switched off here for whatever the slots return, so neither layer can keep
      // taps from those below.
      if (self.overlay) layers.push_back(self.overlay(f).allowsHitTesting(false));
      if (self.furniture) layers.push_back(self.furniture(f.habits).allowsHitTesting(false));
      return ui::ZStack(std::move(layers));
    });
  });
}

}  // namespace vantry
