#include "BlockSetNames.h"

#include "FilterDomainRules.h"

#include "platform/core/HugePages.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantry {
namespace block_set_names_detail {

// What a list entry that did not read as UTF-8 becomes: U+FFFD.
constexpr std::string_view kNoName = "\xEF\xBF\xBD";

constexpr std::size_t kProgressStep = std::size_t(1) << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A string's text as Qt's decoder reads it, for the few with escapes or
// non-ASCII bytes; none when it refuses the string.
std::optional<std::string> decodeJsonString(std::string_view quoted) {
  QByteArray doc;
  doc.reserve(qsizetype(quoted.size()) + 2);
  doc += '[';
  doc.append(quoted.data(), qsizetype(quoted.size()));
  doc += ']';
  QJsonParseError error{};
  const QJsonDocument d = QJsonDocument::fromJson(doc, &error);
  if (error.error != QJsonParseError::NoError || !d.isArray() || d.array().size() != 1 || !d.array()[0].isString())
    return std::nullopt;
  return d.array()[0].toString().toStdString();
}

// A list's string whose only fault is its bytes (not UTF-8, or a control
// byte JSON wants escaped) is one entry that is no name, not a broken
// document: it reads as U+FFFD, which no name holds. None when the string
// itself is broken (an escape, a quote).
std::optional<std::string> decodeListString(std::string_view quoted) {
  if (auto text = decodeJsonString(quoted)) return text;
  std::string masked(quoted);
  for (char &c : masked)
    if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) c = '?';
  if (!decodeJsonString(masked)) return std::nullopt;
  return std::string(kNoName);
}

// Scans the string starting at json[at] == '"'; `at` ends past its closing
// quote. `simple`: no escape, control or non-ASCII byte in it.
bool scanString(std::string_view json, std::size_t &at, bool &simple) {
  simple = true;
  std::size_t i = at + 1;
#if defined(__SSE2__)
  // Sixteen bytes at a time up to the first quote, backslash, control or non-ASCII byte.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
  while (i + 16 <= json.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(json.data() + i));
    // Signed compare: bytes >= 0x80 are negative, so below 0x20 as well.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmplt_epi8(v, space));
    const unsigned mask = unsigned(_mm_movemask_epi8(special));
    if (!mask) {
      i += 16;
      continue;
    }
    i += unsigned(__builtin_ctz(mask));
    if (json[i] == '"') {
      at = i + 1;
      return true;
    }
    break;
  }
#endif
  for (; i < json.size(); ++i) {
    const auto c = static_cast<unsigned char>(json[i]);
    if (c == '"') {
      at = i + 1;
      return true;
    }
    if (c == '\\') {
      simple = false;
      ++i;
    } else if (c < 0x20 || c >= 0x80) {
      simple = false;
    }
  }
  return false;
}

void skipSpace(std::string_view json, std::size_t &at) {
  while (at < json.size() && isSpace(json[at])) ++at;
}

// Skips any value (not checked: the ordinary decoder reads the rest).
bool skipValue(std::string_view json, std::size_t &at) {
  int depth = 0;
  bool simple = false;
  while (at < json.size()) {
    const char c = json[at];
    if (c == '"') {
      if (!scanString(json, at, simple)) return false;
      if (depth == 0) return true;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return true;  // the end of the enclosing object
      if (--depth == 0) {
        ++at;
        return true;
      }
    } else if (c == ',' && depth == 0) {
      return true;
    }
    ++at;
  }
  return false;
}

// The opening of an object; `empty` when it closes at once.
bool openObject(std::string_view json, std::size_t &at, bool &empty) {
  skipSpace(json, at);
  if (at >= json.size() || json[at] != '{') return false;
  ++at;
  skipSpace(json, at);
  empty = at < json.size() && json[at] == '}';
  return true;
}

