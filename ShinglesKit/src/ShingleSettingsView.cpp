/*
 * Builds the settings screen and the request figures on it, and puts the same figures into a text
 * report for the clipboard. RequestCounters::stored() copies the saved counters, and the other
 * methods derive text or a colour from that copy, with the time passed in where it matters. body()
 * keeps what changes on screen in context state, which its closures write to cause a redraw. The
 * report is made by a detached coroutine that body() starts and that signals its end through the
 * same state.
 */
#include "ShingleSettingsView.h"

#include "BuildDetailsView.h"
#include "GitHubPATSetupView.h"
#include "ShinglesClipboard.h"
#include "ShinglesCredentialsView.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"
#include "ShinglesViewModel.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AppStorage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace shingles {

namespace {

// Serves as the cap in usedText until a limit above 0 has been stored.
constexpr qint64 kAssumedLimit = 5000;
constexpr qint64 kDangerRemaining = 100;
constexpr qint64 kWarningRemaining = 500;
constexpr qint64 kRejectedTokenLimit = 60;
// In seconds: the least time span billedRateText divides by.
constexpr double kShortestRateWindow = 60;

const QString kDot = QStringLiteral(" \u00B7 ");

// A press moves this to building, and copyDiagnostics moves it on to copied. From copied, another
// press goes straight back to building.
enum class DiagnosticsState { idle, building, copied };

// Gives seconds with their fraction, the unit in which since and rateReset are held.
double secondsSince1970(platform::Date d) { return d.toMSecsSinceEpoch() / 1000.0; }

}  // namespace

RequestCounters RequestCounters::stored() {
  // Read through the observation, so the screen redraws when the client counts.
  const platform::UserDefaults &d = ui::UserDefaultsObservation::shared().defaults();
  // The result is a copy: requests counted later do not change it, so fresh figures need another
  // call. The methods below take 0 or less in rateLimit, and report() does so in rateReset and
  // since, to mean that nothing was recorded.
  RequestCounters c;
  c.total = d.integer(QStringLiteral("ghReqTotal"));
  c.billed = d.integer(QStringLiteral("ghReqBilled"));
  c.treeBilled = d.integer(QStringLiteral("ghTreeBilled"));
  c.readBilled = d.integer(QStringLiteral("ghReadBilled"));
  c.writeBilled = d.integer(QStringLiteral("ghWriteBilled"));
  c.blobHit = d.integer(QStringLiteral("ghBlobHit"));
  c.blobMiss = d.integer(QStringLiteral("ghBlobMiss"));
  c.since = d.doubleValue(QStringLiteral("ghReqSince"));
  c.rateRemaining = d.integer(QStringLiteral("ghRateRemaining"));
  c.rateLimit = d.integer(QStringLiteral("ghRateLimit"));
  c.rateReset = d.doubleValue(QStringLiteral("ghRateReset"));
  return c;
}

// With a stored limit the use is the limit minus what remains: 5000 with 4880 left gives 120. It
// is held at 0 should more remain than the limit. Without a stored limit, the locally counted
// billed requests are shown against the assumed cap. The default locale decides how the digits are
// grouped.
QString RequestCounters::usedText() const {
  const qint64 limit = rateLimit > 0 ? rateLimit : kAssumedLimit;
  const qint64 used = rateLimit > 0 ? std::max<qint64>(0, rateLimit - rateRemaining) : billed;
  const QLocale locale;
  return locale.toString(used) + QStringLiteral(" of ") + locale.toString(limit);
}

ui::Color RequestCounters::usedColor() const {
  const ShinglesTheme &t = ShinglesTheme::current();
  // This test has to come first: without a limit the remaining count means nothing, and a 0 there
  // would show as danger.
  if (rateLimit <= 0) return t.textSecondary;
  // Both bounds are inclusive and the smaller is tested first: 100 left is danger, 101 to 500 is a
  // warning, and 501 is success.
  if (rateRemaining <= kDangerRemaining) return t.danger;
  if (rateRemaining <= kWarningRemaining) return t.warning;
  return t.success;
}

QString RequestCounters::footer() const {
  // Only an exact match changes the note; a limit of 0, meaning none stored, gets the ordinary
  // text.
  return rateLimit == kRejectedTokenLimit ? QStringLiteral("A cap of 60 means the token is invalid or expired.")
                                          : QStringLiteral("Shared by every app using this token.");
}

