// Lists as plain text documents: the export, the parser for any text a user
// loads, and how imported names enter a block set (blocked at once, allowed
// names behind the edit delay).
#include "FilterBlockSet.h"

#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace vantry {

namespace list_text_detail {
// The longest name DNS can carry; a longer piece is no host name.
constexpr qsizetype kMaxNameLength = 253;

bool hasControlCharacter(QStringView s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The separators a line may hold several names with.
bool isSeparator(QChar c) { return c == u',' || c == u';' || c == u'\t'; }

bool isLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}
}  // namespace list_text_detail

QString rawValue(FilterListSide side) {
  return side == FilterListSide::allowed ? QStringLiteral("allowed") : QStringLiteral("blocked");
}

template <>
std::optional<FilterListSide> fromRaw<FilterListSide>(const QString &raw) {
  if (raw == QLatin1String("allowed")) return FilterListSide::allowed;
  if (raw == QLatin1String("blocked")) return FilterListSide::blocked;
  return std::nullopt;
}

std::vector<QString> FilterBlockSet::listDomains(FilterListSide side) const {
  std::vector<QString> names;
  if (side == FilterListSide::blocked) {
    for (const QString &d : customDomains) names.push_back(normalizeFilterDomain(d));
    const FilterCatalog catalog = FilterCatalog::current();
    for (const QString &id : enabledBundleIds)
      if (const FilterBlockBundle *bundle = catalog.find(id))
        for (const QString &d : bundle->domains) names.push_back(normalizeFilterDomain(d));
  } else {
    for (const QString &d : allowedDomains) names.push_back(normalizeFilterDomain(d));
  }
  names.erase(std::remove(names.begin(), names.end(), QString()), names.end());
  // Code-point order: UTF-16 order differs only for surrogates, so compare as UCS-4.
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

QString FilterBlockSet::exportText(FilterListSide side) const {
  const std::vector<QString> names = listDomains(side);
  const size_t n = names.size();
  QString text = QStringLiteral("# Vantry ") + rawValue(side) + QStringLiteral(" list\n");
  text += QStringLiteral("# ") + QString::number(n) + QStringLiteral(" site") +
          (n == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('\n');
  for (const QString &name : names) text += name + QLatin1Char('\n');
  return text;
}

std::vector<QString> parseFilterListText(const QString &text) {
  using namespace list_text_detail;
  std::vector<QString> out;
  QSet<QString> seen;
  int rejected = 0;
  // Views into the text: a long list costs no copy per line or piece.
  auto takePiece = [&](QStringView piece) {
    // Outside text: a piece that cannot be a host name is skipped, not stored.
    if (piece.size() > kMaxNameLength || hasControlCharacter(piece)) {
      ++rejected;
      return;
    }
    const QString n = normalizeFilterDomain(piece.toString());
    if (n.isEmpty() || !n.contains(u'.') || seen.contains(n)) return;
    seen.insert(n);
    out.push_back(n);
  };
  auto takeLine = [&](QStringView raw) {
    const QStringView trimmed = raw.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
      if (i < trimmed.size() && !isSeparator(trimmed[i])) continue;
      if (i > from) takePiece(trimmed.mid(from, i - from));
      from = i + 1;
    }
  };
  const QStringView all(text);
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < all.size(); ++i) {
    if (!isLineBreak(all[i])) continue;
    takeLine(all.mid(lineStart, i - lineStart));
    lineStart = i + 1;
  }
  takeLine(all.mid(lineStart));
  if (rejected > 0)
    platform::logWarning(QStringLiteral("[VTYFilter] list import skipped %1 entr%2 that cannot be host names")
                             .arg(rejected)
                             .arg(rejected == 1 ? QStringLiteral("y") : QStringLiteral("ies")));
  return out;
}

namespace list_text_detail {
// The derived blocked set kept up to date while an import blocks names one by
// one, instead of deriving it afresh for each name.
class GrowingBlockedSet {
 public:
  explicit GrowingBlockedSet(const FilterBlockSet &set) : set_(set) { rebuild(); }

  // Blocked by itself, by a parent domain, or a parent of a blocked name.
  bool overlaps(const QString &name) const {
    if (name.isEmpty()) return false;
    return domainMatchesSuffixSet(name, blocked_) || (!isIPLiteral(name) && parents_.contains(name));
  }

