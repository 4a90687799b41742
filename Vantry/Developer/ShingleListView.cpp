#include "ShingleListView.h"

#include "SharedShinglesViewModel.h"

#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ShingleListView ShingleListView::todoList() { return {{}, QStringLiteral("Todo List"), ui::Color::orange(), ListKind::todo}; }

ShingleListView ShingleListView::doneList() { return {{}, QStringLiteral("Done List"), ui::Color::green(), ListKind::done}; }

QString ShingleListView::resultsText(int count) {
  return QString::number(count) + QStringLiteral(" result") + (count == 1 ? QString() : QStringLiteral("s"));
}

namespace {

// This sheet reads with a client of its own, so its caches are its own too.
QCoro::Task<> load(ui::State<std::vector<shingles::Shingle>> items, ui::State<bool> isLoading, ShingleListView::ListKind kind) {
  auto client = std::make_shared<shingles::GitHubShinglesClient>(sharedShinglesViewModel().config);
  const std::optional<shingles::ShingleFolder> folder = shingles::shingleFolderFromRaw(ShingleListView::folder(kind));
  platform::Result<std::vector<shingles::Shingle>> got = co_await client->fetchFolder(*folder);
  // A failure keeps what was shown.
  if (got) items.set(std::move(got).value());
  else platform::logWarning(QStringLiteral("ShingleListView: ") + got.error().localizedDescription());
  isLoading.set(false);
}

}  // namespace

ui::View ShingleListView::body(ui::Context &ctx) const {
  const ui::State<std::vector<shingles::Shingle>> items = ctx.state(std::vector<shingles::Shingle>());
  const ui::State<bool> isLoading = ctx.state(false);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();

  ui::View content = ui::EmptyView();
  if (*isLoading) {
    content = ui::ProgressView(ui::Text(QStringLiteral("Loading...")));
  } else if (!items->empty()) {
    ui::Views rows;
    for (const shingles::Shingle &s : *items) {
      ui::Views lines{ui::Text(s.description).font(ui::Font::subheadline().weight(ui::Font::Weight::medium)),
                      ui::Text(s.testInstructions.isEmpty() ? QString() : s.testInstructions.first())
                          .font(ui::Font::caption())
                          .foregroundStyle(ui::ShapeStyle::secondary())};
      if (const int count = int(s.results.size()); count > 0)
        lines.push_back(ui::Text(resultsText(count)).font(ui::Font::caption2()).foregroundStyle(color));
      rows.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 4.0, lines).padding(ui::Edges::vertical(), 2).id(s.id));
    }
    content = ui::List(ui::Views{ui::Section(std::move(rows))});
  } else {
    content = ui::ContentUnavailableView(QStringLiteral("No items"), QStringLiteral("tray"), QStringLiteral("List is empty"));
  }

  const ListKind kind = listKind;
  // On the stack, not on the content: the content changes kind as the list
  // loads, and each new kind would appear (and fetch) again.
  return ui::NavigationStack(std::move(content)
                                 .navigationTitle(title)
                                 .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                                           ui::Button(QStringLiteral("Close"), [dismiss] { dismiss(); })}}))
      .onAppear([items, isLoading, kind] {
        // Once the keychain answered: with no token nothing is fetched and the list stays empty.
        shingles::ShinglesSecrets::shared().whenAnswered(sharedShinglesViewModel().config.patKey, [items, isLoading, kind] {
          if (!sharedShinglesViewModel().hasGitHubToken()) return;
          isLoading.set(true);
          platform::detach(load(items, isLoading, kind));
        });
      })
      // A sheet of the whole height: the list has no size of its own to offer,
      // and the smallest card shows one row.
      .presentationDetents({ui::PresentationDetent::large()});
}

}  // namespace vantry