// Minutes are cut, not rounded: 150 seconds ahead reads "in 2m" and 45 seconds reads "in <1m",
// each followed by the local clock time. A reset time that is reached or past reads "now".
QString RequestCounters::resetText(platform::Date now) const {
  const double d = rateReset - secondsSince1970(now);
  if (d <= 0) return QStringLiteral("now");
  const QString clock =
      QDateTime::fromMSecsSinceEpoch(qint64(rateReset * 1000)).toLocalTime().toString(QStringLiteral("HH:mm"));
  const qint64 minutes = qint64(d / 60);
  if (minutes < 1) return QStringLiteral("in <1m (") + clock + u')';
  return QStringLiteral("in %1m (%2)").arg(minutes).arg(clock);
}

// Projects the billed count to an hour: 30 requests in 600 seconds give 180/hr. A span under a
// minute counts as a full one, so 2 requests in the first 5 seconds read 120/hr and not 1440, and
// a span of zero is never divided by. Call it only with a recorded since, as report() does.
QString RequestCounters::billedRateText(platform::Date now) const {
  const double elapsed = std::max(kShortestRateWindow, secondsSince1970(now) - since);
  return QString::number(qint64(double(billed) / elapsed * 3600)) + QStringLiteral("/hr");
}

// Whole minutes up to 59, then hours and minutes: 135 minutes read "2h 15m ago". Hours are not
// folded into days, so two days read "48h 0m ago". Like the rate, it needs a recorded since.
QString RequestCounters::countingSinceText(platform::Date now) const {
  const qint64 m = qint64((secondsSince1970(now) - since) / 60);
  if (m > 59) return QStringLiteral("%1h %2m ago").arg(m / 60).arg(m % 60);
  return QString::number(m) + QStringLiteral("m ago");
}

// The counters, the probe text, the snapshot and the time all come from the caller, so the text
// describes the moment the caller chose. Parts that rest on an unrecorded time are left out.
QString RequestCounters::report(const ShinglesConfig &config, const QString &probeReport, const QString &snapshot,
                                platform::Date now) const {
  QString out = QStringLiteral("# Shingles diagnostics\n");
  out += QStringLiteral("app: ") + appShortVersion() + QStringLiteral(" (") + appBuildNumber() + u')' + kDot +
         QStringLiteral("commit #") + config.commitCount + kDot + config.currentCommitHash + u'\n';
  out += QStringLiteral("repo: ") + config.githubRepo + u'@' + config.githubBranch + kDot + config.shinglesPath + u'\n';
  out += QStringLiteral("requests this hour: ") + usedText();
  // With no reset time stored, resetText would answer "now", so the part is skipped.
  if (rateReset > 0) out += kDot + QStringLiteral("resets ") + resetText(now);
  out += u'\n';
  // Requests sent but not billed are reported as free: 200 sent and 150 billed give 50. The floor
  // of 0 covers a billed count above the total. The last two arg calls fill only the second
  // literal, because a member call binds tighter than the plus.
  out += QStringLiteral("billed: %1").arg(billed) + kDot + QStringLiteral("sent: %1 (%2 free 304s)\n")
                                                              .arg(total)
                                                              .arg(std::max<qint64>(0, total - billed));
  out += QStringLiteral("tree/read/write: %1/%2/%3").arg(treeBilled).arg(readBilled).arg(writeBilled) + kDot +
         QStringLiteral("blob hit/miss: %1/%2\n").arg(blobHit).arg(blobMiss);
  // A since of 0 would measure from 1970 and make both figures meaningless.
  if (since > 0)
    out += QStringLiteral("billed rate: ") + billedRateText(now) + kDot + QStringLiteral("counting since ") +
           countingSinceText(now) + u'\n';
  out += u'\n';
  out += probeReport + QStringLiteral("\n\n");
  out += snapshot;
  return out;
}

