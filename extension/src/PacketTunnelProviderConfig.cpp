// Which block set the tunnel enforces, and installing it: the provider
// configuration first, then the app-group suite, then the default set; the
// enforced-lists snapshot the app computed wins over the daemon's own
// derivation unless the daemon's catalogue is newer.
#include "PacketTunnelProvider.h"

#include "ContentDigest.h"

#include "FilterAppGroupStore.h"
#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"
#include "FilterDomainRules.h"

#include "platform/core/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <utility>

#include <malloc.h>

namespace vantry {
namespace provider_config_detail {

std::vector<std::string> utf8Names(const FilterNameSet &set) {
  std::vector<std::string> out;
  out.reserve(size_t(set.size()));
  for (const QString &n : set) out.push_back(n.toStdString());
  return out;
}

// The app sends the snapshot's names normalized; one that is not (upper case,
// a trailing dot, Unicode) would never match a query, so it is normalized here.
std::vector<std::string> utf8Names(const std::vector<QString> &list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const QString &n : list) {
    std::string name = n.toStdString();
    if (domainNeedsNormalizing(name)) normalizeDomainBytes(n.toStdString(), name);
    out.push_back(std::move(name));
  }
  return out;
}

// Up to here the configuration's bytes are done with: give their pages back.
struct PageRelease {
  const ProviderConfigurationStore::ReadResult &read;
  const char *released = nullptr;
  void operator()(const char *upTo) {
    if (!released || upTo < released) released = upTo;
    ProviderConfigurationStore::releasePages(read, released, upTo);
    released = upTo;
  }
};

// A record whose one large list is read from its bytes only when needed (no
// string object per name); the rest goes through the record's own decoder.
// Anything the byte reader does not take is decoded wholly the ordinary way.
template <class Record>
struct LargeListRecord {
  std::optional<Record> record;
  std::optional<JsonNameArrays> arrays;
  NameSource list;

