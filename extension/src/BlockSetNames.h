// Large name lists read straight from the configuration's JSON bytes into one
// buffer, without a string object per name: a million names would otherwise
// cost far more while loading than the set they end up in. Only the big arrays
// are read here; the rest of each document (with those arrays emptied) goes
// through the ordinary decoder, so both agree on what a document means.
#pragma once

#include <QByteArray>
#include <QString>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantry {

// A name's bytes copied without a library call: most names are short, and a
// million of them are copied at a time. Reads and writes only [0, n).
inline void copyNameBytes(char *to, const char *from, std::size_t n) {
  const auto move = [](char *d, const char *s, auto word) {
    std::memcpy(&word, s, sizeof word);
    std::memcpy(d, &word, sizeof word);
  };
  if (n >= 16) {
    if (n > 32) return void(std::memcpy(to, from, n));
    // Two overlapping halves of up to 16 bytes each.
    for (std::size_t at : {std::size_t(0), n - 16}) {
      move(to + at, from + at, std::uint64_t());
      move(to + at + 8, from + at + 8, std::uint64_t());
    }
  } else if (n >= 8) {
    move(to, from, std::uint64_t());
    move(to + n - 8, from + n - 8, std::uint64_t());
  } else if (n >= 4) {
    move(to, from, std::uint32_t());
    move(to + n - 4, from + n - 4, std::uint32_t());
  } else if (n) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Names back to back in one buffer.
class PackedNames {
 public:
  // Room for this many more.
  void reserve(std::size_t names, std::size_t bytes);
  void add(std::string_view name);
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::uint32_t begin = i ? ends_[i - 1] : 0;
    return std::string_view(bytes_.get() + begin, ends_[i] - begin);
  }
  void release();
  // Starts loading where name i lies: first where it ends, then (once that
  // arrived) its bytes.
  void prefetchEnd(std::size_t i) const { __builtin_prefetch(&ends_[i ? i - 1 : 0]); }
  void prefetchBytes(std::size_t i) const { __builtin_prefetch(bytes_.get() + (i ? ends_[i - 1] : 0)); }

 private:
  void grow(std::size_t atLeast);
  std::unique_ptr<char[]> bytes_;  // not filled beforehand: every byte used is written once
  std::size_t used_ = 0, capacity_ = 0;
  std::vector<std::uint32_t> ends_;
};

// A large list of names as read from somewhere, handed out one at a time.
struct NameSource {
  using Visitor = std::function<void(std::string_view)>;
  std::size_t count = 0, bytes = 0;  // about how many names and bytes, for reserving
  std::function<void(const Visitor &)> forEach = [](const Visitor &) {};
  static NameSource of(const std::vector<QString> &names);
};

// Where the arrays of strings under some top-level keys of a JSON object lie.
class JsonNameArrays {
 public:
  // Finds each key's array. None when the document is not an object holding
  // each key at most once with an array of strings under it; the caller then
  // decodes the whole document the ordinary way.
  // `progress` as for forEach.
  static std::optional<JsonNameArrays> locate(std::string_view json, const std::vector<std::string_view> &keys,
                                              const std::function<void(const char *)> &progress = {});

  // The document with those arrays emptied.
  QByteArray rest() const;
  // Whether the key was present, and how many strings its array holds.
  bool has(std::size_t key) const { return arrays_[key].begin != arrays_[key].end; }
  std::size_t count(std::size_t key) const { return arrays_[key].count; }
  std::size_t bytes(std::size_t key) const { return arrays_[key].end - arrays_[key].begin; }
  // Calls `visit` with each string of the key's array as UTF-8, in order;
  // false when a string cannot be decoded (the caller then decodes the whole
  // document the ordinary way, which refuses it). `progress` is told how far
  // the reading got, so pages already read can be given back.
  bool forEach(std::size_t key, const std::function<void(std::string_view)> &visit,
               const std::function<void(const char *)> &progress = {}) const;

