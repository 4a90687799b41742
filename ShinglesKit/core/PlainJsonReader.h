// A reader of plain JSON straight into records, for the files and answers
// read by the thousand: no document is built first. It reads only what a
// document reader would read the same way and gives up (false) on the rest,
// for the caller to read through a QJsonDocument: a null or another type
// where a key is read, a repeated read key, text beyond ASCII, a "\u"
// escape, a number beyond 15 plain digits, or any JSON error.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstring>
#include <optional>

namespace shingles {

class PlainJsonReader {
 public:
  explicit PlainJsonReader(QByteArrayView bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // Only blanks are left.
  bool atEnd() {
    ws();
    return p_ == end_;
  }

  // An object whose keys in `keys` go to `field` (by index), each at most
  // once; other keys' values are checked and skipped.
  template <size_t N, class F>
  bool knownMembers(const QByteArrayView (&keys)[N], F &&field) {
    static_assert(N <= 32);
    quint32 seen = 0;
    return members([&](QByteArrayView key) {
      int i = 0;
      while (i < int(N) && keys[i] != key) ++i;
      if (i == int(N)) return skipValue(0);
      if (seen & (1u << i)) return false;
      seen |= 1u << i;
      return field(i);
    });
  }
  template <class F>
  bool elements(F &&element) {
    if (!eat('[')) return false;
    if (eat(']')) return true;
    do {
      if (!element()) return false;
    } while (eat(','));
    return eat(']');
  }
  bool string(QString &out) {
    QByteArrayView raw;
    if (!rawString(raw, true)) return false;
    if (!raw.contains('\\')) {
      out = QString::fromLatin1(raw);
      return true;
    }
    out.clear();
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '\\') {
        switch (raw[++i]) {
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          default: c = raw[i];
        }
      }
      out += QLatin1Char(c);
    }
    return true;
  }
  bool text(std::optional<QString> &out) { return string(out.emplace()); }
  bool stringList(QStringList &out) {
    return elements([&] {
      out.emplace_back();
      return string(out.back());
    });
  }
  bool boolean(std::optional<bool> &out) {
    ws();
    if (literal("true")) out = true;
    else if (literal("false")) out = false;
    else return false;
    return true;
  }
  // A whole number of at most 15 digits, exact as a double: nothing else.
  bool integer(std::optional<qint64> &out) {
    ws();
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    const char *start = p_;
    qint64 value = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') value = value * 10 + (*p_++ - '0');
    const qsizetype digits = p_ - start;
    if (digits == 0 || digits > 15 || (digits > 1 && *start == '0')) return false;
    if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    out = negative ? -value : value;
    return true;
  }

 private:
  // A string's bytes between its quotes; with `escapes`, the simple escapes
  // are let through (the caller unescapes them).
  bool rawString(QByteArrayView &out, bool escapes) {
    if (!eat('"')) return false;
    const char *start = p_;
    for (; p_ < end_; ++p_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = QByteArrayView(start, p_ - start);
        ++p_;
        return true;
      }
      if (c < 0x20 || c >= 0x80) return false;
      if (c == '\\') {
        if (!escapes || ++p_ == end_ || *p_ == '\0' || !std::strchr("\"\\/bfnrt", *p_)) return false;
      }
    }
    return false;
  }
  bool literal(QByteArrayView word) {
    if (QByteArrayView(p_, end_ - p_).startsWith(word)) {
      p_ += word.size();
      return true;
    }
    return false;
  }
  // Any value under a key this reader does not keep.
  bool skipValue(int depth) {
    if (depth > 32) return false;
    ws();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return members([&](QByteArrayView) { return skipValue(depth + 1); });
      case '[': return elements([&] { return skipValue(depth + 1); });
      case '"': {
        QByteArrayView ignored;
        return rawString(ignored, true);
      }
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: {
        std::optional<qint64> ignored;
        return integer(ignored);
      }
    }
  }
  void ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool eat(char c) {
    ws();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  template <class F>
  bool members(F &&member) {
    if (!eat('{')) return false;
    if (eat('}')) return true;
    do {
      QByteArrayView key;
      if (!rawString(key, false) || !eat(':') || !member(key)) return false;
    } while (eat(','));
    return eat('}');
  }

  const char *p_;
  const char *end_;
};

}  // namespace shingles
