#include "JsonBytes.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace shingles::json {

namespace {

using rapidjson::SizeType;

// QJsonDocument fails beyond 1024 levels: deeper texts go to it, and what is
// read here stays shallow for the walks over it.
constexpr int kMaxDepth = 256;

// Text QJsonDocument reads otherwise. A lone low surrogate escape comes out
// of rapidjson as the three UTF-8 bytes of a surrogate (ED B0..BF), where
// QJsonDocument keeps the code unit; the input is valid UTF-8, so any such
// bytes here came from an escape. And QString::fromUtf8() drops a byte order
// mark that opens a text, where QJsonDocument keeps an escaped one.
bool readOtherwise(const char *s, SizeType n) {
  if (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) return true;
  const char *const end = s + n;
  for (const void *p; (p = std::memchr(s, 0xED, size_t(end - s)));) {
    s = static_cast<const char *>(p) + 1;
    if (s < end && static_cast<unsigned char>(*s) >= 0xA0) return true;
  }
  return false;
}

// Whether `bytes` hold an escape of a low surrogate or of a byte order mark,
// or what looks like one: only then are the texts read checked. With `more`,
// bytes may follow: the scan stops at a backslash too near the end to tell
// (`stop`, where to go on when they come).
bool mayReadOtherwise(QByteArrayView bytes, bool more = false, qsizetype *stop = nullptr) {
  const char *p = bytes.data(), *const end = p + bytes.size();
  while (p < end && (p = static_cast<const char *>(std::memchr(p, '\\', size_t(end - p))))) {
    if (end - p < 6) {
      if (stop) *stop = more ? p - bytes.data() : bytes.size();
      return false;
    }
    const auto lower = [&](int i) { return char(p[i] | 0x20); };
    if (p[1] == 'u' && ((lower(2) == 'd' && lower(3) >= 'c' && lower(3) <= 'f') ||
                        (lower(2) == 'f' && lower(3) == 'e' && lower(4) == 'f' && lower(5) == 'f')))
      return true;
    p += 2;  // past the escaped character, be it a backslash
  }
  if (stop) *stop = bytes.size();
  return false;
}

// The handler in front of a document or of events, refusing what
// QJsonDocument must decide.
template <class Target>
class Guard {
 public:
  // `checkTexts` may turn true as more of the text is read.
  Guard(Target &doc, const bool &checkTexts) : doc_(doc), checkTexts_(checkTexts) {}

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  // Numbers come as their text (RawNumber); these are for the handler's shape.
  bool Int(int i) { return doc_.Int64(i); }
  bool Uint(unsigned i) { return doc_.Int64(i); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t i) { return doc_.Double(double(i)); }
  bool Double(double d) { return doc_.Double(d); }
  // Read as QJsonDocument reads a number: a whole one as 64 bits where it
  // fits, any other to the nearest double. It fails on one beyond a double's
  // range and on one that comes out 0 from digits not all zeros (1e-400):
  // where rounding decides that (a zero, a subnormal), it decides.
  bool RawNumber(const char *s, SizeType n, bool) {
    const char *const end = s + n;
    if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
      int64_t whole = 0;
      if (const auto [at, error] = std::from_chars(s, end, whole); error == std::errc() && at == end)
        return doc_.Int64(whole);
    }
    double d = 0;
    const auto [at, error] = std::from_chars(s, end, d);
    return error == std::errc() && at == end && std::isnormal(d) && doc_.Double(d);
  }
  bool String(const char *s, SizeType n, bool copy) {
    return !(checkTexts_ && readOtherwise(s, n)) && doc_.String(s, n, copy);
  }
  bool Key(const char *s, SizeType n, bool copy) { return !(checkTexts_ && readOtherwise(s, n)) && doc_.Key(s, n, copy); }
  bool StartObject() { return ++depth_ <= kMaxDepth && doc_.StartObject(); }
  bool EndObject(SizeType n) {
    --depth_;
    return doc_.EndObject(n);
  }
  bool StartArray() { return ++depth_ <= kMaxDepth && doc_.StartArray(); }
  bool EndArray(SizeType n) {
    --depth_;
    return doc_.EndArray(n);
  }

 private:
  Target &doc_;
  const bool &checkTexts_;
  int depth_ = 0;
};

}  // namespace

namespace {

// The document's handler with one root member's list of texts taken out of
// it (see TextList).
class Diverter {
 public:
  Diverter(rapidjson::Document &doc, const TextList &list) : doc_(doc), list_(list) {}

