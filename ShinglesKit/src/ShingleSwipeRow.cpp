/*
 * Turns the folder a row is listed under into everything the row offers. Static functions map the
 * folder to one button for each edge and to the menu's targets, and body wraps those in views and
 * deferred actions. A swipe goes through perform, which picks the call by the button's effect,
 * while the menu items call the view model or its engine directly. The actions share one copy of
 * the item, taken when the row is built, so they act on the item as it was drawn.
 */
#include "ShingleSwipeRow.h"

#include "ShingleRow.h"
#include "ShinglesTheme.h"
#include "ShinglesViewModel.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/List.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/SwipeActions.h"
#include "platform/ui/Text.h"

#include <memory>

namespace shingles {

// The view model is kept as a bare pointer, so it must outlive the row and any of its actions
// still waiting to run.
ShingleSwipeRow::ShingleSwipeRow(ShingleItem item, ShingleFolder from, ShinglesViewModel &viewModel,
                                 std::function<std::optional<QString>(const ShingleItem &)> emoji,
                                 std::function<void(const ShingleItem &)> open)
    : item(std::move(item)), from(from), viewModel(&viewModel) {
  // The parameter has been moved from by now and hides the member, hence this->item. An empty
  // emoji function leaves emojiPrefix unset, just as one that returns none does.
  if (emoji) emojiPrefix = emoji(this->item);
  // Captures a copy of the item, not the row, so the closure stays valid when the row is copied or
  // destroyed.
  onOpen = [open = std::move(open), it = this->item] {
    if (open) open(it);
  };
}

QString ShingleSwipeRow::folderWord(ShingleFolder folder) {
  switch (folder) {
    case ShingleFolder::queue: return QStringLiteral("Queue");
    case ShingleFolder::agent: return QStringLiteral("Agent");
    case ShingleFolder::human: return QStringLiteral("Human");
    // Done leaves the switch for the return below it, so each path gives a word. With no default,
    // a compiler can warn when a new folder is not handled.
    case ShingleFolder::done: break;
  }
  return QStringLiteral("Done");
}

QString ShingleSwipeRow::folderSymbol(ShingleFolder folder) {
  switch (folder) {
    case ShingleFolder::queue: return QStringLiteral("tray");
    case ShingleFolder::agent: return QStringLiteral("cpu");
    case ShingleFolder::human: return QStringLiteral("person");
    case ShingleFolder::done: break;
  }
  return QStringLiteral("checkmark.circle");
}

// For human this gives queue, agent, done, which is also the order of the context menu's entries.
std::vector<ShingleFolder> ShingleSwipeRow::moveTargets(ShingleFolder from) {
  std::vector<ShingleFolder> out;
  for (auto f : {ShingleFolder::queue, ShingleFolder::agent, ShingleFolder::human, ShingleFolder::done}) {
    if (f != from) out.push_back(f);
  }
  return out;
}

namespace {
ShingleSwipeRow::SwipeButton moveTo(ShingleFolder to, const char *symbol) {
  return {QStringLiteral("Move to ") + ShingleSwipeRow::folderWord(to), symbol, ShingleSwipeRow::Effect::move, to};
}
ShingleSwipeRow::SwipeButton deleteButton() {
  // The target is only a filler here: perform does not read it for a removal.
  return {QStringLiteral("Delete"), QStringLiteral("trash"), ShingleSwipeRow::Effect::remove, ShingleFolder::queue};
}
}  // namespace

// The trailing edge steps back: agent to queue, human to agent, done to human. Nothing comes
// before queue, so there the button deletes.
ShingleSwipeRow::SwipeButton ShingleSwipeRow::trailingButton(ShingleFolder from) {
  switch (from) {
    case ShingleFolder::agent: return moveTo(ShingleFolder::queue, "arrow.left.circle");
    case ShingleFolder::human:
      // Titled like a move, but its effect is a failed verdict, so perform submits it instead of
      // applying a move. The target is not read on that path.
      return {QStringLiteral("Move to Agent"), QStringLiteral("arrow.uturn.left.circle"), Effect::verdictFailed, ShingleFolder::agent};
    case ShingleFolder::done: return moveTo(ShingleFolder::human, "arrow.left.circle");
    case ShingleFolder::queue: break;
  }
  return deleteButton();
}

// The mirror of trailingButton, stepping forward: queue to agent, agent to human, human to done as
// a passed verdict. Nothing follows done, so there the button deletes.
ShingleSwipeRow::SwipeButton ShingleSwipeRow::leadingButton(ShingleFolder from) {
  switch (from) {
    case ShingleFolder::agent: return moveTo(ShingleFolder::human, "arrow.right.circle");
    case ShingleFolder::human:
      return {QStringLiteral("Move to Done"), QStringLiteral("checkmark.circle"), Effect::verdictPassed, ShingleFolder::done};
    case ShingleFolder::done: return deleteButton();
    case ShingleFolder::queue: break;
  }
  return moveTo(ShingleFolder::agent, "arrow.right.circle");
}

void ShingleSwipeRow::perform(ShinglesViewModel &vm, const ShingleItem &item, const SwipeButton &b) {
  switch (b.effect) {
    case Effect::move: (void)vm.engine().apply(SyncChange::move(item.stableId, b.target)); break;
    case Effect::remove: (void)vm.engine().apply(SyncChange::remove(item.stableId)); break;
    case Effect::verdictPassed:
    case Effect::verdictFailed:
      // The coroutine takes its data as parameters, not captures: parameters are copied into its
      // frame, while captures live in the lambda object, which may be gone once the coroutine
      // suspends. Both verdicts share this call, and passed tells them apart.
      platform::detach([](ShinglesViewModel *vm, ShingleItem item, bool passed) -> QCoro::Task<> {
        (void)co_await vm->submitVerdict(std::move(item), passed, QString(), {});
      }(&vm, item, b.effect == Effect::verdictPassed));
      break;
  }
}

ui::View ShingleSwipeRow::body(ui::Context &) const {
  auto &probe = ScrollPerfProbe::shared();
  if (probe.isRecording) probe.noteRowBodyBuild();
  const ShinglesTheme &t = ShinglesTheme::current();
  // A local copy of the pointer lets the closures below capture it without capturing this.
  ShinglesViewModel *vm = viewModel;
  // One copy shared by the row's actions: each would otherwise copy the whole item.
  const auto it = std::make_shared<const ShingleItem>(item);
  const bool committing = vm->committingIds().count(item.stableId) > 0;

  // Each action runs after the event that asked for it, on the main thread.
  auto later = [](std::function<void()> fn) { return [fn] { platform::detach([](std::function<void()> f) -> QCoro::Task<> { f(); co_return; }(fn)); }; };
  auto swipe = [&](const SwipeButton &b, std::optional<ui::Color> tint) {
    // The stored action captures by value because it runs long after body has returned. The swipe
    // lambda itself may capture by reference, since it is called only within body.
    return ui::SwipeAction{b.title, b.symbol, tint, b.effect == Effect::remove ? ui::ButtonRole::destructive : ui::ButtonRole::none,
                           later([vm, it, b] { perform(*vm, *it, b); })};
  };
  auto tintOf = [&](const SwipeButton &b, bool trailing) -> std::optional<ui::Color> {
    // A removal gets no tint of its own; its destructive role marks it instead.
    if (b.effect == Effect::remove) return std::nullopt;
    if (trailing) return t.warning;
    return b.effect == Effect::verdictPassed ? t.success : t.info;
  };
  const SwipeButton trailing = trailingButton(from), leading = leadingButton(from);

  std::vector<ui::View> menu;
  // Label, symbol and effect all come from the same copied flag, so "Clear Critical" sends false
  // even if the stored item has changed since the row was drawn.
  menu.push_back(ui::Button(item.isCritical ? QStringLiteral("Clear Critical") : QStringLiteral("Mark Critical"),
                            item.isCritical ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("exclamationmark.triangle.fill"),
                            later([vm, it] { (void)vm->engine().apply(SyncChange::setCritical(it->stableId, !it->isCritical)); })));
  menu.push_back(ui::Divider());
  for (ShingleFolder to : moveTargets(from)) {
    // Goes through the view model's move with the source folder, unlike a swipe. In the human
    // list, "Move to Done" here is therefore a move, and only the swipe submits a verdict.
    menu.push_back(ui::Button(QStringLiteral("Move to %1").arg(folderWord(to)), folderSymbol(to),
                              later([vm, it, f = from, to] { platform::detach(vm->move(*it, f, to)); })));
  }
  menu.push_back(ui::Button(QStringLiteral("Delete"), QStringLiteral("trash"),
                            later([vm, it] { (void)vm->engine().apply(SyncChange::remove(it->stableId)); }), ui::ButtonRole::destructive));

  // The rectangular content shape comes after the padding, so a tap in the margins opens the item
  // too. ShingleRow's last argument is true only when no emoji is drawn.
  ui::View content =
      ui::HStack(ui::VerticalAlignment::center(), 10,
                 {ui::when(emojiPrefix.has_value(),
                           [&] { return ui::Text(emojiPrefix.value_or(QString())).font(ui::Font::title3()).frame(30, std::nullopt); }),
                  ShingleRow(item, committing, !emojiPrefix.has_value())})
          .padding(ui::EdgeInsets(6, 16, 6, 16))
          .background(t.shingleRow)
          .drawingGroup()
          .contentShape(ui::AnyShape(ui::Rectangle()))
          .onTapGesture(onOpen)
          .accessibilityIdentifier(QStringLiteral("shingle-row-") + item.stableId);
  return ui::swipeActions(std::move(content),
                          ui::SwipeEdges{{swipe(leading, tintOf(leading, false))}, {swipe(trailing, tintOf(trailing, true))}, true})
      .overlay(ui::Rectangle().fill(t.separator).frame(std::nullopt, 0.5), ui::Alignment::bottom())
      .contextMenu(std::move(menu));
}

}  // namespace shingles
