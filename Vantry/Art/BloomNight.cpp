/*
 * Supplies the night drawings with their habit data, their text and their backdrop. Habit lists
 * are built from one fixed table, and resizing a list goes through the same samples() call, so
 * both obey the same limits. The sky is painted as a kept still, while the stars are drawn again
 * for the time they are given, their places coming from bloomNoise and not from stored state.
 */
#include "BloomNight.h"

#include "Art/SceneKit/ArtMath.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {

namespace {
struct NightSample {
  const char *name;
  double hue;
};
// The row number becomes the habit's id, which also seeds its stem and matches it on a resize, so
// reordering rows changes more than the order of names.
constexpr NightSample nightSamples[] = {{"Sleep", 0.965}, {"Read", 0.6},   {"Move", 0.118}, {"Meditate", 0.87},
                                        {"Write", 0.38},  {"Teeth", 0.055}, {"Water", 0.75}, {"Walk", 0.48}};
}  // namespace

std::vector<BloomHabit> BloomHabit::samples(int count) {
  // The upper limit is the table's length; raising it without adding rows would read past the end.
  const int n = std::clamp(count, 3, 8);
  std::vector<BloomHabit> out;
  for (int i = 0; i < n; ++i) {
    // Done is set by row, not by name: rows 1 and 4. With a count of 3 or 4 the second of these is
    // never reached, so one habit starts done.
    out.push_back({i, QString::fromLatin1(nightSamples[i].name), BloomHue{nightSamples[i].hue}, i == 1 || i == 4});
  }
  return out;
}

std::vector<BloomHabit> bloomHabitsWithCount(const std::vector<BloomHabit> &current, int count) {
  // The count is limited inside samples(), so asking for 12 gives 8 habits.
  return art::resizeKeepingDone(current, BloomHabit::samples(count));
}

// Unknown numbers give nullopt instead of being cast to a value the enum lacks. A new variant
// needs a line here and its own case in the two text functions below, which treat whatever is not
// radial as the garden.
std::optional<BloomVariant> bloomVariantFromRaw(int raw) {
  if (raw == 0) return BloomVariant::radial;
  if (raw == 1) return BloomVariant::garden;
  return std::nullopt;
}

QString bloomVariantTitle(BloomVariant v) {
  return v == BloomVariant::radial ? QStringLiteral("Radial bloom") : QStringLiteral("Night garden");
}

QString bloomVariantSubtitle(BloomVariant v) {
  return v == BloomVariant::radial ? QStringLiteral("one flower, petals around a glowing heart")
                                   : QStringLiteral("each habit a lantern-flower on its own stem");
}

void toggleBloomHabit(int id, const ui::Binding<std::vector<BloomHabit>> &habits, double response, double damping) {
  art::toggleDone(habits, id, response, damping);
}

// Only the sum matters, so two uses whose seed and offset add up alike get the same number; each
// property therefore has its own offset.
double bloomNoise(double seed, double offset) { return art::hash(seed + offset); }

double bloomSeconds(const platform::Date &date) { return date.timeIntervalSinceReferenceDate(); }

ui::View BloomWhisper::body() const {
  return ui::Text(text.toUpper())
      .font(ui::Font::system(size, ui::Font::Weight::medium, ui::Font::Design::rounded))
      .tracking(0.22 * size)
      .foregroundColor(ui::Color::white().opacity(opacity));
}

ui::View BloomNightBackground::body() const {
  // The sky never moves: painted once per size and glow, then copied.
  const ui::UnitPoint centre = glowCenter;
  // The key must cover whatever the painter varies besides the size, or a stale picture would be
  // reused. A centre of (0.5, 0.46) is keyed as 5000 and 4600.
  const std::uint64_t key = ui::mixHash(std::uint64_t(std::llround(centre.x * 1e4)), std::uint64_t(std::llround(centre.y * 1e4)));
  return art::StillDrawing{{}, key, [centre](QPainter &p, QSizeF size) {
                             const QRectF all({0, 0}, size);
                             QLinearGradient sky(all.topLeft(), all.bottomLeft());
                             sky.setColorAt(0, QColor(0x06, 0x03, 0x10));
                             sky.setColorAt(0.5, QColor(0x0C, 0x06, 0x20));
                             sky.setColorAt(1, QColor(0x05, 0x03, 0x09));
                             p.fillRect(all, sky);
                             const QPointF c(centre.x * size.width(), centre.y * size.height());
                             // The glow is even within 10 units of the centre and gone at 420,
                             // whatever the view's size. Both stops share one colour and differ in
                             // alpha alone, so the fade does not shift in hue.
                             QRadialGradient glow(c, 420, c, 10);
                             glow.setColorAt(0, QColor(0x24, 0x12, 0x47, int(std::lround(0.55 * 255))));
                             glow.setColorAt(1, QColor(0x24, 0x12, 0x47, 0));
                             p.fillRect(all, glow);
                           },
                           true}
      .ignoresSafeArea();
}

ui::View BloomStarsView::body() const {
  const double t = time;
  const int n = count;
  return ui::Canvas([t, n](ui::GraphicsContext &g, QSizeF size) {
           // A star's places depend on its index alone, so changing the count adds or removes
           // stars at the end without moving the others.
           for (int i = 0; i < n; ++i) {
             const double s = i * 127.1;
             const double x = bloomNoise(s, 342.87) * size.width();
             const double y = bloomNoise(s, 841.59) * size.height() * 0.8;
             const double r = bloomNoise(s, 1215.63) * 1.1 + 0.6;
             const double speed = bloomNoise(s, 1620.84) * 0.5 + 0.3;
             // Runs from 0.25 to 1, which makes the opacity below run from 0.14 to 0.26; adding i
             // keeps the stars out of step.
             const double twinkle = std::abs(std::sin(speed * t + i)) * 0.75 + 0.25;
             // Qt lays a colour down with an 8-bit alpha anyway: rounded to
             // those steps, each star's strengths come back as it twinkles, and
             // the kit copies the disc it kept instead of rasterising it again.
             const double strength = std::round((twinkle * 0.16 + 0.1) * 255) / 255;
             g.fill(ui::Path::ellipse({x, y, 2 * r, 2 * r}), ui::Color::white().opacity(strength));
           }
         })
      .allowsHitTesting(false);
}

}  // namespace vantry