  LargeListRecord(const std::optional<QByteArray> &bytes, std::string_view key,
                  std::vector<QString> Record::*member, const ProviderConfigurationStore::ReadResult &read) {
    if (!bytes) return;
    const std::string_view json(bytes->constData(), std::size_t(bytes->size()));
    PageRelease locating{read, json.data()};
    arrays = JsonNameArrays::locate(json, {key}, std::ref(locating));
    if (arrays) record = Record::decode(arrays->rest());
    if (!record) {
      arrays.reset();
      record = Record::decode(*bytes);
      if (record) list = NameSource::of((*record).*member);
      return;
    }
    list.count = arrays->count(0);
    list.bytes = arrays->bytes(0);
    list.forEach = [this, &read](const NameSource::Visitor &visit) {
      PageRelease reading{read};
      arrays->forEach(0, visit, std::ref(reading));
    };
  }
  LargeListRecord(const LargeListRecord &) = delete;
  LargeListRecord &operator=(const LargeListRecord &) = delete;
};

// FilterBlockSet::blockedDomains with the custom names read from a source and
// never held as text objects: the names from elsewhere (bundles, the VPN table,
// what triggers add) as a set, and what the custom names meant for the
// triggers and the pinned networks, in one pass over them.
struct DerivedBlocked {
  FilterNameSet others;     // normalized, none empty
  FilterNameSet addresses;  // every blocked name that may normalize to an address literal
  std::optional<NameOverlaps> triggers;  // the catalogue's triggers against the custom names
  std::optional<NameOverlaps> pinned;    // names of bundles with pinned networks against the blocked custom names
  std::size_t unusable = 0;              // entries left out of the set: no name (usableListName)
};

// Whether custom names that are not installed themselves (the app's lists
// are current) can matter beyond the addresses among them: only through a
// bundle they trigger or cover that has pinned networks or an address among
// its names.
bool customOverlapsMatter(const FilterCatalog &catalog) {
  return std::any_of(catalog.bundles.begin(), catalog.bundles.end(), [](const FilterBlockBundle &b) {
    return !b.pinnedIPv4.empty() || !b.pinnedIPv6.empty() ||
           std::any_of(b.domains.begin(), b.domains.end(),
                       [](const QString &d) { return mayNormalizeToAddress(normalizeFilterDomain(d).toStdString()); });
  });
}

DerivedBlocked deriveBlocked(const FilterBlockSet &blockSet, const NameSource &custom, const FilterCatalog &catalog,
                             PackedNames *into) {
  DerivedBlocked out;
  const bool onlyAddresses = !into && !customOverlapsMatter(catalog);
  FilterNameSet names;
  for (const QString &id : blockSet.enabledBundleIds)
    if (const FilterBlockBundle *bundle = catalog.find(id))
      for (const QString &d : bundle->domains) names.insert(d);
  if (blockSet.vpnFilterEnabled)
    for (const QString &d : vpnAndEncryptedDNSHosts()) names.insert(normalizeFilterDomain(d));

  std::vector<std::string> allTriggers, pinnedNames;
  std::vector<std::vector<std::string>> triggers(catalog.bundles.size());
  for (std::size_t i = 0; i < catalog.bundles.size(); ++i) {
    const FilterBlockBundle &b = catalog.bundles[i];
    for (const QString &t : b.triggers)
      if (const QString n = normalizeFilterDomain(t); !n.isEmpty()) triggers[i].push_back(n.toStdString());
    allTriggers.insert(allTriggers.end(), triggers[i].begin(), triggers[i].end());
    if ((b.pinnedIPv4.empty() && b.pinnedIPv6.empty()) || b.domains.empty()) continue;
    for (const QString &d : b.domains)
      if (const QString n = normalizeFilterDomain(d); !n.isEmpty()) pinnedNames.push_back(n.toStdString());
  }
  std::string listed, again;
  if (onlyAddresses) {
    // The one pass that remains: a name of plain lower-case letters, digits,
    // '-', '_' and '.' that holds a letter no address has and does not start
    // with "www." normalizes to itself and is never an address.
    out.triggers.emplace(std::vector<std::string>{});
    out.pinned.emplace(std::vector<std::string>{});
    custom.forEach([&](std::string_view raw) {
      if (!mayNormalizeToAddress(raw) || normalizeDomainBytes(raw, listed) || listed.empty()) return;
      normalizeDomainBytes(listed, again);
      // Only an address is routed: an entry that is no name (a hosts-file
      // line) is not kept as text, whatever it holds.
      if (isAddressLiteral(again)) out.addresses.insert(QString::fromUtf8(again.data(), qsizetype(again.size())));
    });
  } else {
    out.triggers.emplace(std::move(allTriggers));
    out.pinned.emplace(std::move(pinnedNames));
  }

  if (into) into->reserve(custom.count, custom.bytes);
  if (!onlyAddresses) custom.forEach([&](std::string_view raw) {
    // Triggers see the custom names normalized; the blocked set has every
    // name normalized once more (which changes only a few).
    const bool stable = normalizeDomainBytes(raw, listed);
    if (listed.empty()) return;
    out.triggers->see(listed, !stable);
    if (!stable) normalizeDomainBytes(listed, again);
    const std::string_view blocked = stable ? std::string_view(listed) : std::string_view(again);
    if (blocked.empty()) return;
    out.pinned->see(blocked, !stable);
    if (!stable && isAddressLiteral(blocked)) out.addresses.insert(QString::fromUtf8(blocked.data(), qsizetype(blocked.size())));
    if (!into) return;
    if (usableListName(blocked)) into->add(blocked);
    else ++out.unusable;
  });

  // Trigger expansion in catalogue order (FilterCatalog::expandingTriggers):
  // a bundle is triggered by the other names or by the custom ones.
  for (std::size_t i = 0; i < catalog.bundles.size(); ++i) {
    const FilterBlockBundle &b = catalog.bundles[i];
    const bool byCustom = std::any_of(triggers[i].begin(), triggers[i].end(), [&](const std::string &t) {
      return out.triggers->covered(t) || out.triggers->covering(t);
    });
    if (!byCustom && !b.isTriggered(names)) continue;
    for (const QString &d : b.domains)
      if (QString nd = normalizeFilterDomain(d); !nd.isEmpty()) names.insert(std::move(nd));
  }
  for (const QString &d : names)
    if (QString nd = normalizeFilterDomain(d); !nd.isEmpty()) out.others.insert(std::move(nd));
  for (const QString &d : out.others) {
    out.addresses.insert(d);
    if (!into) continue;
    const std::string name = d.toStdString();
    if (usableListName(name)) into->add(name);
    else ++out.unusable;
  }
  return out;
}

// What tells one configuration from another: its block set's and its lists'
// bytes (a saved configuration and the live edit the app sends with it have
// the same). Pages of a stored configuration are given back as they are read.
ContentDigest::Value configurationDigest(const std::optional<QByteArray> &blockSet,
                                         const std::optional<QByteArray> &lists,
                                         const ProviderConfigurationStore::ReadResult &stored) {
  ContentDigest digest;
  for (const std::optional<QByteArray> *bytes : {&blockSet, &lists}) {
    const char present = bytes->has_value() ? 1 : 0;
    digest.add(&present, 1);
    if (*bytes) {
      constexpr qsizetype kStep = qsizetype(4) << 20;
      const QByteArray &b = **bytes;
      PageRelease hashed{stored, b.constData()};
      for (qsizetype at = 0; at < b.size(); at += kStep) {
        const qsizetype n = std::min(kStep, b.size() - at);
        digest.add(b.constData() + at, std::size_t(n));
        hashed(b.constData() + at + n);
      }
    }
    digest.endField();
  }
  return digest.result();
}

// Why bytes that were to be a block set or lists do not decode, for the
// person who saved them.
QString decodeProblem(const QByteArray &bytes, const QString &what, std::initializer_list<const char *> required) {
  if (bytes.isEmpty()) return what + QStringLiteral(" is empty");
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError)
    return what + QStringLiteral(" is not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
  if (!document.isObject()) return what + QStringLiteral(" is not a JSON object");
  QStringList missing;
  for (const char *key : required) {
    const QJsonValue v = document.object().value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) missing << QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
  }
  if (!missing.isEmpty())
    return what + QStringLiteral(" lacks %1, which it must hold").arg(missing.join(QStringLiteral(" and ")));
  return what + QStringLiteral(" has a field of the wrong type (a list of names must hold only texts)");
}

}  // namespace provider_config_detail

