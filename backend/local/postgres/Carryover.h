// An earlier release's data folder (backend.sqlite3: accounts with their
// password hashes, refresh tokens, one-use codes, every table's rows) carried
// into the database at the first start of this one: in one transaction, each
// row as it was stored (the database's triggers do not rewrite history), each
// table's rows then counted and compared, and the old file kept beside it
// under a new name. One that cannot be carried whole changes nothing and
// says why.
#pragma once

#include <QString>

#include <optional>

namespace localbackend {

struct CarriedOver {
  int users = 0;
  int rows = 0;
  QString keptAs;  // the old file's new name; empty when there was none
};

// `folder` is the data folder; `connectionInfo` the cluster's, as its owner.
// The error when the data could not be carried (then nothing changed).
std::optional<QString> carryOverEarlierStore(const QString &folder, const QString &connectionInfo,
                                             CarriedOver *carried);

}  // namespace localbackend
