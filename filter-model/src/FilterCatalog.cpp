/*
 * Keeps the catalogue of bundles: a seed read from a resource, overlaid with the copy stored in
 * the app-group suite. Merging only adds entries or updates their labels, so stored data can't
 * remove what the seed brings. One process-wide cache behind a mutex holds the result as a shared,
 * unchanging object; storing or reloading swaps in a new one, and readers keep the one they hold.
 * On top of this, the trigger code extends a set of names by the domains of bundles related to it,
 * and the grouping code arranges bundles in titled sections.
 */
#include "FilterCatalog.h"

#include "FilterAppGroupStore.h"
#include "FilterJsonReader.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

// The seed lives in a resource of this static library; it must be registered by name.
static void initFilterCatalogSeedResource() { Q_INIT_RESOURCE(FilterCatalogSeed); }

namespace vantry {

namespace catalog_detail {
// cached and rememberedBytes change together under the lock: the second is the stored data the
// first was built from, which lets reloadIfChanged detect a change without decoding.
struct CatalogCache {
  std::mutex lock;
  std::shared_ptr<const FilterCatalog> cached;  // replaced, never changed in place
  std::optional<QByteArray> rememberedBytes;
  std::optional<QStringList> seedPaths;  // tests only
};
CatalogCache &cache() {
  static CatalogCache c;
  return c;
}

// A name as a key of the triggers' index, without a copy.
std::u16string_view viewOf(const QString &s) { return {QStringView(s).utf16(), std::size_t(s.size())}; }

QStringList seedCandidates() {
  {
    // Taking the lock here would deadlock: currentShared, store and reloadIfChanged reach this
    // point through load while they already hold the mutex, which is not recursive.
    CatalogCache &c = cache();
    // Read without the catalogue lock: tests set this before any reader runs.
    if (c.seedPaths) return *c.seedPaths;
  }
  static std::once_flag once;
  std::call_once(once, [] { initFilterCatalogSeedResource(); });
  return {QStringLiteral(":/filter-model/FilterCatalogSeed.json")};
}

// The first path that both opens and decodes wins. A file that opens but doesn't decode is passed
// over like a missing one, and with no usable file the catalogue starts empty.
FilterCatalog loadSeed() {
  for (const QString &path : seedCandidates()) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    if (auto seed = FilterCatalog::decode(f.readAll())) return std::move(*seed);
  }
  return FilterCatalog::empty();
}

// Compares with a copy of the list as it was before the call, so repeats within incoming are kept:
// a base of {a} and incoming {b, b} give {a, b, b}. Merging the same list again adds nothing.
template <class T>
void appendMissing(std::vector<T> &base, const std::vector<T> &incoming) {
  const std::vector<T> original = base;
  for (const T &item : incoming)
    if (std::find(original.begin(), original.end(), item) == original.end()) base.push_back(item);
}

FilterCatalog loadUnlocked(const std::optional<QByteArray> &stored) { return FilterCatalog::load(stored); }
}  // namespace catalog_detail

QJsonObject FilterCatalog::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("catalog_version"), filter_json::intValue(version));
  QJsonArray c;
  for (const auto &collection : collections) c.append(collection.toJson());
  o.insert(QLatin1String("collections"), c);
  QJsonArray b;
  for (const auto &bundle : bundles) b.append(bundle.toJson());
  o.insert(QLatin1String("bundles"), b);
  return o;
}

// All fields are read before the one test of the reader, so a catalogue that fails to read is
// refused as a whole.
std::optional<FilterCatalog> FilterCatalog::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterCatalog c;
  c.version = r.integer(QLatin1String("catalog_version"));
  c.collections = r.list<FilterBundleCollection>(r.array(QLatin1String("collections")),
                                                 [](const QJsonObject &e) { return FilterBundleCollection::fromJson(e); });
  c.bundles = r.list<FilterBlockBundle>(r.array(QLatin1String("bundles")),
                                        [](const QJsonObject &e) { return FilterBlockBundle::fromJson(e); });
  if (!r.ok()) return std::nullopt;
  return c;
}

