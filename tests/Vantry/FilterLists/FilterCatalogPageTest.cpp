/*
 * Checks the service catalogue screen at three levels: the functions that list services and change
 * their block state, the lookup of logos and initials, and the whole page drawn in a test harness.
 * SetUp puts a catalogue of six services in place of the base fixture's and builds `set`, which
 * has one service firmly blocked and one whose removal is pending. Tests that change the set work
 * on a copy. In the page test that copy sits behind a shared pointer, and a host view passes it to
 * the page as a binding, so a tap writes the copy and the redrawn row shows the result.
 */
#include "FilterListsFixture.h"

#include "Filter/Screens/FilterCatalogPage.h"
#include "Filter/Screens/FilterServiceLogoView.h"

#include "platform/ui/Context.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

using State = FilterCatalogServiceState::Kind;

class FilterCatalogPageTest : public FilterListsTest {
 protected:
  void SetUp() override {
    // The base must run first: it fixes the clock that now() reads below, and it writes its own
    // catalogue, which would otherwise replace this one.
    FilterListsTest::SetUp();
    FilterCatalog c;
    c.version = 7;
    c.bundles = {service("streamy", "Streamy", {"streamy.tv", "cdn.streamy.tv"}, "videos"),
                 service("chatter", "chatter", {"chatter.example"}, "social"),
                 service("broken", "Broken Times", {"brokentimes.example"}, "news"),
                 service("gadgets", "gadget hub", {"gadgethub.example"}, "gadgets"),
                 service("pods", "Podcaster", {"pod.example"}, "podcasts"),
                 service("misc", "Anything", {"anything.example"}, nullptr)};
    // Index 4 is pods, so reordering the list above gives the range to another service. With
    // pod.example it makes up the "1 domains + IP ranges" text the page test looks for.
    c.bundles[4].pinnedIPv4 = {QStringLiteral("192.0.2.0/24")};
    useCatalog(c);
    // Streamy blocked; Podcaster blocked with its removal pending.
    set.enabledBundleIds = names({"streamy", "pods"});
    // The pod service stays in enabledBundleIds until its removal lands, which is why its state is
    // unblocking and not notBlocked. With the clock fixed, those 600 seconds never run out during
    // a test.
    set.pendingEdits = {{FilterPendingEdit::Kind::removeBundle, QStringLiteral("pods"), now().addingTimeInterval(600)}};
  }
  FilterBlockSet set;
};

std::vector<QString> titles(const FilterCatalogListing &l) {
  std::vector<QString> out;
  for (const auto &s : l.sections) out.push_back(s.title);
  return out;
}

TEST_F(FilterCatalogPageTest, SectionsStatesAndBlockAll) {
  const auto services = FilterCatalog::current().bundles;
  // A search of nothing but white space counts as no search: the six services are listed, and the
  // title below leaves out "matching".
  const FilterCatalogListing all = catalogListing(services, set, QStringLiteral(" \n"));
  // The sections follow an order of their own, neither alphabetical nor the catalogue's. A service
  // without a category, here misc, goes under "Other".
  EXPECT_EQ(titles(all), names({"Videos", "Podcasts", "News", "Social", "Gadgets", "Other"}));
  // Sorted by name, case-insensitively; the pending removal is not firmly blocked.
  std::vector<QString> shownIds;
  for (const auto &s : all.shown) shownIds.push_back(s.id);
  // The sort key is the display name, not the id: Anything (misc) comes before Broken Times.
  // Sorting by character code would put "chatter" and "gadget hub" after "Streamy".
  EXPECT_EQ(shownIds, names({"misc", "broken", "chatter", "gadgets", "pods", "streamy"}));
  EXPECT_EQ(all.unblockedIds, names({"misc", "broken", "chatter", "gadgets", "pods"}));
  EXPECT_EQ(catalogBlockAllTitle(all.shown.size(), QStringLiteral(" \n")), QStringLiteral("Block all 6"));
  EXPECT_EQ(catalogBlockAllTitle(2, QStringLiteral("x")), QStringLiteral("Block all 2 matching"));
  EXPECT_TRUE(all.sections[0].unblockedIds.empty()) << "Videos holds only a firmly blocked service";

  struct Search {
    const char *text;
    std::vector<QString> shown;
  };
  const std::vector<Search> searches = {
      {"SOCIAL", names({"chatter"})},        // a category key
      {"cdn.streamy", names({"streamy"})},   // a domain fragment
      {"gadgets", names({"gadgets"})},       // an id
      {"nothing here", {}},
  };
  for (const Search &s : searches) {
    SCOPED_TRACE(s.text);
    std::vector<QString> ids;
    for (const auto &b : catalogListing(services, set, QString::fromUtf8(s.text)).shown) ids.push_back(b.id);
    EXPECT_EQ(ids, s.shown);
  }

  struct Tap {
    const char *id;
    State before;
    State after;
  };
  // A tap never unblocks a blocked service at once; it only schedules the removal. A tap while the
  // removal is pending takes it back.
  const std::vector<Tap> taps = {{"chatter", State::notBlocked, State::blocked},
                                 {"streamy", State::blocked, State::unblocking},
                                 {"pods", State::unblocking, State::blocked}};
  for (const Tap &t : taps) {
    SCOPED_TRACE(t.id);
    FilterBlockSet s = set;
    const QString id = QString::fromLatin1(t.id);
    EXPECT_EQ(catalogServiceState(s, id).kind, t.before);
    toggleCatalogBundle(s, id, now());
    EXPECT_EQ(catalogServiceState(s, id).kind, t.after);
  }
  FilterBlockSet s = set;
  toggleCatalogBundle(s, QStringLiteral("streamy"), now());
  EXPECT_EQ(s.pendingEdit(FilterPendingEdit::Kind::removeBundle, QStringLiteral("streamy"))->landsAt,
            now().addingTimeInterval(60));

  // "Block all" blocks what the listing names and cancels the pending removal.
  blockCatalogBundles(s, all.unblockedIds);
  // `all` was computed before streamy was tapped, so its unblockedIds name pods but not streamy.
  // The pods removal is cancelled and streamy's stays, which leaves one edit. Adding pods again
  // makes no duplicate, so the two enabled ids grow by four to 6.
  EXPECT_TRUE(s.pendingEdits.size() == 1 && s.pendingEdits[0].value == QStringLiteral("streamy"));
  EXPECT_EQ(s.enabledBundleIds.size(), 6u);
}

