// The guard in front of steps that forfeit a commitment (giving up a habit,
// turning the filter off): a modal card the user confirms only by typing
// "I want to give up". Screens present it with vtGiveUpDialog(...).
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

struct VTGiveUpDialog : ui::Component<VTGiveUpDialog> {
  VTGiveUpDialog(QString title, QString message, QString confirmTitle, std::function<void()> cancel,
                 std::function<void()> confirm)
      : title(std::move(title)), message(std::move(message)), confirmTitle(std::move(confirmTitle)),
        cancel(std::move(cancel)), confirm(std::move(confirm)) {}

  QString title;
  QString message;
  QString confirmTitle;
  std::function<void()> cancel;
  std::function<void()> confirm;

  static QString phrase();
  // Trimmed and lower-cased, the typed text must be the phrase exactly.
  static bool canConfirm(const QString &typed);

  ui::View body(ui::Context &ctx) const;
};

// The dialog over `content` while `isPresented` holds; confirming dismisses, then runs `action`.
ui::View vtGiveUpDialog(ui::View content, ui::Binding<bool> isPresented, QString title, QString message,
                        QString confirmTitle, std::function<void()> action);

namespace give_up_detail {
ui::View presentDialog(ui::View content, bool shown, std::function<ui::View()> makeDialog);
}

// The dialog over `content` while `item` holds a value; title and message come
// from the item, and `action` receives the item the dialog was shown for.
template <class T>
ui::View vtGiveUpDialog(ui::View content, ui::Binding<std::optional<T>> item, std::function<QString(const T &)> title,
                        std::function<QString(const T &)> message, QString confirmTitle,
                        std::function<void(const T &)> action) {
  const std::optional<T> shown = item.get();
  return give_up_detail::presentDialog(std::move(content), shown.has_value(), [=]() -> ui::View {
    const T value = *shown;
    return VTGiveUpDialog(
        title(value), message(value), confirmTitle, [item] { item.set(std::nullopt); },
        [item, action, value] {
          item.set(std::nullopt);
          if (action) action(value);
        });
  });
}

// A developer preview of the dialog over sample rows.
struct VTGiveUpDialogDevScreen : ui::Component<VTGiveUpDialogDevScreen> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
