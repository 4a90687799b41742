/*
 * Turns the state of the filter into a diagnostic page: findings first, then a DNS self-test, then
 * the raw facts by source. The helpers above body are plain functions from data to rows, and body
 * calls them anew on each render with what the model, the controller and the two shared services
 * hold at that moment. Slow work goes through small coroutines that are detached from button
 * presses and from appearing, and its results come back through the observed model. Unenrolling
 * takes two steps: a device row only records the choice in deviceToUnenroll, and the dialog at the
 * end of body acts on it.
 */
#include "FilterDoctorView.h"

#include "Filter/BrowserGuardService.h"
#include "FilterDiagnosticsRows.h"
#include "Filter/FilterDoctorModel.h"
#include "Filter/FilterRouteProbe.h"
#include "Filter/FilterUptimeService.h"

#include "filter-model/src/FilterBuiltInTables.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"

#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/DateFormat.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {

namespace {

using Severity = FilterDoctorFinding::Severity;
using OutcomeKind = FilterDNSProbe::Outcome::Kind;

// An info finding leaves the switch and takes the neutral secondary style, so colour is kept for
// findings that carry a judgement. severitySymbol falls through in the same way, and a new
// severity needs a case in both.
ui::ShapeStyle severityColor(Severity s) {
  switch (s) {
    case Severity::bad: return ui::Color::red();
    case Severity::warn: return ui::Color::orange();
    case Severity::ok: return ui::Color::green();
    case Severity::info: break;
  }
  return ui::ShapeStyle::secondary();
}

QString severitySymbol(Severity s) {
  switch (s) {
    case Severity::bad: return QStringLiteral("xmark.octagon.fill");
    case Severity::warn: return QStringLiteral("exclamationmark.triangle.fill");
    case Severity::ok: return QStringLiteral("checkmark.circle.fill");
    case Severity::info: break;
  }
  return QStringLiteral("info.circle.fill");
}

// Symbol and title take the same severity colour, while the detail stays secondary. Selection is
// set on the text column, so title and detail can both be copied.
ui::View findingRow(const FilterDoctorFinding &f) {
  return ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 10.0,
                    {ui::Image::system(severitySymbol(f.severity)).foregroundStyle(severityColor(f.severity)),
                     ui::VStack(ui::HorizontalAlignment::leading(), 3.0,
                                {ui::Text(f.title)
                                     .font(ui::Font::subheadline())
                                     .fontWeight(ui::Font::Weight::semibold)
                                     .foregroundStyle(severityColor(f.severity)),
                                 ui::Text(f.detail).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())})
                         .textSelection(true)});
}

// NXDOMAIN is orange and not red because it is what a blocked domain should give; whether it is
// right for this one depends on the expectation printed below it. Errors and timeouts share the
// red at the end.
ui::ShapeStyle outcomeColor(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::resolved: return ui::Color::green();
    case OutcomeKind::nxdomain: return ui::Color::orange();
    case OutcomeKind::running: return ui::ShapeStyle::secondary();
    case OutcomeKind::error:
    case OutcomeKind::timeout: break;
  }
  return ui::Color::red();
}

ui::View probeRow(const FilterDNSProbe &p) {
  const bool running = p.outcome.kind == OutcomeKind::running;
  // The spinner takes the place of the time while the probe runs. Both arguments of either() are
  // built in any case, so p.ms is read even before there is a result to time.
  return ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                    {ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                {ui::Text(p.domain).font(ui::Font::callout().monospaced()), ui::Spacer(),
                                 ui::either(running, ui::ProgressView().controlSize(ui::ControlSize::small),
                                            ui::Text(QStringLiteral("%1 ms").arg(p.ms))
                                                .font(ui::Font::caption2().monospaced())
                                                .foregroundStyle(ui::ShapeStyle::secondary()))}),
                     ui::Text(p.outcome.displayText())
                         .font(ui::Font::caption())
                         .fontWeight(ui::Font::Weight::medium)
                         .foregroundStyle(outcomeColor(p.outcome.kind)),
                     ui::Text(QStringLiteral("expected: ") + p.expectation)
                         .font(ui::Font::caption2())
                         .foregroundStyle(ui::ShapeStyle::secondary())})
      .textSelection(true);
}

