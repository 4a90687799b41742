#include "ControlRequest.h"

#include "FilterJsonReader.h"

namespace vantry {

ControlRequest ControlRequest::decode(const QByteArray &bytes) {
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

}  // namespace vantry
