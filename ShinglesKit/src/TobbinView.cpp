/*
 * Builds the mascot's queue window: header, token banner, playful mascot, tab picker and the
 * selected folder's list. Each build reads the observed view model and some local state, and the
 * controls act by changing one or the other. Appearing and changing tab go through one helper,
 * which moves the view model's queue tab and starts a sync. Settings, token setup and item details
 * open as sheets, each driven by its own state, and the mascot's long press opens the dialog that
 * can ship the whole Human list.
 */
#include "TobbinView.h"

#include "GitHubPATSetupView.h"
#include "ShingleDetailView.h"
#include "ShingleSwipeRow.h"
#include "ShingleSettingsView.h"
#include "ShinglesCredentialsView.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"
#include "ShinglesViewModel.h"
#include "TobbinPlayfulCharacter.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace shingles {

namespace {

using ui::View;
using ShingleTab = TobbinView::ShingleTab;

// Done leaves the switch by break and shares the final return, so every enumerator is named and a
// value outside the enum still gets a result.
ShinglesViewModel::QueueTab queueTab(ShingleTab tab) {
  switch (tab) {
    case ShingleTab::queue: return ShinglesViewModel::QueueTab::queue;
    case ShingleTab::agent: return ShinglesViewModel::QueueTab::agent;
    case ShingleTab::human: return ShinglesViewModel::QueueTab::human;
    case ShingleTab::done: break;
  }
  return ShinglesViewModel::QueueTab::done;
}

// The tab's queue tab at once, again in a task, then a sync.
void showTab(ShinglesViewModel *vm, ShingleTab tab) {
  vm->setCurrentTab(queueTab(tab));
  // The model and the tab are passed as parameters, not captured. A coroutine copies its
  // parameters into its own frame, while captures would live in the temporary lambda, which is
  // gone once this statement ends.
  platform::detach([](ShinglesViewModel *vm, ShinglesViewModel::QueueTab q) -> QCoro::Task<> {
    vm->setCurrentTab(q);
    co_await vm->engine().syncNow();
  }(vm, queueTab(tab)));
}

// One set of limits for the token and detail sheets: they can grow without bound but not shrink
// below 520 by 640.
View sheetFrame(View v) {
  return v.frame(ui::FrameLimits{.minWidth = 520, .idealWidth = 600, .maxWidth = ui::infinity, .minHeight = 640,
                                 .idealHeight = 780, .maxHeight = ui::infinity});
}

View placeholderRow(ui::Views parts) {
  return ui::VStack(ui::HorizontalAlignment::center(), 10, std::move(parts))
      .frameMaxWidth()
      .padding(ui::EdgeInsets(36, 24, 36, 24));
}

}  // namespace

// Goes through the same tab mapping as the view model's queue tab, so the folder shown and the tab
// being synced cannot drift apart.
ShingleFolder TobbinView::folder(ShingleTab tab) { return ShinglesViewModel::folder(queueTab(tab)); }

bool TobbinView::patConfigured(const ShinglesViewModel &vm) {
  // The secret store's token under the configured key, else the key file's
  // "github_pat"; the view model's check reads the same store.
  const SecretLookup token = ShinglesSecrets::shared().gitHubToken(vm.config.patKey);
  // Being stored is not enough: a value that does not look like a GitHub token counts as missing,
  // so the banner stays up for a mistyped one.
  return token.found() && looksLikeGitHubToken(token.value);
}

QString TobbinView::title(const ShinglesViewModel &vm) {
  const QString name = vm.config.repoName();
  return name.isEmpty() ? QStringLiteral("Shingles") : name;
}

// The count is the number of Human items, whichever tab is open. 1 gives "Ship all 1 item in Human
// to Shipped?" and 3 gives "items"; with 0 the dialog offers only Cancel, and this text says why.
QString TobbinView::shipAllMessage(int n) {
  if (n <= 0) return QStringLiteral("Nothing in Human to ship.");
  return QStringLiteral("Ship all %1 item%2 in Human to Shipped?").arg(n).arg(n == 1 ? "" : "s");
}

TobbinView::EmptyList TobbinView::emptyList(ShingleTab tab) {
  switch (tab) {
    case ShingleTab::queue:
      return {"checkmark.circle", "Queue is empty",
              "Parked items land here. Their audio is transcribed, but no agent works them until you promote them to Agent."};
    case ShingleTab::agent:
      return {"checkmark.circle", "No items for the agent", "Items handed back to the agent for more work will appear here."};
    case ShingleTab::human: return {"checkmark.circle", "No shingles", "All items have been tested!"};
    case ShingleTab::done: break;
  }
  return {"checkmark.circle", "Nothing shipped yet", "Shipped shingles will appear here."};
}

