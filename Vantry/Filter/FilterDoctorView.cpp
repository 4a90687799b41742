/*
 * Builds the Filter Doctor page as a list of three sections: triage findings, a DNS self-test and
 * two action buttons. The free functions turn one finding or one probe into a row, and body puts
 * the rows together from the model's values at that moment. Taps go back to the model, the longer
 * jobs as detached coroutines, and body observes the model and its controller to follow what
 * changes. Polling is tied to the page's visibility, started when it appears and stopped when it
 * disappears.
 */
#include "FilterDoctorView.h"

#include "FilterDoctorModel.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {

namespace {

using Severity = FilterDoctorFinding::Severity;
using OutcomeKind = FilterDNSProbe::Outcome::Kind;

// The switch has no default, so a compiler that checks enum switches can point out a severity
// added later. Info leaves the switch and takes the neutral secondary style, as would a value
// outside the enum.
ui::ShapeStyle severityColor(Severity s) {
  switch (s) {
    case Severity::bad: return ui::Color::red();
    case Severity::warn: return ui::Color::orange();
    case Severity::ok: return ui::Color::green();
    case Severity::info: break;
  }
  return ui::ShapeStyle::secondary();
}

// Keeps the same case split as severityColor, since findingRow pairs the two: a new severity needs
// an entry in both, or it shows as plain info.
QString severitySymbol(Severity s) {
  switch (s) {
    case Severity::bad: return QStringLiteral("xmark.octagon.fill");
    case Severity::warn: return QStringLiteral("exclamationmark.triangle.fill");
    case Severity::ok: return QStringLiteral("checkmark.circle.fill");
    case Severity::info: break;
  }
  return QStringLiteral("info.circle.fill");
}

// The symbol and the title share the severity's colour while the detail stays secondary. Aligning
// on the first text baseline keeps the symbol beside the title when the detail wraps over several
// lines.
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

// NXDOMAIN gets orange rather than red because it is the answer a blocked domain should give.
// Error and timeout both leave the switch for red. The colour depends on the outcome alone, which
// is why probeRow also prints what was expected.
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
  // Picks between the spinner and the elapsed time. Both views are built before either() is
  // called, so the time text is made from p.ms even while the probe runs.
  const bool running = p.outcome.kind == OutcomeKind::running;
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

// These three wrappers take the shared pointer by value, so the coroutine frame owns a reference
// and the model lives until the awaited work ends, even if the page has gone. A coroutine lambda
// with a capture would not give this: its captures live in the lambda object, not in the frame.
QCoro::Task<> runSelfTest(std::shared_ptr<FilterDoctorModel> model) { co_await model->runSelfTest(); }
QCoro::Task<> restartTunnel(std::shared_ptr<FilterDoctorModel> model) { co_await model->restartTunnel(); }
QCoro::Task<> copyReport(std::shared_ptr<FilterDoctorModel> model) { co_await model->copyFullReport(); }

}  // namespace

ui::View FilterDoctorView::body(ui::Context &ctx) const {
  // A model handed to the view wins. Otherwise the context supplies one, made by the lambda around
  // the shared controller. The buttons and the polling act on this object after body has returned,
  // so it has to outlast a single call.
  const std::shared_ptr<FilterDoctorModel> m =
      model ? model : ctx.stateObject<FilterDoctorModel>([] { return new FilterDoctorModel(NetworkFilterController::shared()); });
  // The controller is observed as well as the model, so a change published only by the controller
  // also reaches this page.
  ctx.observe(*m);
  ctx.observe(m->controller());

  ui::Views triage;
  for (const FilterDoctorFinding &f : m->findings()) triage.push_back(findingRow(f));

  // The label and the disabled state read the same flag, so "Testing…" is shown exactly when the
  // button can't start a second run.
  ui::Views selfTest{ui::Button(m->probing.get() ? QStringLiteral("Testing…") : QStringLiteral("Run DNS self-test"),
                                QStringLiteral("waveform.badge.magnifyingglass"),
                                [m] { platform::detach(runSelfTest(m)); })
                         .disabled(m->probing.get())};
  // Rows follow the order of the probes, and the domain identifies each row, so a probe that goes
  // from running to finished keeps its identity.
  for (const FilterDNSProbe &p : m->probes.get()) selfTest.push_back(probeRow(p).id(p.domain));
  // The text lives in the model and not in the view, so it survives body being run again. Both
  // closures hold their own reference to the model.
  const ui::Binding<QString> field([m] { return m->customDomain.get(); }, [m](const QString &v) { m->customDomain.set(v); });
  // Return and the Probe button lead to the same call, but only the button is disabled for blank
  // text such as "  ". The model can therefore be asked to probe with a blank field.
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

  return ui::List({ui::Section(QStringLiteral("Triage"), triage,
                               QStringLiteral("Synthesized from the live tunnel, provider, and config state below. "
                                              "Re-evaluates every few seconds.")),
                   ui::Section(QStringLiteral("DNS self-test"), selfTest,
                               QStringLiteral("Resolves through the live system resolver (i.e. through the tunnel when "
                                              "it's on). A blocked domain should fail FAST with NXDOMAIN; an allowed one "
                                              "should resolve. A timeout means the query died in the tunnel — the "
                                              "blocks-everything signature.")),
                   ui::Section(QString(), buttons,
                               QStringLiteral("The report snapshots every section above as text — paste it into a bug "
                                              "report or chat."))})
      .navigationTitle(QStringLiteral("Filter Doctor"))
      .onAppear([m] {
        platform::notBuiltYet("FilterDoctorView (tunnel, provider, beacon, log, config, browser guard, uptime and devices sections)");
        // Must stay paired with stopPolling below. Both closures hold the model, so it still
        // exists when the page disappears.
        m->startPolling();
      })
      .onDisappear([m] { m->stopPolling(); });
}

}  // namespace vantry
