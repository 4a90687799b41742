#include "BlockMatcher.h"

#include "FilterBuiltInTables.h"
#include "FilterDomainRules.h"

#include <QString>

#include <cstring>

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

// Per byte: its lower case, whether it may stand in an ordinary name (ASCII
// letters, digits, "-", "_"), and whether no address literal could hold it.
struct CharTable {
  std::uint8_t lower[256];
  std::uint8_t plain[256];
  std::uint8_t notAddress[256];
};
constexpr CharTable charTable() {
  CharTable t{};
  for (int c = 0; c < 256; ++c) {
    const bool upper = c >= 'A' && c <= 'Z';
    const int l = upper ? c + 32 : c;
    t.lower[c] = std::uint8_t(l);
    const bool letter = l >= 'a' && l <= 'z';
    const bool digit = c >= '0' && c <= '9';
    t.plain[c] = (letter || digit || c == '-' || c == '_') ? 1 : 0;
    const bool addressChar = digit || (l >= 'a' && l <= 'f') || l == 'x' || c == '.' || c == ':';
    t.notAddress[c] = addressChar ? 0 : 1;
  }
  return t;
}

}  // namespace block_matcher_detail

namespace bmd = block_matcher_detail;

NormalizedName normalizeNameText(std::string_view text) {
  const QString n = normalizeFilterDomain(QString::fromUtf8(text.data(), qsizetype(text.size())));
  return NormalizedName{n.toStdString(), isIPLiteral(n)};
}

void normalizeQueryName(ByteView packet, const DNSQueryView &view, NormalizedName &out) {
  static constexpr auto table = bmd::charTable();
  std::string &s = out.text;
  out.hasSuffixes = false;
  // The name is as long as its wire form less the first length byte.
  s.resize(view.nameEnd - view.nameStart - 1);
  char *const begin = s.data();
  char *o = begin;
  std::uint8_t plain = 1, notAddress = 0;
  std::size_t labels = 0;
  std::uint32_t starts[DomainSuffixSet::Suffixes::kMax];
  std::uint64_t hashes[DomainSuffixSet::Suffixes::kMax];
  const std::uint8_t *wire = packet.data();
  for (std::size_t p = view.nameStart; p < view.nameEnd;) {
    const std::size_t L = wire[p];
    if (p != view.nameStart) *o++ = '.';
    char *label = o;
    for (std::size_t i = 1; i <= L; ++i) {
      const std::uint8_t c = wire[p + i];
      *o++ = char(table.lower[c]);
      plain &= table.plain[c];
      notAddress |= table.notAddress[c];
    }
    if (labels < DomainSuffixSet::Suffixes::kMax) {
      starts[labels] = std::uint32_t(label - begin);
      hashes[labels] = DomainSuffixSet::labelHash(reinterpret_cast<const std::uint8_t *>(label), L);
    }
    ++labels;
    p += 1 + L;
  }
  if (plain && notAddress) {
    // The steps of normalizeFilterDomain that can apply to such a name: lower
    // case (done above) and one leading "www." dropped.
    std::size_t first = 0;
    if (s.size() >= 4 && std::memcmp(begin, "www.", 4) == 0) {
      if (bmd::mightBeAddressLiteral(std::string_view(s).substr(4))) {
        out = normalizeNameText(dnsQueryName(packet, view));
        return;
      }
      s.erase(0, 4);
      first = 1;
    }
    out.ipLiteral = false;
    if (labels <= DomainSuffixSet::Suffixes::kMax) {
      const std::uint32_t shift = first ? 4 : 0;
      DomainSuffixSet::Suffixes &x = out.suffixes;
      std::uint64_t h = DomainSuffixSet::kSeed;
      x.count = 0;
      for (std::size_t i = labels; i-- > first;) {
        h = DomainSuffixSet::chain(h, hashes[i]);
        x.hash[x.count] = h;
        x.start[x.count] = starts[i] - shift;
        ++x.count;
      }
      x.complete = true;
      out.hasSuffixes = true;
    }
    return;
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
  // One walk over the name's suffixes serves all three sets.
  DomainSuffixSet::Suffixes computed;
  if (!name.hasSuffixes) DomainSuffixSet::suffixesOf(name.text, computed);
  const DomainSuffixSet::Suffixes &suffixes = name.hasSuffixes ? name.suffixes : computed;
  if (auto m = mandatoryBlockedSet().match(name.text, suffixes, name.ipLiteral)) {
    d.blocked = true;
    d.rule = Decision::Rule::mandatory;
    d.matched = *m;
    return d;
  }
  const auto blockedBy = blocked_->match(name.text, suffixes, name.ipLiteral);
  if (!blockedBy) return d;
  if (auto allowedBy = allowed_->match(name.text, suffixes, name.ipLiteral)) {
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
