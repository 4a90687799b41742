// The packet path's blocking decision over the installed lists: a name of the
// mandatory table is blocked whatever the lists say; otherwise a name is
// blocked when it matches the blocked names and no allowed name (suffix rule
// each, on the normalized name). A decision says which rule decided it.
#pragma once

#include "DomainSuffixSet.h"
#include "PacketCodec.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantry {

// A query name as the lists compare it: normalizeFilterDomain of the parsed name.
class NormalizedName {
 public:
  NormalizedName() = default;
  NormalizedName(std::string t, bool literal) : ipLiteral(literal), owned_(std::move(t)) {}

  // The wire fast path lowers the name straight into this object's own bytes.
  std::string_view text() const {
    return length_ ? std::string_view(buffer_ + from_, length_) : std::string_view(owned_);
  }

  bool ipLiteral = false;
  // The wire fast path hashes the labels as it lowers them: the suffix hashes
  // of `text`, ready for the sets (absent for names it hands on; kept last,
  // after the text).
  bool hasSuffixes = false;
  // The serial of a blocked set this name was found to have no member of
  // while its lookup was prepared (0: none).
  std::uint64_t absentFrom = 0;
  // Set with absentFrom when no mandatory host can match either: the name is
  // not blocked under that set, whatever else is installed.
  bool unblocked = false;
  // Set by the batch when the name's suffixes rule out every mandatory host.
  bool noMandatory = false;

 private:
  friend void normalizeQueryName(ByteView packet, const DNSQueryView &view, NormalizedName &out);
  friend struct QueryBatch;
  // The name from a scan that lowered it into buffer_; `each(hash)` sees
  // every suffix's hash as it is made.
  template <class Each>
  static void fromScan(ByteView packet, const DNSQueryView &view, const QueryNameScan &scan, NormalizedName &out,
                       Each each);
  // The hashing of a plain name's suffixes (in BlockMatcher.cpp).
  template <class Each>
  static std::size_t hashSuffixes(NormalizedName &out, const std::uint8_t *starts, std::size_t count, std::size_t end,
                                  Each each);
  template <class Each>
  static void hashLongSuffixes(const std::uint8_t *text, const std::uint8_t *starts, std::size_t i, std::size_t end,
                               std::uint64_t h, DomainSuffixSet::Suffixes::Entry *at, std::uint32_t shift, Each each);
  std::string owned_;
  std::uint16_t from_ = 0, length_ = 0;  // length_ 0: the text is owned_
  alignas(16) char buffer_[256 + 16];

 public:
  DomainSuffixSet::Suffixes suffixes;
};

// Ordinary names (ASCII letters, digits, "-" and "_") are normalized straight
// from the wire labels; anything else goes through the full text normalization.
void normalizeQueryName(ByteView packet, const DNSQueryView &view, NormalizedName &out);
// The full normalization of any text.
NormalizedName normalizeNameText(std::string_view text);

class BlockMatcher {
 public:
  struct Decision {
    enum class Rule { none, mandatory, blockList };
    bool blocked = false;
    Rule rule = Rule::none;
    std::string_view matched;    // the part of the name a blocking rule matched
    std::string_view allowedBy;  // the part an allowed entry matched, when one overrode a block
  };

  BlockMatcher();  // blocks only the mandatory table
  BlockMatcher(std::shared_ptr<const DomainSuffixSet> blocked, std::shared_ptr<const DomainSuffixSet> allowed);

  Decision decide(const NormalizedName &name) const;
  // Most queries of a batch were settled while it was prepared: those need
  // no call into the full decision.
  bool isBlocked(const NormalizedName &name) const {
    if (name.unblocked && name.absentFrom == blocked_->serial()) return false;
    return decidesBlocked(name);
  }
  // The person's allowed names (suffix rule), whatever the blocked ones say.
  bool isAllowed(const NormalizedName &name) const {
    return !name.text().empty() && allowed_->match(name.text(), name.ipLiteral).has_value();
  }

  const DomainSuffixSet &blocked() const { return *blocked_; }
  const DomainSuffixSet &allowed() const { return *allowed_; }
  std::shared_ptr<const DomainSuffixSet> blockedSet() const { return blocked_; }
  std::shared_ptr<const DomainSuffixSet> allowedSet() const { return allowed_; }

  // The built-in tables as sets: always-blocked hosts, and (normalized) the
  // VPN and encrypted-DNS hosts refused while sites are recorded.
  static const DomainSuffixSet &mandatoryBlockedSet();
  static const DomainSuffixSet &bypassHostSet();

 private:
  friend struct QueryBatch;
  Decision::Rule ruleFor(const NormalizedName &name, std::size_t &matchedAt, std::size_t &allowedAt) const;
  // decide(name).blocked, without building the decision.
  bool decidesBlocked(const NormalizedName &name) const;
  std::shared_ptr<const DomainSuffixSet> blocked_;
  std::shared_ptr<const DomainSuffixSet> allowed_;
  const DomainSuffixSet *mandatory_ = &mandatoryBlockedSet();
};

// The first of an answer's alias names (inspectDNSAnswer's chain) the matcher
// blocks, or, while sites are recorded, one of the hosts refused then; none:
// the chain's size when no name is.
std::size_t firstBlockedAlias(const BlockMatcher &matcher, const std::vector<std::string> &chain, bool recording);
std::size_t firstBlockedAlias(const BlockMatcher &matcher, const DNSAnswerNames &chain, bool recording);

// A read's queries, decided in stages so that the memory reads of their
// lookups overlap instead of waiting one after another: every packet is viewed
// and its name normalized and hashed, and the groups its suffixes probe start
// loading; a few packets later (the groups arrived, still in the nearest
// cache) the names those groups point at start loading. Then the packets are
// handed on one by one.
struct QueryBatch {
  static constexpr std::size_t kSize = 64;
  // Per packet: where its query lies (none: no DNS query) and, for a query
  // that is decided on (no refusal, not too large), its normalized name.
  std::optional<DNSQueryView> views[kSize];
  NormalizedName names[kSize];

  bool decidable(std::size_t k) const { return views[k] && !views[k]->refusal && !views[k]->tooLarge; }
  // Packets [0, count), count at most kSize: `handle(k)` for each in order,
  // with views[k] and names[k] ready.
  template <class Handle>
  void run(const BlockMatcher &matcher, const ByteView *packets, std::size_t count, Handle handle) {
    prepare(matcher, packets, count);
    for (std::size_t k = 0; k < count; ++k) handle(k);
  }

 private:
  // Enough packets' work to cover a memory read.
  static constexpr std::size_t kAhead = 16;
  void prepare(const BlockMatcher &matcher, const ByteView *packets, std::size_t count);
};

}  // namespace vantry
