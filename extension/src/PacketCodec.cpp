#include "PacketCodec.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vantry {
namespace packet_codec_detail {

inline std::uint16_t read16(ByteView b, std::size_t at) {
  return std::uint16_t((std::uint16_t(b[at]) << 8) | b[at + 1]);
}

inline void write16(std::uint8_t *p, std::uint16_t v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v & 0xFF);
}

// Most questions are 16 to 64 bytes: copied in 16-byte moves that may
// overlap, not through a library call.
inline void copyShort(std::uint8_t *to, const std::uint8_t *from, std::size_t n) {
  if (n < 16 || n > 64) {
    if (n) std::memcpy(to, from, n);
    return;
  }
  std::uint8_t a[16], b[16];
  if (n > 32) {
    std::memcpy(a, from + 16, 16);
    std::memcpy(b, from + n - 32, 16);
    std::memcpy(to + 16, a, 16);
    std::memcpy(to + n - 32, b, 16);
  }
  std::memcpy(a, from, 16);
  std::memcpy(b, from + n - 16, 16);
  std::memcpy(to, a, 16);
  std::memcpy(to + n - 16, b, 16);
}

// A reply is one whole IPv4 datagram: no more-fragments flag, no offset (the
// query it copies the header from may have been a first fragment).
inline void clearFragment(std::uint8_t *ipv4) {
  ipv4[6] &= 0x40;  // keeps don't-fragment
  ipv4[7] = 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::uint8_t *p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t cc = p[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// RFC 1071 sum as the daemon has always folded it: one carry fold, then the
// low half plus one when that still overflows.
struct Rfc1071Sum {
  std::uint64_t sum = 0;
  bool pendingOdd = false;
  std::uint8_t oddByte = 0;

  void addBytes(const std::uint8_t *p, std::size_t n) {
    std::size_t i = 0;
    if (pendingOdd && n > 0) {
      sum += (std::uint32_t(oddByte) << 8) | p[0];
      pendingOdd = false;
      i = 1;
    }
    for (; i + 1 < n; i += 2) sum += (std::uint32_t(p[i]) << 8) | p[i + 1];
    if (i < n) {
      pendingOdd = true;
      oddByte = p[i];
    }
  }
  void addWord(std::uint32_t w) { sum += w; }
  std::uint16_t finish() {
    if (pendingOdd) {
      sum += std::uint32_t(oddByte) << 8;
      pendingOdd = false;
    }
    std::uint64_t s = sum;
    if (s > 0xFFFF) s = (s >> 16) + (s & 0xFFFF);
    if (s > 0xFFFF) s = (s & 0xFFFF) + 1;
    return std::uint16_t(~s & 0xFFFF);
  }
};

// Skips a (possibly compressed) name in a well-formed message; false when it is not one.
bool skipWellFormedName(ByteView m, std::size_t &p) {
  std::size_t guard = 0;
  while (p < m.size() && guard++ < 256) {
    const std::uint8_t b = m[p];
    if (b == 0) {
      p += 1;
      return true;
    }
    if ((b & 0xC0) == 0xC0) {
      if (p + 2 > m.size()) return false;
      p += 2;
      return true;
    }
    if (b >= 64) return false;
    p += 1 + b;
  }
  return false;
}

// The end of the first question at 12 when it is complete and plain (no
// compression, labels under 64 bytes, a name of at most 255 bytes).
std::optional<std::size_t> plainQuestionEnd(ByteView msg) {
  if (msg.size() < 12 || read16(msg, 4) == 0) return std::nullopt;
  std::size_t p = 12;
  for (;;) {
    if (p >= msg.size()) return std::nullopt;
    const std::uint8_t b = msg[p];
    if (b == 0) {
      ++p;
      break;
    }
    if (b >= 64) return std::nullopt;
    p += 1 + b;
  }
  if (p - 12 > 255) return std::nullopt;
  if (p + 4 > msg.size()) return std::nullopt;
  return p + 4;
}

// The OPT record of a query's additional section, if any: whether it asked
// for DNSSEC records, the EDNS version it speaks, the payload size it takes,
// and where the record lies.
struct OptFound {
  bool present = false;
  bool dnssecOK = false;
  std::uint8_t version = 0;
  std::uint16_t payloadSize = 0;
  std::size_t begin = 0, end = 0;
};
OptFound findOpt(ByteView msg, std::size_t afterQuestion) {
  OptFound found;
  std::size_t p = afterQuestion;
  const std::size_t skipRecords = std::size_t(read16(msg, 6)) + read16(msg, 8);
  const std::size_t additional = read16(msg, 10);
  for (std::size_t i = 0; i < skipRecords + additional; ++i) {
    if (!skipWellFormedName(msg, p)) return found;
    if (p + 10 > msg.size()) return found;
    const std::uint16_t type = read16(msg, p);
    const std::uint8_t version = msg[p + 5];             // TTL's second byte
    const std::uint16_t ednsFlags = read16(msg, p + 6);  // TTL's low half: the EDNS flags
    const std::uint16_t rdlen = read16(msg, p + 8);
    if (p + 10 + rdlen > msg.size()) return found;
    if (i >= skipRecords && type == 41) {
      found.present = true;
      found.dnssecOK = (ednsFlags & 0x8000) != 0;
      found.version = version;
      found.payloadSize = read16(msg, p + 2);
      found.end = p + 10 + rdlen;
      // The owner name of an OPT record is the root: one zero byte.
      found.begin = p - 1;
      return found;
    }
    p += 10 + rdlen;
  }
  return found;
}

// A query's EDNS records as the standard allows them (RFC 6891 6.1.1): at
// most one OPT, whose data runs to its end in whole options. False when an
// OPT breaks that: the query gets FORMERR, never a decision or the upstream.
bool ednsWellFormed(ByteView msg, std::size_t afterQuestion) {
  std::size_t p = afterQuestion;
  const std::size_t skipRecords = std::size_t(read16(msg, 6)) + read16(msg, 8);
  const std::size_t additional = read16(msg, 10);
  int opts = 0;
  for (std::size_t i = 0; i < skipRecords + additional; ++i) {
    // Records that cannot be walked are left as they were.
    if (!skipWellFormedName(msg, p) || p + 10 > msg.size()) return true;
    const bool opt = i >= skipRecords && read16(msg, p) == 41;
    const std::size_t rdlen = read16(msg, p + 8);
    const std::size_t data = p + 10;
    if (opt) {
      if (++opts > 1 || data + rdlen > msg.size()) return false;
      for (std::size_t o = data; o < data + rdlen;) {
        if (o + 4 > data + rdlen || o + 4 + read16(msg, o + 2) > data + rdlen) return false;
        o += 4 + read16(msg, o + 2);
      }
    } else if (data + rdlen > msg.size()) {
      return true;  // a record cut short that is no OPT: left as it was
    }
    p = data + rdlen;
  }
  return true;
}

// A label the lists can compare as the upstream reads it: valid UTF-8 and no
// byte the text normalization would read as a separator, a path or blank
// (a dot inside a label, "/", white space, control characters).
bool isUnambiguousLabel(const std::uint8_t *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = p[i];
    if (c <= 0x20 || c == 0x7F || c == '.' || c == '/') return false;
  }
  return isValidUtf8(p, n);
}

#if defined(__x86_64__)
// Most names fit one 32-byte register: the checks below in one pass, without
// the 16-byte chunks' loop, where the processor has the instructions.
bool wideScan = [] {
  __builtin_cpu_init();
  return bool(__builtin_cpu_supports("avx2"));
}();

#define VANTRY_AVX2 __attribute__((target("avx2")))
// The wide scan's constants, read from memory: built in registers they cost
// three instructions each, a load folds into the instruction that uses it.
struct alignas(32) Wide32 {
  std::uint8_t b[32];
};
constexpr Wide32 splat32(int v) {
  Wide32 w{};
  for (std::uint8_t &x : w.b) x = std::uint8_t(v);
  return w;
}
enum WideConstant { kUpperFrom, kLetters, kCaseBit, kLowerFrom, kDigitFrom, kDigits, kDash, kUnderscore, kSeparatorByte,
                    kSeparatorBit, kDot, kHexLetters, kX };
constexpr Wide32 kWideConstants[] = {
    // (from <= v < from + count, unsigned, is v + 0x80 - from below 0x80 + count, signed.)
    splat32(0x80 - 'A'), splat32(0x80 + 26), splat32(0x20), splat32(0x80 - 'a'), splat32(0x80 - '0'),
    splat32(0x80 + 10), splat32('-'), splat32('_'),
    // Byte i of the separator word to lanes 8i..8i+7, and each lane's bit of it.
    {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3}},
    {{1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,  //
      1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128}},
    splat32('.'), splat32(0x80 + 6), splat32('x')};

// labelsUnambiguous for a name of at most 32 bytes with at least 16 readable.
VANTRY_AVX2 inline __attribute__((always_inline)) bool labelsUnambiguousWideInline(
    const std::uint8_t *name, std::size_t size, std::size_t readable, const std::uint64_t *separators,
    QueryNameScan *scan) {
  // The upper half from the last 16 readable bytes of the first 32, moved
  // down into place (lanes past the readable ones zero): the same moves
  // whatever the name's length, no branch on it.
  alignas(16) static constexpr std::uint8_t kPlace[32] = {
      0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
      0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  const std::size_t upTo = readable < 32 ? readable : 32;
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name));
  const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name + upTo - 16));
  const __m128i hi =
      _mm_shuffle_epi8(tail, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kPlace + 32 - upTo)));
  const __m256i v = _mm256_set_m128i(hi, lo);
  const std::uint32_t sep = std::uint32_t(separators[0]);
  const std::uint32_t lanes = (size >= 32 ? ~0u : (1u << size) - 1) & ~sep;
  // (Hidden from the compiler, which would otherwise build them in registers.)
  const Wide32 *constants = kWideConstants;
  asm("" : "+r"(constants));
