// The list row a tester acts through: the item row with an optional emoji, a
// tap that opens the item, one swipe button per edge chosen by the row's folder
// (moves along queue → agent → human → done, the tester's verdict in the human
// list, or delete; a full swipe runs it without asking) and a context menu with
// the critical toggle, every other folder and delete. Actions go to the view
// model in their own task and return at once; failures are dropped.
#pragma once

#include "ShinglesKit/core/ShingleFolder.h"
#include "ShinglesKit/core/ShingleItem.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace shingles {

class ShinglesViewModel;

struct ShingleSwipeRow : ui::Component<ShingleSwipeRow> {
  ShingleItem item;
  ShingleFolder from = ShingleFolder::human;
  ShinglesViewModel *viewModel = nullptr;
  std::optional<QString> emojiPrefix;
  std::function<void()> onOpen;

  ShingleSwipeRow(ShingleItem item, ShingleFolder from, ShinglesViewModel &viewModel,
                  std::function<std::optional<QString>(const ShingleItem &)> emoji,
                  std::function<void(const ShingleItem &)> onOpen);

  // What a swipe button does.
  enum class Effect { move, verdictPassed, verdictFailed, remove };
  struct SwipeButton {
    QString title;
    QString symbol;
    Effect effect;
    ShingleFolder target;  // for moves
  };
  static SwipeButton trailingButton(ShingleFolder from);
  static SwipeButton leadingButton(ShingleFolder from);
  // Every folder but `from`, in the order queue, agent, human, done.
  static std::vector<ShingleFolder> moveTargets(ShingleFolder from);
  static QString folderWord(ShingleFolder folder);
  static QString folderSymbol(ShingleFolder folder);

  // Runs a swipe button's effect (in a task of its own).
  static void perform(ShinglesViewModel &viewModel, const ShingleItem &item, const SwipeButton &button);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
