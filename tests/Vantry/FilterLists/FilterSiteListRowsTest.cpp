/*
 * Checks the rows built from a block set for the Allowed and Blocked lists, and the edits made
 * through them. `mixedSet` supplies a set with many row kinds, from which the tests derive rows,
 * compare ids in order and then look at single rows. Search and the row cache are checked against
 * a plain computation made afresh from the same data, so the two must agree after every edit.
 * Swipes and added sites are applied to a set and judged by what it holds afterwards: tightening
 * takes effect at once, while loosening leaves a pending edit due 60 seconds later.
 */
#include "FilterListsFixture.h"

#include "Filter/FilterSiteListRows.h"

#include "FilterBuiltInTables.h"

namespace vantry::testing {
namespace {

using Edit = FilterSiteListItem::Edit;
using Kind = FilterPendingEdit::Kind;

// Keeps the rows' order and any repeats, so comparing the result with a list of names checks the
// sorting as well as the content.
std::vector<QString> ids(const std::vector<FilterSiteListItem> &rows) {
  std::vector<QString> out;
  for (const auto &r : rows) out.push_back(r.id);
  return out;
}

// Returns a reference into `rows`, so the vector has to outlive the result. A missing id records a
// failure and yields an empty static row, which lets the caller go on without a dangling
// reference.
const FilterSiteListItem &row(const std::vector<FilterSiteListItem> &rows, const QString &id) {
  static const FilterSiteListItem none;
  for (const auto &r : rows)
    if (r.id == id) return r;
  ADD_FAILURE() << "no row " << id.toStdString();
  return none;
}

class FilterSiteListRowsTest : public FilterListsTest {
 protected:
  // Every row kind once: allowed names out of order, pending allows (one of a
  // blocked name), a known, an unknown and a pending-removal service, and a
  // blocked name with its unblock pending.
  FilterBlockSet mixedSet() {
    FilterBlockSet s;
    s.allowedDomains = names({"zeta.org", "alpha.org"});
    s.enabledBundleIds = names({"reddit", "gone", "youtube"});
    // both.com is blocked here and also has a pending allow below, which moves its row from the
    // Blocked list to the Allowed one.
    s.customDomains = names({"xyz.example", "cloudfront.net", "both.com", "a.com"});
    s.pendingEdits = {{Kind::allowDomain, QStringLiteral("both.com"), at(300)},
                      {Kind::allowDomain, QStringLiteral("aaa.org"), at(120)},
                      {Kind::removeBundle, QStringLiteral("youtube"), at(90)},
                      {Kind::unblockDomain, QStringLiteral("xyz.example"), at(60)}};
    return s;
  }
  // Expected dates are compared for exact equality with dates made earlier in the test, so this
  // relies on `now()` standing still while a test runs.
  platform::Date at(double seconds) const { return now().addingTimeInterval(seconds); }
};

TEST_F(FilterSiteListRowsTest, RowsComeInListOrderWithKindsBadgesAndSwipes) {
  const FilterBlockSet s = mixedSet();
  const auto allowed = allowedListItems(s);
  const auto blocked = blockedListItems(s);
  // Pending allows follow the allowed names even when they sort first; a name
  // waiting to be allowed leaves the Blocked list.
  EXPECT_EQ(ids(allowed), names({"app:supabase.co", "app:vantry.app", "a:alpha.org", "a:zeta.org", "pa:aaa.org",
                                 "pa:both.com"}));
  // Services come before names and appear here in the order of `enabledBundleIds`, while the names
  // are sorted. A pending removal or unblock does not move a row: bundle:youtube and b:xyz.example
  // keep their places.
  EXPECT_EQ(ids(blocked), names({"bundle:reddit", "bundle:gone", "bundle:youtube", "b:a.com", "b:cloudfront.net",
                                 "b:xyz.example"}));

  // One expected row. `pendingIn` is in seconds from `now()`, and an empty `swipe` means that the
  // row offers none, as with a locked server or a removal already under way.
  struct Row {
    const char *id;
    bool fromAllowed;
    QString label;
    bool mono;
    std::optional<double> pendingIn;
    QString verb;
    std::optional<QString> function;
    bool locked;
    std::optional<FilterSiteListItem::Swipe> swipe;
  };
  // The last argument is the value the edit acts on: the bare domain or service id, without the
  // row id's prefix such as "b:" or "bundle:".
  auto sw = [](const char *label, const char *icon, Edit e, const char *v) {
    return FilterSiteListItem::Swipe{QString::fromLatin1(label), QString::fromLatin1(icon), e, QString::fromLatin1(v)};
  };
  const std::vector<Row> rows = {
      {"app:supabase.co", true, "supabase.co", true, {}, "",
       QStringLiteral("Vantry's server — your habits, lists and filter history"), true, {}},
      {"a:alpha.org", true, "alpha.org", true, {}, "", {}, false, sw("Remove", "trash", Edit::removeAllowedDomain, "alpha.org")},
      {"pa:both.com", true, "both.com", true, 300, "allowed", {}, false, sw("Cancel", "xmark", Edit::cancelDomainEdits, "both.com")},
      {"bundle:reddit", false, "Reddit", false, {}, "removed", {}, false, sw("Remove", "trash", Edit::removeBundle, "reddit")},
      {"bundle:gone", false, "gone", false, {}, "removed",
       QStringLiteral("Not blocking yet — this device is still getting the site list"), false, sw("Remove", "trash", Edit::removeBundle, "gone")},
      {"bundle:youtube", false, "YouTube", false, 90, "removed", {}, false, {}},
      {"b:cloudfront.net", false, "cloudfront.net", true, {}, "", QStringLiteral("CDN"), false,
       sw("Remove", "trash", Edit::unblockDomain, "cloudfront.net")},
      {"b:xyz.example", false, "xyz.example", true, 60, "removed", {}, false, {}},
  };
  // The site count of the title row, without sorting: the names listDomains gives.
  FilterBlockSet counted = s;
  counted.customDomains.push_back(QStringLiteral("WWW.A.com"));
  counted.customDomains.push_back(QStringLiteral("youtube.com"));
  counted.allowedDomains.push_back(QStringLiteral(" zeta.org"));
  for (FilterListSide side : {FilterListSide::allowed, FilterListSide::blocked})
    EXPECT_EQ(listDomainCount(counted, side), int(counted.listDomains(side).size()));

  for (const Row &r : rows) {
    SCOPED_TRACE(r.id);
    const FilterSiteListItem &item = row(r.fromAllowed ? allowed : blocked, QString::fromLatin1(r.id));
    EXPECT_EQ(item.label, r.label);
    EXPECT_EQ(item.mono, r.mono);
    // A pending row carries the landing date itself, not the time left: 90 in the table has to
    // match `at(90)` exactly. Rows without a pending edit must hold no date at all.
    EXPECT_EQ(item.pendingAt, r.pendingIn ? std::optional(at(*r.pendingIn)) : std::nullopt);
    EXPECT_EQ(item.pendingVerb, r.verb);
    EXPECT_EQ(item.functionLabel, r.function);
    EXPECT_EQ(item.locked, r.locked);
    EXPECT_EQ(item.swipe, r.swipe);
  }
}

// The two fixed servers do not come from the set, so they are listed even when it is empty. They
// are locked and have no swipe, which leaves no row action that could remove them.
TEST_F(FilterSiteListRowsTest, AnEmptySetListsOnlyTheAppsOwnServers) {
  const FilterBlockSet s;
  const auto allowed = allowedListItems(s);
  ASSERT_EQ(allowed.size(), 2u);
  for (const auto &item : allowed) {
    EXPECT_TRUE(item.locked);
    EXPECT_FALSE(item.swipe);
  }
  EXPECT_TRUE(blockedListItems(s).empty());
}

TEST_F(FilterSiteListRowsTest, SearchMatchesLabelsOnly) {
  const auto blocked = blockedListItems(mixedSet());
  struct Row {
    const char *search;
    std::vector<QString> expected;
  };
  const std::vector<Row> rows = {
      {"", ids(blocked)},
      {"   ", ids(blocked)},
      {"  YOU ", names({"bundle:youtube"})},     // a service by its display name, any case
      {"ytimg", {}},                              // never by one of its domains
      {"news", {}},                               // nor by an id of a service not enabled
      {".com", names({"b:a.com"})},
      {"zzz", {}},
  };
  // The site count plays no part in searching, so 0 will do here.
  const auto cached = FilterSiteListRowsCache::Rows::of(blocked, 0);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.search);
    // The search is trimmed before matching, so "   " gives all rows like an empty search, and "
    // YOU " finds YouTube. The second check holds the overload for cached rows to the same answer
    // as the one for plain rows.
    EXPECT_EQ(ids(filteredListItems(blocked, QString::fromUtf8(r.search))), r.expected);
    EXPECT_EQ(filteredListIndices(cached, QString::fromUtf8(r.search)),
              filteredListIndices(blocked, QString::fromUtf8(r.search)));
  }
  // The cached rows' one folded text finds what a case-insensitive search of
  // each label finds, beyond ASCII too, and never across two labels.
  std::vector<FilterSiteListItem> labels;
  // Labels whose case folding is awkward: ß can expand to "ss", Greek sigma has a separate final
  // form, 𐐀 takes two UTF-16 units, and Ǆ has a title-case form besides upper and lower case.
  // Folding may change a text's length, so positions in folded text need not match positions in
  // the label.
  for (const char *label : {"Straße TV", "ΣΊΣΥΦΟΣ news", "émission.fr", "𐐀deseret", "ab", "cd", "Ǆemal"}) {
    FilterSiteListItem item;
    item.label = QString::fromUtf8(label);
    labels.push_back(item);
  }
  const auto folded = FilterSiteListRowsCache::Rows::of(labels, 0);
  // Besides the case variants, "bc" and "b\nc" probe the join between the neighbouring labels "ab"
  // and "cd", with and without a line break.
  for (const char *search : {"STRASSE", "straße", "σίσυφος", "ΣΊΣΥΦΟΣ", "Émis", "ÉMISSION.FR", "𐐨", "𐐀D", "bc",
                             "b\nc", "ǆ", "ǅe", "s", "x"}) {
    SCOPED_TRACE(search);
    const QString text = QString::fromUtf8(search).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    EXPECT_EQ(filteredListIndices(folded, text), filteredListIndices(labels, text));
  }
  EXPECT_TRUE(filteredListIndices(folded, QStringLiteral("bc")).empty()) << "\"ab\" then \"cd\"";
  // Spaces around a letter still leave a search, but white space alone counts as no search, in
  // line with the rows tried above.
  EXPECT_TRUE(isActiveSearch(QStringLiteral(" a ")));
  EXPECT_FALSE(isActiveSearch(QStringLiteral(" \n")));
}

