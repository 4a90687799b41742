// What arrives on the control socket: a provider message (the JSON of a
// FilterProviderMessage, handed to the provider as it is), or the provider
// configuration the app saves: {"providerConfiguration": {"blockSet": base64,
// "enforcedLists": base64}}, either key optional (absent removes it), the
// whole configuration removed by null.
#pragma once

#include <QByteArray>

#include <optional>

namespace vantry {

struct ControlRequest {
  enum class Kind { providerMessage, saveConfiguration, badConfiguration };
  Kind kind = Kind::providerMessage;
  std::optional<QByteArray> blockSet;
  std::optional<QByteArray> enforcedLists;

  static ControlRequest decode(const QByteArray &bytes);
};

}  // namespace vantry
