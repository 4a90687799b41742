// The system paste button: "Paste" with the clipboard symbol. Pressing it hands
// the clipboard's text to the action, as a list (empty when the clipboard holds
// no text), so the screen decides what to do with it.
#pragma once

#include "platform/ui/View.h"

#include <QStringList>

#include <functional>

namespace ui {

class PasteButton final : public Component<PasteButton> {
 public:
  explicit PasteButton(std::function<void(const QStringList &texts)> onPaste) : onPaste_(std::move(onPaste)) {}
  View body() const;

 private:
  std::function<void(const QStringList &)> onPaste_;
};

}  // namespace ui