ui::View doctorRow(const QString &label, const QString &value) { return diagnosticsValueRow(label, value, false); }

ui::View doctorNote(const QString &text) {
  return ui::Text(text).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary());
}

ui::View footnoteError(const QString &text) {
  return ui::Text(text).font(ui::Font::footnote()).foregroundStyle(ui::Color::red()).textSelection(true);
}

ui::Views tunnelRows(const NetworkFilterController &controller) {
  // A copy that can be read is reported as present without asking further. Only when the read
  // gives nothing is the status fetched, so that its code can be shown: a status of -5 reads
  // "MISSING (keyring -5)", and no status gives plain "MISSING".
  const QString keychain = [] {
    if (FilterDeviceID::readKeychain()) return QStringLiteral("present");
    const std::optional<qint32> status = FilterDeviceID::keychainStatus();
    return status ? QStringLiteral("MISSING (keyring %1)").arg(*status) : QStringLiteral("MISSING");
  }();
  const auto origin = FilterDeviceID::storedOrigin();
  const QString userId = platform::UserDefaults::standard().string(QString::fromLatin1(FilterAppGroupKeys::kUserId)).value_or(QString());
  // Device and user ids are cut to 13 characters, which suffices to compare them by eye. An id
  // with no stored origin is said to be from before this build, since nothing tells how it was
  // made.
  ui::Views rows{
      doctorRow(QStringLiteral("Run state"), filterRunStateName(controller.runState.get())),
      doctorRow(QStringLiteral("Provider bundle"), NetworkFilterController::filterExtensionBundleIdentifier()),
      doctorRow(QStringLiteral("Device id"), FilterDeviceID::current().left(13)),
      doctorRow(QStringLiteral("Keyring copy"), keychain),
      doctorRow(QStringLiteral("This id came from"), origin ? FilterDoctorView::deviceIdOriginText(origin->first, origin->second)
                                                            : QStringLiteral("before this build (unknown)")),
      doctorRow(QStringLiteral("User id"), userId.isEmpty() ? QStringLiteral("— signed out") : userId.left(13))};
  // The error row exists only while the controller holds an error, so the section is one row
  // shorter when there is none.
  if (const std::optional<QString> error = controller.lastError.get()) rows.push_back(footnoteError(*error));
  return rows;
}

// The two optional values have their own text when unset, "none" for the check-in and a dash for
// the rules version, so neither can be mistaken for a real reading. The debug lines are joined
// into one text so that they can be selected in one go.
ui::Views chromeRows(const BrowserGuardReport &r) {
  // The report's headline names each state; the unchecked one reads "not checked yet" here.
  return {doctorRow(QStringLiteral("Status"), BrowserGuardReport::headline(r.status)),
          doctorRow(QStringLiteral("Chrome running"), r.browserRunning ? QStringLiteral("yes") : QStringLiteral("no")),
          doctorRow(QStringLiteral("Helper installed"), r.nativeHostInstalled ? QStringLiteral("yes") : QStringLiteral("no")),
          doctorRow(QStringLiteral("Last check-in"), r.lastBeat ? diagnosticsTimeText(*r.lastBeat) : QStringLiteral("none")),
          doctorRow(QStringLiteral("Rules version"), r.rulesVersion ? QString::number(*r.rulesVersion) : QStringLiteral("—")),
          ui::Text(r.debugLines().join(u'\n')).font(ui::Font::caption2().monospaced()).textSelection(true)};
}