// The cache remakes only the rows an edit touched; after every edit, in turn
// on one cache per side, its rows, site count and search are what rows made
// afresh from the edited set give.
TEST_F(FilterSiteListRowsTest, CachedRowsFollowEachEditAsRowsMadeAfresh) {
  FilterBlockSet s = mixedSet();
  // 7919 leaves 119 modulo 300, which shares no factor with 300, so the loop yields each of n0 to
  // n299 exactly once but scrambled: 0, 119, 238, 57 and so on. The rows then need real sorting.
  for (int i = 0; i < 300; ++i) s.customDomains.push_back(QStringLiteral("n%1.example").arg(i * 7919 % 300));
  s.customDomains.push_back(QStringLiteral("n5.example"));  // a name entered twice
  s.customDomains.push_back(QStringLiteral("WWW.n6.example"));  // counted as n6.example
  s.allowedDomains.push_back(QStringLiteral("mid.org"));
  struct Edit {
    const char *what;
    std::function<void(FilterBlockSet &)> apply;
  };
  // The edits build on each other, so their order matters: the cancel needs the removal queued
  // just before it, and new.example must exist before it is unblocked. The last one changes a name
  // without changing the list's length, which a comparison of sizes alone would miss.
  const std::vector<Edit> edits = {
      {"a new name", [](FilterBlockSet &set) { set.blockDomain(QStringLiteral("new.example")); }},
      {"a name that sorts first", [](FilterBlockSet &set) { set.blockDomain(QStringLiteral("0.example")); }},
      {"its removal queued",
       [this](FilterBlockSet &set) { set.unblockDomain(QStringLiteral("n5.example"), at(0)); }},
      {"the removal cancelled", [](FilterBlockSet &set) { set.cancelDomainEdits(QStringLiteral("n5.example")); }},
      {"a blocked name waiting to be allowed",
       [this](FilterBlockSet &set) { set.allowDomain(QStringLiteral("n7.example"), at(0)); }},
      {"one of a twice-entered name erased",
       [](FilterBlockSet &set) {
         // `std::find` stops at the first match, so this takes out one n5.example and leaves the
         // later copy. The name has to be present, because erasing at `end()` is undefined.
         set.customDomains.erase(std::find(set.customDomains.begin(), set.customDomains.end(), QStringLiteral("n5.example")));
       }},
      {"the WWW form erased, its count gone",
       [](FilterBlockSet &set) { std::erase(set.customDomains, QStringLiteral("WWW.n6.example")); }},
      {"removals queued and landed",
       [this](FilterBlockSet &set) {
         set.unblockDomain(QStringLiteral("n9.example"), at(0));
         set.unblockDomain(QStringLiteral("new.example"), at(0));
         // Two days on, everything queued so far is due: the two unblocks above, the waiting
         // n7.example, and the edits `mixedSet` dated 60 to 300 seconds ahead. This single step
         // therefore touches several rows on both sides.
         set.landDueEdits(at(2 * 86400));
       }},
      {"an allowed name removed", [](FilterBlockSet &set) { set.removeAllowedDomain(QStringLiteral("mid.org")); }},
      {"an allowed name added in the middle",
       [](FilterBlockSet &set) { set.allowedDomains.insert(set.allowedDomains.begin() + 1, QStringLiteral("b.org")); }},
      {"a service removed, then enabled",
       [this](FilterBlockSet &set) {
         set.removeBundle(QStringLiteral("reddit"), at(0));
         set.landDueEdits(at(2 * 86400));
         set.enableBundle(QStringLiteral("news"));
       }},
      {"many names at once",
       [](FilterBlockSet &set) {
         // Adds 200 names between two calls of the cache, so it cannot count on one changed row
         // per call.
         for (int i = 0; i < 200; ++i) set.customDomains.push_back(QStringLiteral("bulk%1.example").arg(i));
       }},
      {"a name changed in place", [](FilterBlockSet &set) { set.customDomains[3] = QStringLiteral("zz.example"); }},
  };
  for (FilterListSide side : {FilterListSide::allowed, FilterListSide::blocked}) {
    // Each side starts from its own copy of the set, so the edits of the first pass do not leak
    // into the second.
    FilterBlockSet set = s;
    FilterSiteListRowsCache cache;
    // Fills the cache before the first edit; without this call the first comparison would test a
    // full build and not an update.
    cache.rows(set, side);
    for (const Edit &e : edits) {
      SCOPED_TRACE(e.what);
      e.apply(set);
      const auto &rows = cache.rows(set, side);
      const auto fresh = FilterSiteListRowsCache::Rows::of(
          side == FilterListSide::allowed ? allowedListItems(set) : blockedListItems(set), listDomainCount(set, side));
      EXPECT_EQ(*rows.items, *fresh.items);
      EXPECT_EQ(rows.siteCount, fresh.siteCount);
      // `shown` takes no set: it searches the rows of the latest `cache.rows` call, so it has to
      // come after that call. Repeating the same searches after every edit would expose a result
      // kept from before the edit.
      for (const char *search : {"", "n1", "example", "org"})
        EXPECT_EQ(*cache.shown(QString::fromLatin1(search)), filteredListIndices(*fresh.items, QString::fromLatin1(search)));
    }
  }
}