#define VANTRY_WIDE(which) _mm256_load_si256(reinterpret_cast<const __m256i *>(constants[which].b))
#define VANTRY_WITHIN(x, from, count) _mm256_cmpgt_epi8(VANTRY_WIDE(count), _mm256_add_epi8(x, VANTRY_WIDE(from)))
  const __m256i lowered =
      _mm256_or_si256(v, _mm256_and_si256(VANTRY_WITHIN(v, kUpperFrom, kLetters), VANTRY_WIDE(kCaseBit)));
  const __m256i letter = VANTRY_WITHIN(lowered, kLowerFrom, kLetters);
  const __m256i sign =
      _mm256_or_si256(_mm256_cmpeq_epi8(v, VANTRY_WIDE(kDash)), _mm256_cmpeq_epi8(v, VANTRY_WIDE(kUnderscore)));
  const __m256i ok = _mm256_or_si256(_mm256_or_si256(letter, VANTRY_WITHIN(v, kDigitFrom, kDigits)), sign);
  const std::uint32_t other = ~std::uint32_t(_mm256_movemask_epi8(ok)) & lanes;
  bool plainAscii = true;
  if (other) {
    const __m256i bad = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), v),
                                                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F))),
                                        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('.')),
                                                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8('/'))));
    const std::uint32_t high = std::uint32_t(_mm256_movemask_epi8(v)) & lanes;
    // Bytes of 0x80 and above compare below 0x21 as signed bytes: they are the high ones.
    if (std::uint32_t(_mm256_movemask_epi8(bad)) & lanes & ~high) return false;
    plainAscii = high == 0;
  }
  if (scan) {
    // Each separator bit spread to its byte.
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(int(sep)), VANTRY_WIDE(kSeparatorByte));
    const __m256i bit = VANTRY_WIDE(kSeparatorBit);
    const __m256i isSep = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i *>(scan->text),
        _mm256_or_si256(_mm256_andnot_si256(isSep, lowered), _mm256_and_si256(isSep, VANTRY_WIDE(kDot))));
    const __m256i hexOrX =
        _mm256_or_si256(VANTRY_WITHIN(lowered, kLowerFrom, kHexLetters), _mm256_cmpeq_epi8(lowered, VANTRY_WIDE(kX)));
#undef VANTRY_WITHIN
#undef VANTRY_WIDE
    scan->plain = other == 0;
    scan->notAddress =
        (std::uint32_t(_mm256_movemask_epi8(_mm256_or_si256(_mm256_andnot_si256(hexOrX, letter), sign))) &
         lanes) != 0;
  }
  if (plainAscii) return true;
  for (std::size_t p = 0; p < size; p += 1 + name[p])
    if (!isUnambiguousLabel(name + p + 1, name[p])) return false;
  return true;
}
VANTRY_AVX2 bool labelsUnambiguousWide(const std::uint8_t *name, std::size_t size, std::size_t readable,
                                       const std::uint64_t *separators, QueryNameScan *scan) {
  return labelsUnambiguousWideInline(name, size, readable, separators, scan);
}

// The usual query in one pass: IPv4 without options or IPv6 without extension
// headers, no fragment, to port 53, one question and no additional records,
// a name of at most 32 bytes. Views it as viewQuestion does when it can be
// decided on; false (the general path takes it) for anything else, including
// every query that is refused.
VANTRY_AVX2 inline __attribute__((always_inline)) bool viewPlainQueryInline(ByteView packet, QueryNameScan &scan,
                                                                            std::optional<DNSQueryView> &out) {
  const std::uint8_t *b = packet.data();
  const std::size_t n = packet.size();
  if (n < 40) return false;
  std::size_t H;
  if (b[0] == 0x45) {
    // Neither more fragments nor an offset.
    if (b[9] != 17 || (read16(packet, 6) & 0x3FFF)) return false;
    H = 20;
  } else if ((b[0] >> 4) == 6 && b[6] == 17) {
    H = 40;
  } else {
    return false;
  }
  const std::size_t nameStart = H + 20;
  // The name's zero byte, type and class, and 16 readable bytes from its start.
  if (n < nameStart + 16) return false;
  std::uint64_t counts;  // questions, answers, authority, additional
  std::memcpy(&counts, b + H + 12, 8);
  if (read16(packet, H + 2) != 53 || (counts & 0xFFFF00000000FFFFull) != 0x0100) return false;
  const std::uint8_t *name = b + nameStart;
  const std::size_t readable = n - nameStart;
  std::uint64_t separators = 0;
  std::size_t p = 0, labels = 0;
  // Past this, the name is over 32 bytes or leaves no room for its zero byte,
  // type and class (readable is at least 16): one test a label.
  const std::size_t last = readable - 5 < 32 ? readable - 5 : 32;
  for (;;) {
    const std::size_t L = name[p];
    if (L == 0) break;
    separators |= std::uint64_t(1) << p;
    scan.labelAt[labels++] = std::uint8_t(p);
    p += 1 + L;
    // (Every label of such a name is under 64 bytes and within the 32.)
    if (p > last) return false;
  }
  if (!labels || p + 5 > readable || !labelsUnambiguousWideInline(name, p, readable, &separators, &scan))
    return false;
  DNSQueryView &view = out.emplace();
  view.ipHeaderLength = H;
  view.dnsOffset = H + 8;
  view.nameStart = nameStart;
  view.nameEnd = nameStart + p;
  view.terminated = true;
  view.labelCount = labels;
  scan.scanned = true;
  return true;
}
void viewQuery(ByteView packet, QueryNameScan *scan, std::optional<DNSQueryView> &view);
// The usual query in one pass, anything else on the general path (called
// last: no frame of its own is kept around that call).
VANTRY_AVX2 void viewPlainQuery(ByteView packet, QueryNameScan &scan, std::optional<DNSQueryView> &out) {
  if (!viewPlainQueryInline(packet, scan, out)) viewQuery(packet, &scan, out);
}
#undef VANTRY_AVX2
#endif

// Whether every label of a terminated name of at most 255 bytes is
// unambiguous. `name` is the first length byte; `size` the bytes up to the
// terminating zero; `separators` marks the length bytes (bit i: name[i]);
// `readable` bytes may be read from `name`, and the 12 before it (the DNS
// header); a terminated name has its type and class after it (readable >= size + 5).
// With `scan`, the same pass lowers the name into scan->text and sorts its bytes.
bool labelsUnambiguous(const std::uint8_t *name, std::size_t size, std::size_t readable,
                       const std::uint64_t *separators, QueryNameScan *scan = nullptr) {
#if defined(__x86_64__)
  if (size <= 32 && readable >= 16 && wideScan)
    return labelsUnambiguousWide(name, size, readable, separators, scan);
#endif
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi8(char(0x80));
  auto within = [&](__m128i v, char from, int count) {  // from <= v < from + count, unsigned
    const __m128i x = _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8(from)), bias);
    return _mm_cmplt_epi8(x, _mm_set1_epi8(char(0x80 + count)));
  };
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 1, 2, 4, 8, 16, 32, 64, char(128));
  unsigned notPlain = 0, excludesAddress = 0;
  // Sixteen bytes at a time; a byte with its high bit set sends the whole
  // name to the strict UTF-8 check below.
  bool plainAscii = true;
  for (std::size_t i = 0; i < size; i += 16) {
    __m128i v;
    std::size_t at = i;  // where v starts in the name
    if (i + 16 <= readable) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name + i));
    } else if (readable >= 16) {
      // The last 16 bytes there are: the ones before i again (seen already,
      // and lowered the same), no gathering by the length left.
      at = readable - 16;
      v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name + at));
    } else {
      // The last bytes there are (the header before the name makes at least
      // eight), gathered in registers: a round trip through memory would stall.
      const std::size_t t = readable - i;
      std::uint64_t last, lo, hi = 0;
      std::memcpy(&last, name + readable - 8, 8);
      if (t >= 8) {
        std::memcpy(&lo, name + i, 8);
        if (t > 8) hi = last >> (8 * (16 - t));
      } else {
        lo = last >> (8 * (8 - t));
      }
      v = _mm_set_epi64x(std::int64_t(hi), std::int64_t(lo));
    }
    std::uint64_t sepBits = separators[at / 64] >> (at % 64);
    if (at % 64 > 48 && at / 64 < 3) sepBits |= separators[at / 64 + 1] << (64 - at % 64);
    const unsigned sep = unsigned(sepBits) & 0xFFFFu;
    const unsigned lanes = (size - at >= 16 ? 0xFFFFu : (1u << (size - at)) - 1) & ~sep;
    // Plain bytes (letters, digits, "-", "_") are neither ambiguous nor high:
    // the checks below only for a chunk that holds others.
    const __m128i lowered = _mm_or_si128(v, _mm_and_si128(within(v, 'A', 26), _mm_set1_epi8(0x20)));
    const __m128i letter = within(lowered, 'a', 26);
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    const __m128i ok = _mm_or_si128(_mm_or_si128(letter, within(v, '0', 10)), sign);
    const unsigned other = ~unsigned(_mm_movemask_epi8(ok)) & lanes;
    if (other) {
      const __m128i bad =
          _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))),
                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))));
      const unsigned high = unsigned(_mm_movemask_epi8(v)) & lanes;
      // Bytes of 0x80 and above compare below 0x21 as signed bytes: they are the high ones.
      if (unsigned(_mm_movemask_epi8(bad)) & lanes & ~high) return false;
      plainAscii &= high == 0;
    }
    if (!scan) continue;
    const __m128i sepBytes = _mm_unpacklo_epi64(_mm_set1_epi8(char(sep & 0xFF)), _mm_set1_epi8(char(sep >> 8)));
    const __m128i isSep = _mm_cmpeq_epi8(_mm_and_si128(sepBytes, bit), bit);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(scan->text + at),
                     _mm_or_si128(_mm_andnot_si128(isSep, lowered), _mm_and_si128(isSep, _mm_set1_epi8('.'))));
    notPlain |= other;
    const __m128i hexOrX = _mm_or_si128(within(lowered, 'a', 6), _mm_cmpeq_epi8(lowered, _mm_set1_epi8('x')));
    excludesAddress |= unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(hexOrX, letter), sign))) & lanes;
  }
  if (scan) {
    scan->plain = notPlain == 0;
    scan->notAddress = excludesAddress != 0;
  }
  if (plainAscii) return true;
