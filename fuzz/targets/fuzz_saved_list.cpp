// Fuzzes a start from the saved configuration: the input is the state
// folder's provider-configuration.bin, read through the store (mapped, as a
// start reads it). An input that does not open like such a file is taken as
// the block set's JSON and framed as the daemon writes it, so that mutations
// inside a list stay readable. The block set's and the lists' names go into
// the compact sets as the daemon puts them there; then the packet path's
// batched lookup, and each set alone, must decide the set's own names, their
// parents and subdomains, and altered and random names as a plain model does.
#include "BlockMatcher.h"
#include "BlockSetNames.h"
#include "DomainSuffixSet.h"
#include "PacketCodec.h"
#include "ProviderConfigurationStore.h"

#include "FilterBlockSet.h"
#include "FilterEnforcedLists.h"

#include "tests/support/DnsTestPackets.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace vantry;

// The names of one large list as the daemon reads them: from the bytes where
// it can, else from the ordinary decoder; both must agree.
template <class Record>
std::optional<std::vector<std::string>> listNames(const QByteArray &bytes, std::string_view key,
                                                  std::vector<QString> Record::*member) {
  const auto decoded = Record::decode(bytes);
  const std::string_view json(bytes.constData(), std::size_t(bytes.size()));
  const auto arrays = JsonNameArrays::locate(json, {key});
  if (!arrays || !Record::decode(arrays->rest())) {
    if (!decoded) return std::nullopt;
    std::vector<std::string> out;
    for (const QString &n : (*decoded).*member) out.push_back(n.toStdString());
    return out;
  }
  std::vector<std::string> out;
  if (!arrays->forEach(0, [&](std::string_view n) { out.emplace_back(n); })) return std::nullopt;
  if (!decoded) {
    // Taken although the decoder refuses it: only a name's bytes (no UTF-8,
    // a control byte) may be at fault, that name read as U+FFFD. With those
    // bytes masked (JSON's blanks kept) the document decodes to the same
    // names, masked alike.
    const auto mask = [](std::string text) {
      for (char &c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (u < 0x20 && c != '\t' && c != '\n' && c != '\r')) c = '?';
      }
      return text;
    };
    const std::string maskedDocument = mask(bytes.toStdString());
    const auto masked = Record::decode(QByteArray::fromStdString(maskedDocument));
    if (!masked || out.size() != ((*masked).*member).size()) std::abort();
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i] != "\xEF\xBF\xBD" && mask(out[i]) != mask(((*masked).*member)[i].toStdString())) std::abort();
    return out;
  }
  // The byte reader read other names than the decoder.
  if (out.size() != ((*decoded).*member).size()) std::abort();
  // Compared as the daemon takes the decoder's names, in UTF-8: a name holding
  // a lone surrogate (an escape such as \ud939) is one no query can carry.
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] != ((*decoded).*member)[i].toStdString()) std::abort();
  return out;
}

// The suffix rule over a plain set of members.
struct Model {
  std::unordered_set<std::string> members;
  bool matches(std::string_view text, bool ipLiteral) const {
    if (text.empty()) return false;
    if (members.count(std::string(text))) return true;
    if (ipLiteral) return false;
    for (std::size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1))
      if (dot + 1 < text.size() && members.count(std::string(text.substr(dot + 1)))) return true;
    return false;
  }
};