TEST_F(FilterSiteListRowsTest, SwipeActionsTightenAtOnceAndLoosenBehindTheDelay) {
  struct Row {
    const char *id;
    std::function<void(const FilterBlockSet &)> check;
  };
  const std::vector<Row> rows = {
      {"a:alpha.org", [](const FilterBlockSet &s) { EXPECT_EQ(s.allowedDomains, names({"zeta.org"})); }},
      // Cancel drops the pending allow; the name is back on the Blocked list.
      {"pa:both.com",
       [](const FilterBlockSet &s) {
         EXPECT_FALSE(s.pendingEdit(Kind::allowDomain, QStringLiteral("both.com")));
         EXPECT_EQ(ids(blockedListItems(s)).back(), QStringLiteral("b:xyz.example"));
         // Three services and four names make 7. While its allow was pending, both.com was left
         // out and the list had 6 rows.
         EXPECT_EQ(ids(blockedListItems(s)).size(), 7u);
       }},
      {"bundle:reddit",
       [this](const FilterBlockSet &s) {
         // reddit keeps its place at the top with all three services still enabled; what the swipe
         // adds is a landing time 60 seconds away. Its swipe is gone, so the same removal cannot
         // be queued again from the row.
         const auto row = blockedListItems(s)[0];
         EXPECT_EQ(row.pendingAt, at(60));
         EXPECT_FALSE(row.swipe);
         EXPECT_EQ(s.enabledBundleIds.size(), 3u);
       }},
      {"b:a.com",
       [this](const FilterBlockSet &s) {
         EXPECT_EQ(s.pendingEdit(Kind::unblockDomain, QStringLiteral("a.com"))->landsAt, at(60));
         EXPECT_EQ(s.customDomains.size(), 4u);
       }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.id);
    FilterBlockSet s = mixedSet();
    const QString id = QString::fromLatin1(r.id);
    // The id's prefix tells the side: "a:" and "pa:" rows are on the Allowed list, "b:" and
    // "bundle:" rows on the Blocked one. `all` is kept in a variable because `item` refers into
    // it.
    const auto all = id.startsWith(u'a') || id.startsWith(QLatin1String("pa")) ? allowedListItems(s) : blockedListItems(s);
    const FilterSiteListItem &item = row(all, id);
    ASSERT_TRUE(item.swipe);
    applySwipe(s, *item.swipe, now());
    r.check(s);
  }
}

