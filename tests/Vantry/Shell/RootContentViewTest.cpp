#include "Account/AuthManager.h"
#include "Shell/RootContentView.h"

#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(RootContent, GateOrTabContainer) {
  struct Row {
    const char *name;
    bool loggedIn, lapsed, signedIn;
  };
  for (const Row &row : std::vector<Row>{{"signed in", true, false, true},
                                         {"lapsed", true, true, false},
                                         {"signed out", false, false, false},
                                         {"lapsed and out", false, true, false}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RootContentView::showsSignedInContent(row.loggedIn, row.lapsed), row.signedIn);
    AuthManager::shared().isLoggedIn = row.loggedIn;
    AuthManager::shared().sessionLapsed = row.lapsed;
    ui::testing::Harness h(RootContentView{}, {860, 900});
    h.update();
    EXPECT_EQ(h.find("tab-habits").exists(), row.signedIn);
    EXPECT_EQ(h.find("auth-gate").exists(), !row.signedIn);
  }
  AuthManager::shared().isLoggedIn = true;
  AuthManager::shared().sessionLapsed = false;
  ui::testing::Harness h(RootContentView{}, {860, 900});
  h.update();
  h.advance(1.5);
  h.writePng(QStringLiteral("/tmp/root-signed-in.png"), 1.0);
  AuthManager::shared().isLoggedIn = false;
}
