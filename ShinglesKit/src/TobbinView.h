// The QA tool's home screen: a header (repository, Close, Settings), a banner
// while no usable repository token is set, the mascot (its mood follows the
// agent folder; a long press offers to ship everything in Human), the tab
// switch and the selected folder's list. A row opens its item's thread.
#pragma once

#include "HumanShinglesView.h"

#include "ShinglesKit/core/ShingleFolder.h"
#include "ShinglesKit/core/ShingleItem.h"

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace shingles {

class ShinglesViewModel;

struct TobbinView : ui::Component<TobbinView> {
  using ShingleTab = HumanShinglesView::ShingleTab;

  struct TobbinSelection {
    ShingleItem item;
    ShingleFolder from = ShingleFolder::human;
    QString id() const { return item.stableId; }
    bool operator==(const TobbinSelection &other) const { return id() == other.id(); }
  };

  std::shared_ptr<ShinglesViewModel> viewModel;
  std::function<void()> onClose;
  std::optional<ShingleTab> initialTab;

  static ShingleFolder folder(ShingleTab tab);
  // A classic or fine-grained token in the app store's key, else the key file's "github_pat".
  static bool patConfigured(const ShinglesViewModel &viewModel);
  // The title: the repository's name, or "Shingles".
  static QString title(const ShinglesViewModel &viewModel);
  // "Ship all %lld item%@ in Human to Shipped?" for n, or "Nothing in Human to ship.".
  static QString shipAllMessage(int humanCount);
  struct EmptyList {
    const char *symbol, *title, *message;
  };
  static EmptyList emptyList(ShingleTab tab);

  // Rebuilt only when the view model or the opening tab changes.
  bool sameInputs(const TobbinView &last) const { return viewModel == last.viewModel && initialTab == last.initialTab; }

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
