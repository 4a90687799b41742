#include "BlockMatcher.h"

#include "FilterBuiltInTables.h"
#include "FilterDomainRules.h"

#include <QString>

namespace vantry {
namespace block_matcher_detail {

// Any text of hex digits, "x", dots and colons might be read as an address
// literal by some parser; such names take the full normalization.
bool mightBeAddressLiteral(std::string_view s) {
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex && c != '.' && c != 'x' && c != ':') return false;
  }
  return true;
}

std::shared_ptr<const DomainSuffixSet> emptySet() {
  static const auto set = std::make_shared<const DomainSuffixSet>();
  return set;
}

std::vector<std::string> utf8List(const std::vector<QString> &list, bool normalize) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const QString &s : list) out.push_back((normalize ? normalizeFilterDomain(s) : s).toStdString());
  return out;
}

}  // namespace block_matcher_detail

namespace bmd = block_matcher_detail;

NormalizedName normalizeNameText(std::string_view text) {
  const QString n = normalizeFilterDomain(QString::fromUtf8(text.data(), qsizetype(text.size())));
  return NormalizedName{n.toStdString(), isIPLiteral(n)};
}

void normalizeQueryName(ByteView packet, const DNSQueryView &view, NormalizedName &out) {
  std::string &s = out.text;
  s.clear();
  bool plain = true;
  std::size_t p = view.nameStart;
  while (p < view.nameEnd) {
    const std::size_t L = packet[p];
    if (p != view.nameStart) s.push_back('.');
    for (std::size_t i = 1; i <= L; ++i) {
      char c = char(packet[p + i]);
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
      else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) plain = false;
      s.push_back(c);
    }
    p += 1 + L;
  }
  if (plain) {
    // The steps of normalizeFilterDomain that can apply to such a name: lower
    // case (done above) and one leading "www." dropped.
    std::string_view v = s;
    const bool www = v.size() >= 4 && v.compare(0, 4, "www.") == 0;
    if (!bmd::mightBeAddressLiteral(v) && !(www && bmd::mightBeAddressLiteral(v.substr(4)))) {
      if (www) s.erase(0, 4);
      out.ipLiteral = false;
      return;
    }
  }
  out = normalizeNameText(dnsQueryName(packet, view));
}

BlockMatcher::BlockMatcher() : blocked_(bmd::emptySet()), allowed_(bmd::emptySet()) {}

BlockMatcher::BlockMatcher(std::shared_ptr<const DomainSuffixSet> blocked,
                           std::shared_ptr<const DomainSuffixSet> allowed)
    : blocked_(blocked ? std::move(blocked) : bmd::emptySet()),
      allowed_(allowed ? std::move(allowed) : bmd::emptySet()) {}

BlockMatcher::Decision BlockMatcher::decide(const NormalizedName &name) const {
  Decision d;
  if (name.text.empty()) return d;
  if (auto m = mandatoryBlockedSet().match(name.text, name.ipLiteral)) {
    d.blocked = true;
    d.rule = Decision::Rule::mandatory;
    d.matched = *m;
    return d;
  }
  const auto blockedBy = blocked_->match(name.text, name.ipLiteral);
  if (!blockedBy) return d;
  if (auto allowedBy = allowed_->match(name.text, name.ipLiteral)) {
    d.allowedBy = *allowedBy;
    return d;
  }
  d.blocked = true;
  d.rule = Decision::Rule::blockList;
  d.matched = *blockedBy;
  return d;
}

const DomainSuffixSet &BlockMatcher::mandatoryBlockedSet() {
  static const DomainSuffixSet set(bmd::utf8List(mandatoryBlockedHosts(), false));
  return set;
}

const DomainSuffixSet &BlockMatcher::bypassHostSet() {
  static const DomainSuffixSet set(bmd::utf8List(vpnAndEncryptedDNSHosts(), true));
  return set;
}

}  // namespace vantry
