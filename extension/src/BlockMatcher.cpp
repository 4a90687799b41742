#include "BlockMatcher.h"

#include <algorithm>
#include <unordered_map>

#include "DomainSuffixSetBatch.h"

#include "FilterBuiltInTables.h"
#include "FilterDomainRules.h"

#include <QString>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The hash of a suffix with a label of at most 16 bytes to its left (16
// readable at p): the label's two zero-padded words from one masked load.
// The masks and the second word's tweak by length (DomainSuffixSet::chain's
// constant and n) are read from one table: one base register for both.
struct ChainTable {
  alignas(16) std::uint8_t keep[32];
  std::uint64_t tweak[17];
};
constexpr ChainTable makeChainTable() {
  ChainTable t{};
  for (std::size_t i = 0; i < 16; ++i) t.keep[i] = 0xFF;
  for (std::size_t n = 0; n <= 16; ++n) t.tweak[n] = 0x589965CC75374CC3ull ^ n;
  return t;
}
constexpr ChainTable kChainTable = makeChainTable();

__attribute__((always_inline)) inline std::uint64_t chainShort(std::uint64_t h, const std::uint8_t *p, std::size_t n,
                                                               const ChainTable &table) {
#if defined(__SSE2__)
  const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i *>(table.keep + 16 - n)));
  return DomainSuffixSet::mum(h ^ std::uint64_t(_mm_cvtsi128_si64(v)) ^ 0x8EBC6AF09C88C6E3ull,
                              std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))) ^ table.tweak[n]);
#else
  (void)table;
  return DomainSuffixSet::chainPadded(h, p, n);
#endif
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
  // Already normalized (lower-case letters, digits, "-", "_", inner dots, no
  // "www." in front) and no address literal: taken as it is, without the
  // round trip through UTF-16 (an answer's alias chain holds thousands).
  bool plain = !text.empty() && text.back() != '.' && text.front() != '.' && !text.starts_with("www.");
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    const char c = text[i];
    plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && text[i - 1] != '.');
  }
  if (plain && !bmd::mightBeAddressLiteral(text)) return NormalizedName{std::string(text), false};
  const QString n = normalizeFilterDomain(QString::fromUtf8(text.data(), qsizetype(text.size())));
  return NormalizedName{n.toStdString(), isIPLiteral(n)};
}

void normalizeQueryName(ByteView packet, const DNSQueryView &view, NormalizedName &out) {
  QueryNameScan scan;
  scan.text = reinterpret_cast<std::uint8_t *>(out.buffer_);
  scanQueryName(packet, view, scan);
  NormalizedName::fromScan(packet, view, scan, out, [](std::uint64_t) {});
}

// The suffix hashes of a lowered plain name from its labels' starts (the
// first of them kept, the ones before it dropped; that first start is what
// the kept text's offsets are less), right to left. Its own function: the
// caller's loop keeps many values live, and inlined this loop spilled them
// around itself and reloaded its own. A label of more than 16 bytes hands
// the rest to a loop of its own, so that this one spills nothing either.
template <class Each>
__attribute__((noinline)) std::size_t NormalizedName::hashSuffixes(NormalizedName &out, const std::uint8_t *starts,
                                                                   std::size_t count, std::size_t end, Each each) {
  const std::uint8_t *text = reinterpret_cast<const std::uint8_t *>(out.buffer_) + 1;
  const bmd::ChainTable &table = bmd::kChainTable;
  DomainSuffixSet::Suffixes::Entry *at = out.suffixes.at;
  const std::uint32_t shift = starts[0];
  std::uint64_t h = DomainSuffixSet::kSeed;
  const std::uint8_t *label = starts + count;
  for (; label != starts; ++at) {
    const std::size_t start = label[-1];
    const std::size_t length = end - start;
    if (length > 16) break;
    --label;
    // (16 bytes lie in the buffer from any label's start.)
    h = bmd::chainShort(h, text + start, length, table);
    at->hash = h;
    at->start = std::uint32_t(start) - shift;
    each(h);
    end = start - 1;
  }
  if (label != starts) hashLongSuffixes(text, starts, std::size_t(label - starts), end, h, at, shift, each);
  return count;
}

template <class Each>
__attribute__((noinline)) void NormalizedName::hashLongSuffixes(const std::uint8_t *text, const std::uint8_t *starts,
                                                                std::size_t i, std::size_t end, std::uint64_t h,
                                                                DomainSuffixSet::Suffixes::Entry *at,
                                                                std::uint32_t shift, Each each) {
  for (; i > 0; --i, ++at) {
    const std::size_t start = starts[i - 1];
    const std::size_t length = end - start;
    h = length <= 16 ? bmd::chainShort(h, text + start, length, bmd::kChainTable)
                     : DomainSuffixSet::chainLong(h, text + start, length);
    at->hash = h;
    at->start = std::uint32_t(start) - shift;
    each(h);
    end = start - 1;
  }
}