  bool Null() { return value() || doc_.Null(); }
  bool Bool(bool b) { return value() || doc_.Bool(b); }
  bool Int64(int64_t i) { return value() || doc_.Int64(i); }
  bool Double(double d) { return value() || doc_.Double(d); }
  bool String(const char *s, SizeType n, bool copy) {
    if (inList() && depth_ == listDepth_) {
      list_.text(QByteArrayView(s, qsizetype(n)));
      return true;
    }
    return value() || doc_.String(s, n, copy);
  }
  bool Key(const char *s, SizeType n, bool copy) {
    if (inList()) return true;
    if (depth_ == 1) armed_ = QByteArrayView(s, qsizetype(n)) == list_.key;
    return doc_.Key(s, n, copy);
  }
  bool StartObject() {
    const bool skipped = value();
    ++depth_;
    return skipped || doc_.StartObject();
  }
  bool EndObject(SizeType n) {
    --depth_;
    return inList() || doc_.EndObject(n);
  }
  bool StartArray() {
    if (depth_ == 1 && std::exchange(armed_, false)) {
      list_.begin();
      listDepth_ = ++depth_;
      return doc_.StartArray();
    }
    const bool skipped = value();
    ++depth_;
    return skipped || doc_.StartArray();
  }
  bool EndArray(SizeType n) {
    if (inList() && depth_ == listDepth_) {
      listDepth_ = 0;
      --depth_;
      return doc_.EndArray(0);
    }
    --depth_;
    return inList() || doc_.EndArray(n);
  }

 private:
  bool inList() const { return listDepth_ > 0; }
  // A value begins; true when it is not the document's (inside the list).
  bool value() {
    if (inList()) {
      if (depth_ == listDepth_) list_.notTexts();
      return true;
    }
    // The key's value is no list: the document keeps it, and there are no texts.
    if (depth_ == 1 && std::exchange(armed_, false)) list_.begin();
    return false;
  }

  rapidjson::Document &doc_;
  const TextList &list_;
  int depth_ = 0;
  int listDepth_ = 0;  // inside the list: its depth
  bool armed_ = false;  // the root's last key was the list's
};

// Parses into `doc` through the handler `handler(doc)` gives: the document
// itself, or one in front of it.
template <class MakeHandler>
bool parseWith(QByteArrayView bytes, rapidjson::Document &doc, MakeHandler handler) {
  // Qt checks UTF-8 many times faster than rapidjson, and alike: what fails
  // goes to QJsonDocument, which fails it with its own words.
  if (!bytes.isValidUtf8()) return false;
  // Read in place from a copy the document owns, with room for the 16-byte
  // steps rapidjson scans in.
  const size_t size = size_t(bytes.size());
  char *const text = static_cast<char *>(doc.GetAllocator().Malloc(size + 16));
  std::memcpy(text, bytes.data(), size);
  std::memset(text + size, 0, 16);
  rapidjson::InsituStringStream stream(text);
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  bool parsed = false;
  auto events = [&](rapidjson::Document &target) {
    auto &&inner = handler(target);
    const bool checkTexts = mayReadOtherwise(bytes);
    Guard<std::remove_reference_t<decltype(inner)>> guard(inner, checkTexts);
    rapidjson::Reader reader;
    parsed = !reader.Parse<kFlags>(stream, guard).IsError();
    return parsed;
  };
  doc.Populate(events);
  // A NUL byte ends rapidjson's text, not QJsonDocument's.
  return parsed && stream.Tell() == size;
}

}  // namespace

bool parse(QByteArrayView bytes, rapidjson::Document &doc) {
  return parseWith(bytes, doc, [](rapidjson::Document &target) -> rapidjson::Document & { return target; });
}

bool parse(QByteArrayView bytes, rapidjson::Document &doc, const TextList &list) {
  return parseWith(bytes, doc, [&list](rapidjson::Document &target) { return Diverter(target, list); });
}

std::optional<QByteArray> strictForm(QByteArrayView bytes) {
  QByteArray out;
  bool changed = false, inText = false;
  qsizetype copied = 0;  // bytes before this are in `out`
  const auto replace = [&](qsizetype at, qsizetype length, QByteArrayView with) {
    if (!changed) out.reserve(bytes.size() + 64);
    changed = true;
    out += bytes.sliced(copied, at - copied);
    out += with;
    copied = at + length;
  };
  const auto escaped = [](unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    return QByteArray("\\u00") + kHex[c >> 4] + kHex[c & 15];
  };
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!inText) {
      inText = c == '"';
      continue;
    }
    if (c == '"') {
      inText = false;
    } else if (c < 0x20) {
      replace(i, 1, escaped(c));
    } else if (c == '\\' && i + 1 < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + 1]);
      if (next < 0x20) replace(i, 2, escaped(next));
      else if (next < 0x7f && !std::strchr("\"\\/bfnrtu", next)) replace(i, 2, bytes.sliced(i + 1, 1));
      ++i;
    }
  }
  if (!changed) return std::nullopt;
  out += bytes.sliced(copied);
  return out;
}

