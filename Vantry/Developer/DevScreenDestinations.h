// Destinations of the developer tools index that live in higher layers (the
// filter's screens, the shell's previews, the QA harness, the art's galleries):
// those layers hand in their builders at start-up.
#pragma once

#include "platform/ui/View.h"

#include <QString>

#include <functional>

namespace vantry::DevScreenDestinations {

void set(const QString &id, std::function<ui::View()> make);
// A fresh view for the id: its builder's, or a page saying none was handed in.
ui::View make(const QString &id);
bool has(const QString &id);

}  // namespace vantry::DevScreenDestinations