#else
  (void)readable;
  if (scan) {
    scan->plain = true;
    scan->notAddress = false;
    for (std::size_t i = 0; i < size; ++i) {
      std::uint8_t c = name[i];
      if ((separators[i / 64] >> (i % 64)) & 1) {
        scan->text[i] = '.';
        continue;
      }
      if (c >= 'A' && c <= 'Z') c = std::uint8_t(c + 32);
      scan->text[i] = c;
      const bool letter = c >= 'a' && c <= 'z';
      scan->plain &= letter || (c >= '0' && c <= '9') || c == '-' || c == '_';
      scan->notAddress |= (letter && !(c <= 'f' || c == 'x')) || c == '-' || c == '_';
    }
  }
#endif
  for (std::size_t p = 0; p < size; p += 1 + name[p])
    if (!isUnambiguousLabel(name + p + 1, name[p])) return false;
  return true;
}

// The first question of the DNS message at D (offsets into `bytes`): nothing
// when there is no question at all, else where its name lies and whether the
// query must be refused rather than decided on.
// `cut`: the bytes end before the message does (the first fragment of a
// larger datagram), so only the question is looked at.
void viewQuestion(ByteView bytes, std::size_t D, std::optional<DNSQueryView> &out, bool cut = false,
                  QueryNameScan *scan = nullptr) {
  const std::size_t n = bytes.size();
  if (n < D + 12) return;
  const std::size_t questions = read16(bytes, D + 4);
  if (questions == 0) return;
  DNSQueryView &view = out.emplace();
  view.dnsOffset = D;
  view.nameStart = D + 12;
  // The labels' lengths first; their bytes are checked at once below.
  // (Counted in locals: the label bytes stored in `scan` may alias the view.)
  bool ambiguous = false, terminated = false;
  std::uint64_t separators[4] = {};
  const std::size_t nameStart = D + 12;
  std::size_t p = nameStart, labels = 0;
  while (p < n) {
    const std::size_t L = bytes[p];
    if (L == 0) {
      terminated = true;
      break;
    }
    // A compression pointer or an extended label type: which name an upstream
    // makes of it is not ours to guess.
    if (L >= 64 || p + 1 + L > n) {
      ambiguous = true;
      break;
    }
    const std::size_t at = p - nameStart;
    if (at < 256) separators[at / 64] |= std::uint64_t(1) << (at % 64);
    if (scan && labels < QueryNameScan::kLabels) scan->labelAt[labels] = std::uint8_t(at);
    ++labels;
    p += 1 + L;
  }
  view.terminated = terminated;
  view.labelCount = labels;
  view.nameEnd = p;
  const bool complete = view.terminated && p + 1 - view.nameStart <= 255 && p + 5 <= n;
  if (scan) scan->scanned = false;
  if (complete && !ambiguous) {
    ambiguous = !labelsUnambiguous(bytes.data() + view.nameStart, p - view.nameStart, n - view.nameStart, separators,
                                   scan);
    if (scan) scan->scanned = !ambiguous;
  }
  if (ambiguous || !complete || questions != 1) {
    view.refusal = kDNSRcodeFormErr;
    return;
  }
  if (view.labelCount == 0) {  // the root: nothing to decide on
    out.reset();
    return;
  }
  if (cut) {
    view.tooLarge = true;
  } else if (read16(bytes, D + 10) != 0) {
    const ByteView msg = bytes.subspan(D);
    if (!ednsWellFormed(msg, p + 5 - D)) view.refusal = kDNSRcodeFormErr;
    else if (findOpt(msg, p + 5 - D).version > 0) view.refusal = kDNSRcodeBadVers;
  }
}

void appendNumber(std::string &out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string ipv4Text(const std::uint8_t *p) {
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, p, buf, sizeof buf);
  return buf;
}
std::string ipv6Text(const std::uint8_t *p) {
  char buf[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET6, p, buf, sizeof buf);
  return buf;
}

bool equalsIgnoringAsciiCase(const std::uint8_t *a, const std::uint8_t *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = std::uint8_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = std::uint8_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace packet_codec_detail

namespace pcd = packet_codec_detail;

namespace packet_codec_detail {
// The IP header length H, or 0 for no IPv4/IPv6 packet.
inline std::size_t ipHeaderLength(ByteView packet) {
  if (packet.size() < 20) return 0;
  const int version = packet[0] >> 4;
  if (version == 6) return packet.size() >= 40 ? 40 : 0;
  if (version == 4) {
    const std::size_t h = std::size_t(packet[0] & 0x0F) * 4;
    return h >= 20 ? h : 0;
  }
  return 0;
}
}  // namespace packet_codec_detail

std::optional<std::size_t> parseIPHeader(ByteView packet) {
  if (packet.size() < 20) return std::nullopt;
  const int version = packet[0] >> 4;
  if (version == 6) {
    if (packet.size() < 40) return std::nullopt;
    return std::size_t(40);
  }
  if (version == 4) {
    const std::size_t h = std::size_t(packet[0] & 0x0F) * 4;
    if (h < 20) return std::nullopt;
    return h;
  }
  return std::nullopt;
}

namespace packet_codec_detail {
// The view is built in place: a copy of it read back at once stalls on the
// stores that made it.
void viewQuery(ByteView packet, QueryNameScan *scan, std::optional<DNSQueryView> &view) {
  view.reset();
  if (scan) scan->scanned = false;
  std::size_t H = pcd::ipHeaderLength(packet);
  if (!H) return;
  const std::size_t n = packet.size();
  if (n < H + 8) return;
  const bool v6 = (packet[0] >> 4) == 6;
  // A datagram larger than the tunnel's MTU arrives in fragments: only the
  // first holds the UDP header and the question, the rest are no query.
  bool fragment = false;
  if (v6 && packet[6] == 44) {
    const std::uint16_t offsetAndMore = pcd::read16(packet, 42);
    if ((offsetAndMore >> 3) != 0 || packet[40] != 17) return;
    fragment = true;
    H = 48;
    if (n < H + 8) return;
  } else if (packet[v6 ? 6 : 9] != 17) {
    return;
  } else if (!v6) {
    const std::uint16_t flagsAndOffset = pcd::read16(packet, 6);
    if ((flagsAndOffset & 0x1FFF) != 0) return;
    fragment = (flagsAndOffset & 0x2000) != 0;
  }
  if (pcd::read16(packet, H + 2) != 53) return;
  pcd::viewQuestion(packet, H + 8, view, fragment, scan);
  if (view) view->ipHeaderLength = H;
}
}  // namespace packet_codec_detail

bool useWideNameScan(bool on) {
#if defined(__x86_64__)
  pcd::wideScan = on && __builtin_cpu_supports("avx2");
  return pcd::wideScan;
#else
  (void)on;
  return false;
#endif
}

std::optional<DNSQueryView> viewDNSQuery(ByteView packet) {
  std::optional<DNSQueryView> view;
  pcd::viewQuery(packet, nullptr, view);
  return view;
}

void viewDNSQuery(ByteView packet, QueryNameScan &scan, std::optional<DNSQueryView> &view) {
#if defined(__x86_64__)
  // (Before the general path's frame is set up.)
  if (pcd::wideScan) return pcd::viewPlainQuery(packet, scan, view);
#endif
  pcd::viewQuery(packet, &scan, view);
}

void scanQueryName(ByteView packet, const DNSQueryView &view, QueryNameScan &scan) {
  // The view found the labels whole and unambiguous: only where they lie is needed again.
  scan.scanned = false;
  if (view.refusal || !view.terminated || view.nameEnd - view.nameStart > 255) return;
  std::uint64_t separators[4] = {};
  std::size_t labels = 0;
  for (std::size_t p = view.nameStart; p < view.nameEnd; p += 1 + packet[p], ++labels) {
    const std::size_t at = p - view.nameStart;
    separators[at / 64] |= std::uint64_t(1) << (at % 64);
    if (labels < QueryNameScan::kLabels) scan.labelAt[labels] = std::uint8_t(at);
  }
  scan.scanned = pcd::labelsUnambiguous(packet.data() + view.nameStart, view.nameEnd - view.nameStart,
                                        packet.size() - view.nameStart, separators, &scan);
}

std::optional<DNSQueryView> viewDNSMessage(ByteView message) {
  std::optional<DNSQueryView> view;
  pcd::viewQuestion(message, 0, view);
  return view;
}

std::string dnsQueryName(ByteView packet, const DNSQueryView &view) {
  std::string name;
  dnsQueryName(packet, view, name);
  return name;
}

std::string dnsWireNameText(ByteView labels) {
  DNSQueryView view;
  view.nameStart = 0;
  view.nameEnd = labels.size();
  std::string name;
  dnsQueryName(labels, view, name);
  return name;
}

void dnsQueryName(ByteView packet, const DNSQueryView &view, std::string &out) {
  const std::size_t begin = view.nameStart, end = std::max(view.nameStart, view.nameEnd);
  const std::uint8_t *bytes = packet.data();
  bool ascii = true;
  for (std::size_t p = begin; p < end; ++p) ascii &= bytes[p] < 0x80;
  if (ascii && end > begin) {
    // Every label is ASCII (the length bytes are below 64): the name is the
    // question's bytes with a dot for each length byte after the first.
    out.assign(reinterpret_cast<const char *>(bytes + begin + 1), end - begin - 1);
    for (std::size_t p = begin + 1 + bytes[begin]; p < end; p += 1 + bytes[p]) out[p - begin - 1] = '.';
    return;
  }
  out.clear();
  std::size_t p = begin;
  bool first = true;
  while (p < end) {
    const std::size_t L = packet[p];
    if (!first) out.push_back('.');
    first = false;
    const std::uint8_t *label = bytes + p + 1;
    if (pcd::isValidUtf8(label, L)) out.append(reinterpret_cast<const char *>(label), L);
    p += 1 + L;
  }
}

std::optional<DNSQuery> parseDNSQuery(ByteView packet) {
  const auto view = viewDNSQuery(packet);
  if (!view || view->refusal || view->tooLarge) return std::nullopt;
  return DNSQuery{dnsQueryName(packet, *view), view->ipHeaderLength, view->dnsOffset};
}

std::optional<Bytes> udpPayload(ByteView packet) {
  const auto h = parseIPHeader(packet);
  if (!h || packet.size() < *h + 8) return std::nullopt;
  return Bytes(packet.begin() + std::ptrdiff_t(*h + 8), packet.end());
}

void swapPacketAddresses(std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if ((bytes[0] >> 4) == 6) {
    if (bytes.size() < 40) return;
    std::swap_ranges(bytes.begin() + 8, bytes.begin() + 24, bytes.begin() + 24);
  } else {
    if (bytes.size() < 20) return;
    std::swap_ranges(bytes.begin() + 12, bytes.begin() + 16, bytes.begin() + 16);
  }
}

void putUInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  if (offset + 1 >= bytes.size()) return;
  pcd::write16(bytes.data() + offset, value);
}

