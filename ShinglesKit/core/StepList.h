// An item's test steps, kept as one text and where each step ends: an item
// file may list a million short steps, and a QString apiece in a QStringList
// weighs ten times the text. Copies share the text, as a QStringList's do.
#pragma once

#include "ShinglesKit/core/IndexIterator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

namespace shingles {

class StepList {
 public:
  using const_iterator = IndexIterator<StepList, QStringView, qsizetype>;

  StepList() = default;
  StepList(const QStringList &steps);  // NOLINT: an item's steps are often given as a list
  StepList(std::initializer_list<QString> steps);

  void append(QStringView step);
  void clear() { *this = {}; }
  void reserve(qsizetype steps, qsizetype characters);

  qsizetype size() const { return ends_.size(); }
  bool isEmpty() const { return ends_.isEmpty(); }
  QStringView at(qsizetype i) const {
    const qsizetype from = i ? ends_[i - 1] : 0;
    return QStringView(text_).mid(from, ends_[i] - from);
  }
  QStringView operator[](qsizetype i) const { return at(i); }
  QString first() const { return at(0).toString(); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  QStringList toList() const;
  // The steps with `separator` between them.
  QString join(QChar separator) const;

  bool operator==(const StepList &o) const { return ends_ == o.ends_ && text_ == o.text_; }
  bool operator==(const QStringList &o) const;

 private:
  QString text_;
  QList<quint32> ends_;
};

}  // namespace shingles
