/*
 * Adds the filter's extra field types to the platform's strict reader and writes compact JSON and
 * base64 straight into byte arrays. Reader methods record a problem through fail() and still
 * return a value, so a record counts as decoded only if ok() holds at the end. On the writing
 * side, writeCompact drives both whole and cut documents, appendString writes plain names itself
 * and hands the rest to Qt, and the base64 writers append without an intermediate encoded copy.
 */
#include "FilterJsonReader.h"

#include "platform/core/Json.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

namespace vantry::filter_json {

platform::json::DateForm platformDateForm(DateForm form) {
  return form == DateForm::Reference ? platform::json::DateForm::ReferenceSeconds
                                     : platform::json::DateForm::Iso8601Lenient;
}

std::optional<QByteArray> Reader::optBase64(QLatin1StringView key) {
  const auto text = optString(key);
  if (!text) return std::nullopt;
  // Characters outside Latin-1 become "?" here, which is not in the base64 alphabet, so they fail
  // the decoding too.
  const auto r = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!r) {
    fail(QStringLiteral("\"%1\": expected base64 text").arg(key));
    return std::nullopt;
  }
  return *r;
}

QByteArray Reader::base64(QLatin1StringView key) {
  // The ok() test avoids reporting a missing key for a record that has already failed. The empty
  // result looks the same as real empty data, so callers must check ok().
  if (ok() && !has(key)) fail(QStringLiteral("\"%1\": missing").arg(key));
  return optBase64(key).value_or(QByteArray());
}

std::vector<QString> Reader::strings(QLatin1StringView key) {
  if (ok() && !has(key)) fail(QStringLiteral("\"%1\": missing").arg(key));
  return optStringList(key).value_or(std::vector<QString>());
}

std::optional<QJsonObject> Reader::optObject(QLatin1StringView key) {
  if (!ok() || !has(key)) return std::nullopt;
  return object(key);
}

QJsonValue dateValue(platform::Date d, DateForm form) {
  return platform::json::dateValue(d, platformDateForm(form));
}

void putDate(QJsonObject &o, QLatin1StringView key, const std::optional<platform::Date> &d, DateForm form) {
  // An absent date leaves the key out altogether; no null is written.
  if (d) o.insert(key, dateValue(*d, form));
}

QJsonArray stringArray(const std::vector<QString> &strings) { return platform::json::toArray(strings); }

std::optional<QJsonObject> parseObject(const QByteArray &bytes) {
  const auto doc = platform::json::parse(bytes);
  if (!doc || !doc->isObject()) return std::nullopt;
  return doc->object();
}

std::optional<QJsonArray> parseArray(const QByteArray &bytes) {
  const auto doc = platform::json::parse(bytes);
  if (!doc || !doc->isArray()) return std::nullopt;
  return doc->array();
}

namespace json_writer_detail {

// Qt's compact form of one value.
QByteArray compactValue(const QJsonValue &value) {
  // QJsonDocument takes only an object or array at the top, so the value is wrapped in an array
  // and the brackets are cut off: true becomes [true], then true again.
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return wrapped.mid(1, wrapped.size() - 2);
}

void appendString(QByteArray &out, const QString &text) {
  const qsizetype at = out.size();
  // Room for one byte per character plus two quotes. This is exact on the fast path, where each
  // character is printable ASCII.
  out.resize(at + text.size() + 2);
  char *p = out.data() + at;
  *p++ = '"';
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Anything Qt escapes or writes as UTF-8 goes through Qt itself.
    if (u < 0x20 || u >= 0x7f || u == u'"' || u == u'\\') {
      // Drops the partly written text, quote included, so that Qt's version of the whole string
      // replaces it. The pointer p must not be used after this.
      out.resize(at);
      out += compactValue(QJsonValue(text));
      return;
    }
    *p++ = char(u);
  }
  *p = '"';
}

}  // namespace json_writer_detail