QByteArray FilterCatalog::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::optional<FilterCatalog> FilterCatalog::decode(const QByteArray &bytes) {
  const auto o = filter_json::parseObject(bytes);
  if (!o) return std::nullopt;
  return fromJson(*o);
}

// The pointer leads into this catalogue's own vector, so it is valid only while the catalogue
// lives and its bundles are unchanged. bundle() therefore returns a copy.
const FilterBlockBundle *FilterCatalog::find(const QString &id) const {
  for (const FilterBlockBundle &b : bundles)
    if (b.id == id) return &b;
  return nullptr;
}

// Existing entries keep their place and new ones go to the end. The incoming display name wins,
// while note, region and category replace the old value only when present. The version never goes
// down: merging version 3 into 5 leaves 5.
FilterCatalog FilterCatalog::merged(const FilterCatalog &incoming) const {
  FilterCatalog out = *this;
  out.version = std::max(version, incoming.version);
  for (const FilterBlockBundle &in : incoming.bundles) {
    auto it = std::find_if(out.bundles.begin(), out.bundles.end(),
                           [&](const FilterBlockBundle &b) { return b.id == in.id; });
    if (it == out.bundles.end()) {
      out.bundles.push_back(in);
      continue;
    }
    it->displayName = in.displayName;
    catalog_detail::appendMissing(it->domains, in.domains);
    catalog_detail::appendMissing(it->triggers, in.triggers);
    catalog_detail::appendMissing(it->pinnedIPv4, in.pinnedIPv4);
    catalog_detail::appendMissing(it->pinnedIPv6, in.pinnedIPv6);
    if (in.note) it->note = in.note;
    if (in.region) it->region = in.region;
    if (in.category) it->category = in.category;
  }
  for (const FilterBundleCollection &in : incoming.collections) {
    auto it = std::find_if(out.collections.begin(), out.collections.end(),
                           [&](const FilterBundleCollection &c) { return c.id == in.id; });
    if (it == out.collections.end()) {
      out.collections.push_back(in);
      continue;
    }
    it->displayName = in.displayName;
    for (const QString &id : in.bundleIds)
      if (std::find(it->bundleIds.begin(), it->bundleIds.end(), id) == it->bundleIds.end())
        it->bundleIds.push_back(id);
  }
  return out;
}

std::optional<QByteArray> FilterCatalog::storedData() {
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  if (!suite) return std::nullopt;
  return suite->data(QString::fromLatin1(FilterAppGroupKeys::kCatalog));
}

// Stored bytes are merged over the seed and don't replace it, so new seed entries appear even
// beside an older stored copy. Bytes that don't decode leave the plain seed.
FilterCatalog FilterCatalog::load(const std::optional<QByteArray> &stored) {
  FilterCatalog seed = catalog_detail::loadSeed();
  if (stored)
    if (const auto decoded = decode(*stored)) return seed.merged(*decoded);
  return seed;
}

FilterCatalog FilterCatalog::current() { return *currentShared(); }

// Builds the catalogue on first use and then shares it without copying, unlike current(). A
// caller's pointer stays valid when the cache is replaced, but goes on showing the older
// catalogue.
std::shared_ptr<const FilterCatalog> FilterCatalog::currentShared() {
  auto &c = catalog_detail::cache();
  std::lock_guard lock(c.lock);
  if (!c.cached) {
    const auto bytes = storedData();
    c.cached = std::make_shared<const FilterCatalog>(catalog_detail::loadUnlocked(bytes));
    c.rememberedBytes = bytes;
  }
  return c.cached;
}

std::optional<FilterBlockBundle> FilterCatalog::bundle(const QString &id) {
  const FilterCatalog catalog = current();
  if (const FilterBlockBundle *b = catalog.find(id)) return *b;
  return std::nullopt;
}

// Merges with what storage holds now and not with the cache, so data written there since the last
// load isn't lost. When the merge changes nothing, neither storage nor cache is touched and the
// result is false. Without a suite the merged catalogue lives only in the cache.
bool FilterCatalog::store(const FilterCatalog &incoming) {
  auto &c = catalog_detail::cache();
  std::lock_guard lock(c.lock);
  const FilterCatalog now = catalog_detail::loadUnlocked(storedData());
  FilterCatalog merged = now.merged(incoming);
  if (merged == now) return false;
  if (platform::UserDefaults *suite = openFilterAppGroupSuite())
    suite->setData(QString::fromLatin1(FilterAppGroupKeys::kCatalog), merged.encode());
  c.cached = std::make_shared<const FilterCatalog>(std::move(merged));
  // Reading the data back makes reloadIfChanged compare with what storage really returns, so it
  // doesn't take this write for an outside change.
  c.rememberedBytes = storedData();
  return true;
}

