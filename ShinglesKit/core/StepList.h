// An item's test steps, kept as one text and each step's length: an item
// file may list a million short steps, and a QString apiece in a QStringList
// weighs ten times the text. A length takes one byte (longer steps are marked
// and kept aside), and every 64th step's offset in the text is kept, so a step
// is found from the nearest of those. Copies share it all, as a QStringList's do.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace shingles {

class StepList {
  struct LongStep {
    quint32 step;
    quint32 length;
    bool operator==(const LongStep &) const = default;
  };

 public:
  // Carries the offset of its step in the text, so a walk is one pass.
  class const_iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = QStringView;
    using reference = QStringView;
    using pointer = void;
    using difference_type = std::ptrdiff_t;

    const_iterator() = default;
    QStringView operator*() const { return QStringView(list_->text_.constData() + from_, length()); }
    const_iterator &operator++() {
      const qsizetype n = length();
      if (n >= kLong) ++long_;
      from_ += n;
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator &o) const { return i_ == o.i_; }

   private:
    friend class StepList;
    const_iterator(const StepList *list, qsizetype i, qsizetype from, qsizetype long_step)
        : list_(list), i_(i), from_(from), long_(long_step) {}
    qsizetype length() const {
      const uchar n = uchar(list_->lengths_[i_]);
      return n < kLong ? n : qsizetype(list_->longs_[long_].length);
    }

    const StepList *list_ = nullptr;
    qsizetype i_ = 0;
    qsizetype from_ = 0;
    qsizetype long_ = 0;  // the next step in `longs_`
  };

  StepList() = default;
  StepList(const QStringList &steps);  // NOLINT: an item's steps are often given as a list
  StepList(std::initializer_list<QString> steps);

  void append(QStringView step);
  void append(QLatin1StringView step);
  void clear() { *this = {}; }
  void reserve(qsizetype steps, qsizetype characters);
  // Gives back what a reserve held beyond the steps appended since.
  void squeeze();

  qsizetype size() const { return lengths_.size(); }
  bool isEmpty() const { return lengths_.isEmpty(); }
  QStringView at(qsizetype i) const {
    if (!longs_.isEmpty()) [[unlikely]]
      return atAmongLong(i);
    return QStringView(text_.constData() + offset(i), uchar(lengths_[i]));
  }
  QStringView operator[](qsizetype i) const { return at(i); }
  QString first() const { return at(0).toString(); }
  const_iterator begin() const { return {this, 0, 0, 0}; }
  const_iterator end() const { return {this, size(), text_.size(), longs_.size()}; }

  QStringList toList() const;
  // The steps with `separator` between them.
  QString join(QChar separator) const;

  bool operator==(const StepList &o) const { return lengths_ == o.lengths_ && longs_ == o.longs_ && text_ == o.text_; }
  bool operator==(const QStringList &o) const;

 private:
  // A length byte of kLong: the step's length is in `longs_`.
  static constexpr qsizetype kLong = 255;
  static constexpr int kMarkShift = 6;

  // Notes a step of `n` characters about to be added to the text.
  void noteStep(qsizetype n);
  // Where step `i` starts, counting long steps as kLong.
  qsizetype offset(qsizetype i) const;
  QStringView atAmongLong(qsizetype i) const;

  QString text_;
  QByteArray lengths_;     // a byte a step: its length, or kLong
  QList<quint32> marks_;   // the offset of every 64th step
  QList<LongStep> longs_;  // the steps of kLong or more, in order
};

}  // namespace shingles
