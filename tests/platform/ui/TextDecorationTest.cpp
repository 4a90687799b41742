// A struck-through or underlined text draws its line across the text itself,
// wherever the text stands in the window.
#include <gtest/gtest.h>

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

namespace {

// Rows of the picture (at scale 1) holding a dark run at least `minWidth` wide.
std::vector<int> darkLines(const QImage &image, int minWidth) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    int run = 0, best = 0;
    for (int x = 0; x < image.width(); ++x) {
      run = qGray(image.pixel(x, y)) < 100 ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best >= minWidth) rows.push_back(y);
  }
  return rows;
}

TEST(TextDecoration, TheLineCrossesTheTextWhereverItStands) {
  struct Case {
    const char *name;
    bool strike;
  };
  for (const Case c : {Case{"strike-through", true}, Case{"underline", false}}) {
    SCOPED_TRACE(c.name);
    ui::Text text = ui::Text(QStringLiteral("iiiiiiiiiiiiiiiiiiii")).font(ui::Font::system(20));
    text = c.strike ? text.strikethrough() : text.underline();
    ui::testing::Harness h(ui::VStack({ui::View(text).accessibilityIdentifier(QStringLiteral("t"))})
                               .padding(ui::EdgeInsets(120, 90, 0, 0))
                               .frame(400, 300, ui::Alignment::topLeading()),
                           {400, 300});
    const QRectF frame = h.find(QStringLiteral("t")).frame();
    const QImage picture = h.render(1.0).convertToFormat(QImage::Format_RGB32);
    // Thin "i"s never make a long dark run on their own: only the line does.
    const std::vector<int> rows = darkLines(picture, int(frame.width() * 0.8));
    ASSERT_FALSE(rows.empty());
    for (int y : rows) {
      EXPECT_GE(y, frame.top() + (c.strike ? frame.height() * 0.25 : frame.height() * 0.5));
      EXPECT_LE(y, c.strike ? frame.top() + frame.height() * 0.75 : frame.bottom() + 2);
    }
  }
}

}  // namespace