namespace pcfg = provider_config_detail;

void PacketTunnelProvider::loadConfig() {
  std::lock_guard apply(applyLock_);
  const QString suiteName = QString::fromLatin1(platform::UserDefaults::kAppGroupSuite);
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  const std::optional<QByteArray> suiteBytes = storedFilterBlockSetBytes(suite);
  const bool suiteHasBlockSet = suiteBytes.has_value();

  const bool reloaded = FilterCatalog::reloadIfChanged();
  const qint64 version = FilterCatalog::current().version;
  if (reloaded || (lastAppliedCatalogVersion && *lastAppliedCatalogVersion != version)) catalogChangePending_ = true;
  lastAppliedCatalogVersion = version;

  // The file is looked at, not read, while it stays the same: a large
  // configuration costs nothing between changes.
  const auto signature = options_.configuration ? options_.configuration->signature() : std::nullopt;
  // No configuration anywhere counts as unchanged too: a live edit on a fresh
  // install stays in force until a configuration arrives.
  if (inputsLoaded_ && signature == lastConfigSignature_ && suiteBytes == lastSuiteBytes_ && !catalogChangePending_)
    return;
  if (unreadableSignature_ && signature == unreadableSignature_ && !catalogChangePending_) return;

  using Status = ProviderConfigurationStore::ReadResult::Status;
  ProviderConfigurationStore::ReadResult stored;
  if (options_.configuration && signature) stored = options_.configuration->read();
  const bool reverting = std::exchange(revertingUnsavedConfiguration_, false);
  if (stored.status == Status::unreadable && stored.transient) {
    // The set in force stays; the file is tried again at once. After a save
    // that did not reach the disk, what is in force is not kept: the last
    // good copy goes back in force.
    if (!configUnreadableLogged_) {
      configUnreadableLogged_ = true;
      log(QStringLiteral("configuration cannot be read (%1) — keeping the block set in force and retrying").arg(stored.error));
    }
    unreadableSignature_.reset();
    if (!reverting) return;
    stored = {};
  } else {
    if (configUnreadableLogged_) log(QStringLiteral("configuration readable again"));
    configUnreadableLogged_ = false;
  }

  // A configuration that does not decode (cut short, changed by hand, not a
  // block set) never replaces the one in force, nor the last good copy; it
  // is looked at again when it changes.
  std::optional<QString> problem = stored.status == Status::unreadable ? std::optional(stored.error) : std::nullopt;
  std::optional<ContentDigest::Value> storedDigest;
  if (!problem && stored.status == Status::read) {
    // The bytes in force decoded when they went in force (the save that
    // wrote them put them there): a million names are not decoded again.
    storedDigest = pcfg::configurationDigest(stored.contents.blockSet, stored.contents.enforcedLists, stored);
    if (!(lastAppliedConfigDigest_ == storedDigest && !catalogChangePending_))
      problem = configurationProblem(stored.contents.blockSet, stored.contents.enforcedLists);
  }
  bool fromLastGood = false;
  if (problem) {
    if (signature != unreadableSignature_)
      log(QStringLiteral("configuration does not decode (%1) — not put in force, the last good one stays").arg(*problem));
    unreadableSignature_ = signature;
    if (lastAppliedConfigDigest_ && !catalogChangePending_) return;
    stored = {};
    storedDigest.reset();
  } else {
    unreadableSignature_.reset();
  }
  if (stored.status == Status::absent && options_.configuration) {
    // Deleted, or not decodable at a start: the last good one, if there ever was one.
    stored = options_.configuration->readLastGood();
    fromLastGood = stored.status == Status::read &&
                   !configurationProblem(stored.contents.blockSet, stored.contents.enforcedLists);
    if (!fromLastGood) stored = {};
  }
  lastConfigSignature_ = signature;
  lastSuiteBytes_ = suiteBytes;
  inputsLoaded_ = true;

  std::optional<QByteArray> configBytes = stored.contents.blockSet;
  if (!configBytes) configBytes = suiteBytes;
  const std::optional<QByteArray> &enforcedBytes = stored.contents.enforcedLists;

  const bool catalogChanged = catalogChangePending_;
  catalogChangePending_ = false;
  // The stored bytes' digest, when they are what is digested (a block set of their own).
  const ContentDigest::Value digest = storedDigest && stored.contents.blockSet
                                          ? *storedDigest
                                          : pcfg::configurationDigest(configBytes, enforcedBytes, stored);
  const bool empty = (!configBytes || configBytes->isEmpty()) && (!enforcedBytes || enforcedBytes->isEmpty());
  // Unchanged bytes and catalogue: nothing to do. (With no configuration at
  // all the load gets here only when the suite or the catalogue changed.)
  if (!empty && lastAppliedConfigDigest_ == digest && !catalogChanged) {
    if (stored.status == Status::read) keepLastGood(stored, digest, fromLastGood);
    return;
  }
  lastAppliedConfigDigest_ = digest;

  // The two large lists stay in the bytes until they are installed.
  const pcfg::LargeListRecord<FilterEnforcedLists::Snapshot> snapshot(enforcedBytes, "blocked",
                                                                      &FilterEnforcedLists::Snapshot::blocked, stored);
  const pcfg::LargeListRecord<FilterBlockSet> provided(stored.contents.blockSet, "customDomains",
                                                       &FilterBlockSet::customDomains, stored);
  {
    auto [blockSet, label] = chooseBlockSet(suiteHasBlockSet, provided.record);
    // The daemon never has the suite: worth a line only while no block set
    // came from anywhere, which is what its words say.
    if (label == QLatin1String("default") && !hasWarnedAppGroupUnreadable) {
      hasWarnedAppGroupUnreadable = true;
      log(QStringLiteral("APP GROUP UNREADABLE — no block set at ") + suiteName + QStringLiteral(". ") + memoryStatus() +
          QStringLiteral(". On Linux this is expected until the owner's app sends its list: the daemon keeps its own "
                         "root-only store, and the app sends the configuration over the control socket."));
    }
    if (fromLastGood) log(QStringLiteral("the configuration in force is the last good one kept in ") +
                          options_.configuration->lastGoodPath());
    if (catalogChanged) label += QStringLiteral("+catalog");
    const NameSource custom = provided.record ? provided.list : NameSource::of(blockSet.customDomains);
    applyConfig(blockSet, custom, label, snapshot.record, snapshot.list);
  }
  if (stored.status == Status::read) keepLastGood(stored, digest, fromLastGood);
  releaseFreedMemory();
  onDiag([this, suiteHasBlockSet] { appGroupReadable = suiteHasBlockSet; });
}

