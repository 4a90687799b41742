// An error value with a domain, a code and a user-facing sentence, as the
// hand-written backend clients raise them ("SharingService", code -1, …).
// Typed errors of a subsystem convert to it when they reach shared code such
// as the global error store.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace platform {

struct Error {
  QString domain;
  int code = 0;
  QString description;  // the localised, user-facing sentence
  // Extra fields shown in developer-facing reports, in order.
  std::vector<std::pair<QString, QString>> userInfo;

  Error() = default;
  Error(QString d, int c, QString text) : domain(std::move(d)), code(c), description(std::move(text)) {}

  const QString &localizedDescription() const { return description; }
  // A complete developer-facing description: the type and every field.
  QString debugDescription() const;
  bool operator==(const Error &) const = default;
};

}  // namespace platform
