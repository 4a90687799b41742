// A developer command the QA tool offers: asks for a line of input or not,
// runs, and may offer a fix for a failed run. Every line it reports goes to
// `emit`, one call per line.
#pragma once

#include <QString>
#include <QStringList>
#include <QCoroFwd>

#include <functional>
#include <variant>

namespace platform {
template <class T>
class Result;
}

namespace shingles {

// Thread-safe; one line of output, without its line end.
using CommandOutput = std::function<void(const QString &line)>;

struct ShinglesCommand {
  struct NoInput {};
  // The runner asks for one line first and hands it to `run`.
  struct TextInput {
    QString prompt;
    QString placeholder;
  };
  using Input = std::variant<NoInput, TextInput>;
  using Run = std::function<QCoro::Task<platform::Result<void>>(QString input, CommandOutput emit)>;
  using Fix = std::function<QCoro::Task<platform::Result<void>>(QStringList outputLines, CommandOutput emit)>;

  QString id;
  QString title;
  QString icon;  // symbol name
  Input input;
  Fix fix;  // empty: no fix offered
  Run run;
};

}  // namespace shingles