std::uint16_t ipv4HeaderChecksum(ByteView bytes, std::size_t start, std::size_t length) {
  pcd::Rfc1071Sum s;
  if (start < bytes.size()) s.addBytes(bytes.data() + start, std::min(length, bytes.size() - start));
  return s.finish();
}

std::uint16_t udpChecksumIPv6(ByteView bytes, std::size_t udpOffset, std::size_t udpLength) {
  pcd::Rfc1071Sum s;
  if (bytes.size() >= 40) s.addBytes(bytes.data() + 8, 32);
  const std::uint32_t len = std::uint32_t(udpLength);
  s.addWord(len >> 16);
  s.addWord(len & 0xFFFF);
  s.addWord(17);
  if (udpOffset < bytes.size()) {
    const std::size_t end = std::min(udpOffset + udpLength, bytes.size());
    s.addBytes(bytes.data() + udpOffset, end - udpOffset);
  }
  return s.finish();
}

namespace packet_codec_detail {
// `questionEnd`: where the question ends in `msg` (0: it has none). A plain
// number, not an optional: an optional stored in parts and passed on in one
// load stalls on the stores.
std::size_t writeErrorMessage(ByteView msg, std::uint16_t rcode, std::span<std::uint8_t> out, bool truncated,
                              std::size_t questionEnd) {
  if (msg.size() < 4) return 0;
  std::uint8_t header[12] = {};
  if (msg.size() >= 12) std::memcpy(header, msg.data(), 12);
  else std::memcpy(header, msg.data(), msg.size());
  const std::size_t questionLength = questionEnd ? questionEnd - 12 : 0;
  const pcd::OptFound opt = questionEnd ? pcd::findOpt(msg, questionEnd) : pcd::OptFound{};
  const std::size_t dnsLength = 12 + questionLength + (opt.present ? 11 : 0);
  if (dnsLength > out.size()) return 0;

  std::uint8_t *dns = out.data();
  dns[0] = header[0];
  dns[1] = header[1];
  dns[2] = std::uint8_t(0x80 | (header[2] & 0x79) | (truncated ? 0x02 : 0));  // QR; opcode and RD as asked; TC
  dns[3] = std::uint8_t(0x80 | (header[3] & 0x10) | (rcode & 0x0F));  // RA; CD as asked
  pcd::write16(dns + 4, questionEnd ? 1 : 0);
  pcd::write16(dns + 6, 0);
  pcd::write16(dns + 8, 0);
  pcd::write16(dns + 10, opt.present ? 1 : 0);
  copyShort(dns + 12, msg.data() + 12, questionLength);
  if (opt.present) {
    std::uint8_t *o = dns + 12 + questionLength;
    o[0] = 0;                            // root name
    pcd::write16(o + 1, 41);             // OPT
    pcd::write16(o + 3, 1232);           // the payload size we accept
    o[5] = std::uint8_t(rcode >> 4);     // extended rcode
    o[6] = 0;                            // version
    o[7] = opt.dnssecOK ? 0x80 : 0;      // DO copied from the query
    o[8] = 0;
    pcd::write16(o + 9, 0);              // no options
  }
  return dnsLength;
}
}  // namespace packet_codec_detail

std::size_t writeDNSErrorMessage(ByteView msg, std::uint16_t rcode, std::span<std::uint8_t> out, bool truncated) {
  return pcd::writeErrorMessage(msg, rcode, out, truncated, pcd::plainQuestionEnd(msg).value_or(0));
}

namespace packet_codec_detail {
std::size_t writeErrorReply(ByteView query, std::size_t H, std::size_t D, std::uint16_t rcode,
                            std::span<std::uint8_t> out, bool truncated, std::size_t questionEnd) {
  const std::size_t n = query.size();
  if (n < D + 4 || H < 20 || D != H + 8) return 0;
  const int version = query[0] >> 4;
  if (version != 4 && version != 6) return 0;
  // An IPv6 query may come with a fragment header; the reply has none.
  if (version == 6 && H != 40 && !(H == 48 && query[6] == 44)) return 0;
  const std::size_t outH = version == 6 ? 40 : H;
  if (out.size() < outH + 8) return 0;

  const ByteView msg = query.subspan(D);
  const std::size_t dnsLength =
      writeErrorMessage(msg, rcode, out.subspan(outH + 8, std::min<std::size_t>(out.size(), 65535) - (outH + 8)),
                        truncated, questionEnd ? questionEnd : plainQuestionEnd(msg).value_or(0));
  if (!dnsLength) return 0;
  const std::size_t total = outH + 8 + dnsLength;

  std::uint8_t *r = out.data();
  const std::uint8_t *q = query.data();
  if (version == 4) {
    // The addresses swap places as they are copied.
    std::memcpy(r, q, 12);
    std::memcpy(r + 12, q + 16, 4);
    std::memcpy(r + 16, q + 12, 4);
    if (H > 20) std::memcpy(r + 20, q + 20, H - 20);
  } else {
    std::memcpy(r, q, outH);
    swapPacketAddresses(std::span<std::uint8_t>(r, outH));
  }
  std::memcpy(r + outH, q + H + 2, 2);
  std::memcpy(r + outH + 2, q + H, 2);
  pcd::write16(r + outH + 4, std::uint16_t(8 + dnsLength));
  pcd::write16(r + outH + 6, 0);

  const std::span<std::uint8_t> reply(r, total);
  if (version == 6) {
    r[6] = 17;
    pcd::write16(r + 4, std::uint16_t(total - outH));
    std::uint16_t sum = udpChecksumIPv6(reply, outH, total - outH);
    pcd::write16(r + outH + 6, sum == 0 ? 0xFFFF : sum);
  } else {
    pcd::write16(r + 2, std::uint16_t(total));
    pcd::clearFragment(r);
    // The header's sum from the query's words, not from the bytes just
    // stored (loads of those wait for the stores): the addresses only swap
    // places; the length, fragment field and checksum are the reply's.
    // Its 32-bit words each add two 16-bit words at once: the high one counts
    // 65536 times, which is once modulo 0xFFFF.
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= H; i += 4) {
      std::uint32_t word;
      std::memcpy(&word, q + i, 4);
      sum += __builtin_bswap32(word);
    }
    if (H & 2) sum += pcd::read16(query, i);
    if (H & 1) sum += std::uint32_t(q[H - 1]) << 8;
    sum = sum - pcd::read16(query, 2) - pcd::read16(query, 6) - pcd::read16(query, 10) + total +
          pcd::read16(reply, 6);
    // Folded to the one value in [1, 0xFFFF] of its class (the sum is never 0).
    while (sum >> 16) sum = (sum >> 16) + (sum & 0xFFFF);
    pcd::write16(r + 10, std::uint16_t(~sum));
  }
  return total;
}

