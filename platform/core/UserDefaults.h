// User defaults: small settings under flat keys, one JSON file per suite under
// $XDG_CONFIG_HOME/vantry/. Several processes share a suite (the app, a second
// instance, the browser-guard host), so every write takes a file lock, re-reads
// the file, changes only its own keys and writes atomically; reads notice a
// file another process changed. Observers hear about changed keys on the main thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class UserDefaults {
 public:
  static constexpr const char *kAppGroupSuite = "R7TX3MP2WQ.com.vantry.filter";

  static UserDefaults &standard();
  static UserDefaults &appGroup();
  static UserDefaults &suite(const QString &name);
  // Tests: forget every cached suite (the files stay where they are).
  static void resetForTesting();

  explicit UserDefaults(QString filePath);
  ~UserDefaults();

  const QString &filePath() const { return path_; }

  // Undefined when absent.
  QJsonValue value(const QString &key) const;
  bool contains(const QString &key) const;
  std::optional<QString> string(const QString &key) const;
  bool boolValue(const QString &key, bool fallback = false) const;
  qint64 integer(const QString &key, qint64 fallback = 0) const;
  double doubleValue(const QString &key, double fallback = 0) const;
  std::optional<QByteArray> data(const QString &key) const;
  QStringList stringArray(const QString &key) const;
  QStringList keys() const;

  // Each write returns false when the file could not be written; then the
  // values read and the observers stay as they were.
  bool set(const QString &key, const QJsonValue &value);
  bool setData(const QString &key, const QByteArray &data);
  bool remove(const QString &key);
  // Several keys in one locked write (a null value removes the key).
  bool apply(const QJsonObject &changes, const QStringList &removals = {});
  // For values changed many times a second (a slider): reads and observers see
  // the value at once; a worker writes the file, folding the changes made
  // meanwhile into one write. A failed write is logged and the keys go back
  // to what the file holds.
  void setSoon(const QString &key, const QJsonValue &value);
  // Waits for the deferred writes; false when one failed since the last flush.
  // Also run at quit and when the object goes.
  bool flush();
  static void flushAll();

  // Re-reads the file now (normally done on a change notice or a changed stat).
  void reload() const;

  using Observer = std::function<void(const QStringList &changedKeys)>;
  int addObserver(Observer observer);
  void removeObserver(int token);

 private:
  struct Impl;
  void refreshIfChanged() const;
  void notify(const QStringList &keys) const;
  void writePending();
  QString path_;
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
