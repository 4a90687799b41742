// What the table API reads off a request's text the same way in either store:
// the Prefer header and the comma lists of select and in.(…).
#pragma once

#include "LocalHttp.h"

#include <QString>
#include <QStringList>

namespace localbackend::request_text {

struct Prefer {
  bool representation = false;
  QString resolution;  // "merge-duplicates", "ignore-duplicates" or empty
};

inline Prefer readPrefer(const HttpRequest &r) {
  Prefer p;
  for (const QByteArray &token : r.header("prefer").split(',')) {
    const QByteArray t = token.trimmed();
    if (t == "return=representation") p.representation = true;
    if (t.startsWith("resolution=")) p.resolution = QString::fromLatin1(t.mid(11));
  }
  return p;
}

// Splits at commas outside parentheses and double quotes; a backslash inside
// quotes keeps the character after it.
inline QStringList splitTopLevel(const QString &text) {
  QStringList out;
  QString current;
  int depth = 0;
  bool inQuotes = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\' && inQuotes && i + 1 < text.size()) {
      current += c;
      current += text[++i];
      continue;
    }
    if (c == u'"') inQuotes = !inQuotes;
    if (!inQuotes && c == u'(') ++depth;
    if (!inQuotes && c == u')') --depth;
    if (!inQuotes && depth == 0 && c == u',') {
      out << current;
      current.clear();
      continue;
    }
    current += c;
  }
  out << current;
  return out;
}

}  // namespace localbackend::request_text
