// The Settings page: its three preferences bound to user-defaults keys.
#include "AccountTabTestSupport.h"

#include "Account/Screens/AccountSettingsView.h"
#include "Kit/CentredColumn.h"

#include "platform/ui/AppStorage.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include "support/ReferenceImages.h"

namespace account_settings_test {
using namespace vantry;
using vantry::testing::AccountTabTest;

class AccountSettingsTest : public AccountTabTest {
 protected:
  static std::vector<int> selectedRows(ui::testing::Harness &h, const QString &prefix, int from, int to) {
    std::vector<int> out;
    for (int v = from; v <= to; ++v)
      if (h.find(prefix + QString::number(v)).hasTrait(ui::AccessibilityTrait::selected)) out.push_back(v);
    return out;
  }
  static std::vector<QRectF> dividersIn(ui::testing::Harness &h, const QRectF &area) {
    std::vector<QRectF> out;
    for (const auto &e : h.findAll([](const ui::testing::Element &e) {
           return e.node() && e.node()->prim && e.node()->prim->debugName() == QStringLiteral("Divider");
         }))
      if (area.contains(e.frame().center())) out.push_back(e.frame());
    return out;
  }
};

TEST_F(AccountSettingsTest, FirstUseMarksTheDefaults) {
  ui::testing::Harness h(AccountSettingsView{}, {860, 900});
  h.update();
  EXPECT_EQ(selectedRows(h, "btn-habit-display-", 1, 4), std::vector<int>{2});
  EXPECT_EQ(selectedRows(h, "btn-friend-display-", 2, 4), std::vector<int>{4});
  EXPECT_FALSE(h.find("btn-friend-display-1").exists()) << "the Friends card has no one-per-row choice";
  EXPECT_EQ(h.find("toggle-habit-labels").value(), QStringLiteral("1"));
  EXPECT_FALSE(defaults().contains(QStringLiteral("habits.gridColumns"))) << "showing writes nothing";
  // Each choice reads as a radio button to a screen reader.
  for (const char *id : {"btn-habit-display-1", "btn-habit-display-2", "btn-friend-display-4"})
    EXPECT_TRUE(h.find(id).hasTrait(ui::AccessibilityTrait::radioButton)) << id;
}

TEST_F(AccountSettingsTest, TappingARowStoresItsValueAtOnceAndMovesTheMark) {
  struct Row {
    const char *name;
    QString control;
    QString key;
    int stored;
    QString prefix;
    int from, to;
  };
  const std::vector<Row> rows = {
      {"one per row", "btn-habit-display-1", "habits.gridColumns", 1, "btn-habit-display-", 1, 4},
      {"four per row", "btn-habit-display-4", "habits.gridColumns", 4, "btn-habit-display-", 1, 4},
      {"friends two", "btn-friend-display-2", "friends.gridColumns", 2, "btn-friend-display-", 2, 4},
      {"friends three", "btn-friend-display-3", "friends.gridColumns", 3, "btn-friend-display-", 2, 4},
  };
  ui::testing::Harness h(AccountSettingsView{}, {860, 900});
  h.update();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    h.tap(h.find(row.control));
    EXPECT_EQ(defaults().integer(row.key, -1), row.stored) << "stored before the next pass";
    h.update();
    EXPECT_EQ(selectedRows(h, row.prefix, row.from, row.to), std::vector<int>{row.stored});
  }
}

TEST_F(AccountSettingsTest, LabelsToggleStoresWhetherLabelsAreHidden) {
  ui::testing::Harness h(AccountSettingsView{}, {860, 900});
  h.update();
  h.tap(h.find("toggle-habit-labels"));
  h.update();
  EXPECT_EQ(defaults().value(QStringLiteral("habits.hideLabels")), QJsonValue(true));
  EXPECT_EQ(h.find("toggle-habit-labels").value(), QStringLiteral("0"));
  h.tap(h.find("toggle-habit-labels"));
  h.update();
  EXPECT_EQ(defaults().value(QStringLiteral("habits.hideLabels")), QJsonValue(false));
}