// The reply to the usual query: IPv4 without options, one question and no
// other records. It is the query's bytes up to the question's end with its
// addresses, ports, lengths and flags changed, so it is copied whole and
// patched (0: not such a query, the general writer takes it).
// (Inline in its one caller: a call of its own cost as much as its checksum.)
__attribute__((always_inline)) inline std::size_t writePlainIPv4ErrorReply(ByteView query, std::size_t questionEnd,
                                                                           std::uint16_t rcode,
                                                                           std::span<std::uint8_t> out,
                                                                           bool truncated) {
  constexpr std::size_t D = 28;
  const std::uint8_t *q = query.data();
  const std::size_t total = D + questionEnd;
  std::uint64_t counts;  // answer, authority and additional: none
  std::memcpy(&counts, q + D + 4, 8);
  // (A longer one, a name of more than 51 bytes, goes to the general writer:
  // no library call here keeps this one from saving registers.)
  if (counts != 0x0000000000000100ull || total > query.size() || total > out.size() || total > 96) return 0;
  std::uint8_t *r = out.data();
#if defined(__SSE2__)
  {
    // Overlapping 16-byte moves, all loaded before any is stored (a question
    // is at least 17 bytes: total >= 45), in registers rather than through
    // copies on the stack.
    const auto load = [](const std::uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const auto store = [](std::uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); };
    const __m128i a0 = load(q), a1 = load(q + 16), b0 = load(q + total - 32), b1 = load(q + total - 16);
    if (total > 64) {
      const __m128i c0 = load(q + 32), c1 = load(q + 48);
      store(r + 32, c0);
      store(r + 48, c1);
    }
    store(r, a0);
    store(r + 16, a1);
    store(r + total - 32, b0);
    store(r + total - 16, b1);
  }
#else
  std::memcpy(r, q, total);
#endif
  write16(r + 2, std::uint16_t(total));
  clearFragment(r);
  std::memcpy(r + 12, q + 16, 4);
  std::memcpy(r + 16, q + 12, 4);
  std::memcpy(r + 20, q + 22, 2);
  std::memcpy(r + 22, q + 20, 2);
  write16(r + 24, std::uint16_t(8 + questionEnd));
  write16(r + 26, 0);
  r[D + 2] = std::uint8_t(0x80 | (q[D + 2] & 0x79) | (truncated ? 0x02 : 0));  // QR; opcode and RD as asked; TC
  r[D + 3] = std::uint8_t(0x80 | (q[D + 3] & 0x10) | (rcode & 0x0F));          // RA; CD as asked
  // The header's sum as the general writer takes it, from the query's words,
  // but in the machine's byte order: a ones' complement sum of byte-swapped
  // words is the byte-swapped sum, so it is stored as it comes out.
  const auto native32 = [q](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, q + at, 4);
    return std::uint64_t(v);
  };
  const auto native16 = [q](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, q + at, 2);
    return std::uint64_t(v);
  };
  std::uint64_t sum = native32(0) + native32(4) + native32(8) + native32(12) + native32(16);
  constexpr bool little = std::endian::native == std::endian::little;
  sum = sum - native16(2) - native16(6) - native16(10) + (little ? __builtin_bswap16(std::uint16_t(total)) : total) +
        ((q[6] & 0x40u) << (little ? 0 : 8));
  sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
  sum = (sum & 0xFFFF) + (sum >> 16);
  sum = (sum & 0xFFFF) + (sum >> 16);
  sum = (sum & 0xFFFF) + (sum >> 16);
  const std::uint16_t checksum = std::uint16_t(~sum);
  std::memcpy(r + 10, &checksum, 2);
  return total;
}
}  // namespace packet_codec_detail

std::size_t writeDNSErrorReply(ByteView query, std::size_t H, std::size_t D, std::uint16_t rcode,
                               std::span<std::uint8_t> out, bool truncated) {
  return pcd::writeErrorReply(query, H, D, rcode, out, truncated, 0);
}

namespace packet_codec_detail {
// A view with no refusal has one whole question, its name ended by a zero
// byte and followed by type and class: no walk of its labels again.
inline std::size_t viewedQuestionEnd(const DNSQueryView &view) {
  return !view.refusal && view.terminated ? view.nameEnd + 5 - view.dnsOffset : 0;
}
// The general writer for a viewed query, with the same arguments as its
// caller: reached by a jump, so the usual reply saves no registers for it.
__attribute__((noinline)) std::size_t writeViewedErrorReply(ByteView query, const DNSQueryView &view,
                                                            std::uint16_t rcode, std::span<std::uint8_t> out,
                                                            bool truncated) {
  return writeErrorReply(query, view.ipHeaderLength, view.dnsOffset, rcode, out, truncated, viewedQuestionEnd(view));
}
}  // namespace packet_codec_detail

std::size_t writeDNSErrorReply(ByteView query, const DNSQueryView &view, std::uint16_t rcode,
                               std::span<std::uint8_t> out, bool truncated) {
  const std::size_t questionEnd = pcd::viewedQuestionEnd(view);
  if (questionEnd && view.ipHeaderLength == 20 && query[0] == 0x45)
    if (const std::size_t n = pcd::writePlainIPv4ErrorReply(query, questionEnd, rcode, out, truncated)) return n;
  return pcd::writeViewedErrorReply(query, view, rcode, out, truncated);
}

std::optional<Bytes> makeDNSErrorReply(ByteView query, std::size_t H, std::size_t D, std::uint16_t rcode) {
  Bytes out(std::min<std::size_t>(65535, query.size() + 64));
  const std::size_t written = writeDNSErrorReply(query, H, D, rcode, out, false);
  if (!written) return std::nullopt;
  out.resize(written);
  return out;
}

std::optional<Bytes> makeDNSAnswerPacket(ByteView query, ByteView answer) {
  const auto h = parseIPHeader(query);
  if (!h) return std::nullopt;
  const std::size_t H = *h;
  if (query.size() < H + 8) return std::nullopt;
  const bool v6 = (query[0] >> 4) == 6;
  const std::size_t total = H + 8 + answer.size();
  // Lengths above what the headers can carry have no reply.
  if (answer.size() > 65527) return std::nullopt;
  if (!v6 && total > 65535) return std::nullopt;

  Bytes r(total, 0);
  std::memcpy(r.data(), query.data(), H);
  swapPacketAddresses(r);
  pcd::write16(r.data() + H, pcd::read16(query, H + 2));
  pcd::write16(r.data() + H + 2, pcd::read16(query, H));
  pcd::write16(r.data() + H + 4, std::uint16_t(answer.size() + 8));
  pcd::write16(r.data() + H + 6, 0);
  if (!answer.empty()) std::memcpy(r.data() + H + 8, answer.data(), answer.size());
  if (v6) {
    pcd::write16(r.data() + 4, std::uint16_t(answer.size() + 8));
    std::uint16_t sum = udpChecksumIPv6(r, H, answer.size() + 8);
    pcd::write16(r.data() + H + 6, sum == 0 ? 0xFFFF : sum);
  } else {
    pcd::write16(r.data() + 2, std::uint16_t(total));
    pcd::clearFragment(r.data());
    pcd::write16(r.data() + 10, 0);
    pcd::write16(r.data() + 10, ipv4HeaderChecksum(r, 0, H));
  }
  return r;
}

std::optional<std::string> packetDestinationText(ByteView packet) {
  if (packet.size() < 20) return std::nullopt;
  const int version = packet[0] >> 4;
  if (version == 6) {
    if (packet.size() < 40) return std::nullopt;
    return pcd::ipv6Text(packet.data() + 24);
  }
  if (version == 4) return pcd::ipv4Text(packet.data() + 16);
  return std::nullopt;
}

NonDNSDescription describeNonDNSPacket(ByteView packet) {
  NonDNSDescription d;
  const std::size_t n = packet.size();
  if (n == 0) {
    d.label = "empty";
    d.verdict = NonDNSDescription::Verdict::parseFail;
    d.detail = "0B";
    return d;
  }
  const int version = packet[0] >> 4;
  if (version != 4 && version != 6) {
    d.label = "non-IP";
    d.verdict = NonDNSDescription::Verdict::parseFail;
    pcd::appendNumber(d.detail, n);
    d.detail += "B";
    return d;
  }
  if (version == 6) {
    d.label = packetDestinationText(packet).value_or("IPv6");
    d.verdict = NonDNSDescription::Verdict::droppedIPv6;
    d.detail = "ipv6";
    d.detail += kMiddleDotSeparator;
    pcd::appendNumber(d.detail, n);
    d.detail += "B";
    return d;
  }
  const unsigned protocol = n >= 10 ? packet[9] : 0;
  const std::size_t ihl = std::size_t(packet[0] & 0x0F) * 4;
  const unsigned port = n >= ihl + 4 ? pcd::read16(packet, ihl + 2) : 0;
  d.label = packetDestinationText(packet).value_or("non-DNS");
  d.verdict = NonDNSDescription::Verdict::droppedNonDNS;
  if (protocol == 17) d.detail = "udp";
  else if (protocol == 6) d.detail = "tcp";
  else {
    d.detail = "proto";
    pcd::appendNumber(d.detail, protocol);
  }
  d.detail += " dst:";
  pcd::appendNumber(d.detail, port);
  d.detail += kMiddleDotSeparator;
  pcd::appendNumber(d.detail, n);
  d.detail += "B";
  return d;
}

std::string registrableDomain(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kTwoLabelSuffixes = {"co.uk", "com.au", "co.jp",
                                                                        "co.nz", "com.br", "co.in"};
  // The last three non-empty labels, walking from the right.
  std::string_view last[3];
  std::size_t found = 0;
  std::size_t end = name.size();
  while (found < 3) {
    const std::size_t dot = end == 0 ? std::string_view::npos : name.rfind('.', end - 1);
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    if (end > start) last[found++] = name.substr(start, end - start);
    if (dot == std::string_view::npos) break;
    end = dot;
  }
  if (found < 2) return std::string(name);
  std::string out;
  auto join = [&](std::size_t count) {
    out.clear();
    for (std::size_t i = count; i-- > 0;) {
      out.append(last[i]);
      if (i) out.push_back('.');
    }
  };
  join(2);
  if (found > 2 && std::find(kTwoLabelSuffixes.begin(), kTwoLabelSuffixes.end(), out) != kTwoLabelSuffixes.end())
    join(3);
  return out;
}

std::size_t udpAnswerLimit(ByteView query) {
  const auto questionEnd = pcd::plainQuestionEnd(query);
  if (!questionEnd || pcd::read16(query, 10) == 0) return 512;
  const pcd::OptFound opt = pcd::findOpt(query, *questionEnd);
  return opt.present ? std::max<std::size_t>(512, opt.payloadSize) : 512;
}

