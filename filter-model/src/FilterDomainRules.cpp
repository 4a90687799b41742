#include "FilterDomainRules.h"

#include "platform/core/HugePages.h"

#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>

namespace vantry {

namespace domain_rules_detail {
// Calls `visit` with every remainder after a "." of the name ("a.b.c" gives
// "b.c" and "c"), longest first; stops when it returns true.
template <class F>
bool anyRemainderAfterDot(const QString &name, F visit) {
  // The remainder is a view into name (no copy); `visit` must not keep it.
  for (qsizetype i = name.indexOf(u'.'); i >= 0; i = name.indexOf(u'.', i + 1)) {
    const QString rest = QString::fromRawData(name.constData() + i + 1, name.size() - i - 1);
    if (!rest.isEmpty() && visit(rest)) return true;
  }
  return false;
}

bool hasNonAscii(QStringView text) {
  for (QChar c : text)
    if (c.unicode() > 0x7f) return true;
  return false;
}

bool isDigitOrDot(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

// An address literal is digits and dots, or holds a ':'; a name with any other
// character is none, and needs no parsing (most blocked names are such).
bool cannotBeIPLiteral(QStringView t) {
  bool other = false;
  for (QChar c : t) {
    if (c == u':') return false;
    if (!isDigitOrDot(c.unicode())) other = true;
  }
  return other;
}

// Already in the normalized form: lower-case ASCII letters, digits, '-', '_'
// and inner dots, no "www." in front and no address literal. A list of a
// million such names must not be copied and re-parsed name by name.
// What a character of a normalized name is: 0 not allowed, 1 a digit or a
// dot, 2 a letter, '-' or '_' (a name with none of these could be an address).
struct NameCharClasses {
  unsigned char of[128] = {};
  constexpr NameCharClasses() {
    for (char c = '0'; c <= '9'; ++c) of[int(c)] = 1;
    of[int('.')] = 1;
    for (char c = 'a'; c <= 'z'; ++c) of[int(c)] = 2;
    of[int('-')] = 2;
    of[int('_')] = 2;
  }
};
constexpr NameCharClasses kNameChars;

bool isNormalizedName(const QString &s) {
  if (s.isEmpty() || s.back() == u'.' || s.startsWith(QLatin1String("www."))) return false;
  unsigned seen = 0;
  for (const QChar qc : s) {
    const char16_t c = qc.unicode();
    const unsigned k = c < 128 ? kNameChars.of[c] : 0;
    if (k == 0) return false;
    seen |= k;
  }
  return (seen & 2) != 0;
}
}  // namespace domain_rules_detail

namespace {
// trimmed(), without the call for the usual text that has no space at either end.
QStringView surroundingSpaceTrimmed(const QString &text) {
  const QStringView t(text);
  if (t.isEmpty() || (!t.front().isSpace() && !t.back().isSpace())) return t;
  return t.trimmed();
}
}  // namespace

std::optional<QString> canonicalIPLiteral(const QString &text) {
  // A view: most texts asked about are names, and need no copy to say so.
  const QStringView t = surroundingSpaceTrimmed(text);
  if (t.isEmpty() || domain_rules_detail::cannotBeIPLiteral(t) || domain_rules_detail::hasNonAscii(t)) return std::nullopt;
  const QByteArray bytes = t.toLatin1();
  in_addr v4{};
  if (::inet_pton(AF_INET, bytes.constData(), &v4) == 1) {
    char out[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &v4, out, sizeof out)) return QString::fromLatin1(out);
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, bytes.constData(), &v6) == 1) {
    char out[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, &v6, out, sizeof out)) return QString::fromLatin1(out).toLower();
  }
  return std::nullopt;
}

bool isIPv4Literal(const QString &text) {
  const QStringView t = surroundingSpaceTrimmed(text);
  if (domain_rules_detail::cannotBeIPLiteral(t)) return false;
  const QByteArray bytes = t.toLatin1();
  in_addr v4{};
  return ::inet_pton(AF_INET, bytes.constData(), &v4) == 1;
}

