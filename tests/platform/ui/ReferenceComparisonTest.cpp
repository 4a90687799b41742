// Comparing a rendering with its reference picture: scattered antialiasing
// noise passes, a small solid element drawn where the reference has none fails.
#include <gtest/gtest.h>

#include "platform/core/Date.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

namespace {

// A page of a few shapes on white, of a page's size: 0.02% of its pixels may
// differ clearly, 154 of them.
QImage page() {
  // Large enough that the share of differing pixels never decides a case below: the biggest change
  // made there is 30 pixels, far under 154, so a failing case fails through its touching group.
  QImage image(860, 900, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 90, 200));
  p.drawRoundedRect(QRectF(20, 20, 200, 60), 12, 12);
  p.drawEllipse(QRectF(260, 140, 90, 90));
  return image;
}

void paint(QImage &image, std::initializer_list<QPoint> pixels, QRgb colour = qRgb(0, 0, 0)) {
  for (const QPoint &at : pixels) image.setPixel(at, colour);
}

// QRect's bottom() and right() are the last row and column inside the area, hence the <=:
// QRect(300, 40, 5, 2) sets x 300 to 304 and y 40 to 41, ten pixels.
void block(QImage &image, QRect area, QRgb colour = qRgb(0, 0, 0)) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) image.setPixel(x, y, colour);
}

TEST(ReferenceComparison, ASolidGroupOfTenClearPixelsFailsAndScatteredNoisePasses) {
  // Kept so that the end of the test can put it back; a null value means the variable was not set,
  // and then nothing is restored.
  const QByteArray updating = qgetenv("VANTRY_UPDATE_REFERENCES");
  qunsetenv("VANTRY_UPDATE_REFERENCES");
  QTemporaryDir folder(QDir::homePath() + QStringLiteral("/references-XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  const QImage reference = page();
  ASSERT_TRUE(reference.save(folder.filePath(QStringLiteral("page.png"))));

  struct Case {
    const char *name;
    std::function<void(QImage &)> change;
    bool matches;
    std::vector<QRectF> ignored = {};
  };
  // The limit is pinned from both sides: 5 by 2 makes ten pixels and fails, 3 by 3 makes nine and
  // passes. The missing control paints white inside the blue rounded rectangle, so lost drawing
  // counts like added drawing. The slight change is 25 a channel, from 255 to 230.
  const std::vector<Case> cases = {
      {"the same picture", [](QImage &) {}, true},
      {"ten touching pixels, five by two", [](QImage &i) { block(i, QRect(300, 40, 5, 2)); }, false},
      {"ten pixels on a diagonal", [](QImage &i) {
         // Each pixel meets the next only at a corner, so this case requires diagonal neighbours
         // to count as touching.
         for (int k = 0; k < 10; ++k) paint(i, {QPoint(100 + k, 150 + k)});
       }, false},
      {"a small control of thirty pixels", [](QImage &i) { block(i, QRect(300, 40, 10, 3)); }, false},
      {"a control missing from the page", [](QImage &i) { block(i, QRect(80, 40, 4, 4), qRgb(255, 255, 255)); }, false},
      {"nine touching pixels", [](QImage &i) { block(i, QRect(300, 40, 3, 3)); }, true},
      {"thirty scattered pixels, none touching", [](QImage &i) {
         // Three rows of ten, 12 pixels apart across and 9 down, from (10, 120) to (118, 138), all
         // on white.
         for (int k = 0; k < 30; ++k) paint(i, {QPoint(10 + (k % 10) * 12, 120 + (k / 10) * 9)});
       }, true},
      {"ten touching pixels changed only slightly", [](QImage &i) { block(i, QRect(300, 40, 5, 2), qRgb(230, 230, 230)); }, true},
      {"ten touching pixels in an ignored area", [](QImage &i) { block(i, QRect(300, 40, 5, 2)); }, true,
       {QRectF(290, 30, 30, 30)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so changes do not add up from one to the next.
    QImage actual = reference.copy();
    c.change(actual);
    const ui::testing::ReferenceResult result =
        ui::testing::compareWithReference(actual, folder.path(), QStringLiteral("page"), {.ignoredAreas = c.ignored});
    EXPECT_EQ(result.matches, c.matches) << result.message.toStdString();
    // The message must name the touching group, so a mismatch for another reason, such as a
    // reference that cannot be read, does not pass for the expected one.
    if (!c.matches) EXPECT_TRUE(result.message.contains(QStringLiteral("touching"))) << result.message.toStdString();
  }
  if (!updating.isNull()) qputenv("VANTRY_UPDATE_REFERENCES", updating);
}

// A spinner is drawn from the running time, so its turn is left out; the rest
// of the page is still compared.
TEST(ReferenceComparison, ASpinnersTurnIsLeftOutButNotTheRestOfThePage) {
  const QByteArray updating = qgetenv("VANTRY_UPDATE_REFERENCES");
  qunsetenv("VANTRY_UPDATE_REFERENCES");
  QTemporaryDir folder(QDir::homePath() + QStringLiteral("/references-XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  auto page = [](const QString &title) {
    return ui::VStack({ui::ProgressView(), ui::Text(title)}).frame(200, 120);
  };
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1715765400));
  {
    ui::testing::Harness h(page(QStringLiteral("Loading")), {200, 120});
    h.advance(0.1);
    ASSERT_TRUE(h.render(1).save(folder.filePath(QStringLiteral("spinner.png"))));
    h.advance(0.3);  // about a third of a turn
    // No ignored area is passed here, unlike in the test above: the harness itself has to leave
    // the spinner out.
    const auto turned = h.compareWithReference(folder.path(), QStringLiteral("spinner"));
    EXPECT_TRUE(turned.matches) << turned.message.toStdString();
  }
  {
    // Only the title differs from the saved page, so a comparison that ignored more than the
    // spinner would wrongly match.
    ui::testing::Harness h(page(QStringLiteral("Loaded")), {200, 120});
    h.advance(0.1);
    EXPECT_FALSE(h.compareWithReference(folder.path(), QStringLiteral("spinner")).matches);
  }
  // Ends the fixed time set above, which would otherwise carry over into later tests in the same
  // process.
  platform::Clock::useSystem();
  if (!updating.isNull()) qputenv("VANTRY_UPDATE_REFERENCES", updating);
}

}  // namespace