namespace packet_codec_detail {
// The cut answer, given where the answer's first question ends and a way to
// its OPT record (asked only when the query had one).
template <class AnswerOpt>
std::optional<Bytes> truncatedAnswer(ByteView answer, ByteView query, std::size_t limit,
                                     std::optional<std::size_t> questionEnd, AnswerOpt answerOpt) {
  Bytes out(answer.begin(), answer.begin() + std::ptrdiff_t(questionEnd ? *questionEnd : 12));
  out[2] |= 0x02;  // TC
  pcd::write16(out.data() + 4, questionEnd ? 1 : 0);
  pcd::write16(out.data() + 6, 0);
  pcd::write16(out.data() + 8, 0);
  pcd::write16(out.data() + 10, 0);
  // A client that spoke EDNS keeps the answer's OPT (its extended rcode and size).
  const bool queryHadOpt = [&] {
    const auto end = pcd::plainQuestionEnd(query);
    return end && pcd::read16(query, 10) != 0 && pcd::findOpt(query, *end).present;
  }();
  if (questionEnd && queryHadOpt) {
    const pcd::OptFound opt = answerOpt();
    if (opt.present && answer[opt.begin] == 0 && out.size() + (opt.end - opt.begin) <= limit) {
      out.insert(out.end(), answer.begin() + std::ptrdiff_t(opt.begin), answer.begin() + std::ptrdiff_t(opt.end));
      pcd::write16(out.data() + 10, 1);
    }
  }
  return out;
}
}  // namespace packet_codec_detail

std::optional<Bytes> truncateDNSAnswer(ByteView answer, ByteView query, std::size_t limit) {
  if (answer.size() <= limit || answer.size() < 12) return std::nullopt;
  const auto questionEnd = pcd::plainQuestionEnd(answer);
  return pcd::truncatedAnswer(answer, query, limit, questionEnd, [&] { return pcd::findOpt(answer, *questionEnd); });
}

std::optional<Bytes> truncateDNSAnswer(ByteView answer, ByteView query, std::size_t limit,
                                       const DNSAnswerNames &inspected) {
  // Read to its end with one question, the answer's walk found what a second
  // one would: where the question ends and the additional section's OPT.
  if (!inspected.wellFormed || answer.size() < 12 || pcd::read16(answer, 4) != 1)
    return truncateDNSAnswer(answer, query, limit);
  if (answer.size() <= limit) return std::nullopt;
  return pcd::truncatedAnswer(answer, query, limit, inspected.questionEnd, [&] {
    pcd::OptFound opt;
    opt.present = inspected.optEnd != 0;
    opt.begin = inspected.optBegin;
    opt.end = inspected.optEnd;
    return opt;
  });
}

namespace packet_codec_detail {

// A name's hash, eight bytes a step from its end: what its last bytes give
// is kept with them (a pointer's target), so a name written as a label or two
// and a pointer to a long suffix hashes its own bytes only, and any name of
// the same text, however it was written or formed, hashes alike.
struct NameHashState {
  std::uint64_t state = 0x5347A5F1E9C3D2B1ull;
  std::size_t hashed = 0;  // the name's last bytes taken in (a multiple of 8)
};
inline std::uint64_t hashMix(std::uint64_t a, std::uint64_t b) {
  const __uint128_t r = static_cast<__uint128_t>(a ^ 0xA0761D6478BD642Full) * (b ^ 0xE7037ED1A0B428DBull);
  return std::uint64_t(r) ^ std::uint64_t(r >> 64);
}
// Takes in the whole words of `s` left of the `from.hashed` last bytes.
inline NameHashState hashWords(std::string_view s, NameHashState from) {
  for (std::size_t end = s.size() - from.hashed; end >= 8; end -= 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + end - 8, 8);
    from.state = hashMix(from.state, w);
    from.hashed += 8;
  }
  return from;
}
inline std::uint64_t finishHash(std::string_view s, NameHashState words) {
  std::uint64_t head = 0;
  std::memcpy(&head, s.data(), s.size() - words.hashed);
  return hashMix(words.state ^ s.size(), head ^ 0x8EBC6AF09C88C6E3ull);
}
// A name's hash and what its last bytes gave, to go on from for a name that
// ends with it (a DNAME's result); `parentWords`, what a shorter ending gave,
// one that lies within the name's parent (none known: nothing taken in).
struct NameKey {
  std::uint64_t hash = 0;
  NameHashState words, parentWords;
};
inline NameKey nameKey(std::string_view s, NameHashState from = {}) {
  const NameHashState words = hashWords(s, from);
  return {finishHash(s, words), words};
}

// A name at p as a reader of the message must take it: labels of at most 63
// bytes, every pointer to a name written before it (each jump lands earlier
// than the last, so no pointer loops or points at itself; no more jumps than
// a name has labels), at most 255 bytes in all. Appended to `name`, when
// given, as lower-case labels joined with "."; p moves past the name where
// it is written. What a pointer's target reads as does not depend on where
// the pointer stands (the next jump must land before it either way), so each
// target of a message is read once: an answer of thousands of names through
// one long shared suffix costs its bytes, not its names times that suffix.
// Its storage is the thread's, kept from one message to the next: one reader
// at a time on a thread.
class WireNameReader {
 public:
  explicit WireNameReader(ByteView m) : m_(m), s_(scratch()) {
    if (s_.readAt.size() < m.size()) s_.readAt.resize(m.size(), 0);
    s_.reads.clear();
    s_.text.clear();
  }
  ~WireNameReader() {
    for (std::size_t at : s_.touched) s_.readAt[at] = 0;
    s_.touched.clear();
  }
  WireNameReader(const WireNameReader &) = delete;
  WireNameReader &operator=(const WireNameReader &) = delete;
  // `key`, with `name`: the name's nameKey.
  bool read(std::size_t &p, std::string *name, NameKey *key = nullptr) {
    Read r;
    std::size_t end = 0;
    if (!readFrom(p, end, r, name)) return false;
    p = end;
    if (key && name) *key = r.key;
    return true;
  }

 private:
  struct Read {
    bool ok = false;
    std::size_t wire = 1, jumps = 0;
    std::size_t textAt = 0, textLength = 0;  // in the targets' text
    NameKey key;
  };
  // The labels are walked first and written after: a pointer's target is
  // read whole (into the same text, maybe) before anything of this name is.
  bool readFrom(std::size_t at, std::size_t &end, Read &r, std::string *text) {
    const std::size_t bound = at;
    std::uint32_t labels[128];
    std::size_t count = 0;
    Read rest;
    bool pointed = false;
    for (;;) {
      if (at >= m_.size()) return false;
      const std::uint8_t b = m_[at];
      if (b == 0) {
        end = at + 1;
        break;
      }
      if ((b & 0xC0) == 0xC0) {
        if (at + 2 > m_.size()) return false;
        const std::size_t target = read16(m_, at) & 0x3FFF;
        if (target < 12 || target >= std::min(bound, at)) return false;
        rest = targetRead(target);
        if (!rest.ok || r.jumps + 1 + rest.jumps > 128 || r.wire + rest.wire - 1 > 255) return false;
        r.wire += rest.wire - 1;
        r.jumps += 1 + rest.jumps;
        end = at + 2;
        pointed = true;
        break;
      }
      if (b > 63 || at + 1 + b > m_.size()) return false;  // 0x40 and 0x80 label kinds are not DNS today
      r.wire += 1 + b;
      if (r.wire > 255) return false;
      labels[count++] = std::uint32_t(at);
      at += 1 + b;
    }
    r.ok = true;
    if (!text) return true;
    const std::size_t from = text->size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t label = labels[i], length = m_[label];
      if (text->size() > from) text->push_back('.');
      const std::size_t first = text->size();
      text->append(reinterpret_cast<const char *>(m_.data() + label + 1), length);
      for (std::size_t k = first; k < text->size(); ++k)
        if ((*text)[k] >= 'A' && (*text)[k] <= 'Z') (*text)[k] = char((*text)[k] + 32);
    }
    if (pointed && rest.textLength) {
      if (text->size() > from) text->push_back('.');
      // (The target's text may be this very string: room first, then the copy.)
      const std::size_t at = text->size();
      text->resize(at + rest.textLength);
      std::memmove(text->data() + at, s_.text.data() + rest.textAt, rest.textLength);
    }
    r.textAt = from;
    r.textLength = text->size() - from;
    const std::string_view name = std::string_view(*text).substr(from);
    r.key = nameKey(name, pointed ? rest.key.words : NameHashState{});
    // Past its own first label the name's parent ends with the target; a
    // bare pointer's parent is its target's.
    r.key.parentWords = !pointed ? NameHashState{} : count ? rest.key.words : rest.key.parentWords;
    return true;
  }
  Read targetRead(std::size_t target) {
    if (s_.readAt[target]) return s_.reads[s_.readAt[target] - 1];
    Read r;
    std::size_t end = 0;
    if (!readFrom(target, end, r, &s_.text)) r = Read{};
    s_.reads.push_back(r);
    s_.readAt[target] = std::uint32_t(s_.reads.size());
    s_.touched.push_back(target);
    return r;
  }
  // Kept by the thread from one message to the next, the table all zero
  // between them: a large answer's storage is not cleared, allocated or
  // faulted in afresh each time.
  struct Scratch {
    std::vector<std::uint32_t> readAt;  // per offset: 1 + its place in reads, 0 not read yet
    std::vector<Read> reads;
    std::vector<std::size_t> touched;
    std::string text;  // the targets' names, side by side
  };
  static Scratch &scratch() {
    thread_local Scratch s;
    return s;
  }
  ByteView m_;
  Scratch &s_;
};

// Whether a record's data reads as its type says, for the types that hold
// names (which a client decompresses) or a fixed length, and for OPT's
// options; other types are opaque bytes. `target` takes a CNAME's or
// DNAME's name (appended), `targetKey` its nameKey.
bool rdataReadable(ByteView m, WireNameReader &names, std::uint16_t type, std::size_t data, std::size_t length,
                   std::string *target, NameKey *targetKey) {
  const std::size_t end = data + length;
  std::size_t q = data;
  auto name = [&](std::string *into) { return q < end && names.read(q, into, targetKey) && q <= end; };
  switch (type) {
    case 1:  // A
      return length == 4;
    case 28:  // AAAA
      return length == 16;
    case 2:   // NS
    case 5:   // CNAME
    case 12:  // PTR
    case 39:  // DNAME
      return name(type == 5 || type == 39 ? target : nullptr) && q == end;
    case 15:  // MX
      q += 2;
      return length > 2 && name(nullptr) && q == end;
    case 33:  // SRV
      q += 6;
      return length > 6 && name(nullptr) && q == end;
    case 6:  // SOA
      return name(nullptr) && name(nullptr) && q + 20 == end;
    case 41:  // OPT: options of a code and a length each
      while (q < end) {
        if (q + 4 > end) return false;
        q += 4 + read16(m, q + 2);
      }
      return q == end;
    default:
      return true;
  }
}