QString normalizeFilterDomain(const QString &text) {
  if (domain_rules_detail::isNormalizedName(text)) return text;
  QString s = text.trimmed().toLower();
  const qsizetype scheme = s.indexOf(QLatin1String("://"));
  if (scheme >= 0) s = s.mid(scheme + 3);
  const qsizetype slash = s.indexOf(u'/');
  if (slash >= 0) s = s.left(slash);
  // DNS carries names without the root's dot and in their ASCII (IDNA) form;
  // an entry written otherwise would never match a query.
  while (s.endsWith(u'.')) s.chop(1);
  if (domain_rules_detail::hasNonAscii(s)) {
    const QByteArray ace = QUrl::toAce(s);
    if (!ace.isEmpty()) s = QString::fromLatin1(ace);
  }
  if (auto ip = canonicalIPLiteral(s)) return *ip;
  if (s.startsWith(QLatin1String("www."))) s = s.mid(4);
  return s;
}

bool domainMatchesSuffixSet(const QString &name, const FilterNameSet &set) {
  if (set.contains(name)) return true;
  if (isIPLiteral(name)) return false;
  // "ends with '.' + entry" is the same as: some remainder after a dot is an entry.
  return domain_rules_detail::anyRemainderAfterDot(name, [&](const QString &rest) { return set.contains(rest); });
}

bool domainMatchesSuffixOf(const QString &name, const std::function<bool(const QString &)> &contains) {
  if (contains(name)) return true;
  if (isIPLiteral(name)) return false;
  return domain_rules_detail::anyRemainderAfterDot(name, contains);
}

void sortUniqueNames(std::vector<QString> &names) {
  // The first twelve units, packed into three integers, settle most
  // comparisons without following the pointers of a million strings spread
  // over the heap; a shorter name is padded with the lowest unit, so it still
  // sorts first.
  struct Entry {
    quint64 head[3];
    QString *name;
  };
  std::vector<Entry> entries;
  entries.reserve(names.size());
  platform::adviseHugePages(entries.data(), entries.capacity() * sizeof(Entry));
  for (QString &s : names) {
    Entry e{{0, 0, 0}, &s};
    const char16_t *units = QStringView(s).utf16();
    const qsizetype n = std::min<qsizetype>(s.size(), 12);
    for (qsizetype i = 0; i < n; ++i) e.head[i / 4] |= quint64(units[i]) << (48 - 16 * (i % 4));
    entries.push_back(e);
  }
  const auto sameHead = [](const Entry &a, const Entry &b) {
    return a.head[0] == b.head[0] && a.head[1] == b.head[1] && a.head[2] == b.head[2];
  };
  std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    if (a.head[2] != b.head[2]) return a.head[2] < b.head[2];
    return *a.name < *b.name;
  });
  std::vector<QString> out;
  out.reserve(entries.size());
  platform::adviseHugePages(out.data(), out.capacity() * sizeof(QString));
  const Entry *previous = nullptr;
  for (const Entry &e : entries) {
    // The name kept last is out.back() (moved there from previous).
    if (previous && sameHead(*previous, e) && out.back() == *e.name) continue;
    out.push_back(std::move(*e.name));
    previous = &e;
  }
  names.swap(out);
}

bool domainOverlapsSet(const QString &name, const FilterNameSet &set) {
  if (name.isEmpty()) return false;
  if (set.contains(name)) return true;
  if (isIPLiteral(name)) return false;
  if (domain_rules_detail::anyRemainderAfterDot(name, [&](const QString &rest) { return set.contains(rest); }))
    return true;
  const QString dotted = QLatin1Char('.') + name;
  for (const QString &entry : set)
    if (entry.endsWith(dotted)) return true;
  return false;
}

}  // namespace vantry