bool FilterCatalog::reloadIfChanged() {
  auto &c = catalog_detail::cache();
  std::lock_guard lock(c.lock);
  const auto bytes = storedData();
  // With nothing cached there is nothing stale to replace; the next currentShared reads storage
  // anyway.
  if (!c.cached) return false;
  if (bytes == c.rememberedBytes) return false;
  c.cached = std::make_shared<const FilterCatalog>(catalog_detail::loadUnlocked(bytes));
  c.rememberedBytes = bytes;
  return true;
}

// The additions are collected first and inserted afterwards, because both callbacks refer to names
// while triggeredNames is still walking it.
FilterNameSet FilterCatalog::expandingTriggers(FilterNameSet names) const {
  const std::vector<QString> added = triggeredNames(
      [&names](const std::function<void(const QString &)> &visit) {
        for (const QString &name : names) visit(name);
      },
      [&names](const QString &name) { return names.contains(name); });
  for (const QString &name : added) names.insert(name);
  return names;
}

// A bundle is triggered when a listed name equals or lies below one of its triggers, or when a
// trigger lies below a listed name. Its missing domains are then added. Bundles are judged once,
// in order, so names added by the first can trigger the third, but not the reverse.
std::vector<QString> FilterCatalog::triggeredNames(
    const std::function<void(const std::function<void(const QString &)> &)> &forEachName,
    const std::function<bool(const QString &)> &contains) const {
  // The bundles' triggers in one index (FilterBlockBundle::isTriggered, for
  // all bundles at once): a large list is walked once, not once per bundle.
  // Keyed by views of the triggers, which triggerSets keeps alive.
  std::vector<FilterNameSet> triggerSets(bundles.size());
  std::unordered_map<std::u16string_view, std::vector<std::size_t>> bundlesByTrigger;
  for (std::size_t i = 0; i < bundles.size(); ++i)
    for (const QString &trigger : bundles[i].triggers) {
      QString n = normalizeFilterDomain(trigger);
      if (n.isEmpty() || triggerSets[i].contains(n)) continue;
      // The view has to point at the set's own string, since n is gone after this round. A later
      // rehash may move the QString object, but its characters stay where they are on the heap.
      const QString &kept = *triggerSets[i].insert(std::move(n));
      bundlesByTrigger[catalog_detail::viewOf(kept)].push_back(i);
    }
  if (bundlesByTrigger.empty()) return {};
  // Only a name or suffix as long as some trigger can be one: most of a
  // large list is never hashed, nor asked whether it is an address.
  std::vector<bool> triggerLength;
  for (const auto &entry : bundlesByTrigger) {
    if (entry.first.size() >= triggerLength.size()) triggerLength.resize(entry.first.size() + 1);
    triggerLength[entry.first.size()] = true;
  }
  const auto mayBeTrigger = [&](std::size_t n) { return n < triggerLength.size() && triggerLength[n]; };
  // Bundles with a trigger equal to or above a name; kept up to date as bundles add names.
  std::vector<char> triggeredFromBelow(bundles.size(), 0);
  // For "a.b.com" this tries the whole name (7 characters), then "b.com" (5) and "com" (3), each
  // only if some trigger has that length.
  const auto mark = [&](const QString &name) {
    const auto see = [&](std::u16string_view key) {
      const auto it = bundlesByTrigger.find(key);
      if (it != bundlesByTrigger.end())
        for (const std::size_t j : it->second) triggeredFromBelow[j] = 1;
    };
    // The name and the text after each dot: what domainMatchesSuffixSet(name, set)
    // would look up (only the name itself for an address), as views into the name.
    const std::u16string_view whole = catalog_detail::viewOf(name);
    if (mayBeTrigger(whole.size())) see(whole);
    std::optional<bool> address;
    for (qsizetype i = name.indexOf(u'.'); i >= 0; i = name.indexOf(u'.', i + 1)) {
      if (i + 1 >= name.size() || !mayBeTrigger(std::size_t(name.size() - i - 1))) continue;
      // Asked at most once per name, and only when a suffix has a fitting length. The parts of an
      // address are not parent domains, so the walk ends there.
      if (!address) address = isIPLiteral(name);
      if (*address) return;
      see(whole.substr(std::size_t(i + 1)));
    }
  };
  forEachName(mark);
  std::vector<QString> added;
  FilterNameSet addedSet;
  const auto listed = [&](const QString &name) { return contains(name) || addedSet.contains(name); };
  for (std::size_t i = 0; i < bundles.size(); ++i) {
    const FilterNameSet &t = triggerSets[i];
    const bool triggered = triggeredFromBelow[i] || std::any_of(t.begin(), t.end(), [&](const QString &trigger) {
                             return domainMatchesSuffixOf(trigger, listed);
                           });
    if (!triggered) continue;
    for (const QString &d : bundles[i].domains) {
      QString n = normalizeFilterDomain(d);
      if (n.isEmpty() || listed(n)) continue;
      // Marking lets this name trigger the bundles still to come. The string is moved into added
      // last, because marking and inserting still read it.
      mark(n);
      addedSet.insert(n);
      added.push_back(std::move(n));
    }
  }
  return added;
}