const QString &stateDir() {
  static QTemporaryDir dir;
  static const QString path = dir.path();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  if (!bytes.startsWith("sievegate-configuration ")) bytes = ProviderConfigurationStore::encode({bytes, std::nullopt});
  {
    QFile f(stateDir() + QStringLiteral("/provider-configuration.bin"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
  }
  const ProviderConfigurationStore store(stateDir());
  const ProviderConfigurationStore::ReadResult read = store.read();
  if (read.status != ProviderConfigurationStore::ReadResult::Status::read) return 0;

  // As the daemon installs them: the block set's names normalized (twice
  // where once is not stable), the lists' names as sent unless they need it.
  PackedNames blocked;
  Model blockedModel, allowedModel;
  std::vector<std::string> allowed;
  std::string normalized, again;
  const auto addBlocked = [&](std::string_view name) {
    blocked.add(name);
    if (!name.empty()) blockedModel.members.emplace(name);
  };
  if (read.contents.blockSet) {
    const auto names = listNames(*read.contents.blockSet, "customDomains", &FilterBlockSet::customDomains);
    if (!names) return 0;
    for (const std::string &raw : *names) {
      const bool stable = normalizeDomainBytes(raw, normalized);
      if (normalized.empty()) continue;
      if (!stable) normalizeDomainBytes(normalized, again);
      const std::string &name = stable ? normalized : again;
      if (!name.empty()) addBlocked(name);
    }
  }
  if (read.contents.enforcedLists) {
    const auto names = listNames(*read.contents.enforcedLists, "blocked", &FilterEnforcedLists::Snapshot::blocked);
    if (!names) return 0;
    for (const std::string &name : *names) {
      if (!domainNeedsNormalizing(name)) {
        addBlocked(name);
        continue;
      }
      normalizeDomainBytes(name, normalized);
      addBlocked(normalized);
    }
    if (const auto lists = FilterEnforcedLists::Snapshot::decode(*read.contents.enforcedLists)) {
      for (const QString &n : lists->allowed) {
        std::string name = n.toStdString();
        if (domainNeedsNormalizing(name)) normalizeDomainBytes(n.toStdString(), name);
        if (!name.empty()) allowedModel.members.insert(name);
        allowed.push_back(std::move(name));
      }
    }
  }

  const auto blockedSet = std::make_shared<const DomainSuffixSet>(blocked);
  const auto allowedSet = std::make_shared<const DomainSuffixSet>(allowed);
  const std::vector<std::string> members(blockedModel.members.begin(), blockedModel.members.end());
  blocked.release();
  // A prepared lookup trusts the candidates of the set whose serial it
  // carries: no two sets in use may share one, whatever they were built from.
  const DomainSuffixSet &mandatory = BlockMatcher::mandatoryBlockedSet();
  const std::uint64_t serials[] = {blockedSet->serial(), allowedSet->serial(), mandatory.serial()};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = i + 1; j < 3; ++j)
      if (serials[i] && serials[i] == serials[j]) std::abort();
  for (const std::string &m : members)
    if (!blockedSet->contains(m)) std::abort();
  if (blockedSet->size() != members.size() + (blockedSet->contains("") ? 1 : 0)) std::abort();

  // Probes: each member (the first few hundred), a subdomain, its parent,
  // one byte changed, upper case with "www.", and random names.
  std::mt19937_64 random(size);
  std::vector<std::string> probes;
  for (std::size_t i = 0; i < members.size() && i < 256; ++i) {
    const std::string &m = members[i];
    probes.push_back(m);
    probes.push_back("x" + std::to_string(random() % 100) + "." + m);
    if (const auto dot = m.find('.'); dot != std::string::npos) probes.push_back(m.substr(dot + 1));
    std::string changed = m;
    if (!changed.empty()) changed[random() % changed.size()] = char('a' + random() % 26);
    probes.push_back(changed);
    std::string upper = "WWW." + m;
    for (char &c : upper)
      if (c >= 'a' && c <= 'z' && random() % 2) c = char(c - 32);
    probes.push_back(upper);
  }
  for (int i = 0; i < 64; ++i) {
    std::string name;
    for (int labels = 1 + int(random() % 4); labels > 0; --labels) {
      if (!name.empty()) name += '.';
      for (int n = 1 + int(random() % 12); n > 0; --n) name.push_back(char('a' + random() % 26));
    }
    probes.push_back(name);
  }

  std::vector<vantry::Bytes> packets;
  for (const std::string &p : probes) packets.push_back(sievegate_test::queryPacket(p));
  std::vector<ByteView> views(packets.begin(), packets.end());
  const BlockMatcher matcher(blockedSet, allowedSet);
  auto batch = std::make_unique<QueryBatch>();
  for (std::size_t at = 0; at < views.size(); at += QueryBatch::kSize) {
    const std::size_t count = std::min(QueryBatch::kSize, views.size() - at);
    batch->run(matcher, views.data() + at, count, [&](std::size_t k) {
      if (!batch->decidable(k)) return;
      const auto view = viewDNSQuery(views[at + k]);
      if (!view) std::abort();
      const NormalizedName alone = normalizeNameText(dnsQueryName(views[at + k], *view));
      const std::string_view text = alone.text();
      if (batch->names[k].text() != text) std::abort();
      const bool listed = blockedModel.matches(text, alone.ipLiteral);
      if (blockedSet->match(text, alone.ipLiteral).has_value() != listed) std::abort();
      const bool expected = mandatory.match(text, alone.ipLiteral).has_value() ||
                            (listed && !allowedModel.matches(text, alone.ipLiteral));
      if (matcher.isBlocked(batch->names[k]) != expected || matcher.isBlocked(alone) != expected) std::abort();
    });
  }
  return 0;
}
