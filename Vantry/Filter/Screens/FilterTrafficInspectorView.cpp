#include "FilterTrafficInspectorView.h"

#include "FilterDevOverlay.h"
#include "FilterDiagnosticsRows.h"
#include "FilterEnforcedStateView.h"
#include "Filter/FilterRouteProbe.h"
#include "Filter/FilterTrafficInspectorModel.h"
#include "Filter/NetworkFilterController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

namespace {

using Verdict = FilterDiagEvent::Verdict;

ui::ShapeStyle verdictColor(Verdict v) {
  switch (v) {
    case Verdict::blocked: return ui::Color::orange();
    case Verdict::forwarded:
    case Verdict::captured: return ui::Color::blue();
    case Verdict::answered: return ui::Color::green();
    case Verdict::droppedNonDNS:
    case Verdict::droppedIPv6: return ui::Color::gray();
    case Verdict::noReply:
    case Verdict::parseFail: break;
  }
  return ui::Color::red();
}

ui::View inspectorRow(const QString &label, const QString &value) { return diagnosticsValueRow(label, value, true); }

ui::View captionText(const QString &text) {
  return ui::Text(text).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary());
}

ui::Views providerSections(const std::optional<FilterDiagSnapshot> &snapshot, const std::optional<QString> &ipcError,
                           bool on) {
  ui::Views sections;
  if (!snapshot) {
    ui::Views noReply{
        ui::Text(on ? QStringLiteral("NO REPLY from the provider") : QStringLiteral("Provider not running (filter is off)"))
            .font(ui::Font::footnote())
            .fontWeight(ui::Font::Weight::semibold)
            .foregroundStyle(on ? ui::ShapeStyle(ui::Color::red()) : ui::ShapeStyle::secondary()),
        captionText(on ? QStringLiteral("The tunnel session exists but the provider isn't answering IPC — a wedged or "
                                        "zombie provider. The network checks above tell you whether it's also eating DNS.")
                       : QStringLiteral("Turn the filter on to see live traffic and the enforced state."))};
    if (ipcError)
      noReply.push_back(ui::Text(*ipcError).font(ui::Font::caption().monospaced()).foregroundStyle(ui::Color::red()).textSelection(true));
    sections.push_back(ui::Section(QStringLiteral("Provider (over IPC)"),
                                   {ui::VStack(ui::HorizontalAlignment::leading(), 4.0, noReply)}));
    return sections;
  }
  const FilterDiagSnapshot &p = *snapshot;
  ui::Views provider{inspectorRow(QStringLiteral("Total packets seen"), QString::number(p.totalPackets)),
                     inspectorRow(QStringLiteral("Loaded blocked / allow"),
                              QStringLiteral("%1 / %2").arg(p.loadedBlockedCount).arg(p.loadedAllowCount)),
                     inspectorRow(QStringLiteral("Config source"), p.configSource),
                     inspectorRow(QStringLiteral("Capturing (learn)"), p.capturing ? QStringLiteral("yes") : QStringLiteral("no")),
                     inspectorRow(QStringLiteral("Daemon reads shared folder"),
                              p.appGroupReadable ? QStringLiteral("yes ✅") : QStringLiteral("NO ❌ — using providerConfig")),
                     inspectorRow(QStringLiteral("Upstream resolver"), p.upstreamResolver)};
  if (p.upstreamFailureStreak)
    provider.push_back(inspectorRow(QStringLiteral("Upstream failure streak"),
                                *p.upstreamFailureStreak == 0
                                    ? QStringLiteral("0 ✅")
                                    : QString::number(*p.upstreamFailureStreak) + QStringLiteral(" ⚠️ (fails open at 12)")));
  if (p.startedAt) provider.push_back(inspectorRow(QStringLiteral("Up since"), diagnosticsTimeText(*p.startedAt)));
  sections.push_back(ui::Section(QStringLiteral("Provider (over IPC)"), provider));

  ui::Views enforcing;
  if (p.enforcedBlockedDomains && p.enforcedAllowedDomains) {
    enforcing = {inspectorRow(QStringLiteral("Adult sites"), p.enforcedAdultFilter.value_or(false) ? QStringLiteral("blocking (upstream)")
                                                                                                : QStringLiteral("NOT blocking")),
                 inspectorRow(QStringLiteral("VPNs & private DNS"),
                          p.enforcedVPNFilter.value_or(false) ? QStringLiteral("blocking") : QStringLiteral("NOT blocking")),
                 inspectorRow(QStringLiteral("Blocked domains (live)"), QString::number(p.enforcedBlockedDomains->size())),
                 inspectorRow(QStringLiteral("Allowed domains (live)"), QString::number(p.enforcedAllowedDomains->size())),
                 ui::NavigationLink(std::function<ui::View()>(
                                        [] { return ui::View(FilterEnforcedStateView(NetworkFilterController::shared())); }),
                                    ui::Label(QStringLiteral("Full enforced lists"), QStringLiteral("shield.lefthalf.filled"))
                                        .font(ui::Font::callout()))};
  } else {
    enforcing = {captionText(QStringLiteral(
        "This provider build doesn't report its enforced state yet — rebuild the filter to get it."))};
  }
  sections.push_back(ui::Section(QStringLiteral("Enforcing right now"), enforcing));

  if (!p.counts.empty()) {
    ui::Views counts;
    for (Verdict v : FilterDiagEvent::kAllVerdicts) {
      const auto it = p.counts.find(rawValue(v));
      if (it == p.counts.end() || it->second <= 0) continue;
      counts.push_back(ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                  {ui::Label(rawValue(v), QStringLiteral("circle.fill"))
                                       .font(ui::Font::caption())
                                       .foregroundStyle(verdictColor(v)),
                                   ui::Spacer(),
                                   ui::Text(QString::number(it->second))
                                       .font(ui::Font::footnote().monospaced())
                                       .fontWeight(ui::Font::Weight::semibold)}));
    }
    sections.push_back(ui::Section(QStringLiteral("Verdict counts"), counts));
  }

  ui::Views traffic;
  if (p.events.empty())
    traffic.push_back(captionText(on ? QStringLiteral("No packets reached the provider yet. If this stays empty while "
                                                      "browsing, DNS isn't being routed into the tunnel.")
                                     : QStringLiteral("Filter off.")));
  for (auto it = p.events.rbegin(); it != p.events.rend(); ++it)
    traffic.push_back(
        ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                   {ui::Circle().fill(verdictColor(it->verdict)).frame(8, 8),
                    ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                               {ui::Text(it->label).font(ui::Font::callout().monospaced()),
                                ui::Text(it->detail).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary())}),
                    ui::Spacer(),
                    ui::VStack(ui::HorizontalAlignment::trailing(), 2.0,
                               {ui::Text(rawValue(it->verdict))
                                    .font(ui::Font::caption2())
                                    .fontWeight(ui::Font::Weight::semibold)
                                    .foregroundStyle(verdictColor(it->verdict)),
                                ui::Text(diagnosticsTimeText(it->at)).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary())})})
            .textSelection(true)
            .id(it->id));
  sections.push_back(ui::Section(QStringLiteral("Traffic — %1 shown, newest first").arg(p.events.size()), traffic));
  return sections;
}

}  // namespace

