// Power evidence on Linux: the boot id from procfs, the shutdown flag from
// logind, and the internal battery from the power-supply class in sysfs.
#include "FilterPowerEvidence.h"

#include "FilterAppGroupStore.h"
#include "FilterJsonReader.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <mutex>

namespace vantry::FilterPowerEvidence {

namespace power_evidence_detail {
// Holds the replaceable origins of the readings. Readers copy what they need under the lock and
// release it before touching files or the bus, so a slow read never blocks a setter.
struct Sources {
  std::mutex lock;
  QString powerSupplyPath = QStringLiteral("/sys/class/power_supply");
  QString procSysPath = QStringLiteral("/proc/sys");
  // While empty, capture() asks logind instead.
  std::function<std::optional<bool>()> shutdownProbe;
};
Sources &sources() {
  static Sources s;
  return s;
}

// Nothing is returned when the bus is unreachable, the call fails or the answer isn't a boolean,
// which keeps "unknown" apart from a plain false.
std::optional<bool> logindPreparingForShutdown() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PreparingForShutdown");
  // Blocks the calling thread for up to 500 ms.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  // Properties.Get wraps its result in a D-Bus variant, so it is unwrapped before the type check.
  // A reply of another shape yields an invalid variant and fails that check.
  const QVariant v = reply.arguments().constFirst().value<QDBusVariant>().variant();
  if (v.typeId() != QMetaType::Bool) return std::nullopt;
  return v.toBool();
}

// Trimming drops the line feed that ends sysfs values. An empty file gives empty text; only a file
// that can't be opened gives nothing.
std::optional<QString> readText(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(f.read(4096)).trimmed();
}

// The whole text must be a decimal number: "85" gives 85, while "85%" or empty text gives nothing.
std::optional<qint64> readNumber(const QString &path) {
  const auto text = readText(path);
  if (!text) return std::nullopt;
  bool ok = false;
  const qint64 v = text->toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString optionalText(const std::optional<QString> &v) { return v ? *v : QStringLiteral("unknown"); }
}  // namespace power_evidence_detail

// ---- Readings

void setPowerSupplyPath(const QString &path) {
  std::lock_guard lock(power_evidence_detail::sources().lock);
  power_evidence_detail::sources().powerSupplyPath = path;
}

void setProcSysPath(const QString &path) {
  std::lock_guard lock(power_evidence_detail::sources().lock);
  power_evidence_detail::sources().procSysPath = path;
}

// Passing an empty function brings back the logind query.
void setShutdownProbe(std::function<std::optional<bool>()> probe) {
  std::lock_guard lock(power_evidence_detail::sources().lock);
  power_evidence_detail::sources().shutdownProbe = std::move(probe);
}

std::optional<QString> sysctlText(const QString &name) {
  QString root;
  {
    std::lock_guard lock(power_evidence_detail::sources().lock);
    root = power_evidence_detail::sources().procSysPath;
  }
  // The boot id has a fixed path of its own. Other "kern." names map below kernel/, so
  // "kern.shutdownreason" reads kernel/shutdownreason, and in the remaining names dots become
  // slashes: "net.ipv4.ip_forward" reads net/ipv4/ip_forward.
  QString relative;
  if (name == QLatin1String("kern.bootsessionuuid")) relative = QStringLiteral("kernel/random/boot_id");
  else if (name.startsWith(QLatin1String("kern."))) relative = QStringLiteral("kernel/") + name.mid(5);
  else relative = QString(name).replace(u'.', u'/');
  // A "kern." name keeps its later dots, so ".." could survive there and lead out of the root
  // folder. In the last branch every dot has already become a slash.
  if (relative.contains(QLatin1String(".."))) return std::nullopt;
  QFile f(root + QLatin1Char('/') + relative);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = f.read(4096);
  // The read asks for one byte more than the longest accepted value. Getting all 4096 means the
  // value may be longer, and it is refused rather than returned cut short.
  if (bytes.isEmpty() || bytes.size() > 4095) return std::nullopt;
  // The cut comes before the line feed is removed, so a line feed just ahead of the zero byte is
  // dropped as well.
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0) bytes.truncate(zero);
  // procfs ends its values with a line feed that is no part of the value.
  if (bytes.endsWith('\n')) bytes.chop(1);
  return QString::fromUtf8(bytes);
}

