// Row rules of a local table: who may read, insert, change and delete a row, by
// the user the request's token names (empty for the anonymous key), as the
// hosted backend's row-level security decides it. A table without rules lets
// everyone do everything, as a table without row security does.
//
// The table API answers as the real one does:
// - GET sees only the rows `read` allows;
// - PATCH and DELETE touch only rows the caller may read and change (or
//   delete); rows they may not are simply not matched: 204, or [] with
//   return=representation, never an error;
// - a row that POST would insert, or that PATCH would leave behind, which the
//   rule (`updateCheck` where one is set) refuses is 403 with code 42501
//   ("new row violates row-level security policy for table …"), and nothing
//   of the request is written;
// - an upsert that meets an existing row needs `update` on that row;
// - return=representation needs `read` on the rows it returns.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace localbackend {

class LocalBackend;

struct RowRules {
  using Check = std::function<bool(const QJsonObject &row, const QString &userId)>;
  Check read, insert, update, remove;  // an empty check allows every row
  QStringList updatableColumns{};      // the columns PATCH may set; empty: all
  // The row an update leaves behind, where it is checked otherwise than the
  // row it changes (`update`); empty: `update` checks both.
  Check updateCheck{};

  bool enabled() const { return read || insert || update || remove; }
  static bool allows(const Check &check, const QJsonObject &row, const QString &userId) {
    return !check || check(row, userId);
  }

  // Common checks.
  static Check owner(const QString &column);  // row[column] is the caller
  static Check eitherOwner(const QString &first, const QString &second);
  static Check signedIn();
  static Check nobody();
  // The caller owns the row, or is a friend of its owner (a row in "friends" either way round).
  static Check ownerOrFriend(LocalBackend &backend, const QString &column);
  static Check anyOf(Check a, Check b);
  // Whether two users are friends (a row in "friends" either way round); never a user and themselves.
  static bool areFriends(LocalBackend &backend, const QString &a, const QString &b);

  // All four commands limited to the row's owner.
  static RowRules ownedBy(const QString &column);
};

}  // namespace localbackend
