// Names as a reader sees them, from Unicode's own data through ICU: what a
// name may hold, and the key two names that draw alike share (the
// confusable skeleton of Unicode's security mechanisms). The database keeps
// the same data in tables made from these same functions (NameData below),
// so both backends judge a name alike.
#pragma once

#include <QString>

#include <vector>

namespace localbackend::names {

struct NameVerdict {
  bool refused = false;  // a character no name may hold where it stands, or scripts mixed to deceive
  QString key;           // compared with the house's name and the accounts' addresses
  bool hasAt = false;    // an "@" or a look-alike of one: only the user's own address holds one
};

// A name as its user typed it.
NameVerdict judgeName(const QString &name);
// The key of an address or of the house's name (never refused).
QString nameKey(const QString &text);

// The data the database's copy of these rules reads, one range of code points a row.
struct CharRange {
  QString kind;  // refused, ignorable, emoji, pictographic, space, mark
  char32_t low, high;
};
struct ScriptRange {
  char32_t low, high;
  QString script;  // ISO 15924 code
  bool recommended;
};
struct Prototype {
  char32_t codePoint;
  QString skeleton;  // what the code point draws as, in its decomposed form
};
std::vector<CharRange> charRanges();
std::vector<ScriptRange> scriptRanges();
std::vector<Prototype> prototypes();

}  // namespace localbackend::names