View TobbinView::body(ui::Context &ctx) const {
  auto &probe = ScrollPerfProbe::shared();
  // Builds are counted only while a recording runs, so normal use pays for just this test.
  if (probe.isRecording) probe.noteListBodyBuild();
  // Holds a copy of the opened item together with its folder; having a value is what presents the
  // detail sheet.
  auto selection = ctx.state(std::optional<TobbinSelection>());
  // The initial tab only seeds this state, and Human is the default. Later picks live in the
  // state, and a new build does not put the initial value back.
  auto selectedTab = ctx.state(initialTab.value_or(ShingleTab::human));
  auto showSettings = ctx.state(false);
  auto showPATSetup = ctx.state(false);
  auto patRevision = ctx.state(0);
  auto showTobbinActions = ctx.state(false);

  ShinglesViewModel *vm = viewModel.get();
  const std::shared_ptr<ShinglesViewModel> sharedModel = viewModel;
  ctx.observe(*vm);
  const ShinglesTheme &t = ShinglesTheme::current();
  const ShingleTab tab = *selectedTab;
  (void)*patRevision;  // a new token is seen once the counter moves
  // Looked up again on each build and not cached, so a rebuild after the token sheet is enough to
  // make the banner appear or go.
  const bool hasToken = patConfigured(*vm);

  // Header.
  View header = ui::ZStack({ui::Text(title(*vm)).font(ui::Font::headline()).foregroundStyle(t.textPrimary).lineLimit(1),
                            ui::HStack({ui::Button(QStringLiteral("Close"), onClose)
                                            .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                                            .accessibilityIdentifier(QStringLiteral("shingles-close")),
                                        ui::Spacer(),
                                        ui::Button([showSettings]() mutable { showSettings = true; },
                                                   ui::Image::system("gearshape")
                                                       .font(ui::Font::system(27))
                                                       .frame(44, 44, ui::Alignment::trailing())
                                                       .contentShape(ui::AnyShape(ui::Rectangle())))
                                            .buttonStyle(ui::PlainButtonStyle())
                                            .help(QStringLiteral("Settings"))
                                            .accessibilityLabel(QStringLiteral("Settings"))
                                            .accessibilityIdentifier(QStringLiteral("shingles-settings"))})
                                .tint(t.icon)
                                .foregroundStyle(t.icon)})
                    .frame(std::nullopt, 44)
                    .frameMaxWidth()
                    .padding(ui::EdgeInsets(40, 16, 0, 16));

  View banner = ui::when(!hasToken, [&] {
    return ui::Button([showPATSetup]() mutable { showPATSetup = true; },
                      ui::HStack(ui::VerticalAlignment::center(), 10,
                                 {ui::Image::system("exclamationmark.triangle.fill").foregroundStyle(t.warning),
                                  ui::VStack(ui::HorizontalAlignment::leading(), 1,
                                             {ui::Text(QStringLiteral("No PAT configured"))
                                                  .font(ui::Font::subheadline())
                                                  .fontWeight(ui::Font::Weight::semibold)
                                                  .foregroundStyle(t.textPrimary),
                                              ui::Text(QStringLiteral("Click to configure")).font(ui::Font::caption()).foregroundStyle(t.textSecondary)}),
                                  ui::Spacer(),
                                  ui::Image::system("chevron.right")
                                      .font(ui::Font::caption())
                                      .fontWeight(ui::Font::Weight::semibold)
                                      .foregroundStyle(t.textTertiary)})
                          .padding(ui::EdgeInsets(10, 12, 10, 12))
                          .background(t.surfaceRaised, ui::AnyShape(ui::RoundedRectangle(12)))
                          .overlay(ui::RoundedRectangle(12).strokeBorder(t.warning.opacity(0.45), 1)))
        .buttonStyle(ui::PlainButtonStyle())
        .padding(ui::EdgeInsets(0, 16, 4, 16))
        .accessibilityLabel(QStringLiteral("No GitHub PAT configured. Click to configure."))
        .accessibilityIdentifier(QStringLiteral("shingles-pat-banner"));
  });

  // The fields are filled by position, so their order must match the struct. The two empty heights
  // fall back to the size, giving a 120 point jump and a 150 point ceiling. A jump carries the
  // drawing out of its own square, and the raised z-index keeps it above the neighbouring rows.
  View mascot = ui::View(TobbinPlayfulCharacter{{},
                                                TobbinMood::forCount(vm->engine().count(ShingleFolder::agent)),
                                                120,
                                                std::nullopt,
                                                std::nullopt,
                                                1,
                                                [showTobbinActions]() mutable { showTobbinActions = true; },
                                                QStringLiteral("Tobbin")})
                    .accessibilityIdentifier(QStringLiteral("shingles-tobbin"))
                    .frameMaxWidth()
                    .padding(ui::Edge::top, 8)
                    .zIndex(1);

  ui::Views options;
  for (ShingleTab each : HumanShinglesView::kAllTabs)
    options.push_back(ui::Text(HumanShinglesView::rawValue(each)).tag(ui::AnyHashable(int(each))));
  // The picker works on ints: the option tags and this binding both cast the enum to int, and the
  // setter casts back. The two casts have to agree, or no segment would match the selected tab.
  ui::Binding<int> tabBinding([selectedTab] { return int(*selectedTab); },
                              [selectedTab](const int &v) mutable { selectedTab = ShingleTab(v); });
  View tabs = ui::Picker<int>(QStringLiteral("List"), tabBinding, std::move(options))
                  .pickerStyle(ui::PickerStyle::segmented)
                  .accessibilityIdentifier(QStringLiteral("shingles-tabs"))
                  .padding(ui::Edges::horizontal())
                  .padding(ui::EdgeInsets(8, 0, 4, 0));

  // The selected folder's list.
  const ShingleFolder from = folder(tab);
  // The Human tab has its own accessor, the same one that supplies the count for shipping all, so
  // that list and the dialog's number agree.
  std::vector<ShingleItem> items = tab == ShingleTab::human ? vm->humanItems() : vm->items(queueTab(tab));
  const std::optional<int> serverCount = vm->rawCount(from);
  const std::optional<QString> error = vm->loadError();
  // The placement depends on whether there are rows to show as well as on the error, so it has to
  // be worked out after the items are fetched.
  const LoadErrorPlacement placement = ShinglesViewModel::loadErrorPlacement(error, !items.empty());
  ui::Views rows;
  // Rows win over an error: when items exist they stay visible and the placement is handed to the
  // footer. The full-size error is considered only for an empty list, and the plain empty message
  // comes last.
  if (!items.empty()) {
    // The folder is captured with the handler, so an opened item remembers the list it came from
    // even if the tab changes afterwards.
    auto open = [selection, from](const ShingleItem &item) mutable { selection = TobbinSelection{item, from}; };
    // Read before the items are moved into the list below; afterwards the vector's size could no
    // longer be relied on for the caption.
    const int listed = int(items.size());
    rows.push_back(ui::LazyVStack(ui::HorizontalAlignment::leading(), 0,
                                  {ui::ForEach(std::move(items), [](const ShingleItem &i) { return i.stableId; },
                                               [vm, from, open](const ShingleItem &i) {
                                                 return ui::View(ShingleSwipeRow(i, from, *vm, {}, open));
                                               })}));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), std::nullopt, HumanShinglesView::folderCountCaption(listed, serverCount))
                       .padding(ui::Edge::top, 8));
    rows.push_back(HumanShinglesView::lastSyncedFooter(*vm, placement));
  } else if (placement.kind == LoadErrorPlacement::Kind::blocking) {
    // The missing-token case is recognised by its wording, so the text that produces this message
    // and the phrase here must change together. Otherwise the general load error would be shown in
    // its place.
    const bool noPAT = placement.message.contains(QLatin1String("No GitHub PAT"));
    rows.push_back(placeholderRow(HumanShinglesView::statusPlaceholder(
                                      noPAT ? QStringLiteral("key.slash") : QStringLiteral("exclamationmark.triangle"),
                                      noPAT ? QStringLiteral("PAT not configured") : QStringLiteral("Couldn't load shingles"),
                                      placement.message, true))
                       .accessibilityIdentifier(QStringLiteral("shingles-list-error")));
  } else {
    const EmptyList e = emptyList(tab);
    rows.push_back(placeholderRow(HumanShinglesView::statusPlaceholder(e.symbol, e.title, e.message, false))
                       .accessibilityIdentifier(QStringLiteral("shingles-list-empty")));
    // The caption is kept for an empty list too and gets 0 as the listed number, next to whatever
    // count the server gave.
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), std::nullopt, HumanShinglesView::folderCountCaption(0, serverCount)));
    rows.push_back(HumanShinglesView::lastSyncedFooter(*vm, placement));
  }
  View list = ui::ScrollView(ui::VStack(ui::HorizontalAlignment::leading(), 0, std::move(rows)).padding(ui::Edge::top, 2))
                  .accessibilityIdentifier(QStringLiteral("shingles-list"));

  // Sheets and the dialog.
  const int humanCount = int(vm->humanItems().size());
  std::vector<ui::AlertButton> actions;
  if (humanCount > 0) {
    actions.push_back({QStringLiteral("Ship all (%1)").arg(humanCount), ui::ButtonRole::none,
                       [selectedTab, vm]() mutable {
                         // Moves to the Human tab before the work starts, so the list being
                         // shipped is the one on screen. If another tab was open, this change also
                         // runs the tab handler and its sync.
                         selectedTab = ShingleTab::human;
                         platform::detach(vm->passAllHuman());
                       },
                       QStringLiteral("shingles-ship-all")});
  }
  actions.push_back({QStringLiteral("Cancel"), ui::ButtonRole::cancel, {}, QStringLiteral("shingles-ship-cancel")});

  // Copied out here so that the sheet's builder holds the key by value and need not read the
  // configuration when it runs.
  const QString patKey = vm->config.patKey;
  auto selectionBinding = selection.binding();
  return ui::onExitCommand(ui::VStack(ui::HorizontalAlignment::center(), 0, {header, banner, mascot, tabs, list})
                               .background(ui::View(ShinglesTheme::backgroundGradient()).ignoresSafeArea()),
                           onClose)
      .sheet(showSettings.binding(),
             [sharedModel] { return shingleSettingsSheet(sharedModel); })
      .sheet(showPATSetup.binding(),
             [patKey, patRevision, vm] {
               return sheetFrame(GitHubPATSetupView{{}, patKey, [patRevision, vm]() mutable {
                                                      // Raising the counter changes state that this view
                                                      // reads, which forces a build and a fresh token
                                                      // check; the sync then runs with the new token in
                                                      // place. Closing the sheet raises the counter too,
                                                      // so a change made without this callback is still
                                                      // noticed.
                                                      patRevision = *patRevision + 1;
                                                      platform::detach(vm->engine().syncNow());
                                                    }});
             },
             [patRevision]() mutable { patRevision = *patRevision + 1; })
      .sheet(ui::isPresent(selectionBinding),
             [selection, vm] {
               auto &p = ScrollPerfProbe::shared();
               if (p.isRecording) p.noteSheetContentBuild();
               // The builder may run when the selection has already been cleared, and reading the
               // item then would be invalid, so it returns an empty view.
               if (!selection->has_value()) return ui::View(ui::EmptyView());
               // The item is copied because the verdict callback outlives this builder and must
               // still refer to the same item after the selection changes.
               const ShingleItem item = (*selection)->item;
               ShingleDetailView detail;
               detail.item = item;
               detail.feedbackDisabled = item.fixIsAheadOfBuild();
               detail.onPushVerdict = [vm, item](bool passed, QString notes, QStringList images) {
                 // Hands the view model's task straight back, so the detail view can wait for the
                 // result; notes and images are moved, not copied.
                 return vm->submitVerdict(item, passed, std::move(notes), std::move(images));
               };
               detail.downloadMedia = [vm](QString path) -> QCoro::Task<std::optional<QUrl>> {
                 const std::optional<QString> local = co_await vm->localImageURL(path);
                 // No local path is passed on as no URL; a path that is found is turned into a
                 // file URL.
                 if (!local) co_return std::nullopt;
                 co_return QUrl::fromLocalFile(*local);
               };
               // The theme is applied to the sheet's own root, outside the frame, so it covers the
               // whole detail view.
               return shinglesThemed(sheetFrame(detail));
             })
      .onAppear([vm, selectedTab] { showTab(vm, *selectedTab); })
      .onChange(int(tab), [vm](const int &, const int &now) { showTab(vm, ShingleTab(now)); })
      .confirmationDialog(QStringLiteral("Tobbin"), showTobbinActions.binding(), std::move(actions), shipAllMessage(humanCount), true);
}

}  // namespace shingles
