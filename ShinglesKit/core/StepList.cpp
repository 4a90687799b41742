/*
 * Packs step texts into one string and finds them again by adding up their lengths. append notes a
 * step's length, and at every 64th step its offset, before the text grows. offset sums length
 * bytes from the nearest mark, and atAmongLong adds what the long steps hold beyond their byte.
 * toList, join and the comparison walk the iterators instead, so they need no lookup per step.
 */
#include "StepList.h"

#include <QtEndian>

#include <algorithm>
#include <utility>

namespace shingles {

namespace {

// The sum of the eight bytes of `w`, pairs first so no lane overflows.
quint64 byteSum(quint64 w) {
  // Four 16-bit lanes result, each at most 510; the multiplication gathers them in the top lane,
  // at most 2040.
  w = (w & 0x00ff00ff00ff00ffULL) + ((w >> 8) & 0x00ff00ff00ff00ffULL);
  return (w * 0x0001000100010001ULL) >> 48;
}

// Only spare room is given back: squeezing a shared copy would detach it.
template <class Table>
void squeezeSpare(Table &t) {
  if (t.capacity() > t.size()) t.squeeze();
}

}  // namespace

StepList::StepList(const QStringList &steps) {
  qsizetype characters = 0;
  for (const QString &s : steps) characters += s.size();
  reserve(steps.size(), characters);
  for (const QString &s : steps) append(s);
  squeezeSpare(longs_);
}

StepList::StepList(std::initializer_list<QString> steps) {
  for (const QString &s : steps) append(s);
}

void StepList::noteStep(qsizetype n) {
  const qsizetype i = lengths_.size();
  // Must run before the step's text is appended, while the text's size is still the step's start.
  if (!(i & ((1 << kMarkShift) - 1))) marks_.append(quint32(text_.size()));
  if (n >= kLong) longs_.append({quint32(i), quint32(n)});
  lengths_.append(char(std::min(n, kLong)));
}

void StepList::append(QStringView step) {
  noteStep(step.size());
  text_.append(step);
}

void StepList::append(QLatin1StringView step) {
  noteStep(step.size());
  text_.append(step);
}

void StepList::reserve(qsizetype steps, qsizetype characters) {
  lengths_.reserve(steps);
  marks_.reserve((steps >> kMarkShift) + 1);
  text_.reserve(characters);
}

void StepList::squeeze() {
  squeezeSpare(text_);
  squeezeSpare(lengths_);
  squeezeSpare(marks_);
  squeezeSpare(longs_);
}

qsizetype StepList::offset(qsizetype i) const {
  const qsizetype mark = i >> kMarkShift;
  const char *lengths = lengths_.constData();
  // For step 77 the mark is step 64: one word covers steps 64 to 71, then the word at 69 is
  // shifted by 24 bits to leave steps 72 to 76.
  qsizetype j = mark << kMarkShift;
  quint64 sum = marks_[mark];
  for (; j + 8 <= i; j += 8) sum += byteSum(qFromLittleEndian<quint64>(lengths + j));
  if (j == i) return qsizetype(sum);
  // The last few: the word ending at `i`, its earlier bytes shifted out.
  if (i >= 8) return qsizetype(sum + byteSum(qFromLittleEndian<quint64>(lengths + i - 8) >> (8 * (8 - (i - j)))));
  for (; j < i; ++j) sum += uchar(lengths[j]);
  return qsizetype(sum);
}

QStringView StepList::atAmongLong(qsizetype i) const {
  qsizetype from = offset(i);
  const quint32 markStep = quint32((i >> kMarkShift) << kMarkShift);
  auto it = std::lower_bound(longs_.cbegin(), longs_.cend(), markStep,
                             [](const LongStep &l, quint32 step) { return l.step < step; });
  // The mark already counts earlier long steps in full, so just those between it and `i` are
  // corrected: one of 300 adds 45.
  for (; it != longs_.cend() && it->step < quint32(i); ++it) from += qsizetype(it->length) - kLong;
  const uchar n = uchar(lengths_[i]);
  return QStringView(text_.constData() + from, n < kLong ? qsizetype(n) : qsizetype(it->length));
}

QStringList StepList::toList() const {
  QStringList out;
  out.reserve(size());
  for (const QStringView s : *this) out.append(s.toString());
  return out;
}

QString StepList::join(QChar separator) const {
  QString out;
  out.reserve(text_.size() + size());
  bool later = false;
  for (const QStringView s : *this) {
    if (std::exchange(later, true)) out += separator;
    out += s;
  }
  return out;
}

bool StepList::operator==(const QStringList &o) const {
  // Sizes first: the comparison below reads `o` as far as this list goes.
  if (o.size() != size()) return false;
  return std::equal(begin(), end(), o.cbegin());
}

}  // namespace shingles
