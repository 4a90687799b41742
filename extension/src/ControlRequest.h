// What arrives on the control socket: a provider message (the JSON of a
// FilterProviderMessage, handed to the provider as it is), or the provider
// configuration the app saves: {"providerConfiguration": {"blockSet": base64,
// "enforcedLists": base64}}, either key optional (absent removes it), the
// whole configuration removed by null.
#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <string>

namespace vantry {

struct ControlRequest {
  enum class Kind { providerMessage, saveConfiguration, badConfiguration };
  Kind kind = Kind::providerMessage;
  std::optional<QByteArray> blockSet;
  std::optional<QByteArray> enforcedLists;
  // What the two refer to when they were decoded over the request's own bytes.
  std::shared_ptr<const void> storage;

  // `writable`: the request's bytes (`bytes` reads them), ours to decode a
  // large configuration's base64 over instead of into new memory.
  static ControlRequest decode(const QByteArray &bytes, std::shared_ptr<std::string> writable = nullptr);
};

}  // namespace vantry