// A member's `"key" :`, the key without escapes; `at` ends at its value.
std::optional<std::string_view> readKey(std::string_view json, std::size_t &at) {
  skipSpace(json, at);
  if (at >= json.size() || json[at] != '"') return std::nullopt;
  const std::size_t keyStart = at + 1;
  bool simple = false;
  if (!scanString(json, at, simple) || !simple) return std::nullopt;
  const std::string_view key = json.substr(keyStart, at - 1 - keyStart);
  skipSpace(json, at);
  if (at >= json.size() || json[at] != ':') return std::nullopt;
  ++at;
  skipSpace(json, at);
  return key;
}

// After a member: another one, the object's end, or neither.
enum class After { more, end, bad };
After afterMember(std::string_view json, std::size_t &at) {
  skipSpace(json, at);
  if (at < json.size() && json[at] == ',') {
    ++at;
    return After::more;
  }
  return at < json.size() && json[at] == '}' ? After::end : After::bad;
}

}  // namespace block_set_names_detail

namespace bsn = block_set_names_detail;

void PackedNames::reserve(std::size_t names, std::size_t bytes) {
  ends_.reserve(ends_.size() + names);
  if (used_ + bytes > capacity_) grow(used_ + bytes);
}

void PackedNames::grow(std::size_t atLeast) {
  const std::size_t capacity = std::max(atLeast, capacity_ * 2);
  std::unique_ptr<char[]> bytes(new char[capacity]);
  if (used_) std::memcpy(bytes.get(), bytes_.get(), used_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

NameSource NameSource::of(const std::vector<QString> &names) {
  NameSource s;
  s.count = names.size();
  for (const QString &n : names) s.bytes += std::size_t(n.size());
  s.forEach = [&names](const Visitor &visit) {
    for (const QString &n : names) visit(n.toStdString());
  };
  return s;
}

void PackedNames::add(std::string_view name) {
  // The configuration frame is capped far below this.
  if (used_ + name.size() > 0xFFFFFFFFull) throw std::length_error("PackedNames: names exceed 4 GiB");
  if (used_ + name.size() > capacity_) grow(used_ + name.size());
  copyNameBytes(bytes_.get() + used_, name.data(), name.size());
  used_ += name.size();
  ends_.push_back(std::uint32_t(used_));
}

void PackedNames::release() {
  bytes_.reset();
  used_ = capacity_ = 0;
  std::vector<std::uint32_t>().swap(ends_);
}

std::optional<JsonNameArrays> JsonNameArrays::locate(std::string_view json, const std::vector<std::string_view> &keys,
                                                     const std::function<void(const char *)> &progress) {
  std::size_t reported = 0;
  JsonNameArrays out;
  out.json_ = json;
  out.arrays_.resize(keys.size());
  std::vector<bool> seen(keys.size(), false);
  std::size_t at = 0;
  bool empty = false;
  if (!bsn::openObject(json, at, empty)) return std::nullopt;
  if (empty) return out;
  bool simple = false;
  for (;;) {
    const auto key = bsn::readKey(json, at);
    if (!key) return std::nullopt;
    const auto which = std::find(keys.begin(), keys.end(), *key);
    if (which != keys.end()) {
      const std::size_t k = std::size_t(which - keys.begin());
      if (seen[k]) return std::nullopt;  // which one wins is the decoder's business
      seen[k] = true;
      Range &r = out.arrays_[k];
      if (at >= json.size() || json[at] != '[') return std::nullopt;
      r.begin = at++;
      bsn::skipSpace(json, at);
      if (at < json.size() && json[at] == ']') {
        ++at;
      } else {
        for (;;) {
          if (at >= json.size() || json[at] != '"') return std::nullopt;
          const std::size_t stringStart = at;
          if (!bsn::scanString(json, at, simple)) return std::nullopt;
          if (!simple && !bsn::decodeListString(json.substr(stringStart, at - stringStart))) return std::nullopt;
          ++r.count;
          if (progress && at - reported >= bsn::kProgressStep) {
            progress(json.data() + at);
            reported = at;
          }
          bsn::skipSpace(json, at);
          if (at < json.size() && json[at] == ',') {
            ++at;
            bsn::skipSpace(json, at);
            continue;
          }
          if (at < json.size() && json[at] == ']') {
            ++at;
            break;
          }
          return std::nullopt;
        }
      }
      r.end = at;
    } else if (!bsn::skipValue(json, at)) {
      return std::nullopt;
    }
    const bsn::After after = bsn::afterMember(json, at);
    if (after == bsn::After::end) return out;
    if (after == bsn::After::bad) return std::nullopt;
  }
}

QByteArray JsonNameArrays::rest() const {
  std::vector<Range> present;
  for (const Range &r : arrays_)
    if (r.begin != r.end) present.push_back(r);
  std::sort(present.begin(), present.end(), [](const Range &a, const Range &b) { return a.begin < b.begin; });
  QByteArray out;
  std::size_t from = 0;
  for (const Range &r : present) {
    out.append(json_.data() + from, qsizetype(r.begin - from));
    out += "[]";
    from = r.end;
  }
  out.append(json_.data() + from, qsizetype(json_.size() - from));
  return out;
}

bool JsonNameArrays::forEach(std::size_t key, const std::function<void(std::string_view)> &visit,
                             const std::function<void(const char *)> &progress) const {
  const Range &r = arrays_[key];
  std::size_t at = r.begin + 1;
  std::size_t reported = at;
  while (at < r.end) {
    if (json_[at] != '"') {
      ++at;
      continue;
    }
    const std::size_t start = at;
    bool simple = false;
    if (!bsn::scanString(json_, at, simple)) return false;
    if (simple) {
      visit(json_.substr(start + 1, at - start - 2));
    } else {
      const auto text = bsn::decodeListString(json_.substr(start, at - start));
      if (!text) return false;
      visit(*text);
    }
    if (progress && at - reported >= bsn::kProgressStep) {
      progress(json_.data() + at);
      reported = at;
    }
  }
  if (progress) progress(json_.data() + r.end);
  return true;
}

std::optional<std::vector<JsonMember>> locateJsonMembers(std::string_view json,
                                                         const std::vector<std::string_view> &keys) {
  std::vector<JsonMember> out(keys.size());
  std::size_t at = 0;
  bool empty = false;
  if (!bsn::openObject(json, at, empty)) return std::nullopt;
  if (empty) return out;
  for (;;) {
    const auto key = bsn::readKey(json, at);
    if (!key) return std::nullopt;
    const std::size_t begin = at;
    if (!bsn::skipValue(json, at)) return std::nullopt;
    std::size_t end = at;
    while (end > begin && bsn::isSpace(json[end - 1])) --end;
    if (end == begin) return std::nullopt;
    if (const auto which = std::find(keys.begin(), keys.end(), *key); which != keys.end()) {
      JsonMember &m = out[std::size_t(which - keys.begin())];
      if (m.present()) return std::nullopt;  // which one wins is the decoder's business
      m = {begin, end};
    }
    const bsn::After after = bsn::afterMember(json, at);
    if (after == bsn::After::end) return out;
    if (after == bsn::After::bad) return std::nullopt;
  }
}

QByteArray withNulls(std::string_view json, std::vector<JsonMember> values) {
  std::erase_if(values, [](const JsonMember &m) { return !m.present(); });
  std::sort(values.begin(), values.end(), [](const JsonMember &a, const JsonMember &b) { return a.begin < b.begin; });
  QByteArray out;
  std::size_t from = 0;
  for (const JsonMember &m : values) {
    out.append(json.data() + from, qsizetype(m.begin - from));
    out += "null";
    from = m.end;
  }
  out.append(json.data() + from, qsizetype(json.size() - from));
  return out;
}

std::optional<std::string_view> simpleJsonString(std::string_view value) {
  if (value.size() < 2 || value.front() != '"') return std::nullopt;
  std::size_t at = 0;
  bool simple = false;
  if (!bsn::scanString(value, at, simple) || !simple || at != value.size()) return std::nullopt;
  return value.substr(1, value.size() - 2);
}

namespace block_set_names_detail {

const std::array<std::int8_t, 256> &base64Table() {
  static const auto table = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = std::int8_t(i);
    return t;
  }();
  return table;
}

// The usual padded form's last group (its unused bits zero, as a writer
// leaves them): its value, or none for what Qt's decoder is left to read.
std::optional<std::uint32_t> lastGroup(const unsigned char *p, std::size_t padding) {
  const auto &table = base64Table();
  const int a = table[p[0]], b = table[p[1]], c = padding == 1 ? table[p[2]] : 0;
  if ((a | b | c) < 0) return std::nullopt;
  const std::uint32_t v = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6;
  if (v & (padding == 2 ? 0xFFFFu : 0xFFu)) return std::nullopt;
  return v;
}

// Decodes the groups before the last padded one; `o` may be `p` itself.
bool decodeGroups(const unsigned char *p, std::size_t groups, unsigned char *o) {
  const auto &table = base64Table();
  for (std::size_t q = 0; q < groups; ++q, p += 4) {
    const int a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
    if ((a | b | c | d) < 0) return false;
    const std::uint32_t v = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | std::uint32_t(d);
    *o++ = static_cast<unsigned char>(v >> 16);
    *o++ = static_cast<unsigned char>(v >> 8);
    *o++ = static_cast<unsigned char>(v);
  }
  return true;
}

void putLastGroup(std::uint32_t v, std::size_t padding, unsigned char *o) {
  *o++ = static_cast<unsigned char>(v >> 16);
  if (padding == 1) *o = static_cast<unsigned char>(v >> 8);
}

std::size_t paddingOf(std::string_view text) {
  return text.empty() ? 0 : text.ends_with("==") ? 2 : text.back() == '=' ? 1 : 0;
}

}  // namespace block_set_names_detail

std::optional<QByteArray> decodeBase64(std::string_view text) {
  const auto qt = [text]() -> std::optional<QByteArray> {
    auto r = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return std::move(*r);
  };
  if (text.size() % 4) return qt();
  const std::size_t padding = bsn::paddingOf(text);
  QByteArray out(qsizetype(text.size() / 4 * 3 - padding), Qt::Uninitialized);
  platform::adviseHugePages(out.constData(), std::size_t(out.size()));
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t groups = text.size() / 4 - (padding ? 1 : 0);
  if (!bsn::decodeGroups(p, groups, o)) return qt();
  if (padding) {
    const auto last = bsn::lastGroup(p + 4 * groups, padding);
    if (!last) return qt();
    bsn::putLastGroup(*last, padding, o + 3 * groups);
  }
  return out;
}

std::optional<Base64InPlace> decodeBase64InPlace(char *text, std::size_t size) {
  const std::string_view view(text, size);
  const std::size_t padding = size % 4 ? 0 : bsn::paddingOf(view);
  auto *p = reinterpret_cast<unsigned char *>(text);
  const std::size_t groups = size / 4 - (padding ? 1 : 0);
  // Whatever Qt's decoder would be asked is settled before a byte changes.
  const auto last = padding ? bsn::lastGroup(p + 4 * groups, padding) : std::optional<std::uint32_t>(0);
  if (size % 4 || !last) {
    auto copy = decodeBase64(view);
    if (!copy) return std::nullopt;
    return Base64InPlace{0, std::move(copy)};
  }
  // A byte no base64 holds refuses the text for Qt's decoder too.
  if (!bsn::decodeGroups(p, groups, p)) return std::nullopt;
  if (padding) bsn::putLastGroup(*last, padding, p + 3 * groups);
  return Base64InPlace{3 * groups + (padding ? 3 - padding : 0), std::nullopt};
}

bool mightBeAddressLiteral(std::string_view s) {
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '.' && c != 'x' && c != 'X' && c != ':') return false;
  }
  return true;
}

