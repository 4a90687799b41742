#include "BlockMatcher.h"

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

std::vector<std::string> utf8List(const std::vector<QString> &list, bool normalize) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const QString &s : list) out.push_back((normalize ? normalizeFilterDomain(s) : s).toStdString());
  return out;
}

// One pass over a wire name: its length bytes become dots, ASCII upper case
// is lowered, and the labels' bytes are checked: whether every one may stand
// in an ordinary name (letters, digits, "-" and "_"), and whether some byte
// rules out an address literal.
struct TextScan {
  bool plain = true;
  bool notAddress = false;
};

// Lowers and scans a wire name into `out` (at least n + 16 bytes): `src`
// holds n bytes of which the positions set in `separators` are length bytes
// that become dots; `readable` bytes may be read from `src` (at least n).
TextScan lowerAndScan(const std::uint8_t *src, std::size_t n, std::size_t readable, const std::uint64_t *separators,
                      std::uint8_t *out) {
  TextScan r;
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi8(char(0x80));
  auto within = [&](__m128i v, char from, int count) {  // from <= v < from + count, unsigned
    const __m128i x = _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8(from)), bias);
    return _mm_cmplt_epi8(x, _mm_set1_epi8(char(0x80 + count)));
  };
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 1, 2, 4, 8, 16, 32, 64, char(128));
  unsigned notPlain = 0, excludesAddress = 0;
  for (std::size_t i = 0; i < n; i += 16) {
    __m128i v;
    if (i + 16 <= readable) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    } else if (readable >= 8) {
      // The last bytes there are, gathered in registers (a round trip through
      // memory would stall the load).
      const std::size_t t = readable - i;
      std::uint64_t last, lo, hi = 0;
      std::memcpy(&last, src + readable - 8, 8);
      if (t >= 8) {
        std::memcpy(&lo, src + i, 8);
        if (t > 8) hi = last >> (8 * (16 - t));
      } else {
        lo = last >> (8 * (8 - t));
      }
      v = _mm_set_epi64x(std::int64_t(hi), std::int64_t(lo));
    } else {
      alignas(16) std::uint8_t tail[16] = {};
      std::memcpy(tail, src + i, std::min<std::size_t>(16, readable - i));
      v = _mm_load_si128(reinterpret_cast<const __m128i *>(tail));
    }
    const unsigned sep = unsigned(separators[i / 64] >> (i % 64)) & 0xFFFFu;
    // The labels' bytes of this chunk: not past the name, not a length byte.
    const unsigned lanes = (n - i >= 16 ? 0xFFFFu : (1u << (n - i)) - 1) & ~sep;
    v = _mm_or_si128(v, _mm_and_si128(within(v, 'A', 26), _mm_set1_epi8(0x20)));
    const __m128i sepBytes = _mm_unpacklo_epi64(_mm_set1_epi8(char(sep & 0xFF)), _mm_set1_epi8(char(sep >> 8)));
    const __m128i isSep = _mm_cmpeq_epi8(_mm_and_si128(sepBytes, bit), bit);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                     _mm_or_si128(_mm_andnot_si128(isSep, v), _mm_and_si128(isSep, _mm_set1_epi8('.'))));
    const __m128i letter = within(v, 'a', 26);
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    const __m128i ok = _mm_or_si128(_mm_or_si128(letter, within(v, '0', 10)), sign);
    notPlain |= ~unsigned(_mm_movemask_epi8(ok)) & lanes;
    const __m128i hexOrX = _mm_or_si128(within(v, 'a', 6), _mm_cmpeq_epi8(v, _mm_set1_epi8('x')));
    excludesAddress |= unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(hexOrX, letter), sign))) & lanes;
  }
  r.plain = notPlain == 0;
  r.notAddress = excludesAddress != 0;
#else
  (void)readable;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t c = src[i];
    if ((separators[i / 64] >> (i % 64)) & 1) {
      out[i] = '.';
      continue;
    }
    if (c >= 'A' && c <= 'Z') c = std::uint8_t(c + 32);
    out[i] = c;
    const bool letter = c >= 'a' && c <= 'z';
    r.plain &= letter || (c >= '0' && c <= '9') || c == '-' || c == '_';
    r.notAddress |= (letter && !(c <= 'f' || c == 'x')) || c == '-' || c == '_';
  }
#endif
  return r;
}

}  // namespace block_matcher_detail

namespace bmd = block_matcher_detail;

NormalizedName normalizeNameText(std::string_view text) {
  const QString n = normalizeFilterDomain(QString::fromUtf8(text.data(), qsizetype(text.size())));
  return NormalizedName{n.toStdString(), isIPLiteral(n)};
}

