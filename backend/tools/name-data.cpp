// Prints the SQL that fills the database's name tables from ICU's Unicode
// data, the same data the local backend judges names by (NameKeys.h):
//   build/backend/vantry-name-data > name-data.sql
// and the output replaces the block between the markers in the migration
// that holds them. The test NameData.* fails when the two differ.
#include "backend/local/NameKeys.h"

#include <QStringList>

#include <cstdio>

namespace {

// A text literal of only ASCII: every other code point as a Unicode escape.
QString literal(const QString &text) {
  QString out = QStringLiteral("U&'");
  for (char32_t c : text.toUcs4()) {
    if (c == '\'') out += QStringLiteral("''");
    else if (c == '\\') out += QStringLiteral("\\\\");
    else if (c >= 0x20 && c < 0x7f) out += QChar(char16_t(c));
    else out += QStringLiteral("\\+%1").arg(uint(c), 6, 16, QLatin1Char('0'));
  }
  return out + u'\'';
}

void print(const QString &head, const QStringList &rows) {
  for (qsizetype i = 0; i < rows.size(); i += 500) {
    std::printf("%s\n  %s;\n", head.toUtf8().constData(),
                rows.mid(i, 500).join(QStringLiteral(",\n  ")).toUtf8().constData());
  }
}

}  // namespace

int main() {
  namespace n = localbackend::names;
  QStringList chars, scripts, prototypes;
  for (const n::CharRange &r : n::charRanges())
    chars << QStringLiteral("('%1', %2, %3)").arg(r.kind).arg(uint(r.low)).arg(uint(r.high));
  for (const n::ScriptRange &r : n::scriptRanges())
    scripts << QStringLiteral("(%1, %2, '%3', %4)")
                   .arg(uint(r.low))
                   .arg(uint(r.high))
                   .arg(r.script, r.recommended ? QStringLiteral("true") : QStringLiteral("false"));
  for (const n::Prototype &p : n::prototypes())
    prototypes << QStringLiteral("(%1, %2)").arg(uint(p.codePoint)).arg(literal(p.skeleton));
  print(QStringLiteral("insert into private.name_chars (kind, low, high) values"), chars);
  print(QStringLiteral("insert into private.name_scripts (low, high, script, recommended) values"), scripts);
  print(QStringLiteral("insert into private.name_prototypes (code_point, skeleton) values"), prototypes);
  return 0;
}