// The button does not unenroll anything: it stores this status in the model, which makes the
// confirmation dialog in body appear. The status is captured by value because the list it came
// from may be replaced before the press.
ui::View deviceRow(const FilterDeviceStatus &status, const std::shared_ptr<FilterDoctorModel> &m) {
  const QString name = deviceStatusName(status);
  // The symbol comes from a platform resolved from both the reported platform and the device id.
  // The label is green or red by deviceStatusReadsOn, the same rule the developer overlay uses for
  // its "on" and "off".
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::Image::system(filterPlatformSymbol(resolvedFilterPlatform(status.platform, status.deviceId))).foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::VStack(ui::HorizontalAlignment::leading(), 1.0,
                                {ui::Text(name + QStringLiteral(" · ") + status.deviceId.left(6)).font(ui::Font::callout()),
                                 ui::Text(status.label())
                                     .font(ui::Font::caption2())
                                     .foregroundStyle(deviceStatusReadsOn(status.latestKind) ? ui::Color::green()
                                                                                                       : ui::Color::red())}),
                     ui::Spacer(),
                     ui::Button([m, status] { m->deviceToUnenroll.set(status); },
                                ui::Image::system(QStringLiteral("person.fill.xmark")), ui::ButtonRole::destructive)
                         .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::borderless, VTHaptics::Feel::tap))
                         .accessibilityLabel(QStringLiteral("Unenroll ") + name)
                         .accessibilityIdentifier(QStringLiteral("doctor-unenroll-") + status.deviceId)});
}

ui::Views devicesList(const std::vector<FilterDeviceStatus> &statuses, const std::shared_ptr<FilterDoctorModel> &m) {
  if (statuses.empty()) return {doctorNote(QStringLiteral("No devices on this account yet."))};
  ui::Views rows;
  // Rows are keyed by the full device id, as the name and the six characters shown need not be
  // unique.
  for (const FilterDeviceStatus &s : statuses) rows.push_back(deviceRow(s, m).id(s.deviceId));
  return rows;
}

// Shows the provider's own account of itself, or one note on why there is none.
ui::Views providerLiveRows(const FilterDoctorModel &m) {
  const std::optional<FilterDiagSnapshot> snapshot = m.snapshot.get();
  // The order of the tests matters. A filter that is not on explains the silence by itself, so it
  // is checked before providerUnreachable; only when neither holds is the answer merely still
  // awaited.
  if (!snapshot)
    return {doctorNote(m.controller().runState.get() != FilterRunState::on ? QStringLiteral("Filter is off — no provider process.")
                 : m.providerUnreachable.get()                       ? QStringLiteral("No response from the provider.")
                                                                     : QStringLiteral("Waiting for the provider…"))};
  const FilterDiagSnapshot &p = *snapshot;
  ui::Views rows{doctorRow(QStringLiteral("Total packets seen"), QString::number(p.totalPackets))};
  // Walking the fixed verdict list, not the counts map, keeps the rows in the same order from one
  // snapshot to the next. Verdicts that are absent or zero get no row, and find() is used because
  // looking up must not add an entry.
  for (FilterDiagEvent::Verdict v : FilterDiagEvent::kAllVerdicts) {
    const auto it = p.counts.find(rawValue(v));
    if (it != p.counts.end() && it->second > 0) rows.push_back(doctorRow(rawValue(v), QString::number(it->second)));
  }
  rows.push_back(doctorRow(QStringLiteral("Loaded blocked / allow"), QStringLiteral("%1 / %2").arg(p.loadedBlockedCount).arg(p.loadedAllowCount)));
  rows.push_back(doctorRow(QStringLiteral("Config source"), p.configSource));
  rows.push_back(doctorRow(QStringLiteral("Daemon reads shared folder"), p.appGroupReadable ? QStringLiteral("yes") : QStringLiteral("NO")));
  rows.push_back(doctorRow(QStringLiteral("Upstream resolver"), p.upstreamResolver));
  if (p.startedAt) rows.push_back(doctorRow(QStringLiteral("Up since"), diagnosticsTimeText(*p.startedAt)));
  return rows;
}

