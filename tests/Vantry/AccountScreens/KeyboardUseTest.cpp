// The gate and the account pages by keyboard alone: Tab reaches every control
// in reading order, and a user signs in, opens a page and signs out without
// the pointer.
#include "Account/Screens/AccountOverviewView.h"
#include "Account/Screens/AuthGateView.h"
#include "AccountTabTestSupport.h"

#include "platform/ui/Testing.h"

#include "support/FocusOrder.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace keyboard_use_test {

using ui::testing::Harness;
using vantry_testing::focusedIdentifier;
using vantry_testing::tabCycle;
using vantry_testing::tabTo;

class KeyboardUseTest : public AccountTabTest {
 protected:
  static void press(Harness &h, int key) {
    h.key(key, 0, key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
    h.advance(0.6);
  }
};

TEST_F(KeyboardUseTest, TabReachesEveryControlOfEachScreenInReadingOrder) {
  struct Row {
    const char *name;
    std::function<ui::View()> root;
    QStringList pressFirst;  // controls pressed (by keyboard) to reach the screen
    QStringList order;
  };
  const auto gate = [] { return ui::View(AuthGateView{}); };
  const auto account = [] { return ui::View(AccountOverviewView{}); };
  const std::vector<Row> rows = {
      {"gate password form", gate, {}, {"btn-continue-apple", "btn-continue-google", "field-email-login",
                                         "field-password-login", "button-reveal-password", "btn-toggle-signup",
                                         "btn-goto-magic-link"}},
      {"gate magic link form", gate, {"btn-goto-magic-link"}, {"field-email-magic-link", "btn-goto-password"}},
      {"account overview", account, {}, {"btn-logout", "card-account-profile", "btn-settings", "btn-feedback",
                                          "btn-tutorial", "btn-about"}},
      {"account settings", account, {"btn-settings"}, {"nav-back", "btn-habit-display-1", "btn-habit-display-2",
                                                        "btn-habit-display-3", "btn-habit-display-4",
                                                        "toggle-habit-labels", "btn-friend-display-2",
                                                        "btn-friend-display-3", "btn-friend-display-4"}},
      {"account details", account, {"card-account-profile"}, {"nav-back", "field-account-name", "field-account-email",
                                                              "field-account-phone"}},
      {"about", account, {"btn-about"}, {"nav-back", "link-about-visit-website", "link-about-privacy-policy",
                                         "link-about-terms-of-service"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Harness h(row.root(), {860, 900});
    h.advance(0.6);
    for (const QString &control : row.pressFirst) {
      ASSERT_TRUE(tabTo(h, control)) << control.toStdString();
      press(h, Qt::Key_Return);
    }
    // Start from no focus: a click on the background clears it.
    h.tap(QPointF(2, 2));
    const QStringList order = tabCycle(h);
    EXPECT_EQ(order, row.order) << order.join(", ").toStdString();
    // Every stop lies below or right of the one before it.
    for (int i = 1; i < order.size(); ++i) {
      const QRectF a = h.find(order[i - 1]).frame(), b = h.find(order[i]).frame();
      EXPECT_TRUE(b.top() >= a.top() - 1 || b.left() >= a.right() - 1) << order[i].toStdString();
    }
  }
}

// The ring round the password field follows its rounded card, reveal button
// and all, as it does round the email field's card.
TEST_F(KeyboardUseTest, TheRingFollowsThePasswordFieldsCard) {
  Harness h(AuthGateView{}, {860, 900});
  h.advance(0.6);
  ASSERT_TRUE(tabTo(h, "field-password-login"));
  h.advance(0.3);
  ASSERT_TRUE(h.host().focusRingShown());
  const QRectF card = h.find("field-password-login").frame().united(h.find("button-reveal-password").frame());
  EXPECT_TRUE(matchesReference(h, "gate-focus-password", {.scale = 2}));
  // The ring lies just outside the card on its trailing side, past the reveal button.
  const QImage image = h.render(1);
  const QColor outside = image.pixelColor(int(card.right() + 16 + 2), int(card.center().y()));
  const QColor far = image.pixelColor(int(card.right() + 40), int(card.center().y()));
  EXPECT_NE(outside, far) << "a ring drawn beside the reveal button";
}

TEST_F(KeyboardUseTest, SignInOpenAPageAndSignOutWithoutThePointer) {
  server.addUser(QStringLiteral("anna@vantry.test"), QStringLiteral("secret-1"));
  {
    Harness h(AuthGateView{}, {860, 900});
    h.advance(0.6);
    ASSERT_TRUE(tabTo(h, "field-email-login"));
    h.type(QStringLiteral("anna@vantry.test"));
    h.key(Qt::Key_Tab);
    ASSERT_EQ(focusedIdentifier(h), "field-password-login");
    h.type(QStringLiteral("secret-1"));
    ASSERT_TRUE(tabTo(h, "btn-submit-login"));
    EXPECT_TRUE(h.host().focusRingShown());
    press(h, Qt::Key_Space);
    ASSERT_TRUE(waitUntil(h, [] { return auth().isLoggedIn(); }));
  }
  Harness h(AccountOverviewView{}, {860, 900});
  h.advance(0.6);
  ASSERT_TRUE(tabTo(h, "btn-settings"));
  press(h, Qt::Key_Return);
  ASSERT_TRUE(h.find("card-habit-display").exists());
  ASSERT_TRUE(tabTo(h, "nav-back"));
  press(h, Qt::Key_Space);
  ASSERT_FALSE(h.find("card-habit-display").exists());

  // Escape cancels the question; the second time the user confirms.
  ASSERT_TRUE(tabTo(h, "btn-logout"));
  press(h, Qt::Key_Return);
  ASSERT_TRUE(h.findText(QStringLiteral("Are you sure you want to log out?")).exists());
  h.key(Qt::Key_Escape);
  h.advance(0.6);
  EXPECT_FALSE(h.findText(QStringLiteral("Are you sure you want to log out?")).exists());
  EXPECT_TRUE(auth().isLoggedIn());
  ASSERT_TRUE(tabTo(h, "btn-logout"));
  press(h, Qt::Key_Return);
  ASSERT_TRUE(tabTo(h, "btn-logout-confirm"));
  press(h, Qt::Key_Return);
  EXPECT_FALSE(auth().isLoggedIn());
}

}  // namespace keyboard_use_test
}  // namespace vantry::testing