template <class Each>
__attribute__((always_inline)) inline void NormalizedName::fromScan(ByteView packet, const DNSQueryView &view,
                                                                    const QueryNameScan &scan, NormalizedName &out,
                                                                    Each each) {
  out.hasSuffixes = false;
  out.absentFrom = 0;
  out.unblocked = false;
  out.noMandatory = false;
  out.length_ = 0;
  // The scan lowered the wire name from its first length byte on, the length
  // bytes become dots: the text starts after the first.
  const std::uint8_t *text = reinterpret_cast<const std::uint8_t *>(out.buffer_) + 1;
  const std::size_t n = view.nameEnd - view.nameStart - 1;
  // (A dot inside a label, which would make the text's labels differ from
  // the wire's, is no ordinary byte.)
  if (scan.scanned && scan.plain && scan.notAddress) {
    // The steps of normalizeFilterDomain that can apply to such a name: lower
    // case (done by the scan) and one leading "www." dropped.
    std::size_t first = 0;
    if (n >= 4 && std::memcmp(text, "www.", 4) == 0) {
      if (bmd::mightBeAddressLiteral(std::string_view(reinterpret_cast<const char *>(text) + 4, n - 4))) {
        out = normalizeNameText(dnsQueryName(packet, view));
        return;
      }
      first = 1;
    }
    out.ipLiteral = false;
    const std::size_t labels = view.labelCount;
    if (labels <= DomainSuffixSet::Suffixes::kMax) {
      DomainSuffixSet::Suffixes &x = out.suffixes;
      x.count = hashSuffixes(out, scan.labelAt + first, labels - first, n, each);
      x.complete = true;
      x.candidatesFor = 0;
      x.nameLength = n - (first ? 4 : 0);
      out.hasSuffixes = true;
    }
    const std::size_t skip = first ? 4 : 0;
    out.from_ = std::uint16_t(1 + skip);
    out.length_ = std::uint16_t(n - skip);
    if (!out.length_) out.owned_.clear();
    return;
  }
  out = normalizeNameText(dnsQueryName(packet, view));
}

namespace block_matcher_detail {
// The last `labels` labels of a name that has more, when every set's verdict
// on the name is its verdict on them: they are plain (normalization leaves
// them as they are) and nothing in the name cuts it short (a "/", a scheme).
// Empty otherwise.
std::string_view decidingSuffix(std::string_view name, std::size_t labels) {
  std::size_t dots = 0, at = name.size();
  bool emptyLabel = true;
  while (at > 0) {
    const char c = name[at - 1];
    if (c == '.') {
      if (emptyLabel) return {};
      emptyLabel = true;
      if (++dots == labels) break;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      emptyLabel = false;
    } else {
      return {};
    }
    --at;
  }
  if (dots < labels || std::memchr(name.data(), '/', name.size()) || std::memchr(name.data(), ':', name.size())) return {};
  return name.substr(at);
}
}  // namespace block_matcher_detail

namespace block_matcher_detail {
template <class Chain>
std::size_t firstBlockedAlias(const BlockMatcher &matcher, const Chain &chain, bool recording) {
  // No set looks further from the right than its longest member: a name of
  // more labels than that (and than an address has) gets the verdict of its
  // last ones, which the names of a long chain mostly share, so each such
  // suffix is decided once.
  const std::size_t longest =
      std::max({matcher.blocked().maxLabels(), matcher.allowed().maxLabels(), BlockMatcher::mandatoryBlockedSet().maxLabels(),
                recording ? BlockMatcher::bypassHostSet().maxLabels() : std::size_t(0), std::size_t(4)});
  const auto blocked = [&](const NormalizedName &n) {
    return matcher.isBlocked(n) || (recording && BlockMatcher::bypassHostSet().match(n.text(), n.ipLiteral));
  };
  std::unordered_map<std::string_view, bool> decided;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::string_view name = chain[i];
    const std::string_view suffix = decidingSuffix(name, longest + 1);
    if (suffix.empty()) {
      if (blocked(normalizeNameText(name))) return i;
      continue;
    }
    auto [it, fresh] = decided.try_emplace(suffix, false);
    if (fresh) it->second = blocked(NormalizedName{std::string(suffix), false});
    if (it->second) return i;
  }
  return chain.size();
}
}  // namespace block_matcher_detail

std::size_t firstBlockedAlias(const BlockMatcher &matcher, const std::vector<std::string> &chain, bool recording) {
  return bmd::firstBlockedAlias(matcher, chain, recording);
}

std::size_t firstBlockedAlias(const BlockMatcher &matcher, const DNSAnswerNames &chain, bool recording) {
  return bmd::firstBlockedAlias(matcher, chain, recording);
}

BlockMatcher::BlockMatcher() : blocked_(bmd::emptySet()), allowed_(bmd::emptySet()) {}

