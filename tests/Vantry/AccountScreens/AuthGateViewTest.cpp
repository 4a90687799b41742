#include "Account/AuthGateView.h"

#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

namespace auth_gate_view_test {

TEST(AuthGateView, HostsUnderItsIdentifier) {
  ui::testing::Harness h(vantry::AuthGateView{}, {860, 900});
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("auth-gate")).exists());
}

}  // namespace auth_gate_view_test
