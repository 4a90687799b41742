// The list pages drawn headless in a stand-in for the filter page that owns
// the block set, the alert and the open swipe row.
#include "FilterListsFixture.h"

#include "Filter/Screens/FilterSiteListPage.h"

#include "platform/ui/Context.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

// The test and the drawn view share one of these through a shared_ptr, so a test can preset a
// value before drawing and read back what the page wrote. `saves` counts calls of the host's save
// hook.
struct ListPageState {
  FilterBlockSet set;
  std::optional<QString> alert;
  std::optional<QString> openRow;
  QString search;
  QString addText;
  int saves = 0;
};

// Holds what the filter page would hold; the test reads it through `state`.
struct ListPageHostView : ui::Component<ListPageHostView> {
  std::shared_ptr<ListPageState> state;
  bool allowed = true;
  ui::View body(ui::Context &ctx) const {
    auto tick = ctx.state(0);  // a write redraws, as the page's own state would
    auto s = state;
    // Makes a two-way binding from a member pointer. The getter reads the shared state afresh at
    // every call, and the setter writes the member first and then bumps `tick`, so the redraw
    // already sees the new value. A test that writes `state` directly skips that bump.
    auto field = [s, tick]<class T>(T ListPageState::*member) {
      return ui::Binding<T>([s, member] { return (*s).*member; },
                            [s, tick, member](const T &v) {
                              (*s).*member = v;
                              tick = *tick + 1;
                            });
    };
    FilterListPageHost host{field(&ListPageState::set), [s] { ++s->saves; }, field(&ListPageState::alert),
                            field(&ListPageState::openRow)};
    return withListTransferAlert(
        ui::NavigationStack(FilterSiteListPage{{}, host, allowed, field(&ListPageState::search),
                                               field(&ListPageState::addText)}),
        host.transferAlert);
  }
};

class FilterSiteListPageTest : public FilterListsTest {
 protected:
  std::shared_ptr<ListPageState> state = std::make_shared<ListPageState>();
  void SetUp() override {
    FilterListsTest::SetUp();
    state->set.allowedDomains = names({"docs.example.org", "cloudfront.net"});
    state->set.enabledBundleIds = names({"youtube", "reddit"});
    state->set.customDomains = names({"news.example.com", "x.com", "shop.test"});
    // x.com is in `customDomains` too, because a name stays blocked until its unblock lands.
    // wiki.example.net is still absent from `allowedDomains` for the same reason, yet the Allowed
    // page gives it a row.
    state->set.pendingEdits = {
        {FilterPendingEdit::Kind::allowDomain, QStringLiteral("wiki.example.net"), now().addingTimeInterval(3720)},
        {FilterPendingEdit::Kind::unblockDomain, QStringLiteral("x.com"), now().addingTimeInterval(125)}};
  }
};

TEST_F(FilterSiteListPageTest, AllowedPageShowsFixedAndPendingRows) {
  ui::testing::Harness h(ListPageHostView{{}, state, true}, {430, 760});
  h.advance(0.1);
  // Two fixed servers, two allowed names and one pending allow make 5.
  EXPECT_TRUE(h.findText(QStringLiteral("5 of 5")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Nothing allowed yet")).exists() == false);
  EXPECT_TRUE(matchesReference(h, "allowed-list-pending-row"));

  // Searching closes the open row and keeps label matches only.
  state->openRow = QStringLiteral("a:cloudfront.net");
  h.tap(h.find(QStringLiteral("search-field")));
  // The space and the capitals test trimming and case folding: "example" is found in
  // docs.example.org and wiki.example.net, which gives 2 of the 5 rows.
  h.type(QStringLiteral(" EXAMPLE"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("2 of 5")).exists());
  EXPECT_FALSE(state->openRow);
  h.tap(h.find(QStringLiteral("clear-search")));
  h.advance(0.1);
  EXPECT_EQ(state->search, QString());
}

TEST_F(FilterSiteListPageTest, BlockedPageOpensOneSwipeAndRemovesBehindTheDelay) {
  ui::testing::Harness h(ListPageHostView{{}, state, false}, {430, 760});
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Always blocked")).exists());
  const auto row = h.findText(QStringLiteral("news.example.com"));
  ASSERT_TRUE(row.exists());
  // The drag starts 120 to the right of the label's center and runs 160 to the left, at the same
  // height, so it stays on this one row and opens its trailing side.
  const QPointF from = row.frame().center() + QPointF(120, 0);
  h.drag(from, from - QPointF(160, 0));
  h.advance(1.5);
  EXPECT_EQ(state->openRow, QStringLiteral("b:news.example.com"));
  EXPECT_TRUE(matchesReference(h, "blocked-list-open-swipe"));

  // The revealed button at the card's trailing edge (hidden from accessibility: the row carries the action).
  h.tap(QPointF(430 - 20 - 52, row.frame().center().y()));
  h.advance(0.5);
  EXPECT_EQ(state->saves, 1);
  // The removal is queued and saved, but the name stays in `customDomains`, still 3 long, until
  // the delay has passed.
  EXPECT_TRUE(state->set.pendingEdit(FilterPendingEdit::Kind::unblockDomain, QStringLiteral("news.example.com")));
  EXPECT_EQ(state->set.customDomains.size(), 3u);
}

TEST_F(FilterSiteListPageTest, AddFieldRefusesTheAppsServersAndAddsOthers) {
  ui::testing::Harness h(ListPageHostView{{}, state, false}, {430, 760});
  h.advance(0.1);
  // With an empty field there is no add button to find; it appears once text that names a site has
  // been typed.
  EXPECT_FALSE(h.find(QStringLiteral("add-site-button")).exists());
  h.tap(h.find(QStringLiteral("add-site-field")));
  h.type(QStringLiteral("sync.vantry.app"));
  h.advance(0.1);
  h.tap(h.find(QStringLiteral("add-site-button")));
  h.advance(0.5);
  ASSERT_TRUE(state->alert);
  EXPECT_TRUE(state->alert->startsWith(QStringLiteral("sync.vantry.app is one of Vantry's own servers")));
  EXPECT_TRUE(h.findText(QStringLiteral("List transfer")).exists());
  // A refusal empties the field just as a successful add does, but it must not save, since the
  // block set has not changed.
  EXPECT_EQ(state->addText, QString());
  EXPECT_EQ(state->saves, 0);
  h.tap(h.find(QStringLiteral("list-transfer-ok")));
  h.advance(0.5);
  EXPECT_FALSE(state->alert);

  h.tap(h.find(QStringLiteral("add-site-field")));
  h.type(QStringLiteral("https://WWW.Games.example/x"));
  h.key(Qt::Key_Return);
  h.advance(0.1);
  EXPECT_EQ(state->set.customDomains.back(), QStringLiteral("games.example"));
  EXPECT_EQ(state->saves, 1);
  // Two services and three names gave 5 rows; the added name makes 6.
  EXPECT_TRUE(h.findText(QStringLiteral("6 of 6")).exists());
}

}  // namespace
}  // namespace vantry::testing