TEST_F(FilterCatalogPageTest, LogosComeFromResourcesOrFallBackToTheInitial) {
  EXPECT_EQ(serviceLogoPath(QStringLiteral("streamy")), QStringLiteral(":/assets/Logos/FilterLogo_streamy.png"));
  EXPECT_EQ(serviceLogoPath(QStringLiteral("chatter")), QStringLiteral(":/assets/FilterLogo_chatter.png"));
  EXPECT_FALSE(serviceLogoPath(QStringLiteral("../assets/Logos/FilterLogo_streamy")));
  EXPECT_TRUE(serviceLogoImage(QStringLiteral("streamy")));
  EXPECT_FALSE(serviceLogoImage(QStringLiteral("broken"))) << "a file that does not decode";
  EXPECT_FALSE(serviceLogoImage(QStringLiteral("misc")));
  struct Row {
    const char *name;
    const char *initial;
  };
  // The name is trimmed before its first character is taken, and a blank one gives "?".
  // Upper-casing "ß" yields two letters, and the emoji is two UTF-16 units in a QString, so taking
  // a single QChar would cut it in half.
  const std::vector<Row> rows = {{"  gadget hub", "G"}, {"", "?"}, {" \n ", "?"}, {"ßpace", "SS"}, {"9lives", "9"},
                                 {"😀 fun", "😀"}};
  for (const Row &r : rows) EXPECT_EQ(serviceInitial(QString::fromUtf8(r.name)), QString::fromUtf8(r.initial));
}

// Plays the part of the screen that owns the block set. The shared pointers let the test read the
// set and the save count from outside the view.
struct CatalogHostView : ui::Component<CatalogHostView> {
  std::shared_ptr<FilterBlockSet> set;
  std::shared_ptr<int> saves;
  ui::View body(ui::Context &ctx) const {
    // The block set lives outside the UI state, so the binding's setter also bumps this counter to
    // give the view a state change to redraw for.
    auto tick = ctx.state(0);
    auto search = ctx.state(QString());
    auto s = set;
    ui::Binding<FilterBlockSet> blockSet([s] { return *s; }, [s, tick](const FilterBlockSet &v) {
      *s = v;
      tick = *tick + 1;
    });
    FilterListPageHost host{blockSet, [n = saves] { ++*n; }, {}, {}};
    return FilterCatalogPage{{}, host, search.binding()};
  }
};

TEST_F(FilterCatalogPageTest, PageWithLogosInitialsAndBadges) {
  auto shared = std::make_shared<FilterBlockSet>(set);
  auto saves = std::make_shared<int>(0);
  ui::testing::Harness h(CatalogHostView{{}, shared, saves}, {430, 1100});
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Block all 6")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Catalog v7 — updates arrive on their own; new domains and IP ranges for "
                                        "these services take effect without an app update."))
                  .exists());
  EXPECT_TRUE(h.findText(QStringLiteral("1 domains + IP ranges")).exists());
  EXPECT_EQ(h.find(QStringLiteral("catalog-row-pods")).value(), QStringLiteral("Blocked, unblocking after the edit delay"));
  // Taken before any tap, so the picture shows streamy blocked and pods with its removal pending.
  EXPECT_TRUE(matchesReference(h, "catalog-logos-and-initials"));

  // Chatter is the one service under Social, so this button blocks just that row. The tap on the
  // row afterwards starts its removal, and each of the two changes must save once.
  h.tap(h.find(QStringLiteral("catalog-block-all-Social")));
  h.advance(0.1);
  EXPECT_EQ(*saves, 1);
  EXPECT_EQ(h.find(QStringLiteral("catalog-row-chatter")).value(), QStringLiteral("Blocked"));
  h.tap(h.find(QStringLiteral("catalog-row-chatter")));
  h.advance(0.1);
  EXPECT_EQ(*saves, 2);
  EXPECT_EQ(h.find(QStringLiteral("catalog-row-chatter")).value(), QStringLiteral("Blocked, unblocking after the edit delay"));
}

}  // namespace
}  // namespace vantry::testing