struct PacketTunnelProvider::ReadConfiguration {
  // A constructor of its own: clang before 16 builds no aggregate from parentheses (make_shared).
  ReadConfiguration(std::shared_ptr<const void> storage, const std::optional<QByteArray> &blockSetBytes,
                    const std::optional<QByteArray> &listsBytes)
      : storage(std::move(storage)), blockSetBytes(blockSetBytes), listsBytes(listsBytes), inMemory() {}

  const std::shared_ptr<const void> storage;  // what the bytes refer to, when not their own
  const std::optional<QByteArray> blockSetBytes, listsBytes;
  const ProviderConfigurationStore::ReadResult inMemory;  // nothing mapped: the records refer to the bytes above
  const pcfg::LargeListRecord<FilterBlockSet> blockSet{blockSetBytes, "customDomains", &FilterBlockSet::customDomains,
                                                       inMemory};
  const pcfg::LargeListRecord<FilterEnforcedLists::Snapshot> lists{listsBytes, "blocked",
                                                                   &FilterEnforcedLists::Snapshot::blocked, inMemory};
};

std::shared_ptr<const PacketTunnelProvider::ReadConfiguration> PacketTunnelProvider::readConfiguration(
    const std::optional<QByteArray> &blockSet, const std::optional<QByteArray> &lists, std::optional<QString> &problem,
    std::shared_ptr<const void> storage) {
  auto read = std::make_shared<const ReadConfiguration>(std::move(storage), blockSet, lists);
  if (blockSet && !read->blockSet.record)
    problem = pcfg::decodeProblem(*blockSet, QStringLiteral("the block set"), {"enabledBundleIds", "customDomains"});
  else if (lists && !read->lists.record)
    problem = pcfg::decodeProblem(*lists, QStringLiteral("the enforced lists"), {"blocked", "allowed", "catalogVersion"});
  else
    problem.reset();
  if (problem) read.reset();
  return read;
}

