// The build log screen (live output and outcome of one operation, with Close,
// Copy and Run, the failure panel with the fixer, and a status line), the
// prompt for a command's one argument, and the runner that shows one then the other.
#pragma once

#include "ShinglesKit/core/BuildLogStore.h"
#include "ShinglesKit/core/ShinglesCommand.h"

#include "platform/ui/Component.h"
#include "platform/ui/State.h"

#include <functional>

namespace shingles {

struct BuildLogView : ui::Component<BuildLogView> {
  QString title;
  BuildLogStore::Action action;
  BuildLogStore::Fix fix;  // empty: no Fix button
  // Lines shown per row of the log: the rows a frame must know of stay few in a long log.
  static constexpr int kLinesPerRow = 64;
  ui::View body(ui::Context &ctx) const;
};

struct CommandPromptView : ui::Component<CommandPromptView> {
  QString title;
  QString prompt;
  QString placeholder;
  ui::Binding<QString> arg;
  std::function<void()> onRun;  // on a submit of a non-blank argument
  ui::View body(ui::Context &ctx) const;
};

// Asks for the command's argument first when it takes one, then runs it in a build log.
struct CommandRunnerView : ui::Component<CommandRunnerView> {
  ShinglesCommand command;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
