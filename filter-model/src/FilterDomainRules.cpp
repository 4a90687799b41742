#include "FilterDomainRules.h"

#include <QUrl>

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
bool isNormalizedName(const QString &s) {
  if (s.isEmpty() || s.endsWith(u'.') || s.startsWith(QLatin1String("www."))) return false;
  bool addressLike = true;
  for (QChar qc : s) {
    const char16_t c = qc.unicode();
    if ((c >= u'a' && c <= u'z') || c == u'-' || c == u'_') addressLike = false;
    else if (!isDigitOrDot(c)) return false;
  }
  return !addressLike;
}
}  // namespace domain_rules_detail

std::optional<QString> canonicalIPLiteral(const QString &text) {
  const QStringView t = QStringView(text).trimmed();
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
  if (domain_rules_detail::cannotBeIPLiteral(text.trimmed())) return false;
  const QByteArray bytes = text.trimmed().toLatin1();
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
