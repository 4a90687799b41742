/*
 * Sets up the home screen and words the small status texts around its lists. body makes the view
 * model, settles how the screen closes and hands both to TobbinView on the themed background. The
 * other methods are static and work from their arguments. The time texts build on one another:
 * lastSyncedText words the age, lastSyncedLine makes a full line of it, and lastSyncedFooter
 * redraws that line on a timer. folderCountText and folderCountCaption split wording from looks in
 * the same way.
 */
#include "HumanShinglesView.h"

#include "ShinglesClipboard.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"
#include "ShinglesViewModel.h"
#include "TobbinView.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"

#include "platform/ui/ControlSize.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <cmath>

namespace shingles {

// `done` leaves the switch and takes the last return, so its text is "Shipped" and not the
// enumerator's name.
QString HumanShinglesView::rawValue(ShingleTab tab) {
  switch (tab) {
    case ShingleTab::queue: return QStringLiteral("Queue");
    case ShingleTab::agent: return QStringLiteral("Agent");
    case ShingleTab::human: return QStringLiteral("Human");
    case ShingleTab::done: break;
  }
  return QStringLiteral("Shipped");
}

// Compares against rawValue itself, so a changed title is read back without a second table. The
// match is exact: "Shipped" gives done, while "Done" and "shipped" give nothing.
std::optional<HumanShinglesView::ShingleTab> HumanShinglesView::tabFromRaw(const QString &raw) {
  for (ShingleTab t : kAllTabs) {
    if (rawValue(t) == raw) return t;
  }
  return std::nullopt;
}

QString HumanShinglesView::rawValue(AddPath path) {
  switch (path) {
    case AddPath::manual: return QStringLiteral("manual");
    case AddPath::audio: return QStringLiteral("audio");
    case AddPath::magic: break;
  }
  return QStringLiteral("magic");
}

ui::View HumanShinglesView::body(ui::Context &ctx) const {
  auto &probe = ScrollPerfProbe::shared();
  if (probe.isRecording) probe.notePanelBuild();
  const ShinglesConfig cfg = config;
  auto viewModel = ctx.stateObject<ShinglesViewModel>([cfg] { return new ShinglesViewModel(cfg); });
  std::function<void()> close = onClose;
  if (!close) {
    const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
    close = [dismiss] { dismiss(); };
  }
  return shinglesThemed(ui::View(TobbinView{{}, viewModel, close, initialTab})
                            .frameMax()
                            .background(ui::View(ShinglesTheme::backgroundGradient()).ignoresSafeArea()));
}

// --- status views

ui::Views HumanShinglesView::statusPlaceholder(const QString &symbol, const QString &title, const QString &message,
                                               bool isError) {
  const ShinglesTheme &t = ShinglesTheme::current();
  ui::View text = ui::Text(message)
                      .font(ui::Font::system(ui::Font::TextStyle::subheadline, ui::Font::Design::serif))
                      .lineSpacing(4)
                      .foregroundStyle(t.textSecondary)
                      .multilineTextAlignment(ui::TextAlignment::center);
  // Just one branch of the conditional runs, so text is moved once. The error branch also needs
  // the bare message, the string to be copied.
  return {ui::Image::system(symbol).font(ui::Font::system(40)).foregroundStyle(t.textSecondary),
          ui::Text(title)
              .font(ui::Font::system(ui::Font::TextStyle::title2, ui::Font::Design::serif))
              .multilineTextAlignment(ui::TextAlignment::center),
          isError ? shinglesCopyableError(std::move(text), message) : std::move(text)};
}

std::optional<QString> HumanShinglesView::lastSyncedText(const std::optional<platform::Date> &lastSyncedAt,
                                                         platform::Date now) {
  if (!lastSyncedAt) return std::nullopt;
  const double elapsed = now.timeIntervalSince(*lastSyncedAt);
  // Written as a negation so that a NaN is caught along with a negative age, as after a clock set
  // back; both read as just updated.
  if (!(elapsed >= 0) || elapsed < 60) return QStringLiteral("just updated");
  // Cuts to whole minutes and does not move on to hours: 119 seconds give "1 minute", 150 give "2
  // minutes", 7200 give "120 minutes".
  const qint64 minutes = qint64(std::trunc(elapsed / 60));
  return QStringLiteral("updated %1 minute%2 ago").arg(minutes).arg(minutes == 1 ? "" : "s");
}

std::optional<QString> HumanShinglesView::lastSyncedText(const ShinglesViewModel &viewModel, platform::Date now) {
  return lastSyncedText(viewModel.lastSyncedAt(), now);
}

QString HumanShinglesView::lastSyncedLine(const std::optional<platform::Date> &lastSyncedAt, platform::Date now) {
  const auto text = lastSyncedText(lastSyncedAt, now);
  if (!text) return QStringLiteral("Not yet updated");
  return text->left(1).toUpper() + text->mid(1);
}

ui::View HumanShinglesView::lastSyncedFooter(ShinglesViewModel &viewModel, LoadErrorPlacement placement) {
  // The closure below runs again on later ticks with this bare pointer, so the view model must
  // outlive the footer.
  ShinglesViewModel *vm = &viewModel;
  // The five-second tick lets the age move on while nothing in the view model changes. Sync state
  // and time are read afresh on each tick, but placement is the copy from this call, so a new
  // banner needs a new footer.
  return ui::TimelineView(ui::TimelineSchedule::periodic(platform::Date::now(), 5), [vm, placement](const ui::TimelineContext &tl) {
           const ShinglesTheme &t = ShinglesTheme::current();
           ui::View status;
           if (vm->isSyncing()) {
             status = ui::HStack(ui::VerticalAlignment::center(), 7,
                                 {ui::ProgressView().controlSize(ui::ControlSize::small), ui::Text(QStringLiteral("Refreshing…"))})
                          .frameMaxWidth();
           } else if (placement.kind == LoadErrorPlacement::Kind::banner) {
             status = shinglesCopyableError(
                 ui::HStack(ui::VerticalAlignment::center(), 7, {ui::Image::system("wifi.slash"), ui::Text(placement.message)}).frameMaxWidth(),
                 placement.message);
           }
           // status is still an empty view when nothing is syncing and there is no banner, which
           // leaves the time line alone.
           return ui::VStack(ui::HorizontalAlignment::center(), 6,
                             {std::move(status), ui::Text(lastSyncedLine(vm->lastSyncedAt(), tl.date)).frameMaxWidth()})
               .font(ui::Font::caption2())
               .foregroundStyle(t.textSecondary)
               .frameMaxWidth()
               .padding(ui::EdgeInsets(7, 0, 7, 0))
               .accessibilityIdentifier(QStringLiteral("shingles-last-synced"));
         });
}

// One file shown and no listing known gives "1 file in folder"; 3 shown of 5 listed gives "3 of 5
// files (2 failed to load)".
QString HumanShinglesView::folderCountText(int listed, std::optional<int> inListing) {
  // A listing that holds fewer files than are shown (items filed here and not
  // uploaded yet) reads as the plain count, never as a negative failure count.
  if (!inListing || *inListing <= listed) return QStringLiteral("%1 file%2 in folder").arg(listed).arg(listed == 1 ? "" : "s");
  return QStringLiteral("%1 of %2 files (%3 failed to load)").arg(listed).arg(*inListing).arg(*inListing - listed);
}

ui::Views HumanShinglesView::folderCountCaption(int listed, std::optional<int> inListing) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const QString text = folderCountText(listed, inListing);
  // Repeats the condition of folderCountText. The two must change together, or the warning sign
  // would stand beside a plain count.
  ui::View caption = !inListing || *inListing <= listed
                         ? ui::View(ui::Text(text).font(ui::Font::caption2()).foregroundStyle(t.textTertiary))
                         : ui::View(ui::Label(text, QStringLiteral("exclamationmark.triangle.fill")).font(ui::Font::caption2()).foregroundStyle(t.warning));
  return {ui::Spacer(), caption.accessibilityIdentifier(QStringLiteral("shingles-folder-count")), ui::Spacer()};
}

}  // namespace shingles