 private:
  struct Range {
    std::size_t begin = 0, end = 0;  // the '[' and one past the ']'; equal when absent
    std::size_t count = 0;
  };
  std::string_view json_;
  std::vector<Range> arrays_;
};

// Where the values of some top-level members of a JSON object lie, so that a
// large request is read without decoding it whole. Offsets are into the text
// given; an absent member has begin == end.
struct JsonMember {
  std::size_t begin = 0, end = 0;
  bool present() const { return end > begin; }
  std::string_view in(std::string_view json) const { return json.substr(begin, end - begin); }
};
// None when the text is not an object, names a key with an escape or one of
// the keys twice, or is cut; the caller then decodes it the ordinary way
// (which also refuses what is malformed elsewhere: see withNulls).
std::optional<std::vector<JsonMember>> locateJsonMembers(std::string_view json,
                                                         const std::vector<std::string_view> &keys);
// The text with the given values replaced by null: what the ordinary decoder
// checks of a document whose large values are read apart.
QByteArray withNulls(std::string_view json, std::vector<JsonMember> values);
// The text of a JSON string without escapes, control or non-ASCII bytes.
std::optional<std::string_view> simpleJsonString(std::string_view value);
// Base64 as QByteArray::fromBase64Encoding with AbortOnBase64DecodingErrors
// reads it; the usual padded form is decoded here, several times faster.
std::optional<QByteArray> decodeBase64(std::string_view text);
// The same decoded over the text itself (each byte comes out no later than
// it is read), for a large request whose bytes are ours: the decoded bytes
// are then the text's first `length`. A text the fast decoder leaves to
// Qt's (unpadded, odd last bits) is decoded into `copy` instead and left as
// it was. None when the text is no base64 (it may then be spoilt).
struct Base64InPlace {
  std::size_t length = 0;
  std::optional<QByteArray> copy;
};
std::optional<Base64InPlace> decodeBase64InPlace(char *text, std::size_t size);

// normalizeFilterDomain of UTF-8 text, into `out`. Ordinary names take a byte
// path; anything else the text one. True when normalizing the result again
// changes nothing and it is no address literal (as for most names).
bool normalizeDomainBytes(std::string_view text, std::string &out);
// What the app should have sent normalized but did not (upper case, a trailing
// dot, non-ASCII): those names are normalized, the rest taken as they are.
bool domainNeedsNormalizing(std::string_view name);
// Whether some parser might read the text as an address literal.
bool mightBeAddressLiteral(std::string_view text);
// Whether normalizing a normalized name again could give an address literal.
bool mayNormalizeToAddress(std::string_view name);
bool isAddressLiteral(std::string_view text);
// Whether a normalized list entry can be a name a query asks for: an address
// literal, or labels of letters, digits, '-', '_' and non-ASCII bytes. A
// hosts-file line ("0.0.0.0 name"), a "*." form, a comment or an adblock rule
// is kept as saved but blocks nothing, and is not counted as a name.
bool usableListName(std::string_view normalized);

// For a few probe names against a big list, in one pass over the list: which
// probes the list covers (a listed name is the probe or a parent of it) and
// which cover a listed name (a listed name is the probe or a subdomain of it),
// with the suffix rule's exception for address literals.
class NameOverlaps {
 public:
  explicit NameOverlaps(std::vector<std::string> probes);
  // `mayBeAddress` false: the caller knows the name is no address literal.
  void see(std::string_view listed, bool mayBeAddress = true);
  bool covered(std::string_view probe) const;
  bool covering(std::string_view probe) const;

 private:
  struct Probe {
    std::string name;
    bool covered = false, covering = false;
  };
  std::vector<Probe> probes_;
  std::vector<std::pair<std::string_view, std::uint32_t>> byParent_;  // a probe and each parent of it
  std::vector<std::pair<std::string_view, std::uint32_t>> byName_;
  std::bitset<256> nameLengths_, parentLengths_;  // lengths of the keys, to skip most lookups
  const Probe *find(std::string_view probe) const;
};

}  // namespace vantry