// Reads the heartbeat that the provider leaves behind, which still says something when the live
// answer above is missing. The caller passes the time, so the age is measured against the moment
// of the render.
ui::Views beaconRows(const std::optional<FilterTunnelHeartbeat> &beacon, platform::Date now) {
  if (!beacon) return {doctorNote(QStringLiteral("No beacon — the provider has not run since this build was installed."))};
  const FilterTunnelHeartbeat &b = *beacon;
  // The age is compared as a fraction and printed in whole seconds: 29.9 shows "29s" and alive,
  // while 30.0 shows "30s" and stale.
  const double age = now.timeIntervalSince(b.at);
  // This is the time from start to the last beat, not to now, and it never goes below zero. With a
  // start 40 seconds before the beat and no packets, the packets row ends in "(40s)", which tells
  // how long nothing has arrived.
  const qint64 up = std::max<qint64>(0, qint64(b.at.timeIntervalSince(b.upSince)));
  // An unset count prints a dash, which keeps "not reported" apart from a reported zero.
  auto count = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QStringLiteral("—"); };
  return {doctorRow(QStringLiteral("Beat age"), QString::number(qint64(age)) +
                                                   (age < 30 ? QStringLiteral("s — provider alive") : QStringLiteral("s — STALE, provider is gone"))),
          doctorRow(QStringLiteral("Packets reaching the tunnel"),
                   b.totalPackets != 0 ? QString::number(b.totalPackets)
                                       : QStringLiteral("0 — NOTHING is reaching it (%1s)").arg(up)),
          doctorRow(QStringLiteral("Up since"), diagnosticsTimeText(b.upSince)),
          doctorRow(QStringLiteral("Capturing"), b.capturing ? QStringLiteral("yes") : QStringLiteral("no")),
          doctorRow(QStringLiteral("Reads delivered"),
                   count(b.readCallbacks) + QStringLiteral(" callback(s), ") + count(b.readEmptyCallbacks) + QStringLiteral(" empty"))};
}

// The log is read from storage on each render and combined with the snapshot, which may be empty,
// so lines can show up even when the provider does not answer.
ui::Views tunnelLogRows(const std::optional<FilterDiagSnapshot> &snapshot) {
  const std::vector<QString> lines = doctorTunnelLog(readProviderLog(), snapshot);
  if (lines.empty()) return {doctorNote(QStringLiteral("Nothing yet — the provider hasn't written a line since this build was installed."))};
  ui::Views rows;
  for (const QString &l : lines) rows.push_back(ui::Text(l).font(ui::Font::caption2().monospaced()).textSelection(true));
  return rows;
}

// Describes the block set saved on this device, whereas the provider section shows the counts that
// the running provider reports as loaded. Comparing the two helps to tell a saving problem from a
// loading one.
ui::Views configRows() {
  const FilterBlockSet set = loadFilterBlockSet(filterAppGroupDefaults());
  QStringList bundles;
  for (const QString &id : set.enabledBundleIds) bundles << id;
  // The count is filled in before the bundle ids are appended, so a percent sign in an id could
  // not be taken for a placeholder.
  return {doctorRow(QStringLiteral("Blocked domains"),
                    QStringLiteral("%1 (bundles: ").arg(set.blockedDomains().size()) +
                        (bundles.isEmpty() ? QStringLiteral("—") : bundles.join(QStringLiteral(", "))) + u')'),
          doctorRow(QStringLiteral("Allow list"), QStringLiteral("%1 user-added + %2 this app's own")
                                                      .arg(set.allowedDomains.size())
                                                      .arg(alwaysAllowedDomains().size())),
          doctorRow(QStringLiteral("Adult filter"), set.adultFilterEnabled ? QStringLiteral("on (upstream resolver)") : QStringLiteral("off")),
          doctorRow(QStringLiteral("VPN filter"),
                    set.vpnFilterEnabled ? QStringLiteral("on (32 domains + 18 resolver IPs)") : QStringLiteral("off"))};
}

ui::Views uptimeEventRows(const std::optional<QString> &error) {
  const std::vector<FilterUptimeEvent> buffered = loadBufferedFilterEvents(filterAppGroupDefaults());
  QStringList kinds;
  // Shows the last six buffered events, oldest first. With 10 buffered the loop starts at 4 and
  // covers 4 to 9; with 3 it starts at 0. Taking the smaller of 6 and the size keeps the unsigned
  // subtraction from wrapping round.
  for (size_t i = buffered.size() - std::min<size_t>(6, buffered.size()); i < buffered.size(); ++i)
    kinds << rawValue(buffered[i].kind);
  ui::Views rows{doctorRow(QStringLiteral("Buffered (awaiting upload)"),
                           kinds.isEmpty() ? QStringLiteral("none") : kinds.join(QStringLiteral(", ")))};
  if (error) rows.push_back(footnoteError(*error));
  return rows;
}

