// A search field above a view: `.searchable(text, prompt, suggestions)`.
// While the field has focus and suggestions are given, they drop down under
// it; choosing one writes its completion (`.searchCompletion("…")`) into the
// text. The screen filters its own content by the text.
#pragma once

#include "platform/ui/Hashable.h"
#include "platform/ui/State.h"

#include <QString>

#include <vector>

namespace ui {

class View;

// What a suggestion writes into the search text when chosen.
struct SearchCompletion {
  QString text;
  bool operator==(const SearchCompletion &) const = default;
};
inline std::uint64_t hashValue(const SearchCompletion &c) { return hashValue(c.text); }

}  // namespace ui
