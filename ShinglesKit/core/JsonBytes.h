// JSON bytes read with rapidjson, for the files and answers read by the
// thousand. Only .cpp files include this: the full rapidjson headers stay in
// them.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <rapidjson/fwd.h>

#include <array>

namespace shingles::json {

// Parses all of `bytes` into `doc`. False where rapidjson fails, or would read
// the text otherwise than QJsonDocument does; the caller then asks
// QJsonDocument, which lets through what rapidjson refuses (an unknown escape,
// a control character, a lone surrogate, a byte order mark before the text)
// and words the error otherwise.
bool parse(QByteArrayView bytes, rapidjson::Document &doc);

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