namespace {

// The bytes as rapidjson reads them, bounded by their length: no NUL needed
// after them, and no 16-byte steps past their end.
class BoundedStream {
 public:
  using Ch = char;
  explicit BoundedStream(QByteArrayView bytes) : begin_(bytes.data()), at_(begin_), end_(begin_ + bytes.size()) {}
  Ch Peek() const { return at_ < end_ ? *at_ : '\0'; }
  Ch Take() { return at_ < end_ ? *at_++ : '\0'; }
  size_t Tell() const { return size_t(at_ - begin_); }
  Ch *PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch *) { return 0; }

 private:
  const char *begin_, *at_, *end_;
};

}  // namespace

namespace {

// Where the reader's text is, for a view of what it read: the whole bytes, or
// the window a long input slides through.
class Text {
 public:
  virtual ~Text() = default;
  virtual QByteArrayView slice(qsizetype from, qsizetype to) const = 0;
  // Bytes from here on stay readable by slice(); by default none behind the
  // read position do.
  virtual void keepFrom(qsizetype) {}
};

class WholeText final : public Text {
 public:
  explicit WholeText(QByteArrayView bytes) : bytes_(bytes) {}
  QByteArrayView slice(qsizetype from, qsizetype to) const override { return bytes_.sliced(from, to - from); }

 private:
  QByteArrayView bytes_;
};

// An input read into a window that slides on: what lies behind both the read
// position and what is kept is dropped when the next piece comes in. Every
// piece is checked as UTF-8 before the reader sees a byte of it, as a whole
// text is; a sequence cut by a piece's end waits for the next piece.
class WindowStream final : public Text {
 public:
  using Ch = char;
  explicit WindowStream(const Input &input) : input_(input) {}

  Ch Peek() { return at_ < checked_ || more() ? buf_[size_t(at_)] : '\0'; }
  Ch Take() {
    const Ch c = Peek();
    if (at_ < checked_) ++at_;
    return c;
  }
  size_t Tell() const { return size_t(base_ + at_); }
  Ch *PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch *) { return 0; }

  QByteArrayView slice(qsizetype from, qsizetype to) const override {
    return QByteArrayView(buf_.data() + (from - base_), to - from);
  }
  void keepFrom(qsizetype offset) override { keep_ = offset; }
  // Whether the texts read need checking: true from the piece that held an
  // escape that may read otherwise, before the reader is handed its text.
  const bool &checkTexts() const { return checkTexts_; }

  // The input read to its end, all of it valid, none of it left (a NUL byte
  // ends rapidjson's text, not QJsonDocument's).
  bool readWhole() {
    Peek();
    return !failed_ && ended_ && at_ == checked_;
  }

 private:
  static constexpr qsizetype kPiece = 1024 * 1024;

  // Reads on until there is a checked byte at the read position.
  bool more() {
    while (!failed_ && at_ >= checked_) {
      if (ended_) return false;
      const qsizetype drop = std::min({keep_ - base_, at_, scanned_});
      if (drop > 0) {
        std::memmove(buf_.data(), buf_.data() + drop, size_t(filled_ - drop));
        base_ += drop;
        at_ -= drop;
        scanned_ -= drop;
        checked_ -= drop;
        filled_ -= drop;
      }
      // A large object kept a large window: it goes once nothing needs it.
      if (qsizetype(buf_.capacity()) > 8 * kPiece && filled_ < kPiece) {
        buf_.resize(size_t(filled_));
        buf_.shrink_to_fit();
      }
      if (qsizetype(buf_.size()) - filled_ < kPiece) buf_.resize(size_t(filled_ + kPiece));
      const qint64 n = input_(buf_.data() + filled_, qint64(buf_.size()) - filled_);
      if (n < 0) {
        failed_ = true;
        break;
      }
      ended_ = n == 0;
      filled_ += qsizetype(n);
      const qsizetype upTo = ended_ ? filled_ : wholeSequencesEnd();
      failed_ = !QByteArrayView(buf_.data() + checked_, upTo - checked_).isValidUtf8();
      checked_ = upTo;
      if (!checkTexts_) {
        qsizetype stop = 0;
        checkTexts_ = mayReadOtherwise(QByteArrayView(buf_.data() + scanned_, checked_ - scanned_), !ended_, &stop);
        scanned_ += stop;
      }
    }
    return !failed_;
  }

  // Where the filled bytes end less a UTF-8 sequence they cut short.
  qsizetype wholeSequencesEnd() const {
    for (qsizetype back = 1; back <= 3 && filled_ - back >= checked_; ++back) {
      const auto b = static_cast<unsigned char>(buf_[size_t(filled_ - back)]);
      if ((b & 0xC0) == 0x80) continue;
      if (b >= 0xC0 && (b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2) > back) return filled_ - back;
      break;
    }
    return filled_;
  }

