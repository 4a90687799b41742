// A text read a piece at a time (a store's file) reads as its whole bytes do:
// the same events, the same pieces split off, the same refusals, however the
// pieces cut it (inside a token, an escape or a UTF-8 sequence).
#include "ShinglesKit/core/JsonBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shingles {
namespace {

using namespace std::string_literals;

// Every event as a line of text, so two reads compare as one string.
class Recorder final : public json::Events {
 public:
  std::string log;
  bool Null() override { return put("null"); }
  bool Bool(bool b) override { return put(b ? "true" : "false"); }
  bool Int64(int64_t i) override { return put("int " + std::to_string(i)); }
  bool Double(double d) override { return put("double " + std::to_string(d)); }
  bool String(const char *s, unsigned n, bool) override { return put("text " + std::string(s, n)); }
  bool Key(const char *s, unsigned n, bool) override { return put("key " + std::string(s, n)); }
  bool StartObject() override { return put("{"); }
  bool EndObject(unsigned n) override { return put("} " + std::to_string(n)); }
  bool StartArray() override { return put("["); }
  bool EndArray(unsigned n) override { return put("] " + std::to_string(n)); }

 private:
  bool put(const std::string &line) {
    log += line + " @" + std::to_string(offset()) + '\n';
    return true;
  }
};

// The text handed over `piece` bytes at a time.
json::Input pieces(const std::string &text, size_t piece, size_t &at) {
  return [&text, piece, &at](char *into, qint64 room) {
    const size_t n = std::min({piece, size_t(room), text.size() - at});
    text.copy(into, n, at);
    at += n;
    return qint64(n);
  };
}

const std::vector<std::string> &texts() {
  static const std::vector<std::string> all = {
      R"({"records":{"a":{"x":1,"y":[true,false,null]},"b":{"s":"t"}},"version":1})",
      " \r\n\t{ \"records\" : { \"a\" : { } } , \"version\" : 1 } \n",
      R"({"f":{"fingerprint":"p","shingles":[{"id":"1"},{"id":"2","n":[1.5,-0,1e3,12345678901234567]},3]}})",
      R"([{"a":"\u00e9\ud83d\ude00"},{"b":"Line\none \"q\" \\ \/ \t"}])",
      "{\"id\":\"caf\xc3\xa9\",\"d\":\"\xf0\x9f\x98\x80\xe2\x82\xac\"}",
      // What only the document reader reads, or reads otherwise: lone
      // surrogates, escaped and raw byte order marks, unknown escapes.
      R"({"a":{"id":"\udc00x"}})", R"({"a":{"id":"\ufeffy"}})", R"({"a":{"id":"\\udc00"}})",
      "{\"a\":{\"id\":\"\xef\xbb\xbfx\"}}", "\xef\xbb\xbf{\"a\":{}}", R"({"a":{"id":"a\qb"}})",
      // Broken, cut short, not UTF-8, or more after the end.
      "", "{", R"({"a":{"b":1},})", "{\"a\":\"\xff\"}", "{\"a\":\"\xe2\x82\"}", "{\"a\":\"x\"}\0"s,
      "{\"a\":\"x\"}\0{"s, R"({"a":1} x)", "[\"\xc3", "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}",
      // Long texts and objects across many pieces.
      R"({"records":{"big":{"s":")" + std::string(5000, 'x') + R"("},"next":{"t":")" + [] {
        std::string e;
        for (int i = 0; i < 3000; ++i) e += "\xc3\xa9";
        return e;
      }() + "\"}}}",
  };
  return all;
}

TEST(JsonPieces, EventsAreTheSameWhateverThePieces) {
  for (const std::string &text : texts()) {
    Recorder whole;
    const bool wholeRead = json::read(QByteArrayView(text.data(), qsizetype(text.size())), whole);
    for (size_t piece : {1, 2, 3, 5, 7, 64, 1 << 20}) {
      SCOPED_TRACE(::testing::Message() << "pieces of " << piece << ": " << text.substr(0, 80));
      size_t at = 0;
      Recorder streamed;
      EXPECT_EQ(json::read(pieces(text, piece, at), streamed), wholeRead);
      if (wholeRead) EXPECT_EQ(streamed.log, whole.log);
    }
  }
}

TEST(JsonPieces, SplitHandsOnTheSameObjectsAndRest) {
  for (const std::string &text : texts()) {
    for (int depth : {1, 2, 3}) {
      std::string wholeSeen;
      const auto record = [](std::string &seen) {
        return [&seen](const QList<QByteArray> &path, std::optional<QByteArrayView> object) {
          for (const QByteArray &key : path) seen += key.toStdString() + '/';
          seen += object ? " " + object->toByteArray().toStdString() + '\n' : " -\n"s;
          return object && !path.isEmpty() && path.back() != "b";  // one kept in the rest
        };
      };
      QByteArray wholeRest;
      const bool wholeSplit =
          json::split(QByteArrayView(text.data(), qsizetype(text.size())), depth, record(wholeSeen), wholeRest);
      for (size_t piece : {1, 3, 7, 1 << 20}) {
        SCOPED_TRACE(::testing::Message() << "depth " << depth << ", pieces of " << piece << ": " << text.substr(0, 80));
        size_t at = 0;
        std::string seen;
        QByteArray rest;
        EXPECT_EQ(json::split(pieces(text, piece, at), depth, record(seen), rest), wholeSplit);
        if (!wholeSplit) continue;
        EXPECT_EQ(seen, wholeSeen);
        EXPECT_EQ(rest, wholeRest);
      }
    }
  }
}

// An input that fails part way fails the read, whatever came before.
TEST(JsonPieces, AnInputThatFailsFailsTheRead) {
  const std::string text = texts().front();
  for (size_t failAt : {size_t(0), size_t(10), text.size() - 1}) {
    SCOPED_TRACE(failAt);
    size_t at = 0;
    const json::Input whole = pieces(text, 4, at);
    const json::Input failing = [&](char *into, qint64 room) { return at >= failAt ? qint64(-1) : whole(into, std::min<qint64>(room, qint64(failAt - at))); };
    Recorder events;
    EXPECT_FALSE(json::read(failing, events));
    at = 0;
    QByteArray rest = "old";
    EXPECT_FALSE(json::split(failing, 2, [](const QList<QByteArray> &, std::optional<QByteArrayView>) { return true; }, rest));
    EXPECT_TRUE(rest.isEmpty());
  }
}

// Only forms the document reader reads plainly are rewritten, and only inside texts.
TEST(JsonStrictForm, RewritesUnknownEscapesAndControlCharactersInTexts) {
  struct Case {
    std::string text;
    std::optional<std::string> strict;
  };
  const std::vector<Case> cases = {
      {R"({"a":"x\qy"})", R"({"a":"xqy"})"},
      {"{\"a\x01\":\"x\ty\x1f\"}", R"({"a\u0001":"x\u0009y\u001f"})"},
      {std::string("{\"a\":\"\\\0\"}", 10), R"({"a":"\u0000"})"},
      {R"({"a":"\\q \" \/ \b \f \n \r \t \u0041"})", std::nullopt},
      {"{\"a\":\t\"x\"}\n", std::nullopt},
      {"{\"a\":\"\\\xc3\xa9\"}", std::nullopt},
      {R"({"a":"\"q"})", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<QByteArray> strict = json::strictForm(QByteArrayView(c.text.data(), qsizetype(c.text.size())));
    ASSERT_EQ(strict.has_value(), c.strict.has_value());
    if (strict) EXPECT_EQ(strict->toStdString(), *c.strict);
  }
}

}  // namespace
}  // namespace shingles