std::optional<QString> PacketTunnelProvider::configurationProblem(const std::optional<QByteArray> &blockSet,
                                                                 const std::optional<QByteArray> &lists) {
  std::optional<QString> problem;
  readConfiguration(blockSet, lists, problem);
  return problem;
}

void PacketTunnelProvider::keepLastGood(const ProviderConfigurationStore::ReadResult &stored,
                                        const ContentDigest::Value &digest, bool isLastGood) {
  if (!options_.configuration) return;
  {
    std::lock_guard lock(configLock_);
    if (isLastGood) lastGoodDigest_ = digest;
    if (lastGoodDigest_ == digest) return;
  }
  // Copied on the timer thread, after the configuration is in force (the
  // provider ends that thread before it goes: a plain pointer is safe).
  const auto signature = options_.configuration->signature();
  utility_.after(std::chrono::milliseconds(0), [self = this, stored, digest, signature] {
    if (self->isStopping) return;
    ProviderConfigurationStore &store = *self->options_.configuration;
    {
      std::lock_guard lock(self->configLock_);
      if (self->lastGoodDigest_ == digest && store.hasLastGood()) return;
    }
    // The file itself is copied (a restart finds the copy it kept before and
    // writes nothing); an older daemon's two files are written in the new form.
    QString error;
    const bool kept = signature && QFile::exists(store.path()) ? store.keepFileAsLastGood(*signature, &error)
                                                               : store.keepLastGood(stored.contents, &error);
    if (!kept) {
      self->log(QStringLiteral("the last good configuration could not be kept (%1) — the copy before stays").arg(error));
      return;
    }
    std::lock_guard lock(self->configLock_);
    self->lastGoodDigest_ = digest;
  });
}

void PacketTunnelProvider::configurationNotSaved(const std::optional<QByteArray> &blockSet,
                                                 const std::optional<QByteArray> &lists) {
  // The arrival may have put it in force already: what is kept goes back in force.
  const ProviderConfigurationStore::ReadResult inMemory;
  const ContentDigest::Value digest = pcfg::configurationDigest(blockSet, lists, inMemory);
  utility_.after(std::chrono::milliseconds(0), [self = this, digest] {
    if (self->isStopping) return;
    {
      std::lock_guard lock(self->applyLock_);
      if (self->lastAppliedConfigDigest_ != digest) return;
      self->lastAppliedConfigDigest_.reset();
      self->lastConfigSignature_.reset();
      self->unreadableSignature_.reset();
      self->inputsLoaded_ = false;
      self->revertingUnsavedConfiguration_ = true;
    }
    self->loadConfig();
  });
}