// Goes over the folder twice. A battery's state depends on the mains supplies, which may sort
// after it, so these are all read before any description is built.
std::vector<PowerSourceDescription> readPowerSources() {
  using namespace power_evidence_detail;
  QString root;
  {
    std::lock_guard lock(sources().lock);
    root = sources().powerSupplyPath;
  }
  const QDir dir(root);
  // Sorting by name fixes the order of the result, which matters because applyPowerSources lets a
  // later battery replace an earlier one.
  const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  // Has three states: true if any mains supply reports 1, false if those that could be read all
  // report something else, and absent if none could be read. Adapters reporting 0 and 1 give true.
  std::optional<bool> mainsOnline;
  for (const QString &name : names) {
    const QString base = dir.filePath(name);
    if (readText(base + QStringLiteral("/type")).value_or(QString()) != QLatin1String("Mains")) continue;
    if (const auto online = readNumber(base + QStringLiteral("/online")))
      mainsOnline = mainsOnline.value_or(false) || *online == 1;
  }
  std::vector<PowerSourceDescription> out;
  for (const QString &name : names) {
    const QString base = dir.filePath(name);
    PowerSourceDescription d;
    const QString type = readText(base + QStringLiteral("/type")).value_or(QString());
    const QString scope = readText(base + QStringLiteral("/scope")).value_or(QString());
    // A battery of a mouse or a phone reports scope "Device"; the machine's own does not.
    d.type = (type == QLatin1String("Battery") && scope != QLatin1String("Device")) ? QStringLiteral("InternalBattery")
                                                                                     : type;
    if (d.type == QLatin1String("InternalBattery")) {
      // A mains reading takes precedence over the battery's own status. The status is used only
      // without one, and then just "Discharging" means battery power; "Full" or "Charging" counts
      // as AC.
      if (mainsOnline) {
        d.powerSourceState = *mainsOnline ? QStringLiteral("AC Power") : QStringLiteral("Battery Power");
      } else if (const auto status = readText(base + QStringLiteral("/status"))) {
        d.powerSourceState =
            *status == QLatin1String("Discharging") ? QStringLiteral("Battery Power") : QStringLiteral("AC Power");
      }
      // Both values must come from the same pair, since energy and charge have different units.
      // The charge pair is tried only if the energy pair is incomplete.
      for (const auto &[now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        const auto current = readNumber(base + QLatin1Char('/') + QLatin1String(now));
        const auto max = readNumber(base + QLatin1Char('/') + QLatin1String(full));
        if (current && max) {
          d.currentCapacity = current;
          d.maxCapacity = max;
          break;
        }
      }
      // The kernel's ready-made percentage is the last resort. Storing it against a maximum of 100
      // lets applyPowerSources use the same division: 73 of 100 gives 73.
      if (!d.currentCapacity) {
        if (const auto percent = readNumber(base + QStringLiteral("/capacity"))) {
          d.currentCapacity = percent;
          d.maxCapacity = 100;
        }
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

// With several internal batteries the last one sets the power source, and the last with usable
// capacities sets the percentage. Other supplies are ignored.
void applyPowerSources(const std::vector<PowerSourceDescription> &sources, Snapshot &snapshot) {
  for (const PowerSourceDescription &d : sources) {
    if (d.type != QLatin1String("InternalBattery")) continue;
    snapshot.powerSource = d.powerSourceState;
    if (!d.currentCapacity || !d.maxCapacity) continue;
    // Keeps a zero or negative maximum out of the division. The result is rounded down and
    // clamped: 2 of 3 gives 66, and 51 of 50 gives 102, stored as 100.
    if (*d.maxCapacity >= 1)
      snapshot.batteryPercent = std::clamp<qint64>(*d.currentCapacity * 100 / *d.maxCapacity, 0, 100);
  }
}

Snapshot Snapshot::capture() {
  // The probe is copied under the lock and called after its release. A probe that calls one of the
  // setters would otherwise block on the mutex its own thread holds.
  std::function<std::optional<bool>()> probe;
  {
    std::lock_guard lock(power_evidence_detail::sources().lock);
    probe = power_evidence_detail::sources().shutdownProbe;
  }
  Snapshot s;
  s.shuttingDown = probe ? probe() : power_evidence_detail::logindPreparingForShutdown();
  applyPowerSources(readPowerSources(), s);
  // Taken after the shutdown and battery readings, so the time a slow bus call costs is already
  // included.
  s.at = platform::Date::now();
  s.bootSession = sysctlText(QStringLiteral("kern.bootsessionuuid"));
  s.previousShutdownReason = sysctlText(QStringLiteral("kern.shutdownreason"));
  return s;
}

// ---- JSON

QJsonObject Snapshot::toJson() const {
  // Absent readings get no key at all, so they come back as absent and not as false, 0 or empty
  // text.
  QJsonObject o;
  o.insert(QLatin1String("at"), at.timeIntervalSinceReferenceDate());
  if (bootSession) o.insert(QLatin1String("bootSession"), *bootSession);
  if (shuttingDown) o.insert(QLatin1String("shuttingDown"), *shuttingDown);
  if (previousShutdownReason) o.insert(QLatin1String("previousShutdownReason"), *previousShutdownReason);
  if (batteryPercent) o.insert(QLatin1String("batteryPercent"), filter_json::intValue(*batteryPercent));
  if (powerSource) o.insert(QLatin1String("powerSource"), *powerSource);
  return o;
}

std::optional<Snapshot> Snapshot::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  Snapshot s;
  s.at = r.date(QLatin1String("at"));
  s.bootSession = r.optString(QLatin1String("bootSession"));
  s.shuttingDown = r.optBool(QLatin1String("shuttingDown"));
  s.previousShutdownReason = r.optString(QLatin1String("previousShutdownReason"));
  s.batteryPercent = r.optInteger(QLatin1String("batteryPercent"));
  s.powerSource = r.optString(QLatin1String("powerSource"));
  if (!r.ok()) return std::nullopt;
  return s;
}

QJsonObject Entry::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("event"), event);
  o.insert(QLatin1String("snapshot"), snapshot.toJson());
  if (originalReason) o.insert(QLatin1String("originalReason"), *originalReason);
  if (resolvedReason) o.insert(QLatin1String("resolvedReason"), *resolvedReason);
  return o;
}

std::optional<Entry> Entry::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  Entry e;
  e.event = r.string(QLatin1String("event"));
  const auto snapshot = Snapshot::fromJson(r.object(QLatin1String("snapshot")));
  e.originalReason = r.optString(QLatin1String("originalReason"));
  e.resolvedReason = r.optString(QLatin1String("resolvedReason"));
  // The nested snapshot has its own reader, so its failure shows only in the empty optional;
  // r.ok() covers the outer keys. Either failure rejects the entry.
  if (!r.ok() || !snapshot) return std::nullopt;
  e.snapshot = *snapshot;
  return e;
}

// Builds one line with a fixed order of fields. Missing readings print as "unknown" and missing
// reasons as a dash, so no column disappears.
QString Entry::reportLine() const {
  using power_evidence_detail::optionalText;
  const QString dash = QStringLiteral("\u2014");
  QString line = platform::Iso8601::format(snapshot.at, false);
  line += QLatin1Char(' ') + event;
  line += QStringLiteral(" boot=") + optionalText(snapshot.bootSession);
  line += QStringLiteral(" shutdown=") +
          (snapshot.shuttingDown ? (*snapshot.shuttingDown ? QStringLiteral("true") : QStringLiteral("false"))
                                 : QStringLiteral("unknown"));
  line += QStringLiteral(" battery=") +
          (snapshot.batteryPercent ? QString::number(*snapshot.batteryPercent) : QStringLiteral("unknown"));
  // The percent sign is part of this literal, so it follows an unknown battery too:
  // "battery=unknown% source=".
  line += QStringLiteral("% source=") + optionalText(snapshot.powerSource);
  line += QStringLiteral(" previousShutdown=") + optionalText(snapshot.previousShutdownReason);
  line += QStringLiteral(" reason=") + originalReason.value_or(dash) + QStringLiteral("->") +
          resolvedReason.value_or(dash);
  return line;
}

// ---- The power file

std::vector<Entry> loadEntries() {
  const auto bytes = platform::DocumentStore::readBytes(powerEventsFilePath(), platform::store_limits::filterEvidence);
  // A file that can't be read and one that isn't a JSON array both give an empty list, so callers
  // can't tell them from a file without entries.
  if (!bytes) return {};
  const auto array = filter_json::parseArray(*bytes);
  if (!array) return {};
  // One unreadable entry never hides the others.
  return platform::json::decodeList<Entry>(
      *array, [](const QJsonValue &v) { return v.isObject() ? Entry::fromJson(v.toObject()) : std::nullopt; },
      "power evidence entry");
}

std::vector<QString> loadLines() {
  const std::vector<Entry> entries = loadEntries();
  // Callers get at least one line, even when the power file is missing or unreadable.
  if (entries.empty()) return {QStringLiteral("No provider power evidence recorded yet.")};
  std::vector<QString> lines;
  // The comparison guards the unsigned subtraction, which would wrap below 30 entries. With 45
  // entries the loop starts at index 15; with 12 it starts at 0.
  const size_t first = entries.size() > 30 ? entries.size() - 30 : 0;
  for (size_t i = first; i < entries.size(); ++i) lines.push_back(entries[i].reportLine());
  return lines;
}

}  // namespace vantry::FilterPowerEvidence