// These wrappers take the model by value, so the coroutine frame holds a reference of its own and
// the model lives until the work ends, even if the page is closed. A capturing lambda used as the
// coroutine would not give that, as its captures go with the lambda.
QCoro::Task<> runSelfTest(std::shared_ptr<FilterDoctorModel> model) { co_await model->runSelfTest(); }
QCoro::Task<> restartTunnel(std::shared_ptr<FilterDoctorModel> model) { co_await model->restartTunnel(); }
QCoro::Task<> copyReport(std::shared_ptr<FilterDoctorModel> model) { co_await model->copyFullReport(); }
QCoro::Task<> appearDoctor(std::shared_ptr<FilterDoctorModel> model) { co_await model->appear(); }

}  // namespace

// Joins how the id came about with the date and the short time at which it did. There is no
// default case, so an origin added later needs its own text here, or the result would start with
// the comma.
QString FilterDoctorView::deviceIdOriginText(FilterDeviceID::Origin origin, platform::Date at) {
  QString text;
  switch (origin) {
    case FilterDeviceID::Origin::restoredFromKeychain: text = QStringLiteral("restored from keyring"); break;
    case FilterDeviceID::Origin::mintedFromHardwareAnchor: text = QStringLiteral("new — derived from this device"); break;
    case FilterDeviceID::Origin::mintedRandom: text = QStringLiteral("new — nothing to restore from"); break;
  }
  using platform::DateFormat::Style;
  return text + QStringLiteral(", ") + platform::DateFormat::styled(at, Style::medium, Style::shortStyle);
}

