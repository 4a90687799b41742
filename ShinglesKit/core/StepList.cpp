#include "StepList.h"

namespace shingles {

StepList::StepList(const QStringList &steps) {
  qsizetype characters = 0;
  for (const QString &s : steps) characters += s.size();
  reserve(steps.size(), characters);
  for (const QString &s : steps) append(s);
}

StepList::StepList(std::initializer_list<QString> steps) {
  for (const QString &s : steps) append(s);
}

void StepList::append(QStringView step) {
  text_.append(step);
  ends_.append(quint32(text_.size()));
}

void StepList::reserve(qsizetype steps, qsizetype characters) {
  ends_.reserve(steps);
  text_.reserve(characters);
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
  for (qsizetype i = 0; i < size(); ++i) {
    if (i) out += separator;
    out += at(i);
  }
  return out;
}

bool StepList::operator==(const QStringList &o) const {
  if (o.size() != size()) return false;
  for (qsizetype i = 0; i < size(); ++i)
    if (o[i] != at(i)) return false;
  return true;
}

}  // namespace shingles