void PacketTunnelProvider::applyLiveEdit(const QByteArray &data, std::optional<FilterProviderMessage> &message) {
  using Command = FilterProviderCommand;
  const ProviderConfigurationStore::ReadResult inMemory;
  const auto apply = [&](const std::optional<QByteArray> &blockSetBytes, const std::optional<QByteArray> &listsBytes) {
    std::lock_guard lock(applyLock_);
    const pcfg::LargeListRecord<FilterEnforcedLists::Snapshot> snapshot(listsBytes, "blocked",
                                                                        &FilterEnforcedLists::Snapshot::blocked, inMemory);
    if (listsBytes && !snapshot.record) return false;
    const pcfg::LargeListRecord<FilterBlockSet> blockSet(blockSetBytes, "customDomains", &FilterBlockSet::customDomains,
                                                         inMemory);
    if (!blockSet.record) return true;
    // The app sends the same configuration to be saved right after: it is
    // then in force already and not applied again.
    const ContentDigest::Value digest = pcfg::configurationDigest(blockSetBytes, listsBytes, inMemory);
    if (lastAppliedConfigDigest_ != digest || catalogChangePending_)
      applyConfig(*blockSet.record, blockSet.list, QStringLiteral("liveEdit"), snapshot.record, snapshot.list);
    lastAppliedConfigDigest_ = digest;
    return true;
  };

  // A large message is read from its bytes: only what is left with the block
  // set and the lists as null goes through the ordinary decoder.
  const std::string_view json(data.constData(), std::size_t(data.size()));
  const auto members = data.size() >= (qsizetype(1) << 16)
                           ? locateJsonMembers(json, {"blockSet", "enforcedLists"})
                           : std::nullopt;
  const auto blockSetText = members ? simpleJsonString((*members)[0].in(json)) : std::nullopt;
  const std::string_view listsText = members ? (*members)[1].in(json) : std::string_view();
  const bool hasLists = !listsText.empty() && listsText != "null";
  if (blockSetText && (!hasLists || listsText.front() == '{')) {
    message = FilterProviderMessage::decode(withNulls(json, *members));
    if (!message) return;  // no payload can mend the rest
    if (message->command == Command::applyBlockSet) {
      std::optional<QByteArray> blockSetBytes = decodeBase64(*blockSetText);
      const std::optional<QByteArray> listsBytes =
          hasLists ? std::optional(QByteArray::fromRawData(listsText.data(), qsizetype(listsText.size())))
                   : std::nullopt;
      if (!blockSetBytes || !apply(blockSetBytes, listsBytes)) message.reset();
      releaseFreedMemoryAfterReply();
      return;
    }
  }

  message = FilterProviderMessage::decode(data);
  if (!message || message->command != Command::applyBlockSet || !message->blockSet) return;
  apply(message->blockSet, message->enforcedLists ? std::optional(message->enforcedLists->encode()) : std::nullopt);
  releaseFreedMemoryAfterReply();
}

void PacketTunnelProvider::configurationSaved() {
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  const std::uint64_t arrival = configurationArrivals_.load();
  utility_.after(std::chrono::milliseconds(0), [weak, arrival] {
    // A newer save is on its way: its own load follows.
    if (auto self = weak.lock(); self && !self->isStopping && self->configurationArrivals_.load() == arrival)
      self->loadConfig();
  });
}

void PacketTunnelProvider::replyToSave(ReplyHandler handler, std::optional<QString> configurationError) {
  // The reply says what is in force, and a query sent after it gets the new
  // verdict: the save's work on the timer queue comes first.
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  utility_.after(std::chrono::milliseconds(0), [weak, handler = std::move(handler),
                                                configurationError = std::move(configurationError)]() mutable {
    if (auto self = weak.lock()) self->handleAppMessage(QByteArray(), std::move(handler), std::move(configurationError));
    else if (handler) handler(std::nullopt);
  });
}

void PacketTunnelProvider::configurationArriving(const std::optional<QByteArray> &blockSet,
                                                 const std::optional<QByteArray> &lists) {
  std::optional<QString> problem;
  configurationArriving(blockSet && lists ? readConfiguration(blockSet, lists, problem) : nullptr);
}

void PacketTunnelProvider::configurationArriving(std::shared_ptr<const ReadConfiguration> configuration) {
  const std::uint64_t arrival = ++configurationArrivals_;
  // What is not whole, or does not decode, is left to the load after the
  // write, which falls back as it does for a stored file.
  if (!configuration || !configuration->blockSet.record || !configuration->lists.record) return;
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  utility_.after(std::chrono::milliseconds(0), [weak, configuration = std::move(configuration), arrival] {
    if (auto self = weak.lock(); self && !self->isStopping) self->applyArrivedConfiguration(*configuration, arrival);
  });
}

void PacketTunnelProvider::applyArrivedConfiguration(const ReadConfiguration &configuration, std::uint64_t arrival) {
  std::lock_guard lock(applyLock_);
  const auto dropped = [this] {
    log(QStringLiteral("a saved configuration was dropped before it was in force: a newer one arrived"));
  };
  if (arrival != configurationArrivals_.load()) return dropped();
  // A new catalogue is taken in by the load after the write.
  if (catalogChangePending_) return;
  const ContentDigest::Value digest =
      pcfg::configurationDigest(configuration.blockSetBytes, configuration.listsBytes, configuration.inMemory);
  if (lastAppliedConfigDigest_ == digest) return;
  const auto &snapshot = configuration.lists;
  const auto &provided = configuration.blockSet;
  applyingArrival_ = arrival;
  applyConfig(*provided.record, provided.list, QStringLiteral("providerConfig"), snapshot.record, snapshot.list);
  applyingArrival_ = 0;
  if (arrival != configurationArrivals_.load()) return dropped();
  lastAppliedConfigDigest_ = digest;
  releaseFreedMemoryAfterReply();
}