ui::View FilterTrafficInspectorView::body(ui::Context &ctx) const {
  const std::shared_ptr<FilterTrafficInspectorModel> m =
      model ? model
            : ctx.stateObject<FilterTrafficInspectorModel>(
                  [] { return new FilterTrafficInspectorModel(NetworkFilterController::shared()); });
  ctx.observe(*m);
  NetworkFilterController &controller = m->controller();
  ctx.observe(controller);
  const bool on = controller.runState.get() == FilterRunState::on;

  const ui::Views actions{
      ui::Button([m] { m->copyFullReport(); },
                 ui::Label(m->justCopied.get() ? QStringLiteral("Copied") : QStringLiteral("Copy full report"),
                           m->justCopied.get() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"))
                     .frameMaxWidth())
          .buttonStyle(ui::BorderedProminentButtonStyle()),
      ui::Button([m] { m->toggleFilter(); },
                 ui::Label(on ? QStringLiteral("Turn filter OFF") : QStringLiteral("Turn filter ON"),
                           on ? QStringLiteral("stop.circle.fill") : QStringLiteral("play.circle.fill"))
                     .frameMaxWidth())
          .tint(on ? ui::Color::red() : ui::Color::green()),
      ui::NavigationLink(std::function<ui::View()>([c = &controller] { return ui::View(FilterDevOverlay{{}, c}); }),
                         ui::Label(QStringLiteral("All filter internals"), QStringLiteral("ladybug")))};
  const bool copiedNow = m->justCopied.get();
  const ui::View toolbarButtons = ui::HStack(
      ui::VerticalAlignment::center(), 12.0,
      {ui::Button([m] { m->copyFullReport(); },
                  ui::Image::system(copiedNow ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc")))
           .accessibilityLabel(QStringLiteral("Copy full report")),
       ui::Button([m] { m->togglePolling(); },
                  ui::Image::system(m->polling.get() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")))
           .accessibilityLabel(m->polling.get() ? QStringLiteral("Pause live updates") : QStringLiteral("Resume live updates")),
       ui::Button([m] { m->clearDiagnostics(); }, ui::Image::system(QStringLiteral("trash")))
           .accessibilityLabel(QStringLiteral("Clear diagnostics"))});

  ui::Views status{inspectorRow(QStringLiteral("Run state"), filterRunStateName(controller.runState.get()))};
  for (const auto &[label, value] : controller.statusRows()) status.push_back(inspectorRow(label, value));
  status.push_back(inspectorRow(QStringLiteral("App build"), m->buildStamp));
  if (const std::optional<QString> error = controller.lastError.get())
    status.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                                {captionText(QStringLiteral("Filter error")),
                                 ui::Text(*error).font(ui::Font::footnote()).foregroundStyle(ui::Color::red()).textSelection(true)}));

  ui::Views checks;
  if (m->checks.get().empty())
    checks.push_back(ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                {ui::when(m->checksRunning.get(), ui::ProgressView().controlSize(ui::ControlSize::small)),
                                 captionText(m->checksRunning.get() ? QStringLiteral("Probing the network…")
                                                                    : QStringLiteral("No results yet"))}));
  for (const NetworkFilterController::NetCheck &c : m->checks.get())
    checks.push_back(ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                                {ui::Image::system(!c.pass ? QStringLiteral("info.circle")
                                                   : *c.pass ? QStringLiteral("checkmark.circle.fill")
                                                             : QStringLiteral("xmark.circle.fill"))
                                     .font(ui::Font::caption())
                                     .foregroundStyle(!c.pass ? ui::ShapeStyle::secondary()
                                                      : *c.pass ? ui::ShapeStyle(ui::Color::green())
                                                                : ui::ShapeStyle(ui::Color::red())),
                                 ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                            {ui::Text(c.name).font(ui::Font::caption()),
                                             ui::Text(c.outcome).font(ui::Font::footnote().monospaced())})
                                     .textSelection(true)}));
  const ui::View checksHeader =
      ui::HStack(ui::VerticalAlignment::center(), 8.0,
                 {ui::Text(QStringLiteral("Network checks (from the app, no provider needed)")), ui::Spacer(),
                  ui::Button([m] { m->runChecks(); }, ui::Image::system(QStringLiteral("arrow.clockwise")).font(ui::Font::caption()))
                      .buttonStyle(ui::BorderlessButtonStyle())
                      .disabled(m->checksRunning.get())});

  ui::Views sections{ui::Section(actions), ui::Section(QStringLiteral("Status (from the OS)"), status),
                     ui::Section(checksHeader, checks)};
  for (ui::View &s : providerSections(m->snapshot.get(), m->ipcError.get(), on)) sections.push_back(std::move(s));
  return ui::List(sections)
      .navigationTitle(QStringLiteral("Filter · Dev"))
      .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::automatic, toolbarButtons}})
      .onAppear([m] { m->appear(); })
      .onDisappear([m] { m->disappear(); });
}

}  // namespace vantry