// Names found by a hash taken once each: an open table of (hash, id) that
// the caller sizes for every name it will hold.
class NameIndex {
 public:
  // Emptied for about `expected` names, its storage kept: the table is only
  // as large as this message needs, so a small answer after a deep one
  // clears a small table.
  void reset(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * (expected + 1)) size *= 2;
    slots_.assign(size, Slot{0, kEmpty});
    count_ = 0;
  }
  void insert(std::uint64_t hash, std::uint32_t id) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(hash, id);
    ++count_;
  }
  // `each(id)` for every id inserted with this hash, until it returns true.
  template <class Each>
  bool find(std::uint64_t hash, Each each) const {
    if (slots_.empty()) return false;
    for (std::size_t i = hash & (slots_.size() - 1); slots_[i].id != kEmpty; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i].hash == hash && each(slots_[i].id)) return true;
    return false;
  }

 private:
  static constexpr std::uint32_t kEmpty = ~0u;
  struct Slot {
    std::uint64_t hash;
    std::uint32_t id;
  };
  void place(std::uint64_t hash, std::uint32_t id) {
    std::size_t i = hash & (slots_.size() - 1);
    while (slots_[i].id != kEmpty) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {hash, id};
  }
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()), Slot{0, kEmpty});
    old.swap(slots_);
    for (const Slot &slot : old)
      if (slot.id != kEmpty) place(slot.hash, slot.id);
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The DNAME owners of an answer, found among a name's parent suffixes with
// one pass over the name: its suffixes are hashed from the right, label by
// label, and only those with as many labels as some owner are looked up, so
// a name costs its length and not its length times its labels.
class DnameOwners {
 public:
  struct Alias {
    bool dname;
    std::string_view owner, target;
    std::uint64_t ownerHash = 0;
    NameKey targetKey;
  };
  struct Match {
    std::size_t dname;  // index among the DNAMEs
    std::size_t at;     // where the owner starts in the name (after a ".")
  };
  DnameOwners(const std::vector<Alias> &aliases, const std::vector<std::size_t> &dnameOf) : aliases_(aliases), dnameOf_(dnameOf) {
    if (dnameOf.empty()) return;
    std::size_t size = 16;
    while (size < 2 * dnameOf.size()) size *= 2;
    slots_.assign(size, 0);
    hashes_.resize(dnameOf.size());
    for (std::size_t d = 0; d < dnameOf.size(); ++d) {
      const std::string_view owner = aliases[dnameOf[d]].owner;
      std::size_t labels = 0;
      std::uint64_t h = 0;
      hashFromRight(owner, [&](std::size_t, std::uint64_t suffix, std::size_t count) {
        h = suffix;
        labels = count;
      });
      if (labels >= kMaxLabels) continue;  // longer than any name
      labelCounts_[labels / 64] |= 1ull << (labels % 64);
      std::size_t i = h & (size - 1);
      while (slots_[i]) i = (i + 1) & (size - 1);
      slots_[i] = std::uint32_t(d + 1);
      hashes_[d] = h;
    }
  }
  bool empty() const { return slots_.empty(); }
  // The DNAMEs whose owner `name` lies under (the owner itself too, with
  // `orEqual`), the longest owner first.
  void under(std::string_view name, bool orEqual, std::vector<Match> &out) const {
    out.clear();
    if (empty()) return;
    hashFromRight(name, [&](std::size_t start, std::uint64_t h, std::size_t labels) {
      if (start == 0 && !orEqual) return;
      if (!(labelCounts_[labels / 64] & (1ull << (labels % 64)))) return;
      for (std::size_t i = h & (slots_.size() - 1); slots_[i]; i = (i + 1) & (slots_.size() - 1)) {
        const std::size_t d = slots_[i] - 1;
        if (hashes_[d] == h && name.substr(start) == aliases_[dnameOf_[d]].owner) out.push_back({d, start});
      }
    });
    std::reverse(out.begin(), out.end());
  }
  // Whether the DNAMEs the chain took lead into each other: from one, by
  // targets at or under owners, back to one already on the way.
  bool leadIntoEachOther(const std::vector<Alias> &aliases, const std::vector<std::size_t> &dnameOf,
                         const std::vector<std::uint8_t> &applied) const {
    std::vector<std::vector<std::size_t>> next(dnameOf.size());
    std::vector<bool> known(dnameOf.size(), false);
    std::vector<Match> found;
    auto edges = [&](std::size_t d) -> const std::vector<std::size_t> & {
      if (!known[d]) {
        known[d] = true;
        under(aliases[dnameOf[d]].target, true, found);
        for (const Match &m : found) next[d].push_back(m.dname);
      }
      return next[d];
    };
    // 0 not visited, 1 on the way, 2 done.
    std::vector<std::uint8_t> state(dnameOf.size(), 0);
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::size_t start = 0; start < dnameOf.size(); ++start) {
      if (!applied[start] || state[start]) continue;
      stack.push_back({start, 0});
      state[start] = 1;
      while (!stack.empty()) {
        auto &[d, i] = stack.back();
        const std::vector<std::size_t> &to = edges(d);
        if (i == to.size()) {
          state[d] = 2;
          stack.pop_back();
          continue;
        }
        const std::size_t n = to[i++];
        if (state[n] == 1) return true;
        if (state[n] == 0) {
          state[n] = 1;
          stack.push_back({n, 0});
        }
      }
    }
    return false;
  }

 private:
  static constexpr std::size_t kMaxLabels = 128;
  // `each(start, hash, labels)` for every suffix of the name, the shortest
  // first: where it starts, the hash of its labels, how many it has.
  template <class Each>
  static void hashFromRight(std::string_view name, Each each) {
    // One pass from the last byte: each label's bytes hashed as they come,
    // the labels chained at each dot.
    std::uint64_t h = 0x5347A5F1E9C3D2B1ull, l = 0xCBF29CE484222325ull;
    std::size_t labels = 0;
    auto label = [&](std::size_t start) {
      const __uint128_t r = static_cast<__uint128_t>(h ^ l) * 0x9E3779B97F4A7C15ull;
      h = std::uint64_t(r) ^ std::uint64_t(r >> 64);
      l = 0xCBF29CE484222325ull;
      each(start, h, ++labels);
    };
    for (std::size_t i = name.size(); i > 0; --i) {
      const char c = name[i - 1];
      if (c == '.') label(i);
      else l = (l ^ std::uint8_t(c)) * 0x100000001B3ull;
    }
    label(0);
  }
  const std::vector<Alias> &aliases_;
  const std::vector<std::size_t> &dnameOf_;
  std::vector<std::uint32_t> slots_;  // DNAME index + 1 by owner hash, 0 empty
  std::vector<std::uint64_t> hashes_;
  std::uint64_t labelCounts_[kMaxLabels / 64] = {};
};

}  // namespace packet_codec_detail

namespace packet_codec_detail {
// What one inspection works in, kept by the thread from one answer to the
// next (one inspection at a time on a thread): a deep answer's names cost
// no allocation once the storage has grown to them.
struct InspectionScratch {
  std::string names;  // the aliases' owners and targets, side by side
  struct Spans {
    bool dname;
    std::uint32_t ownerAt, ownerLength, targetAt, targetLength;
    NameKey ownerKey, targetKey;
  };
  std::vector<Spans> spans;
  std::vector<DnameOwners::Alias> aliases;  // views into `names`, once read
  std::vector<std::size_t> dnameOf;          // alias index of each DNAME
  std::vector<NameKey> keys;                 // of the chain's names
  std::vector<std::uint8_t> applied;
  NameIndex cnames, seen, parentIndex;
  std::string question, current, moved;
  // The parents looked up: their text side by side, and each one's matches
  // (where in the parent) in one list.
  std::string parentText;
  struct Parent {
    std::uint32_t at, length, firstMatch, matches;
  };
  std::vector<Parent> parents;
  std::vector<DnameOwners::Match> parentMatches, found, matches;
};
}  // namespace packet_codec_detail