std::pair<FilterBlockSet, QString> PacketTunnelProvider::chooseBlockSet(
    bool suiteHasBlockSet, const std::optional<FilterBlockSet> &provided) const {
  if (provided) return {*provided, QStringLiteral("providerConfig")};
  return {loadFilterBlockSet(filterAppGroupDefaults()),
          suiteHasBlockSet ? QStringLiteral("appGroup") : QStringLiteral("default")};
}

void PacketTunnelProvider::applyConfig(const FilterBlockSet &blockSet, QString label,
                                       const std::optional<FilterEnforcedLists::Snapshot> &snapshot) {
  applyConfig(blockSet, NameSource::of(blockSet.customDomains), std::move(label), snapshot,
              snapshot ? NameSource::of(snapshot->blocked) : NameSource{});
}

void PacketTunnelProvider::applyConfig(const FilterBlockSet &blockSet, const NameSource &customDomains, QString label,
                                       const std::optional<FilterEnforcedLists::Snapshot> &snapshot,
                                       const NameSource &snapshotBlocked) {
  std::lock_guard apply(applyLock_);
  FilterTunneledIPs previousIPs;
  std::shared_ptr<const DomainSuffixSet> previousBlocked;
  {
    std::lock_guard lock(configLock_);
    previousIPs = lastAppliedTunneledIPs;
    previousBlocked = lastAppliedBlockedDomains;
  }
  const FilterCatalog catalog = FilterCatalog::current();
  const qint64 version = catalog.version;

  // The names go straight into one buffer and from there into the set.
  PackedNames blocked;
  std::vector<std::string> allowed;
  bool ownBlockedNames = true;
  std::size_t unusable = 0;
  if (snapshot) {
    // The app sends normalized names; they are taken as sent.
    blocked.reserve(snapshotBlocked.count, snapshotBlocked.bytes);
    std::string normalized;
    snapshotBlocked.forEach([&](std::string_view name) {
      if (domainNeedsNormalizing(name)) {
        normalizeDomainBytes(name, normalized);
        name = normalized;
      }
      if (usableListName(name)) blocked.add(name);
      else if (!name.empty()) ++unusable;
    });
    // Built from an older catalogue: the daemon's own derivation adds what the newer one knows.
    ownBlockedNames = snapshot->catalogVersion < version;
    allowed = pcfg::utf8Names(snapshot->allowed);
    label += QStringLiteral("+lists");
  } else {
    allowed = pcfg::utf8Names(blockSet.allowedDomainSet());
  }
  unusable += std::size_t(std::erase_if(allowed, [](const std::string &name) { return !usableListName(name); }));
  // A newer save arrived while this one was read: it goes in force instead.
  if (applySuperseded()) return;
  const pcfg::DerivedBlocked derived =
      pcfg::deriveBlocked(blockSet, customDomains, catalog, ownBlockedNames ? &blocked : nullptr);
  unusable += derived.unusable;
  if (applySuperseded()) return;
  auto blockedSet = std::make_shared<const DomainSuffixSet>(blocked);
  auto allowedSet = std::make_shared<const DomainSuffixSet>(allowed);
  if (applySuperseded()) return;
  blocked.release();
  allowed.clear();
  allowed.shrink_to_fit();

  const FilterTunneledIPs computed = filterTunneledIPs(
      blockSet.vpnFilterEnabled, blockSet.allowedDomainSet(), derived.addresses, [&](const QString &d) {
        return domainMatchesSuffixSet(d, derived.others) || derived.pinned->covered(d.toStdString());
      });
  FilterTunneledIPs ips;
  ips.v4 = computed.v4;
  ips.v6 = computed.v6;
  if (snapshot && (!snapshot->pinnedV4.empty() || !snapshot->pinnedV6.empty())) {
    for (const QString &cidr : snapshot->pinnedV4)
      if (auto net = FilterIPv4Net::parseCIDR(cidr)) ips.v4Nets.push_back(*net);
    for (const QString &cidr : snapshot->pinnedV6)
      if (auto net = FilterIPv6Net::parseCIDR(cidr)) ips.v6Nets.push_back(*net);
    if (snapshot->catalogVersion < version) {
      for (const FilterIPv4Net &net : computed.v4Nets)
        if (std::find(ips.v4Nets.begin(), ips.v4Nets.end(), net) == ips.v4Nets.end()) ips.v4Nets.push_back(net);
      for (const FilterIPv6Net &net : computed.v6Nets)
        if (std::find(ips.v6Nets.begin(), ips.v6Nets.end(), net) == ips.v6Nets.end()) ips.v6Nets.push_back(net);
    }
  } else {
    ips.v4Nets = computed.v4Nets;
    ips.v6Nets = computed.v6Nets;
  }

  auto config = std::make_shared<InstalledConfig>();
  config->matcher = BlockMatcher(blockedSet, allowedSet);
  config->adultFilterEnabled = blockSet.adultFilterEnabled;
  config->vpnFilterEnabled = blockSet.vpnFilterEnabled;
  std::shared_ptr<const InstalledConfig> replaced;
  {
    std::lock_guard lock(configLock_);
    replaced = std::exchange(installed_, config);
    packetConfig_.publish(config.get());
    lastAppliedTunneledIPs = ips;
    lastAppliedBlockedDomains = blockedSet;
  }
  packetConfig_.awaitReadUnderWay();
  replaced.reset();

  const bool ipsSame = ips == previousIPs;
  const bool blockedSame = previousBlocked && blockedSet->sameMembers(*previousBlocked);
  if (settingsApplied && !(ipsSame && blockedSame)) {
    log(ipsSame ? QStringLiteral("block list changed — re-applying tunnel settings to flush the DNS cache")
                : QStringLiteral("IP allow/block changed — re-applying tunnel settings so those addresses take effect"));
    std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
    host_.setTunnelNetworkSettings(makeTunnelSettings(), [weak](std::optional<QString> error) {
      auto self = weak.lock();
      if (!self) return;
      if (error) self->log(QStringLiteral("IP-route settings re-apply FAILED: ") + *error);
      else self->log(QStringLiteral("IP-route settings re-applied — ") + self->settingsSummary());
    });
  }

  const qint64 blockedCount = qint64(blockedSet->size());
  const qint64 allowedCount = qint64(allowedSet->size());
  const qint64 unusableCount = qint64(unusable);
  log(QStringLiteral("config loaded from %1: %2 blocked, %3 allowed, adult %4, vpn %5%6%7")
          .arg(label)
          .arg(blockedCount)
          .arg(allowedCount)
          .arg(blockSet.adultFilterEnabled ? QStringLiteral("on") : QStringLiteral("off"))
          .arg(blockSet.vpnFilterEnabled ? QStringLiteral("on") : QStringLiteral("off"))
          .arg(unusableCount ? QStringLiteral(" · %1 entries are no name and block nothing").arg(unusableCount) : QString())
          .arg(blockedCount == 0 ? QStringLiteral("  ← NOTHING IS BLOCKED by this config") : QString()));

  const qint64 versionNow = FilterCatalog::current().version;
  const bool adult = blockSet.adultFilterEnabled, vpn = blockSet.vpnFilterEnabled;
  const bool fromSnapshot = snapshot.has_value();
  onDiag([=, this] {
    configSource = label;
    loadedBlockedCount = blockedCount;
    loadedAllowCount = allowedCount;
    loadedUnusableCount = unusableCount;
    enforcedBlocked = blockedSet;
    enforcedAllowed = allowedSet;
    enforcedAdult = adult;
    enforcedVPN = vpn;
    enforcedFromSnapshot = fromSnapshot;
    enforcedCatalogVersion = versionNow;
  });
}