bool mayNormalizeToAddress(std::string_view name) {
  if (name.size() >= 4 && name.compare(0, 4, "www.") == 0) return true;
  // One pass for both questions (a million names go through here): is every
  // byte one an address may hold, is any byte one a plain name does not.
  static constexpr auto kClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
      t[std::size_t(c)] = std::uint8_t((hex || c == '.' || c == 'x' || c == 'X' || c == ':' ? 0 : 1) | (plain ? 0 : 2));
    }
    return t;
  }();
  std::uint8_t seen = 0;
  for (char c : name) seen |= kClass[static_cast<unsigned char>(c)];
  return !(seen & 1) || (seen & 2);
}

bool isAddressLiteral(std::string_view text) {
  while (!text.empty() && (bsn::isSpace(text.front()) || text.front() == '\v' || text.front() == '\f')) text.remove_prefix(1);
  while (!text.empty() && (bsn::isSpace(text.back()) || text.back() == '\v' || text.back() == '\f')) text.remove_suffix(1);
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN || !mightBeAddressLiteral(text)) return false;
  char buffer[INET6_ADDRSTRLEN] = {};
  std::memcpy(buffer, text.data(), text.size());
  unsigned char address[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, buffer, address) == 1 || ::inet_pton(AF_INET6, buffer, address) == 1;
}