void normalizeQueryName(ByteView packet, const DNSQueryView &view, NormalizedName &out) {
  out.hasSuffixes = false;
  out.absentFrom = 0;
  // The text is the wire name less its first length byte, the other length
  // bytes becoming dots: one pass lowers, checks and marks them.
  const std::size_t n = view.nameEnd - view.nameStart - 1;
  if (n > 256) {
    out = normalizeNameText(dnsQueryName(packet, view));
    return;
  }
  const std::uint8_t *wire = packet.data();
  std::size_t labels = 0;
  std::uint32_t starts[DomainSuffixSet::Suffixes::kMax];
  std::uint64_t separators[5] = {};
  for (std::size_t p = view.nameStart; p < view.nameEnd;) {
    const std::size_t at = p - view.nameStart;  // where this label starts in the text
    if (labels < DomainSuffixSet::Suffixes::kMax) starts[labels] = std::uint32_t(at);
    ++labels;
    p += 1 + wire[p];
    if (p < view.nameEnd) {
      const std::size_t dot = p - view.nameStart - 1;
      separators[dot / 64] |= std::uint64_t(1) << (dot % 64);
    }
  }
  out.length_ = 0;
  std::uint8_t *text = reinterpret_cast<std::uint8_t *>(out.buffer_);
  const std::uint8_t *src = wire + view.nameStart + 1;
  const bmd::TextScan scan = bmd::lowerAndScan(src, n, packet.size() - (view.nameStart + 1), separators, text);
  // (A dot inside a label, which would make the text's labels differ from
  // the wire's, is no ordinary byte.)
  if (scan.plain && scan.notAddress) {
    // The steps of normalizeFilterDomain that can apply to such a name: lower
    // case (done above) and one leading "www." dropped.
    std::size_t first = 0;
    if (n >= 4 && std::memcmp(text, "www.", 4) == 0) {
      if (bmd::mightBeAddressLiteral(std::string_view(reinterpret_cast<const char *>(text) + 4, n - 4))) {
        out = normalizeNameText(dnsQueryName(packet, view));
        return;
      }
      first = 1;
    }
    out.ipLiteral = false;
    if (labels <= DomainSuffixSet::Suffixes::kMax) {
      DomainSuffixSet::Suffixes &x = out.suffixes;
      std::uint64_t h = DomainSuffixSet::kSeed;
      const std::uint32_t shift = first ? 4 : 0;
      x.count = 0;
      std::size_t end = n;
      for (std::size_t i = labels; i-- > first;) {
        const std::size_t start = starts[i];
        h = DomainSuffixSet::chain(h, DomainSuffixSet::labelHash(text + start, end - start));
        x.hash[x.count] = h;
        x.start[x.count] = std::uint32_t(start) - shift;
        ++x.count;
        end = start ? start - 1 : 0;
      }
      x.complete = true;
      x.groupsFor = x.candidatesFor = 0;
      x.nameLength = n - (first ? 4 : 0);
      out.hasSuffixes = true;
    }
    const std::size_t skip = first ? 4 : 0;
    out.from_ = std::uint16_t(skip);
    out.length_ = std::uint16_t(n - skip);
    if (!out.length_) out.owned_.clear();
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
  const std::string_view text = name.text();
  if (text.empty()) return d;
  // One walk over the name's suffixes serves all three sets.
  DomainSuffixSet::Suffixes computed;
  if (!name.hasSuffixes) DomainSuffixSet::suffixesOf(text, computed);
  const DomainSuffixSet::Suffixes &suffixes = name.hasSuffixes ? name.suffixes : computed;
  if (auto m = mandatoryBlockedSet().match(text, suffixes, name.ipLiteral)) {
    d.blocked = true;
    d.rule = Decision::Rule::mandatory;
    d.matched = *m;
    return d;
  }
  if (name.absentFrom && name.absentFrom == blocked_->serial()) return d;
  const auto blockedBy = blocked_->match(text, suffixes, name.ipLiteral);
  if (!blockedBy) return d;
  if (auto allowedBy = allowed_->match(text, suffixes, name.ipLiteral)) {
    d.allowedBy = *allowedBy;
    return d;
  }
  d.blocked = true;
  d.rule = Decision::Rule::blockList;
  d.matched = *blockedBy;
  return d;
}

void QueryBatch::prepare(const BlockMatcher &matcher, const ByteView *packets, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    views[k] = viewDNSQuery(packets[k]);
    if (!decidable(k)) continue;
    normalizeQueryName(packets[k], *views[k], names[k]);
    matcher.prefetch(names[k]);
  }
  for (std::size_t k = 0; k < std::min(count, kAhead); ++k)
    if (decidable(k)) matcher.prefetchCandidates(names[k]);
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