namespace json_writer_detail {
// The document written into `out`, stopping before the list under `gap`
// (when given) and going on into `rest`.
void writeCompact(QByteArray &out, QByteArray *rest, const QJsonObject &object, std::initializer_list<ListMember> lists,
                  QLatin1StringView gap) {
  // Only sizes the buffer; a low estimate costs a reallocation, not correctness. Each name counts
  // three extra bytes for its quotes and comma.
  qsizetype estimate = 64;
  for (const ListMember &l : lists)
    if (l.key != gap)
      for (const QString &name : *l.names) estimate += name.size() + 3;
  out.reserve(out.size() + estimate);
  QByteArray *to = &out;
  *to += '{';
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it != object.begin()) *to += ',';
    const QString key = it.key();
    appendString(*to, key);
    *to += ':';
    // The key and colon are already in the head, so the cut falls exactly where the value would
    // start. All later output, closing brace included, goes to the tail.
    if (rest && key == gap) {
      to = rest;
      continue;
    }
    const auto list = std::find_if(lists.begin(), lists.end(), [&key](const ListMember &l) { return key == l.key; });
    if (list == lists.end()) *to += compactValue(it.value());
    else appendList(*to, *list->names);
  }
  *to += '}';
}
}  // namespace json_writer_detail

void appendList(QByteArray &out, const std::vector<QString> &names) {
  qsizetype estimate = 2;
  for (const QString &name : names) estimate += name.size() + 3;
  out.reserve(out.size() + estimate);
  out += '[';
  bool first = true;
  for (const QString &name : names) {
    if (!first) out += ',';
    first = false;
    json_writer_detail::appendString(out, name);
  }
  out += ']';
}

QByteArray compactWithLists(const QJsonObject &object, std::initializer_list<ListMember> lists) {
  QByteArray out;
  // Without a second buffer the gap is never acted on, so the document stays in one piece.
  json_writer_detail::writeCompact(out, nullptr, object, lists, QLatin1StringView());
  return out;
}

std::pair<QByteArray, QByteArray> compactAroundList(const QJsonObject &object, std::initializer_list<ListMember> lists,
                                                    QLatin1StringView gap) {
  std::pair<QByteArray, QByteArray> cut;
  // For members a = 1, b = [] and c = 2 with the gap at b, the head is {"a":1,"b": and the tail is
  // ,"c":2}. If the object has no member under gap, the head holds the whole document and the tail
  // stays empty.
  json_writer_detail::writeCompact(cut.first, &cut.second, object, lists, gap);
  return cut;
}

void appendBase64(QByteArray &out, const QByteArray &bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const qsizetype at = out.size();
  const qsizetype n = bytes.size();
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.resize(at + (n + 2) / 3 * 4);
  const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
  char *p = out.data() + at;
  qsizetype i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
    *p++ = kAlphabet[v >> 18];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = kAlphabet[(v >> 6) & 63];
    *p++ = kAlphabet[v & 63];
  }
  // One or two bytes are left, padded with zero bits. The single byte 0x41 gives index 16 twice,
  // so QQ==; two bytes give three characters and one "=".
  if (i < n) {
    const bool two = i + 1 < n;
    const unsigned v = unsigned(in[i]) << 16 | (two ? unsigned(in[i + 1]) << 8 : 0u);
    *p++ = kAlphabet[v >> 18];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = two ? kAlphabet[(v >> 6) & 63] : '=';
    *p++ = '=';
  }
}

void appendBase64(QByteArray &out, std::initializer_list<QByteArrayView> pieces) {
  // Each piece but the last in whole groups of three; what is left over
  // goes in front of the next one.
  QByteArray carry;
  const QByteArrayView *last = pieces.end() - 1;
  for (const QByteArrayView *piece = pieces.begin(); piece != pieces.end(); ++piece) {
    QByteArrayView bytes = *piece;
    if (!carry.isEmpty()) {
      // Tops the carry up to a full group. With pieces of 4 and 5 bytes, the first writes 3 and
      // carries 1; the second gives 2 to the carry and writes its other 3, making 12 characters in
      // all.
      const qsizetype take = std::min<qsizetype>(3 - carry.size(), bytes.size());
      carry += bytes.first(take);
      bytes = bytes.sliced(take);
      // A piece too short to fill the group just joins the carry. After the last piece the carry
      // is written even when short, because padding may appear only at the end.
      if (carry.size() < 3 && piece != last) continue;
      appendBase64(out, carry);
      carry.clear();
    }
    const qsizetype whole = piece == last ? bytes.size() : bytes.size() / 3 * 3;
    // fromRawData wraps the piece without copying it, so the caller's bytes must stay valid during
    // this call.
    appendBase64(out, QByteArray::fromRawData(bytes.data(), whole));
    carry = bytes.sliced(whole).toByteArray();
  }
}

}  // namespace vantry::filter_json
