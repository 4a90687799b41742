// What the QA tool runs on the developer's machine.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"

#include <QStringList>

namespace shingles {

struct ShinglesRuntime {
  // A build action that, when called, runs `shell` with the script and its
  // arguments in `workingDirectory`, each line of output (both streams) going to
  // the callback as it comes. Nothing runs when the action is made. It fails when
  // the folder is missing, the shell cannot start, or the script does not exit 0.
  static BuildAction scriptBuildAction(QString scriptPath, QString workingDirectory, QStringList arguments,
                                       QString shell);
};

}  // namespace shingles