FilterNameSet FilterCatalog::applyingTriggers(FilterNameSet names) {
  return current().expandingTriggers(std::move(names));
}

// Sections come in the fixed order, then other categories sorted by key, then bundles without one:
// "music", "art" and a missing category give Art, Music, Other. Empty sections are left out, and
// bundles keep their order within a section.
std::vector<std::pair<QString, std::vector<FilterBlockBundle>>> FilterCatalog::groupedByCategory(
    const std::vector<FilterBlockBundle> &bundles) {
  static const QStringList fixed = {QStringLiteral("videos"), QStringLiteral("podcasts"), QStringLiteral("news"),
                                    QStringLiteral("social"), QStringLiteral("apps")};
  std::map<QString, std::vector<FilterBlockBundle>> groups;
  QStringList others;
  for (const FilterBlockBundle &b : bundles) {
    // A missing category and an empty one share the empty key, so both end up under "Other".
    const QString key = b.category.value_or(QString());
    if (!key.isEmpty() && !fixed.contains(key) && !others.contains(key)) others << key;
    groups[key].push_back(b);
  }
  std::sort(others.begin(), others.end());
  QStringList order = fixed + others;
  order << QString();
  auto titleOf = [](const QString &key) -> QString {
    if (key.isEmpty()) return QStringLiteral("Other");
    if (key == QLatin1String("videos")) return QStringLiteral("Videos");
    if (key == QLatin1String("podcasts")) return QStringLiteral("Podcasts");
    if (key == QLatin1String("news")) return QStringLiteral("News");
    if (key == QLatin1String("social")) return QStringLiteral("Social");
    if (key == QLatin1String("apps")) return QStringLiteral("Apps");
    return key.left(1).toUpper() + key.mid(1);
  };
  std::vector<std::pair<QString, std::vector<FilterBlockBundle>>> sections;
  for (const QString &key : order) {
    const auto it = groups.find(key);
    if (it == groups.end() || it->second.empty()) continue;
    sections.emplace_back(titleOf(key), it->second);
  }
  return sections;
}

void FilterCatalog::resetCacheForTesting() {
  auto &c = catalog_detail::cache();
  std::lock_guard lock(c.lock);
  c.cached.reset();
  c.rememberedBytes.reset();
}

// An empty list restores the built-in seed path. The cache is cleared because its catalogue was
// built from the previous seed.
void FilterCatalog::setSeedPathsForTesting(const QStringList &paths) {
  auto &c = catalog_detail::cache();
  std::lock_guard lock(c.lock);
  if (paths.isEmpty()) c.seedPaths.reset();
  else c.seedPaths = paths;
  c.cached.reset();
  c.rememberedBytes.reset();
}

}  // namespace vantry