TEST_F(FilterSiteListRowsTest, AddingASiteRefusesTheAppsOwnServersAndNormalizes) {
  using K = FilterAddSiteOutcome::Kind;
  // old.com is on both lists and has an unblock pending, so one set serves the rows that block it
  // again and those that add something new.
  FilterBlockSet base;
  base.customDomains = names({"old.com"});
  base.allowedDomains = names({"old.com"});
  base.pendingEdits = {{Kind::unblockDomain, QStringLiteral("old.com"), now().addingTimeInterval(60)}};
  struct Row {
    const char *text;
    FilterListSide side;
    K kind;
    QString message;
    std::function<void(const FilterBlockSet &)> check;
  };
  // For ignored and refused texts the outcome's kind and message are what is checked.
  const auto none = [](const FilterBlockSet &) {};
  const std::vector<Row> rows = {
      {"   ", FilterListSide::blocked, K::ignored, {}, none},
      {"https://", FilterListSide::allowed, K::ignored, {}, none},
      {"api.Supabase.co", FilterListSide::blocked, K::refused,
       QStringLiteral("api.supabase.co is one of Vantry's own servers, so it can't be blocked — the app would lose "
                      "the connection it needs to sync your lists and turn the filter off. It's listed on Allowed."),
       none},
      {"https://WWW.vantry.app/x", FilterListSide::allowed, K::refused,
       QStringLiteral("vantry.app is already allowed — it's one of Vantry's own servers, listed at the top of this "
                      "page."),
       none},
      {"HTTPS://WWW.Example.COM/path?q", FilterListSide::blocked, K::changed, {},
       [](const FilterBlockSet &s) { EXPECT_EQ(s.customDomains, names({"old.com", "example.com"})); }},
      {"2001:DB8:0:0::1", FilterListSide::blocked, K::changed, {},
       [](const FilterBlockSet &s) { EXPECT_EQ(s.customDomains.back(), QStringLiteral("2001:db8::1")); }},
      // Blocking again cancels the pending unblock and leaves the allowed name.
      {"old.com", FilterListSide::blocked, K::changed, {},
       [](const FilterBlockSet &s) {
         EXPECT_TRUE(s.pendingEdits.empty());
         EXPECT_EQ(s.allowedDomains, names({"old.com"}));
       }},
      {"new.org", FilterListSide::allowed, K::changed, {},
       [this](const FilterBlockSet &s) {
         // Allowing a site loosens the filter, so new.org is not among the allowed names yet; it
         // waits as a pending edit for 60 seconds.
         EXPECT_EQ(s.allowedDomains, names({"old.com"}));
         EXPECT_EQ(s.pendingEdit(Kind::allowDomain, QStringLiteral("new.org"))->landsAt, now().addingTimeInterval(60));
       }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    // `addSite` hands back the edited set in its outcome and leaves `base` as it was, so every row
    // of the table starts from the same set.
    const FilterAddSiteOutcome out = addSite(base, QString::fromUtf8(r.text), r.side, now());
    EXPECT_EQ(out.kind, r.kind);
    EXPECT_EQ(out.message, r.message);
    EXPECT_EQ(canAddSite(QString::fromUtf8(r.text)), r.kind != K::ignored);
    r.check(out.set);
  }
  // A name already pending: nothing changes, but it is still a change to save.
  FilterBlockSet pending = addSite(base, QStringLiteral("new.org"), FilterListSide::allowed, now()).set;
  const FilterAddSiteOutcome again = addSite(pending, QStringLiteral("new.org"), FilterListSide::allowed,
                                             now().addingTimeInterval(30));
  EXPECT_EQ(again.kind, K::changed);
  // The second request comes 30 seconds later, yet the sets are equal, so the landing time stays
  // at 60 seconds and is not pushed out to 90.
  EXPECT_EQ(again.set, pending);
}

}  // namespace
}  // namespace vantry::testing