TEST_F(AccountSettingsTest, ValuesWrittenElsewhereShowAndStrangeOnesMarkNothing) {
  // Another view bound to the same key, as the Habits page reads it.
  struct Columns : ui::Component<Columns> {
    ui::View body() const {
      const auto columns = ui::appStorage(QStringLiteral("habits.gridColumns"), qint64(2));
      return ui::Text(QStringLiteral("columns %1").arg(columns.get()));
    }
  };
  ui::testing::Harness page(AccountSettingsView{}, {860, 900});
  ui::testing::Harness reader(Columns{}, {200, 50});
  page.update();
  reader.update();
  EXPECT_TRUE(reader.findText(QStringLiteral("columns 2")).exists());

  page.tap(page.find("btn-habit-display-3"));
  reader.update();
  EXPECT_TRUE(reader.findText(QStringLiteral("columns 3")).exists()) << "every view bound to the key updates";

  defaults().set(QStringLiteral("habits.gridColumns"), 7);
  defaults().set(QStringLiteral("friends.gridColumns"), 1);
  page.update();
  EXPECT_TRUE(selectedRows(page, "btn-habit-display-", 1, 4).empty());
  EXPECT_TRUE(selectedRows(page, "btn-friend-display-", 2, 4).empty());
}

TEST_F(AccountSettingsTest, DividersSeparateRowsButNoneFollowsTheLast) {
  ui::testing::Harness h(AccountSettingsView{}, {860, 900});
  h.update();
  struct Row {
    const char *name;
    QString card;
    QString lastRow;
    size_t dividers;
  };
  for (const Row &row : std::vector<Row>{{"habit display", "card-habit-display", "btn-habit-display-4", 3},
                                         {"friend display", "card-friend-display", "btn-friend-display-4", 2}}) {
    SCOPED_TRACE(row.name);
    const std::vector<QRectF> dividers = dividersIn(h, h.find(row.card).frame());
    ASSERT_EQ(dividers.size(), row.dividers);
    const QRectF last = h.find(row.lastRow).frame();
    for (const QRectF &d : dividers) EXPECT_LE(d.bottom(), last.top() + 0.5);
  }
  EXPECT_TRUE(dividersIn(h, h.find("card-habit-labels").frame()).empty());
}

TEST_F(AccountSettingsTest, RendersThePage) {
  defaults().set(QStringLiteral("habits.hideLabels"), true);
  ui::testing::Harness h(AccountSettingsView{}, {860, 900});
  h.update();
  // The cards stack 20 points apart in the centred column of the kit's width, less the standard margins.
  const QRectF a = h.find("card-habit-display").frame();
  const QRectF b = h.find("card-habit-labels").frame();
  const QRectF c = h.find("card-friend-display").frame();
  EXPECT_NEAR(a.width(), kCentredColumnMaxWidth - 32, 0.5);
  EXPECT_NEAR(a.center().x(), 430, 0.5);
  EXPECT_NEAR(b.width(), a.width(), 0.5);
  EXPECT_NEAR(b.top() - a.bottom(), 20, 0.5);
  EXPECT_NEAR(c.top() - b.bottom(), 20, 0.5);
  // The check mark of a row sits at the card's trailing side.
  const QRectF row = h.find("btn-habit-display-2").frame();
  EXPECT_NEAR(row.right(), a.right() - 16, 0.5);
  EXPECT_TRUE(matchesReference(h, "account-settings"));
}

// On a wide window a row's mark stays near its label: the page is a centred
// column of at most the kit's width, and a narrow window keeps its full width.
TEST_F(AccountSettingsTest, OnAWideWindowTheMarkStaysNearItsLabel) {
  struct Row {
    const char *name;
    double windowWidth;
    double cardWidth;
  };
  for (const Row &row : std::vector<Row>{{"wide", 2000, kCentredColumnMaxWidth - 32}, {"narrow", 400, 400 - 32}}) {
    SCOPED_TRACE(row.name);
    ui::testing::Harness h(AccountSettingsView{}, {row.windowWidth, 700});
    h.update();
    const QRectF card = h.find("card-habit-display").frame();
    EXPECT_NEAR(card.width(), row.cardWidth, 0.5);
    EXPECT_NEAR(card.center().x(), row.windowWidth / 2, 0.5);
    const QRectF label = h.findText(QStringLiteral("One per row")).frame();
    const QRectF mark = h.find("btn-habit-display-1").frame();
    EXPECT_LT(mark.right() - label.left(), kCentredColumnMaxWidth);
    if (row.windowWidth == 2000) EXPECT_TRUE(matchesReference(h, "account-settings-wide"));
  }
}

}  // namespace account_settings_test
