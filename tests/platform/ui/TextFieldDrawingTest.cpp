// What a field draws around its text: the caret of an empty field beside its
// placeholder, and a field of a few lines scrolled through a longer text.
#include <gtest/gtest.h>

#include <QImage>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TextField.h"

using namespace ui;  // NOLINT: test file

namespace text_field_drawing_test {

constexpr double kScale = 4;

// The columns (in pixels of the picture) where `a` and `b` differ, or where `a`
// differs from `background` when `b` is null, within `rows` of the picture.
std::optional<std::pair<int, int>> columnsOf(const QImage &a, const QImage *b, QRgb background, QRect rows) {
  std::optional<std::pair<int, int>> span;
  rows = rows.intersected(a.rect());
  for (int y = rows.top(); y <= rows.bottom(); ++y)
    for (int x = rows.left(); x <= rows.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b ? b->pixel(x, y) : background;
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) < 24)
        continue;
      span = span ? std::pair{std::min(span->first, x), std::max(span->second, x)} : std::pair{x, x};
    }
  return span;
}

QRect pixels(QRectF points) {
  return QRectF(points.topLeft() * kScale, points.size() * kScale).toAlignedRect();
}

struct Bound {
  QString text;
  Binding<QString> binding() {
    return Binding<QString>([this] { return text; }, [this](const QString &v) { text = v; });
  }
};

// The caret of an empty field stands before the placeholder and clear of its
// first glyph's ink, and the placeholder begins where the same words typed
// would: the caret drawn over an "I" read as "| want to give up".
TEST(TextFieldDrawing, TheCaretOfAnEmptyFieldStandsBeforeItsPlaceholder) {
  struct Case {
    const char *name;
    QString placeholder;
    TextFieldStyle style;
    TextAlignment alignment;
    Axis axis;
    bool shifts;  // no room on the left: the placeholder moves over by the caret and its gap
  };
  const std::vector<Case> cases = {
      {"centred, plain, an I first", QStringLiteral("I want to give up"), TextFieldStyle::plain,
       TextAlignment::center, Axis::horizontal, false},
      {"leading, plain, an I first", QStringLiteral("I want to give up"), TextFieldStyle::plain,
       TextAlignment::leading, Axis::horizontal, true},
      {"leading, bordered, a W first", QStringLiteral("Write a message"), TextFieldStyle::roundedBorder,
       TextAlignment::leading, Axis::horizontal, false},
      {"many lines, plain, an I first", QStringLiteral("I want to give up"), TextFieldStyle::plain,
       TextAlignment::leading, Axis::vertical, true},
      {"round letter first", QStringLiteral("Only a round O"), TextFieldStyle::plain, TextAlignment::center,
       Axis::horizontal, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The same field with a caret of a strong colour, and with an invisible one:
    // what differs between the two pictures is the caret.
    const auto picture = [&](Color tint, const QString &typed, bool focus, bool keep = false) {
      Bound b{typed};
      ui::testing::Harness h(VStack({TextField(c.placeholder, b.binding(), c.axis)
                                         .textFieldStyle(c.style)
                                         .multilineTextAlignment(c.alignment)
                                         .tint(tint)
                                         .accessibilityIdentifier("f")
                                         .frame(240, std::nullopt)})
                                 .padding(20)
                                 .background(Color::white()),
                             {300, 80});
      if (focus) h.tap(h.find("f"));
      h.update();
      if (keep) h.writeArtifact(QStringLiteral("caret-before-placeholder"), kScale);  // to look at
      return std::pair{h.render(kScale).convertToFormat(QImage::Format_RGB32), h.find("f").frame()};
    };
    const auto [withCaret, frame] = picture(Color::rgb(1, 0, 0), QString(), true, &c == &cases.front());
    const QImage withoutCaret = picture(Color::clear(), QString(), true).first;
    const QImage typedUnfocused = picture(Color::clear(), c.placeholder, false).first;
    // Inside a border (drawn in the tint too) or, without one, a little around the frame.
    const double edge = c.style == TextFieldStyle::plain ? -2 : 3;
    const QRect field = pixels(frame.adjusted(edge, 5, -edge, -5));
    const auto caret = columnsOf(withCaret, &withoutCaret, 0, field);
    const auto ink = columnsOf(withoutCaret, nullptr, qRgb(255, 255, 255), field);
    const auto typedInk = columnsOf(typedUnfocused, nullptr, qRgb(255, 255, 255), field);
    ASSERT_TRUE(caret && ink && typedInk);
    EXPECT_LT(caret->second + 2, ink->first)
        << "the caret ends at " << caret->second / kScale << " and the placeholder's ink begins at "
        << ink->first / kScale;
    EXPECT_LE(caret->first, ink->first) << "the caret stands before the placeholder";
    EXPECT_NEAR(ink->first, typedInk->first, c.shifts ? 4 * kScale : 1)
        << "the placeholder begins where the words typed begin";
  }
}

// A field of four lines holding many more shows four whole lines: no sliver of
// the line above (its descenders) or below in the space around it.
TEST(TextFieldDrawing, AFieldOfAFewLinesShowsOnlyWholeLines) {
  struct Case {
    const char *name;
    TextFieldStyle style;
    int line;  // where the caret stands: -1 at the end
  };
  const std::vector<Case> cases = {
      {"plain, caret at the end", TextFieldStyle::plain, -1},
      {"bordered, caret at the end", TextFieldStyle::roundedBorder, -1},
      {"plain, caret on the first line", TextFieldStyle::plain, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bound b{QStringLiteral("step jumpy gap ").repeated(60)};
    ui::testing::Harness h(VStack({TextField(QString(), b.binding(), Axis::vertical)
                                       .lineLimit(1, 4)
                                       .textFieldStyle(c.style)
                                       .accessibilityIdentifier("f")
                                       .frame(220, std::nullopt)})
                               .padding(24)
                               .background(Color::white()),
                           {268, 200});
    h.update();
    if (c.line == 0) {
      h.tap(h.find("f"));
      h.key(Qt::Key_Home, Qt::ControlModifier);
    }
    h.update();
    const QRectF frame = h.find("f").frame();
    const QImage picture = h.render(kScale).convertToFormat(QImage::Format_RGB32);
    // The text's ink is dark; the border, light grey, stays out of the bands.
    const auto darkIn = [&](QRectF band) {
      int dark = 0;
      const QRect r = pixels(band).intersected(picture.rect());
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) dark += qGray(picture.pixel(x, y)) < 160;
      return dark;
    };
    const double pad = c.style == TextFieldStyle::plain ? 0 : 3;
    EXPECT_EQ(darkIn(QRectF(frame.left(), frame.top() - 20, frame.width(), 20 + pad)), 0) << "a sliver above";
    EXPECT_EQ(darkIn(QRectF(frame.left(), frame.bottom() - pad, frame.width(), 20 + pad)), 0)
        << "a sliver below";
    EXPECT_GT(darkIn(frame), 0) << "the lines themselves show";
  }
}

}  // namespace text_field_drawing_test