bool usableListName(std::string_view name) {
  // No query name is longer, nor any of its labels; bytes that did not read
  // as UTF-8 (U+FFFD) are in none.
  if (name.empty() || name.size() > 253) return false;
  // The usual entry (lower-case letters, digits, '-', '_' and dots) in one
  // pass, its labels measured and an empty one seen as the bytes go by.
  std::size_t label = 0;
  bool emptyLabel = name.front() == '.', ordinary = true;
  for (std::size_t i = 0; i < name.size() && ordinary; ++i) {
    const char c = name[i];
    if (c == '.') {
      // No query has such a label, whatever the rest holds.
      if (label > 63) return false;
      emptyLabel |= i > 0 && name[i - 1] == '.';
      label = 0;
    } else {
      ordinary = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      ++label;
    }
  }
  if (ordinary) return label <= 63 && (!emptyLabel || isAddressLiteral(name));
  const auto labelsFit = [name] {
    for (std::size_t start = 0; start <= name.size();) {
      const std::size_t dot = std::min(name.find('.', start), name.size());
      if (dot - start > 63) return false;
      start = dot + 1;
    }
    return true;
  };
  bool plain = true;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || u >= 0x80;
    if (!plain) break;
  }
  // Other bytes leave only an address literal, which is ASCII: a hosts-file
  // line is refused without the rest of the checks.
  if (!plain) return isAddressLiteral(name) && labelsFit();
  if (name.find(bsn::kNoName) != std::string_view::npos || !labelsFit()) return false;
  // No empty label but the root's after a trailing dot.
  const bool labels = name.front() != '.' && name.find("..") == std::string_view::npos;
  return labels || isAddressLiteral(name);
}

