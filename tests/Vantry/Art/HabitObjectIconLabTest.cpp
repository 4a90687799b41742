// The object icon lab hosted on its own: the first screen, the presets and the
// slider, the names' ink either side of one half, and the halo at 98.
#include "Art/HabitGalleries.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;

// Named: the tests are built as unity files.
namespace object_icon_lab_test {

bool isSelected(const ui::testing::Harness &h, int preset) {
  return h.findLabel(QStringLiteral("Set %1 percent").arg(preset)).hasTrait(ui::AccessibilityTrait::selected);
}

void step(ui::testing::Harness &h, const QString &action, int times) {
  for (int i = 0; i < times; ++i) h.find(QStringLiteral("icon-lab-slider")).performAction(action);
  h.update();
}

// How much ink the name under the first icon carries: the sum of its pixels'
// darkness against the page.
double nameInk(ui::testing::Harness &h) {
  const ui::testing::Element name = h.findText(QStringLiteral("Walk"));
  EXPECT_TRUE(name.exists());
  const QImage image = h.render(1);
  const QRect area = name.frame().toAlignedRect().intersected(image.rect());
  const QColor page = image.pixelColor(1, 1);
  double sum = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) sum += page.lightnessF() - image.pixelColor(x, y).lightnessF();
  return sum;
}

}  // namespace object_icon_lab_test

using namespace object_icon_lab_test;

TEST(HabitObjectIconLab, PresetsSliderNamesAndHalo) {
  ui::testing::Harness h(HabitObjectIconLabView{}, {860, 900});
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("icon-lab-percent")).text(), QStringLiteral("0%"));
  EXPECT_EQ(h.find(QStringLiteral("icon-lab-slider")).value(), QStringLiteral("0 percent"));
  EXPECT_EQ(h.find(QStringLiteral("icon-lab-slider")).label(), QStringLiteral("Percent complete"));
  EXPECT_TRUE(isSelected(h, 0));
  for (const char *name : {"Walk", "Sleep", "Exercise", "Tech use", "Writing", "Reading", "Brush teeth", "Mindfulness",
                           "Meal prep", "Other (leaf)"})
    EXPECT_TRUE(h.findLabel(QString::fromUtf8(name) + QStringLiteral(", 0 percent"))) << name;
  EXPECT_TRUE(h.findText(QStringLiteral("At smaller sizes")).exists());
  EXPECT_TRUE(matchesReference(h, "object-icon-lab-first", {.scale = 2}));
  const double inkAtZero = nameInk(h);

  h.tap(h.findLabel(QStringLiteral("Set 25 percent")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("icon-lab-percent")).text(), QStringLiteral("25%"));
  EXPECT_EQ(h.find(QStringLiteral("icon-lab-slider")).value(), QStringLiteral("25 percent"));
  EXPECT_TRUE(isSelected(h, 25));
  EXPECT_FALSE(isSelected(h, 0));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Walk, 25 percent")));
  // The first footprint, plate, script stroke and tuft lit, the second not.
  EXPECT_TRUE(matchesReference(h, "object-icon-lab-25", {.scale = 2}));

  h.tap(h.findLabel(QStringLiteral("Set 50 percent")));
  h.update();
  EXPECT_NEAR(nameInk(h), inkAtZero, 1e-6) << "one half is not past one half: the names keep 0.72";
  step(h, QStringLiteral("Increase"), 1);
  EXPECT_EQ(h.find(QStringLiteral("icon-lab-percent")).text(), QStringLiteral("51%"));
  EXPECT_FALSE(isSelected(h, 50));
  EXPECT_GT(nameInk(h), inkAtZero * 1.1) << "past one half the names darken to 0.88";

  h.tap(h.findLabel(QStringLiteral("Set 100 percent")));
  h.update();
  step(h, QStringLiteral("Decrease"), 2);
  EXPECT_EQ(h.find(QStringLiteral("icon-lab-slider")).value(), QStringLiteral("98 percent"));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Reading, 98 percent")));
  // Every icon wears its halo at 98.
  EXPECT_TRUE(matchesReference(h, "object-icon-lab-98", {.scale = 2}));
}