BlockMatcher::BlockMatcher(std::shared_ptr<const DomainSuffixSet> blocked,
                           std::shared_ptr<const DomainSuffixSet> allowed)
    : blocked_(blocked ? std::move(blocked) : bmd::emptySet()),
      allowed_(allowed ? std::move(allowed) : bmd::emptySet()) {}

// The decision as the rule that made it and where in the name the matching
// part starts (npos: none; an allowed entry that overrode a block: rule none,
// `allowedAt` where it matched). Inline in both callers: the packet path's
// wants only the verdict, and keeps it in registers.
__attribute__((always_inline)) inline BlockMatcher::Decision::Rule BlockMatcher::ruleFor(const NormalizedName &name,
                                                                                        std::size_t &matchedAt,
                                                                                        std::size_t &allowedAt) const {
  using Rule = Decision::Rule;
  constexpr std::size_t none = std::string_view::npos;
  matchedAt = allowedAt = none;
  // A name the batch found absent from the blocked list and that no mandatory
  // host can match: decided before anything else is looked at.
  const DomainSuffixSet &mandatory = *mandatory_;
  if (name.hasSuffixes && name.absentFrom && name.absentFrom == blocked_->serial() &&
      (name.unblocked || !mandatory.mayMatch(name.suffixes)))
    return Rule::none;
  const std::string_view text = name.text();
  if (text.empty()) return Rule::none;
  // One walk over the name's suffixes serves all three sets.
  DomainSuffixSet::Suffixes computed;
  if (!name.hasSuffixes) DomainSuffixSet::suffixesOf(text, computed);
  const DomainSuffixSet::Suffixes &suffixes = name.hasSuffixes ? name.suffixes : computed;
  // The small sets (the mandatory table, most allowed lists) rule most names
  // out from one word.
  if (!name.noMandatory && mandatory.mayMatch(suffixes)) {
    matchedAt = mandatory.matchStart(text, suffixes, name.ipLiteral);
    if (matchedAt != none) return Rule::mandatory;
  }
  if (name.absentFrom && name.absentFrom == blocked_->serial()) return Rule::none;
  matchedAt = blocked_->matchStart(text, suffixes, name.ipLiteral);
  if (matchedAt == none) return Rule::none;
  if (allowed_->mayMatch(suffixes)) {
    allowedAt = allowed_->matchStart(text, suffixes, name.ipLiteral);
    if (allowedAt != none) return Rule::none;
  }
  return Rule::blockList;
}

BlockMatcher::Decision BlockMatcher::decide(const NormalizedName &name) const {
  Decision d;
  std::size_t matchedAt, allowedAt;
  d.rule = ruleFor(name, matchedAt, allowedAt);
  d.blocked = d.rule != Decision::Rule::none;
  const std::string_view text = name.text();
  if (d.blocked) d.matched = text.substr(matchedAt);
  else if (allowedAt != std::string_view::npos) d.allowedBy = text.substr(allowedAt);
  return d;
}

bool BlockMatcher::decidesBlocked(const NormalizedName &name) const {
  std::size_t matchedAt, allowedAt;
  return ruleFor(name, matchedAt, allowedAt) != Decision::Rule::none;
}

void QueryBatch::prepare(const BlockMatcher &matcher, const ByteView *packets, std::size_t count) {
  const DomainSuffixSet &blocked = *matcher.blocked_;
  const DomainSuffixSet::GroupLoader load = blocked.groupLoader();
  // The mandatory table's quick test, for every name.
  const DomainSuffixSet::QuickTest mandatory = matcher.mandatory_->quickTest();
  // The groups of a name a few packets back have arrived by now.
  const auto candidates = [&](std::size_t j) {
    NormalizedName &name = names[j];
    // (Only a decidable query's name has suffixes: cleared below for the others.)
    if (!name.hasSuffixes) return;
    // (A name with suffixes has one at least, and all of them.)
    name.noMandatory = !mandatory.mayMatch(name.suffixes);
    if (!blocked.prepareCandidates(name.suffixes)) return;
    name.absentFrom = blocked.serial();
    name.unblocked = name.noMandatory;
  };
  for (std::size_t k = 0; k < count; ++k) {
    // One pass views the query and lowers its name into the name's bytes.
    QueryNameScan scan;
    scan.text = reinterpret_cast<std::uint8_t *>(names[k].buffer_);
    viewDNSQuery(packets[k], scan, views[k]);
    const std::optional<DNSQueryView> &view = views[k];
    if (decidable(k)) {
      // Each suffix's group starts loading as soon as its hash is known.
      NormalizedName::fromScan(packets[k], *view, scan, names[k], load);
    } else {
      names[k].hasSuffixes = false;
    }
    if (k >= kAhead) candidates(k - kAhead);
  }
  // A lone query's loads have nothing to overlap with: its stages would only
  // walk its suffixes twice more, so the decision probes them once itself.
  if (count == 1) return;
  for (std::size_t k = count > kAhead ? count - kAhead : 0; k < count; ++k) candidates(k);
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