namespace {

const QString kSettingsNavigationTitle = QStringLiteral("Settings");

ui::View sectionHeader(const QString &title) { return shinglesSectionHeader(ui::Text(title)); }

// A form section with an optional header and footer in the tool's look.
ui::View section(const std::optional<QString> &header, ui::Views rows, const std::optional<QString> &footer = {},
                 const QString &footerId = {}) {
  ui::View body = header ? ui::View(ui::Section(sectionHeader(*header), std::move(rows))) : ui::View(ui::Section(std::move(rows)));
  // Without a footer the section goes back bare and footerId is unused; with one, both are wrapped
  // in a column and the identifier goes on the footer text.
  if (!footer) return body;
  return ui::VStack(ui::HorizontalAlignment::leading(), 6.0,
                    {body, ui::Text(*footer)
                               .font(ui::Font::footnote())
                               .foregroundStyle(ShinglesTheme::current().textSecondary)
                               .padding(ui::Edges::horizontal(), 12)
                               .accessibilityIdentifier(footerId)});
}

// The destination is a function that builds the page, so callers capture what it needs by value:
// it may run after body() has returned.
ui::View link(std::function<ui::View()> destination, ui::View label) {
  return ui::NavigationLink(std::move(destination), std::move(label));
}

// The diagnostics report: the snapshot awaited, the rest read as it is built.
QCoro::Task<> copyDiagnostics(std::shared_ptr<ShinglesViewModel> vm, ui::State<DiagnosticsState> state) {
  // The coroutine holds its own shared pointer, which keeps the view model alive across this wait
  // even if the screen closes. The counters, the probe and the time are read after it, so they
  // belong to the finished report and not to the press.
  const QString snapshot = co_await vm->diagnosticsSnapshot();
  const QString report = RequestCounters::stored().report(vm->config, ScrollPerfProbe::shared().reportText(), snapshot,
                                                          platform::Date::now());
  ShinglesClipboard::copyInBackground(report);
  // Leaving the building state is what enables the button again.
  state = DiagnosticsState::copied;
}

}  // namespace