  const Input &input_;
  std::vector<char> buf_;
  qsizetype base_ = 0;                      // the input's offset of buf_[0]
  qsizetype at_ = 0, scanned_ = 0, checked_ = 0, filled_ = 0;  // in buf_
  qsizetype keep_ = std::numeric_limits<qsizetype>::max();
  bool ended_ = false, failed_ = false, checkTexts_ = false;
};

}  // namespace

struct Reading {
  template <class Stream>
  static bool run(Stream &stream, Events &events, const bool &checkTexts) {
    events.offset_ = [&stream] { return stream.Tell(); };
    Guard<Events> guard(events, checkTexts);
    rapidjson::Reader reader;
    const bool parsed = !reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, guard).IsError();
    events.offset_ = nullptr;
    return parsed;
  }
};

bool read(QByteArrayView bytes, Events &events) {
  if (!bytes.isValidUtf8()) return false;
  BoundedStream stream(bytes);
  // A NUL byte ends rapidjson's text, not QJsonDocument's.
  const bool checkTexts = mayReadOtherwise(bytes);
  return Reading::run(stream, events, checkTexts) && stream.Tell() == size_t(bytes.size());
}

bool read(const Input &input, Events &events) {
  WindowStream stream(input);
  return Reading::run(stream, events, stream.checkTexts()) && stream.readWhole();
}

namespace {

class Splitter final : public Events {
 public:
  Splitter(Text &text, int depth, const Piece &each, QByteArray &rest)
      : text_(text), depth_(depth), each_(each), rest_(rest) {
    text_.keepFrom(0);
  }

  bool Null() override { return scalar(); }
  bool Bool(bool) override { return scalar(); }
  bool Int64(int64_t) override { return scalar(); }
  bool Double(double) override { return scalar(); }
  bool String(const char *, unsigned, bool) override { return scalar(); }
  bool Key(const char *s, unsigned n, bool) override {
    if (level() <= depth_) path_.back() = QByteArray(s, qsizetype(n));
    return true;
  }
  bool StartObject() override { return open(true); }
  bool StartArray() override { return open(false); }
  bool EndObject(unsigned) override { return close(); }
  bool EndArray(unsigned) override { return close(); }

  // What lies after the last object taken, to `end`.
  void finish(qsizetype end) { rest_ += text_.slice(copied_, end); }

 private:
  struct Open {
    bool object;
    qsizetype index;  // an array's next element
    qsizetype from;   // where an object handed on begins
  };

  int level() const { return int(open_.size()); }

  // A value begins: an array's element takes its index as its key.
  void begin() {
    if (level() == 0 || level() > depth_ || open_.back().object) return;
    path_.back() = QByteArray::number(open_.back().index++);
  }
  bool scalar() {
    begin();
    if (level() == depth_) each_(QList<QByteArray>(path_.begin(), path_.end()), std::nullopt);
    return true;
  }
  bool open(bool object) {
    begin();
    if (level() == depth_ && !object) each_(QList<QByteArray>(path_.begin(), path_.end()), std::nullopt);
    open_.push_back({object, 0, qsizetype(offset()) - 1});
    if (level() <= depth_) path_.emplace_back();
    return true;
  }
  bool close() {
    const Open done = open_.back();
    open_.pop_back();
    if (level() < depth_) path_.pop_back();
    if (level() == depth_ && done.object) {
      const qsizetype to = qsizetype(offset());
      if (each_(QList<QByteArray>(path_.begin(), path_.end()), text_.slice(done.from, to))) {
        rest_ += text_.slice(copied_, done.from);
        rest_ += "{}";
        copied_ = to;
        text_.keepFrom(copied_);
      }
    }
    return true;
  }

  Text &text_;
  const int depth_;
  const Piece &each_;
  QByteArray &rest_;
  std::vector<Open> open_;
  std::vector<QByteArray> path_;  // a key (or index) for each level down to `depth_`
  qsizetype copied_ = 0;          // bytes up to here are in `rest_`
};

}  // namespace

bool split(QByteArrayView bytes, int depth, const Piece &each, QByteArray &rest) {
  rest.clear();
  WholeText text(bytes);
  Splitter splitter(text, depth, each, rest);
  if (!read(bytes, splitter)) {
    rest.clear();
    return false;
  }
  splitter.finish(bytes.size());
  return true;
}

bool split(const Input &input, int depth, const Piece &each, QByteArray &rest) {
  rest.clear();
  WindowStream stream(input);
  Splitter splitter(stream, depth, each, rest);
  if (!Reading::run(stream, splitter, stream.checkTexts()) || !stream.readWhole()) {
    rest.clear();
    return false;
  }
  splitter.finish(qsizetype(stream.Tell()));
  return true;
}

}  // namespace shingles::json