bool normalizeDomainBytes(std::string_view text, std::string &out) {
  out.clear();
  bool plain = true;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) {
      plain = false;
      break;
    }
  }
  if (plain) {
    // Of normalizeFilterDomain's steps only these can apply to such a name:
    // lower case, trailing dots, one leading "www." (address literals aside).
    out.assign(text);
    for (char &c : out)
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
    while (!out.empty() && out.back() == '.') out.pop_back();
    if (!mightBeAddressLiteral(out)) {
      if (out.size() >= 4 && out.compare(0, 4, "www.") == 0) {
        out.erase(0, 4);
        return !mayNormalizeToAddress(out);
      }
      return true;
    }
  }
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // Other ASCII text (a hosts-file line, an adblock rule, a URL): the same
    // steps in bytes, without a text object each; only what could be an
    // address literal takes the text path.
    std::string_view t = text;
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    out.assign(t);
    for (char &c : out)
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (const std::size_t scheme = out.find("://"); scheme != std::string::npos) out.erase(0, scheme + 3);
    if (const std::size_t slash = out.find('/'); slash != std::string::npos) out.erase(slash);
    while (!out.empty() && out.back() == '.') out.pop_back();
    const auto addressLike = [](std::string_view s) {
      return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'x' || c == '.' || c == ':' || c == '[' ||
               c == ']' || c == '%';
      });
    };
    if (!addressLike(out)) {
      if (out.compare(0, 4, "www.") == 0) out.erase(0, 4);
      // Neither '/' nor a trailing dot is left, so a second pass could only
      // trim its ends or a second "www.": text without those stays as it is.
      // Then a byte no address holds (a hosts-file line's space) settles it.
      const bool settled = !out.empty() && !space(out.front()) && !space(out.back()) && out.back() != '.' &&
                           out.compare(0, 4, "www.") != 0 && !addressLike(out);
      return settled || !mayNormalizeToAddress(out);
    }
  }
  out = normalizeFilterDomain(QString::fromUtf8(text.data(), qsizetype(text.size()))).toStdString();
  return !mayNormalizeToAddress(out);
}