ui::View ShingleSettingsView::body(ui::Context &ctx) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const ui::State<QString> emailInput = ctx.state(QString());
  const ui::State<bool> emailSaved = ctx.state(false);
  const ui::State<DiagnosticsState> diagnostics = ctx.state(DiagnosticsState::idle);
  const ui::State<bool> showPATSetup = ctx.state(false);
  const ui::State<int> patRevision = ctx.state(0);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  // Local copies for the closures below, which capture these instead of this view and so do not
  // depend on its lifetime.
  const std::shared_ptr<ShinglesViewModel> vm = viewModel;
  const ShinglesConfig cfg = config;

  // The revision is read so a token save redraws the status.
  (void)*patRevision;
  const bool tokenConfigured = vm->hasGitHubToken();

  // Runs when the form appears and replaces what the field holds with the stored address, or with
  // an empty text when there is none.
  const auto loadEmail = [emailInput, key = cfg.emailKey] {
    emailInput = platform::UserDefaults::standard().string(key).value_or(QString());
  };
  // Writes under the key that loadEmail reads. Only the stored value is trimmed; the field keeps
  // the text as typed.
  const auto saveEmail = [emailInput, emailSaved, key = cfg.emailKey] {
    platform::UserDefaults::standard().set(key, emailInput->trimmed());
    emailSaved = true;
  };
  // Run by the token setup once it reports a save. The revision's value has no meaning, only the
  // change counts. The sync is detached, so the callback returns without waiting for it.
  const auto tokenSaved = [patRevision, vm] {
    patRevision = *patRevision + 1;
    platform::detach(vm->syncNow());
  };

  // Sections appear in the order they are pushed, so the missing-token warning comes first when
  // there is one.
  ui::Views sections;
  if (!tokenConfigured)
    sections.push_back(section(
        std::nullopt,
        ui::Views{shinglesListRow(ui::Label(QStringLiteral("No PAT configured"), QStringLiteral("exclamationmark.triangle.fill"))
                                      .foregroundStyle(t.warning)
                                      .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                                      .accessibilityIdentifier(QStringLiteral("settings-no-pat"))),
                  shinglesListRow(ui::Button(QStringLiteral("Click to configure"), [showPATSetup] { showPATSetup = true; })
                                      .accessibilityIdentifier(QStringLiteral("settings-configure-pat")))},
        QStringLiteral("Without one, nothing you file leaves this computer.")));

  sections.push_back(section(std::nullopt, ui::Views{shinglesListRow(link(
      [cfg] { return ui::View(ShinglesCredentialsView{{}, cfg.openRouterKeyKey, cfg.patKey}); },
      ui::Label(QStringLiteral("Keys"), QStringLiteral("key.horizontal.fill"))))}));

  sections.push_back(section(
      QStringLiteral("Build"),
      {shinglesListRow(link([cfg] { return ui::View(BuildDetailsView{{}, cfg}); },
                                          ui::HStack({ui::Text(QStringLiteral("Commit #")), ui::Spacer(),
                                                      ui::Text(cfg.commitCount).foregroundStyle(t.textSecondary)}))
                           .accessibilityIdentifier(QStringLiteral("settings-build")))}));

  // The save button applies the same trim as saveEmail, so a field holding only spaces cannot be
  // saved.
  ui::Views emailRows{
      shinglesListRow(ui::TextField(QStringLiteral("Email"), emailInput.binding(), QStringLiteral("you@example.com"))
                          .autocorrectionDisabled()
                          .accessibilityIdentifier(QStringLiteral("settings-email"))),
      shinglesListRow(ui::Button(QStringLiteral("Save Email"), saveEmail)
                          .disabled(emailInput->trimmed().isEmpty())
                          .accessibilityIdentifier(QStringLiteral("settings-save-email")))};
  if (*emailSaved)
    emailRows.push_back(shinglesListRow(ui::Label(QStringLiteral("Saved!"), QStringLiteral("checkmark.circle.fill"))
                                            .foregroundStyle(t.success)
                                            .font(ui::Font::caption())));
  sections.push_back(section(QStringLiteral("Your email"), emailRows, QStringLiteral("Stamped on every shingle you file.")));

  // One copy serves the figure, its colour and the footer, so the three agree within a redraw.
  const RequestCounters counters = RequestCounters::stored();
  const bool building = *diagnostics == DiagnosticsState::building;
  const bool copied = *diagnostics == DiagnosticsState::copied;
  // While building, the label keeps its ordinary wording and gains a spinner; only copied changes
  // the words and the symbol.
  ui::Views buttonLabel{ui::Label(copied ? QStringLiteral("Copied!") : QStringLiteral("Copy diagnostics"),
                                  copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc"))};
  if (building) {
    buttonLabel.push_back(ui::Spacer());
    buttonLabel.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
  }
  sections.push_back(section(
      QStringLiteral("GitHub"),
      {shinglesListRow(ui::HStack({ui::Text(QStringLiteral("Requests this hour")), ui::Spacer(),
                                   ui::Text(counters.usedText()).monospacedDigit().foregroundStyle(counters.usedColor())})
                           .accessibilityElement(ui::AccessibilityChildren::combine)
                           .accessibilityIdentifier(QStringLiteral("settings-requests"))),
       shinglesListRow(ui::Button(
                           [diagnostics, vm] {
                             // Tested here as well as through disabled(), so a second press that
                             // arrives before the redraw starts no second report.
                             if (*diagnostics == DiagnosticsState::building) return;
                             // Set before the coroutine starts: should that run to its end without
                             // pausing, a later write of building would overwrite copied and leave
                             // the button disabled.
                             diagnostics = DiagnosticsState::building;
                             platform::detach(copyDiagnostics(vm, diagnostics));
                           },
                           ui::HStack(ui::VerticalAlignment::center(), 8.0, buttonLabel))
                           .disabled(building)
                           .accessibilityIdentifier(QStringLiteral("settings-copy-diagnostics")))},
      counters.footer(), QStringLiteral("settings-requests-footer")));

  // The setup sheet hangs on the navigation stack and not on the warning section that opens it,
  // because that section is gone from the next build once a token is present.
  return shinglesThemed(
      shinglesSheetBackground(
          ui::NavigationStack(
              shinglesHiddenScrollBackground(ui::Form(sections))
                  .navigationTitle(kSettingsNavigationTitle)
                  .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                            ui::Button(QStringLiteral("Close"), [dismiss] { dismiss(); })
                                                .foregroundStyle(t.icon)
                                                .accessibilityIdentifier(QStringLiteral("settings-close"))}})
                  .onAppear(loadEmail))
              .sheet(showPATSetup.binding(),
                     [key = cfg.patKey, tokenSaved] {
                       return shinglesToolingWindow(GitHubPATSetupView{{}, key, tokenSaved});
                     })));
}

// viewModel is dereferenced here, so it must not be null. It supplies the configuration and is
// also handed on for the sync and the diagnostics.
ui::View shingleSettingsSheet(const std::shared_ptr<ShinglesViewModel> &viewModel) {
  return shinglesToolingWindow(ShingleSettingsView{{}, viewModel->config, viewModel});
}

}  // namespace shingles
