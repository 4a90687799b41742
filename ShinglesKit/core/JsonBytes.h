// JSON bytes read with rapidjson, for the files and answers read by the
// thousand. Only .cpp files include this: the full rapidjson headers stay in
// them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <rapidjson/fwd.h>

#include <array>
#include <functional>
#include <optional>

namespace shingles::json {

// Parses all of `bytes` into `doc`. False where rapidjson fails, or would read
// the text otherwise than QJsonDocument does; the caller then asks
// QJsonDocument, which lets through what rapidjson refuses (an unknown escape,
// a control character, a lone surrogate, a byte order mark before the text)
// and words the error otherwise.
bool parse(QByteArrayView bytes, rapidjson::Document &doc);

// A long list of texts under one key of the root object, handed on text by
// text as it is read instead of kept in the document (where a value a text
// takes 16 bytes more than the text): the document holds an empty list there.
struct TextList {
  QByteArrayView key;
  std::function<void()> begin;  // the key's value begins (again for a repeated key: the last counts)
  std::function<void(QByteArrayView text)> text;
  std::function<void()> notTexts;  // the value is a list holding something else: forget its texts
};
bool parse(QByteArrayView bytes, rapidjson::Document &doc, const TextList &list);

// The text with two forms QJsonDocument takes and rapidjson refuses written
// as rapidjson takes them, where QJsonDocument reads them plainly: an unknown
// escape of a printable ASCII character (read as that character) and a control
// character in a text (as its \u escape). None when it holds neither.
std::optional<QByteArray> strictForm(QByteArrayView bytes);

// What a streaming read hands on, in rapidjson's handler names; texts come as
// UTF-8 and numbers as 64-bit integers or doubles. A false return stops it.
class Events {
 public:
  virtual ~Events() = default;
  virtual bool Null() = 0;
  virtual bool Bool(bool b) = 0;
  virtual bool Int64(int64_t i) = 0;
  virtual bool Double(double d) = 0;
  virtual bool String(const char *s, unsigned length, bool copy) = 0;
  virtual bool Key(const char *s, unsigned length, bool copy) = 0;
  virtual bool StartObject() = 0;
  virtual bool EndObject(unsigned members) = 0;
  virtual bool StartArray() = 0;
  virtual bool EndArray(unsigned elements) = 0;

 protected:
  // How many bytes of the text are read, in a handler called by read().
  size_t offset() const { return offset_ ? offset_() : 0; }

 private:
  friend struct Reading;
  std::function<size_t()> offset_;
};

// Reads all of `bytes` as events, straight from them: nothing of the whole
// text is built or copied. False as parse() is false (the caller then asks
// QJsonDocument), and when `events` stopped the read.
bool read(QByteArrayView bytes, Events &events);

// A large document read a piece at a time: every value `depth` levels down
// (the root is level 0) is handed to `each` as it ends, with the keys (an
// array's element: its index) on the way to it and, when it is an object, its
// bytes. `rest` is the document with each object `each` took (returned true
// for) written as {}: what lies around them, small enough for QJsonDocument.
// False as read() is false; `rest` is then empty and `each` may have seen
// some values.
using Piece = std::function<bool(const QList<QByteArray> &path, std::optional<QByteArrayView> object)>;
bool split(QByteArrayView bytes, int depth, const Piece &each, QByteArray &rest);

// A text too large to hold whole (a store's file), handed over a piece at a
// time: fills up to `room` bytes at `into` and says how many, 0 at its end,
// -1 when it cannot be read. read() and split() over it hold only the piece
// being read and, for split(), the object being handed on: a view `each`
// gets lasts only while `each` runs. The same results as over its bytes.
using Input = std::function<qint64(char *into, qint64 room)>;
bool read(const Input &input, Events &events);
bool split(const Input &input, int depth, const Piece &each, QByteArray &rest);
// The pieces of anything read as `reader.read(into, room)` is (a store's file
// from DocumentStore::openBytes); `reader` outlives the read.
template <class Reader>
Input piecesOf(Reader &reader) {
  return [&reader](char *into, qint64 room) { return reader.read(into, room); };
}

// (Templates, so that this header needs only the declarations.)

template <class Value>
QString text(const Value &string) {
  return QString::fromUtf8(string.GetString(), qsizetype(string.GetStringLength()));
}

// The members of `object` under `keys`, by index, none where absent: the last
// of a repeated key, as QJsonDocument keeps it.
template <class Value, size_t N>
std::array<const Value *, N> members(const Value &object, const QByteArrayView (&keys)[N]) {
  std::array<const Value *, N> found{};
  for (const auto &m : object.GetObject()) {
    const QByteArrayView key(m.name.GetString(), qsizetype(m.name.GetStringLength()));
    for (size_t i = 0; i < N; ++i) {
      if (keys[i] == key) {
        found[i] = &m.value;
        break;
      }
    }
  }
  return found;
}

}  // namespace shingles::json
