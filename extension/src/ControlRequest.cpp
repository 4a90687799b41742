#include "ControlRequest.h"

#include "BlockSetNames.h"
#include "FilterJsonReader.h"

namespace vantry {
namespace control_request_detail {

ControlRequest decodeOrdinary(const QByteArray &bytes);

// A configuration of a million names arrives as some 57 MB of JSON holding two
// base64 strings: they are read from the bytes, and only the rest of the
// document (with them as null) goes through the ordinary decoder. None when
// the request needs the ordinary decoder (escapes, duplicate keys, odd forms).
std::optional<ControlRequest> decodeLarge(const QByteArray &bytes, const std::shared_ptr<std::string> &writable) {
  using Kind = ControlRequest::Kind;
  const std::string_view json(bytes.constData(), std::size_t(bytes.size()));
  const auto outer = locateJsonMembers(json, {"providerConfiguration"});
  if (!outer) return std::nullopt;
  ControlRequest request;
  if (!(*outer)[0].present()) return request;  // a provider message (or not JSON at all)
  const JsonMember value = (*outer)[0];
  std::vector<JsonMember> large;
  if (json[value.begin] == '{') {
    const auto inner = locateJsonMembers(value.in(json), {"blockSet", "enforcedLists"});
    if (!inner) return std::nullopt;
    for (JsonMember m : *inner) large.push_back({value.begin + m.begin, value.begin + m.end});
  }
  // Everything but the two strings, as the ordinary decoder sees it.
  const QByteArray rest = withNulls(json, large);
  request = decodeOrdinary(rest);
  if (request.kind != Kind::saveConfiguration || large.empty()) return request;
  std::optional<QByteArray> *targets[2] = {&request.blockSet, &request.enforcedLists};
  // Both strings are looked at before either is decoded over its text: the
  // ordinary decoder may still have to read the request whole.
  std::optional<std::string_view> simple[2];
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string_view text = large[i].in(json);
    if (!large[i].present() || text == "null") continue;
    simple[i] = simpleJsonString(text);
    if (!simple[i]) return std::nullopt;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (!simple[i]) continue;
    if (writable) {
      char *text = writable->data() + (simple[i]->data() - json.data());
      auto decoded = decodeBase64InPlace(text, simple[i]->size());
      if (decoded && decoded->copy) *targets[i] = std::move(decoded->copy);
      else if (decoded) *targets[i] = QByteArray::fromRawData(text, qsizetype(decoded->length));
    } else {
      *targets[i] = decodeBase64(*simple[i]);
    }
    if (!*targets[i]) {
      request.blockSet = request.enforcedLists = std::nullopt;
      request.kind = Kind::badConfiguration;
      return request;
    }
  }
  if (writable) request.storage = writable;
  return request;
}

ControlRequest decodeOrdinary(const QByteArray &bytes) {
  using Kind = ControlRequest::Kind;
  ControlRequest request;
  const auto object = filter_json::parseObject(bytes);
  const QLatin1StringView key("providerConfiguration");
  if (!object || !object->contains(key)) return request;
  const QJsonValue value = object->value(key);
  if (value.isNull()) {
    request.kind = Kind::saveConfiguration;
    return request;
  }
  if (!value.isObject()) {
    request.kind = Kind::badConfiguration;
    return request;
  }
  filter_json::Reader r(value.toObject());
  request.blockSet = r.optBase64(QLatin1StringView("blockSet"));
  request.enforcedLists = r.optBase64(QLatin1StringView("enforcedLists"));
  request.kind = r.ok() ? Kind::saveConfiguration : Kind::badConfiguration;
  if (!r.ok()) request.blockSet = request.enforcedLists = std::nullopt;
  return request;
}

}  // namespace control_request_detail

ControlRequest ControlRequest::decode(const QByteArray &bytes, std::shared_ptr<std::string> writable) {
  if (writable && (writable->data() != bytes.constData() || qsizetype(writable->size()) != bytes.size())) writable.reset();
  // Large requests are read from their bytes; small ones the ordinary way.
  if (bytes.size() >= (qsizetype(1) << 16))
    if (auto request = control_request_detail::decodeLarge(bytes, writable)) return std::move(*request);
  return control_request_detail::decodeOrdinary(bytes);
}

}  // namespace vantry
