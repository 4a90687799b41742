#include "ShinglesRuntime.h"

#include "ShinglesKit/core/ShellScriptRunner.h"

#include "platform/core/Result.h"

#include <QCoroTask>

namespace shingles {

BuildAction ShinglesRuntime::scriptBuildAction(QString scriptPath, QString workingDirectory, QStringList arguments,
                                               QString shell) {
  return [scriptPath, workingDirectory, arguments, shell](BuildOutput output) {
    return runShellScript(scriptPath, workingDirectory, arguments, shell, std::move(output));
  };
}

}  // namespace shingles