bool domainNeedsNormalizing(std::string_view name) {
  if (!name.empty() && name.back() == '.') return true;
  // No early way out: the loop then runs many bytes at a time.
  bool needs = false;
  for (char c : name) needs |= static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z');
  return needs;
}

NameOverlaps::NameOverlaps(std::vector<std::string> probes) {
  std::sort(probes.begin(), probes.end());
  probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
  for (std::string &p : probes) probes_.push_back(Probe{std::move(p)});
  for (std::uint32_t i = 0; i < probes_.size(); ++i) {
    const std::string_view p = probes_[i].name;
    byName_.emplace_back(p, i);
    byParent_.emplace_back(p, i);
    if (isAddressLiteral(p)) continue;
    for (std::size_t dot = p.find('.'); dot != std::string_view::npos; dot = p.find('.', dot + 1))
      if (dot + 1 < p.size()) byParent_.emplace_back(p.substr(dot + 1), i);
  }
  std::sort(byName_.begin(), byName_.end());
  std::sort(byParent_.begin(), byParent_.end());
  for (const auto &[key, probe] : byName_) nameLengths_.set(std::min<std::size_t>(key.size(), 255));
  for (const auto &[key, probe] : byParent_) parentLengths_.set(std::min<std::size_t>(key.size(), 255));
}

void NameOverlaps::see(std::string_view listed, bool mayBeAddress) {
  if (probes_.empty()) return;
  const auto lookup = [](const auto &index, std::string_view key) {
    return std::equal_range(index.begin(), index.end(), std::pair<std::string_view, std::uint32_t>(key, 0),
                            [](const auto &a, const auto &b) { return a.first < b.first; });
  };
  // The listed name is a probe or a parent of one: it covers those probes.
  if (parentLengths_.test(std::min<std::size_t>(listed.size(), 255)))
    for (auto [i, end] = lookup(byParent_, listed); i != end; ++i) probes_[i->second].covered = true;
  if (nameLengths_.test(std::min<std::size_t>(listed.size(), 255)))
    for (auto [i, end] = lookup(byName_, listed); i != end; ++i) probes_[i->second].covering = true;
  if (mayBeAddress && isAddressLiteral(listed)) return;
  // A parent of the listed name is a probe: that probe covers it.
  for (std::size_t dot = listed.find('.'); dot != std::string_view::npos; dot = listed.find('.', dot + 1)) {
    const std::size_t rest = listed.size() - dot - 1;
    if (rest == 0 || !nameLengths_.test(std::min<std::size_t>(rest, 255))) continue;
    for (auto [i, end] = lookup(byName_, listed.substr(dot + 1)); i != end; ++i) probes_[i->second].covering = true;
  }
}

const NameOverlaps::Probe *NameOverlaps::find(std::string_view probe) const {
  const auto it = std::lower_bound(probes_.begin(), probes_.end(), probe,
                                   [](const Probe &a, std::string_view b) { return a.name < b; });
  return it != probes_.end() && it->name == probe ? &*it : nullptr;
}

bool NameOverlaps::covered(std::string_view probe) const {
  const Probe *p = find(probe);
  return p && p->covered;
}

bool NameOverlaps::covering(std::string_view probe) const {
  const Probe *p = find(probe);
  return p && p->covering;
}

}  // namespace vantry