ui::View FilterDoctorView::body(ui::Context &ctx) const {
  // A model passed in is used as it is; otherwise the context supplies one bound to the shared
  // controller. What follows goes through m, and the controller is reached through it too, so the
  // page never mixes two controllers.
  const std::shared_ptr<FilterDoctorModel> m =
      model ? model : ctx.stateObject<FilterDoctorModel>([] { return new FilterDoctorModel(NetworkFilterController::shared()); });
  ctx.observe(*m);
  // The run state, last error and heartbeat belong to the controller, not the model, so it has to
  // be observed separately for the sections built on them to follow its changes.
  ctx.observe(m->controller());
  FilterUptimeService &uptime = FilterUptimeService::shared();
  ctx.observe(uptime);
  BrowserGuardService &guard = BrowserGuardService::shared();
  ctx.observe(guard);

  // The findings are worked out again on each render and shown in the order the model gives them.
  ui::Views triage;
  for (const FilterDoctorFinding &f : m->findings()) triage.push_back(findingRow(f));

  // The probing flag both changes the title and disables the button, so a second self-test cannot
  // be started from here while one is running.
  ui::Views selfTest{ui::Button(m->probing.get() ? QStringLiteral("Testing…") : QStringLiteral("Run DNS self-test"),
                                QStringLiteral("waveform.badge.magnifyingglass"),
                                [m] { platform::detach(runSelfTest(m)); })
                         .disabled(m->probing.get())};
  for (const FilterDNSProbe &p : m->probes.get()) selfTest.push_back(probeRow(p).id(p.domain));
  // The text lives in the model and not in the field, so the return key and the Probe button act
  // on the same string.
  const ui::Binding<QString> field([m] { return m->customDomain.get(); }, [m](const QString &v) { m->customDomain.set(v); });
  // The button stays disabled while the field is empty or holds only white space.
  selfTest.push_back(ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                {ui::View(ui::TextField(QString(), field, QStringLiteral("probe any domain…")))
                                     .font(ui::Font::callout().monospaced())
                                     .onSubmit([m] { m->probeCustomDomain(); }),
                                 ui::Button(QStringLiteral("Probe"), [m] { m->probeCustomDomain(); })
                                     .disabled(m->customDomain.get().trimmed().isEmpty())}));

  const ui::Views buttons{
      ui::Button(QStringLiteral("Restart tunnel"), QStringLiteral("arrow.clockwise.circle"),
                 [m] { platform::detach(restartTunnel(m)); }),
      ui::Button(m->copied.get() ? QStringLiteral("Copied ✓") : QStringLiteral("Copy full report"),
                 QStringLiteral("doc.on.doc"), [m] { platform::detach(copyReport(m)); })};

  // The sections run from conclusions to evidence: the triage on top is drawn from the states
  // listed below it. The beacon section is handed the current time here, so its age moves on only
  // when the page is rendered again. Appearing starts a detached task on the model, and
  // disappearing calls its counterpart directly.
  return ui::List({ui::Section(QStringLiteral("Triage"), triage,
                               QStringLiteral("Synthesized from the live tunnel, provider, and config state below. "
                                              "Re-evaluates every few seconds.")),
                   ui::Section(QStringLiteral("DNS self-test"), selfTest,
                               QStringLiteral("Resolves through the live system resolver (i.e. through the tunnel when "
                                              "it's on). A blocked domain should fail FAST with NXDOMAIN; an allowed one "
                                              "should resolve. A timeout means the query died in the tunnel — the "
                                              "blocks-everything signature.")),
                   ui::Section(QStringLiteral("Tunnel"), tunnelRows(m->controller())),
                   ui::Section(QStringLiteral("Provider (live IPC)"), providerLiveRows(*m)),
                   ui::Section(QStringLiteral("Provider (beacon — no IPC needed)"),
                               beaconRows(m->controller().tunnelLiveness.get(), platform::Clock::now())),
                   ui::Section(QStringLiteral("Tunnel log (newest first)"), tunnelLogRows(m->snapshot.get()),
                               QStringLiteral("Written by the provider itself. “Copy full report” carries the last 220 lines.")),
                   ui::Section(QStringLiteral("Config (this device)"), configRows()),
                   ui::Section(QStringLiteral("Vantry in Chrome"), chromeRows(guard.report.get()),
                               QStringLiteral("On/off only — the extension is not locked. Copy the full report to paste a check-in.")),
                   ui::Section(QStringLiteral("Uptime events"), uptimeEventRows(uptime.errorMessage.get())),
                   ui::Section(QStringLiteral("Devices — unenroll (temporary)"), devicesList(uptime.deviceStatuses.get(), m)),
                   ui::Section(QString(), buttons,
                               QStringLiteral("The report snapshots every section above as text — paste it into a bug "
                                              "report or chat."))})
      .navigationTitle(QStringLiteral("Filter Doctor"))
      .confirmationDialog(
          QStringLiteral("Unenroll this device?"),
          // Presenting changes nothing; any dismissal clears the choice.
          ui::Binding<bool>([m] { return m->deviceToUnenroll.get().has_value(); },
                            [m](const bool &shown) {
                              // Clearing here may come before the button's action runs. The
                              // Unenroll button therefore carries a copy of the choice taken when
                              // the dialog was built, and passes that on instead of reading the
                              // model again.
                              if (!shown) m->deviceToUnenroll.set(std::nullopt);
                            }),
          {ui::AlertButton{QStringLiteral("Unenroll"), ui::ButtonRole::destructive, [m, shown = m->deviceToUnenroll.get()] { m->unenroll(shown); }, {}},
           ui::AlertButton{QStringLiteral("Cancel"), ui::ButtonRole::cancel, [m] { m->deviceToUnenroll.set(std::nullopt); }, {}}},
          QStringLiteral("Removes the device and its entire filter history from your account and your friends' view. "
                         "Temporary — this is the known “drop a device to look green” hole."))
      .onAppear([m] { platform::detach(appearDoctor(m)); })
      .onDisappear([m] { m->disappear(); });
}

}  // namespace vantry