namespace provider_config_detail {
// The heap is the process's: one mark for whichever reply comes next.
std::atomic<bool> freedMemoryForReply{false};
}  // namespace provider_config_detail

void PacketTunnelProvider::releaseFreedMemory() {
  pcfg::freedMemoryForReply = false;
  ::malloc_trim(0);
}

void PacketTunnelProvider::releaseFreedMemoryAfterReply() { pcfg::freedMemoryForReply = true; }

void PacketTunnelProvider::releaseMemoryAfterReply(bool listTexts) {
  // Not on the reply thread, at nice 10, where it would hold up the replies
  // behind it for seconds on a busy core.
  if (pcfg::freedMemoryForReply.exchange(false) || listTexts)
    utility_.after(std::chrono::milliseconds(0), [] { releaseFreedMemory(); });
}

BlockMatcher PacketTunnelProvider::installedMatcher() const {
  std::lock_guard lock(configLock_);
  return installed_->matcher;
}

FilterTunneledIPs PacketTunnelProvider::tunneledIPs() const {
  std::lock_guard lock(configLock_);
  return lastAppliedTunneledIPs;
}

bool PacketTunnelProvider::isBlocked(const QString &name) const {
  return installedMatcher().isBlocked(normalizeNameText(name.toStdString()));
}

}  // namespace vantry