void inspectDNSAnswer(ByteView m, DNSAnswerNames &out) {
  out.wellFormed = out.complete = false;
  out.questionEnd = out.optBegin = out.optEnd = 0;
  out.text_.clear();
  out.ends_.clear();
  if (m.size() < 12) return;
  thread_local pcd::InspectionScratch scratch;
  pcd::InspectionScratch &s = scratch;
  const std::size_t questions = pcd::read16(m, 4), answers = pcd::read16(m, 6);
  const std::size_t records = answers + pcd::read16(m, 8) + pcd::read16(m, 10);
  std::size_t p = 12;
  std::string &question = s.question;
  question.clear();
  pcd::NameKey questionKey;
  bool readable = true;
  pcd::WireNameReader names(m);
  for (std::size_t i = 0; readable && i < questions; ++i) {
    readable = names.read(p, i == 0 ? &question : nullptr, &questionKey) && p + 4 <= m.size();
    // Without the question's name there is no chain to follow.
    if (!readable && i == 0) return;
    p += 4;
    if (i == 0) out.questionEnd = p;
  }
  s.names.clear();
  s.spans.clear();
  for (std::size_t i = 0; readable && i < records; ++i) {
    const std::size_t ownerAt = p;
    if (!names.read(p, nullptr) || p + 10 > m.size()) {
      readable = false;
      break;
    }
    const std::uint16_t type = pcd::read16(m, p);
    const std::size_t data = p + 10, length = pcd::read16(m, p + 8);
    // The additional section's first OPT, from the byte before its type on
    // (its owner is the root when it is a true one).
    if (type == 41 && i >= records - pcd::read16(m, 10) && !out.optEnd && data + length <= m.size()) {
      out.optBegin = p - 1;
      out.optEnd = data + length;
    }
    const std::size_t targetAt = s.names.size();
    pcd::NameKey targetKey, ownerKey;
    if (data + length > m.size() || !pcd::rdataReadable(m, names, type, data, length, &s.names, &targetKey)) {
      readable = false;
      break;
    }
    p = data + length;
    const std::size_t targetLength = s.names.size() - targetAt;
    if (i >= answers || (type != 5 && type != 39) || targetLength == 0) {
      s.names.resize(targetAt);
      continue;
    }
    std::size_t at = ownerAt;
    names.read(at, &s.names, &ownerKey);
    const std::size_t ownerLength = s.names.size() - targetAt - targetLength;
    // A DNAME at the root would move every name: none is taken from it.
    if (type == 5 || ownerLength) {
      s.spans.push_back({type == 39, std::uint32_t(targetAt + targetLength), std::uint32_t(ownerLength),
                         std::uint32_t(targetAt), std::uint32_t(targetLength), ownerKey, targetKey});
    } else {
      s.names.resize(targetAt);
    }
  }
  // Bytes after the last counted record do not belong to any.
  if (readable && p != m.size()) readable = false;

  // Every name the question's name reaches through any alias record (a client
  // may follow any of them), in the order they are reached. A real chain
  // takes a record or two a step; far more steps than records mean it cannot
  // be followed to its end, as do DNAMEs leading into each other (one's
  // target at or under another's owner, round to the first: every name
  // under them is moved on and on, or back to where it was).
  std::vector<pcd::DnameOwners::Alias> &aliases = s.aliases;
  aliases.clear();
  s.dnameOf.clear();
  s.cnames.reset(s.spans.size());
  const std::string_view texts(s.names);
  for (const pcd::InspectionScratch::Spans &span : s.spans) {
    const std::string_view owner = texts.substr(span.ownerAt, span.ownerLength),
                           target = texts.substr(span.targetAt, span.targetLength);
    aliases.push_back({span.dname, owner, target, span.ownerKey.hash, span.targetKey});
    if (span.dname) s.dnameOf.push_back(aliases.size() - 1);
    else s.cnames.insert(aliases.back().ownerHash, std::uint32_t(aliases.size() - 1));
  }
  const std::vector<std::size_t> &dnameOf = s.dnameOf;
  const pcd::DnameOwners owners(aliases, dnameOf);
  const std::size_t bound = 2 * aliases.size() + 16;
  std::vector<pcd::NameKey> &keys = s.keys;
  keys.clear();
  std::size_t steps = 0;
  // The names reached: the question (id 0) and the chain's (1 on).
  pcd::NameIndex &seen = s.seen;
  seen.reset(aliases.size() + 1);
  seen.insert(questionKey.hash, 0);
  s.applied.assign(dnameOf.size(), 0);
  bool cut = false;
  auto reach = [&](std::string_view next, const pcd::NameKey &key) {
    if (++steps > bound) {
      cut = true;
      return;
    }
    const bool known = seen.find(key.hash, [&](std::uint32_t id) { return (id ? out[id - 1] : std::string_view(question)) == next; });
    if (known) return;
    out.text_.append(next);
    out.ends_.push_back(std::uint32_t(out.text_.size()));
    keys.push_back(key);
    seen.insert(key.hash, std::uint32_t(out.ends_.size()));
  };
  s.parents.clear();
  s.parentText.clear();
  s.parentMatches.clear();
  s.parentIndex.reset(16);
  std::string &current = s.current, &moved = s.moved;  // (a copy: the chain grows while it is followed)
  for (std::size_t k = 0; questions && k <= out.size() && !cut; ++k) {
    if (k == 0) current.assign(question);
    else current.assign(out[k - 1]);
    const pcd::NameKey currentKey = k == 0 ? questionKey : keys[k - 1];  // (a copy: keys grow)
    s.cnames.find(currentKey.hash, [&](std::uint32_t i) {
      if (aliases[i].owner == current) reach(aliases[i].target, aliases[i].targetKey);
      return cut;
    });
    if (owners.empty()) continue;
    // The DNAMEs a name is under are those its parent is under or is: the
    // chain's names mostly share their parents, each looked up once.
    const std::size_t dot = current.find('.');
    if (dot == std::string::npos) continue;
    const std::string_view parent = std::string_view(current).substr(dot + 1);
    // The parent ends as its name does: what the name's ending gave holds for it too.
    const std::uint64_t parentHash =
        pcd::nameKey(parent, currentKey.parentWords.hashed <= parent.size() ? currentKey.parentWords : pcd::NameHashState{}).hash;
    std::size_t known = s.parents.size();
    s.parentIndex.find(parentHash, [&](std::uint32_t i) {
      const pcd::InspectionScratch::Parent &kept = s.parents[i];
      if (std::string_view(s.parentText).substr(kept.at, kept.length) != parent) return false;
      known = i;
      return true;
    });
    if (known == s.parents.size()) {
      owners.under(parent, true, s.found);
      s.parents.push_back({std::uint32_t(s.parentText.size()), std::uint32_t(parent.size()),
                           std::uint32_t(s.parentMatches.size()), std::uint32_t(s.found.size())});
      s.parentText.append(parent);
      s.parentMatches.insert(s.parentMatches.end(), s.found.begin(), s.found.end());
      s.parentIndex.insert(parentHash, std::uint32_t(known));
    }
    const pcd::InspectionScratch::Parent &kept = s.parents[known];
    s.matches.assign(s.parentMatches.begin() + kept.firstMatch, s.parentMatches.begin() + kept.firstMatch + kept.matches);
    for (pcd::DnameOwners::Match &match : s.matches) match.at += dot + 1;
    for (const pcd::DnameOwners::Match &match : s.matches) {
      if (cut) break;
      s.applied[match.dname] = 1;
      const pcd::DnameOwners::Alias &dname = aliases[dnameOf[match.dname]];
      const std::string_view to = dname.target;
      // A name past 255 bytes cannot be formed: the chain ends there (YXDOMAIN).
      if (match.at + to.size() > 253) continue;
      moved.assign(current, 0, match.at);
      moved += to;
      pcd::NameKey key = pcd::nameKey(moved, dname.targetKey.words);
      key.parentWords = match.at ? dname.targetKey.words : dname.targetKey.parentWords;
      reach(moved, key);
    }
  }
  if (!cut && owners.leadIntoEachOther(aliases, dnameOf, s.applied)) cut = true;
  out.wellFormed = readable;
  out.complete = readable && !cut;
}

DNSAnswerInspection inspectDNSAnswer(ByteView m) {
  DNSAnswerNames names;
  inspectDNSAnswer(m, names);
  DNSAnswerInspection out;
  out.wellFormed = names.wellFormed;
  out.complete = names.complete;
  out.chain.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) out.chain.emplace_back(names[i]);
  return out;
}

std::vector<std::string> parseDNSAnswerAddresses(ByteView m) {
  std::vector<std::string> out;
  const std::size_t n = m.size();
  if (n < 12) return out;
  const std::size_t qdcount = pcd::read16(m, 4);
  const std::size_t ancount = pcd::read16(m, 6);
  std::size_t p = 12;
  // Name skipping as the answers are read: lengths below 192 are labels,
  // 192 and above a two-byte pointer. False when the message ends inside it.
  auto skipName = [&]() -> bool {
    while (p < n) {
      const std::uint8_t b = m[p];
      if (b < 192) {
        if (b == 0) {
          p += 1;
          return true;
        }
        p += 1 + b;
      } else {
        if (p + 2 > n) return false;
        p += 2;
        return true;
      }
    }
    return false;
  };
  for (std::size_t i = 0; i < qdcount; ++i) {
    if (!skipName()) return out;
    p += 4;
    if (p > n) return out;
  }
  if (ancount == 0) return out;
  for (std::size_t i = 0; i < ancount; ++i) {
    if (!skipName()) return out;
    if (p + 10 > n) return out;
    const std::uint16_t type = pcd::read16(m, p);
    const std::size_t d = pcd::read16(m, p + 8);
    p += 10;
    if (p + d > n) return out;
    if (type == 1 && d == 4) out.push_back(pcd::ipv4Text(m.data() + p));
    else if (type == 28 && d == 16) out.push_back(pcd::ipv6Text(m.data() + p));
    p += d;
  }
  return out;
}

bool dnsAnswerMatchesQuery(ByteView answer, ByteView query) {
  if (answer.size() < 12 || query.size() < 12) return false;
  if (answer[0] != query[0] || answer[1] != query[1]) return false;
  if ((answer[2] & 0x80) == 0) return false;
  const auto queryEnd = pcd::plainQuestionEnd(query);
  // A query without a complete question can only be matched by its ID.
  if (!queryEnd) return true;
  if (pcd::read16(answer, 4) == 0) return false;
  const std::size_t length = *queryEnd - 12;
  if (answer.size() < 12 + length) return false;
  // The answer's first question must carry the same labels (its length bytes
  // are compared exactly, the label bytes without regard to ASCII case).
  std::size_t p = 12;
  while (query[p] != 0) {
    const std::size_t L = query[p];
    if (answer[p] != L) return false;
    if (!pcd::equalsIgnoringAsciiCase(answer.data() + p + 1, query.data() + p + 1, L)) return false;
    p += 1 + L;
  }
  if (answer[p] != 0) return false;
  return std::memcmp(answer.data() + p + 1, query.data() + p + 1, 4) == 0;
}

}  // namespace vantry
