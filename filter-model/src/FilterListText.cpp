// Lists as plain text documents: the export, the parser for any text a user
// loads, and how imported names enter a block set (blocked at once, allowed
// names behind the edit delay).
#include "FilterBlockSet.h"

#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"

#include "platform/core/Log.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantry {

namespace list_text_detail {
// The longest name DNS can carry; a longer piece is no host name.
constexpr qsizetype kMaxNameLength = 253;

bool hasControlCharacter(const QString &s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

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
  QString line;
  auto takeLine = [&](const QString &raw) {
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return;
    static const QRegularExpression separators(QStringLiteral("[,;\\t]"));
    for (const QString &piece : trimmed.split(separators, Qt::SkipEmptyParts)) {
      // Outside text: a piece that cannot be a host name is skipped, not stored.
      if (piece.size() > kMaxNameLength || hasControlCharacter(piece)) {
        ++rejected;
        continue;
      }
      const QString n = normalizeFilterDomain(piece);
      if (n.isEmpty() || !n.contains(u'.') || seen.contains(n)) continue;
      seen.insert(n);
      out.push_back(n);
    }
  };
  for (QChar c : text) {
    if (isLineBreak(c)) {
      takeLine(line);
      line.clear();
    } else {
      line += c;
    }
  }
  takeLine(line);
  if (rejected > 0)
    platform::logWarning(QStringLiteral("[VTYFilter] list import skipped %1 entr%2 that cannot be host names")
                             .arg(rejected)
                             .arg(rejected == 1 ? QStringLiteral("y") : QStringLiteral("ies")));
  return out;
}

std::pair<int, int> FilterBlockSet::importDomains(const std::vector<QString> &names, FilterListSide side,
                                                  platform::Date now) {
  int added = 0;
  int skipped = 0;
  for (const QString &name : names) {
    const QString n = normalizeFilterDomain(name);
    if (n.isEmpty()) continue;
    bool skip = false;
    if (side == FilterListSide::blocked) {
      skip = std::find(customDomains.begin(), customDomains.end(), n) != customDomains.end() ||
             isBuiltInAlwaysAllowed(n) || domainOverlapsSet(n, blockedDomains());
      if (!skip) blockDomain(n);
    } else {
      skip = std::find(allowedDomains.begin(), allowedDomains.end(), n) != allowedDomains.end() ||
             isBuiltInAlwaysAllowed(n) || pendingEdit(FilterPendingEdit::Kind::allowDomain, n).has_value();
      if (!skip) allowDomain(n, now);
    }
    if (skip) ++skipped;
    else ++added;
  }
  return {added, skipped};
}

}  // namespace vantry