  // After `name` joined the custom domains: a name that sets off a catalogue
  // service's triggers brings that service's domains, so derive afresh then
  // (at most once per service); any other name only adds itself.
  void added(const QString &name) {
    // blockedDomains() normalizes a custom name before the trigger pass and once more after it.
    const QString seen = normalizeFilterDomain(name);
    for (const FilterBlockBundle &b : catalog_.bundles) {
      if (b.triggers.empty() || !b.isTriggered(FilterNameSet{seen})) continue;
      const bool missing = std::any_of(b.domains.begin(), b.domains.end(), [&](const QString &d) {
        const QString n = normalizeFilterDomain(d);
        return !n.isEmpty() && !blocked_.contains(n);
      });
      if (missing) {
        rebuild();
        return;
      }
    }
    insert(normalizeFilterDomain(seen));
  }

 private:
  void rebuild() {
    blocked_ = set_.blockedDomains();
    parents_.clear();
    for (const QString &d : std::as_const(blocked_)) addParents(d);
  }
  void insert(const QString &n) {
    if (n.isEmpty() || blocked_.contains(n)) return;
    blocked_.insert(n);
    addParents(n);
  }
  void addParents(const QString &n) {
    for (qsizetype i = n.indexOf(u'.'); i >= 0; i = n.indexOf(u'.', i + 1)) {
      const QString rest = n.mid(i + 1);
      if (!rest.isEmpty()) parents_.insert(rest);
    }
  }

  const FilterBlockSet &set_;
  const FilterCatalog catalog_ = FilterCatalog::current();
  FilterNameSet blocked_;
  FilterNameSet parents_;  // every proper parent domain of a blocked name
};

QSet<QString> valueSet(const std::vector<QString> &values) { return QSet<QString>(values.begin(), values.end()); }

QSet<QString> pendingValues(const std::vector<FilterPendingEdit> &edits, FilterPendingEdit::Kind kind) {
  QSet<QString> out;
  for (const FilterPendingEdit &e : edits)
    if (e.kind == kind) out.insert(e.value);
  return out;
}
}  // namespace list_text_detail

// One pass with lookup sets: the same outcome as blocking or allowing each
// name in turn, without scanning the lists per name.
std::pair<int, int> FilterBlockSet::importDomains(const std::vector<QString> &names, FilterListSide side,
                                                  platform::Date now) {
  using namespace list_text_detail;
  int added = 0;
  int skipped = 0;
  if (side == FilterListSide::blocked) {
    GrowingBlockedSet blocked(*this);
    QSet<QString> custom = valueSet(customDomains);
    QSet<QString> pendingUnblocks = pendingValues(pendingEdits, FilterPendingEdit::Kind::unblockDomain);
    for (const QString &name : names) {
      const QString n = normalizeFilterDomain(name);
      if (n.isEmpty()) continue;
      if (custom.contains(n) || isBuiltInAlwaysAllowed(n) || blocked.overlaps(n)) {
        ++skipped;
        continue;
      }
      ++added;
      // What blockDomain does, with the lookups kept in sets.
      const QString stored = normalizeFilterDomain(n);
      if (stored.isEmpty() || isBuiltInAlwaysAllowed(stored)) continue;
      if (!custom.contains(stored)) {
        customDomains.push_back(stored);
        custom.insert(stored);
      }
      if (pendingUnblocks.remove(stored))
        std::erase_if(pendingEdits, [&](const FilterPendingEdit &e) {
          return e.kind == FilterPendingEdit::Kind::unblockDomain && e.value == stored;
        });
      blocked.added(stored);
    }
  } else {
    const QSet<QString> allowed = valueSet(allowedDomains);
    QSet<QString> pendingAllows = pendingValues(pendingEdits, FilterPendingEdit::Kind::allowDomain);
    const platform::Date landsAt = now.addingTimeInterval(clampFilterEditDelay(lockDelaySeconds));
    for (const QString &name : names) {
      const QString n = normalizeFilterDomain(name);
      if (n.isEmpty()) continue;
      if (allowed.contains(n) || isBuiltInAlwaysAllowed(n) || pendingAllows.contains(n)) {
        ++skipped;
        continue;
      }
      ++added;
      // What allowDomain does: a pending allow, once per name.
      const QString queued = normalizeFilterDomain(n);
      if (queued.isEmpty() || allowed.contains(queued) || isBuiltInAlwaysAllowed(queued) ||
          pendingAllows.contains(queued))
        continue;
      pendingEdits.push_back({FilterPendingEdit::Kind::allowDomain, queued, landsAt});
      pendingAllows.insert(queued);
    }
  }
  return {added, skipped};
}

}  // namespace vantry
