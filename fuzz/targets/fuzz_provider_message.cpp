// Fuzzes what arrives on the daemon's control socket: the length-prefixed
// framing, the split between provider messages and a saved provider
// configuration, and the decoders of the records inside (the message, the
// block set it carries, the enforced lists). Whatever decodes must encode
// and decode back to the same value.
#include "ControlFrame.h"
#include "ControlRequest.h"

#include "FilterBlockSet.h"
#include "FilterDiagSnapshot.h"
#include "FilterEnforcedLists.h"
#include "FilterProviderMessage.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  vantry::ControlFrameReader reader(4096);
  for (std::size_t i = 0; i < size; i += 7) {
    if (!reader.append(reinterpret_cast<const char *>(data) + i, std::min<std::size_t>(7, size - i))) break;
    while (auto frame = reader.next()) (void)vantry::ControlRequest::decode(QByteArray::fromStdString(*frame));
  }

  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const vantry::ControlRequest request = vantry::ControlRequest::decode(bytes);
  if (request.blockSet) (void)vantry::FilterBlockSet::decode(*request.blockSet);

  if (const auto message = vantry::FilterProviderMessage::decode(bytes)) {
    if (message->blockSet) {
      if (const auto set = vantry::FilterBlockSet::decode(*message->blockSet)) {
        if (vantry::FilterBlockSet::decode(set->encode()) != set) std::abort();
      }
    }
    if (vantry::FilterProviderMessage::decode(message->encode()) != message) std::abort();
  }
  if (const auto lists = vantry::FilterEnforcedLists::Snapshot::decode(bytes)) {
    if (vantry::FilterEnforcedLists::Snapshot::decode(lists->encode()) != lists) std::abort();
  }
  (void)vantry::FilterDiagSnapshot::decode(bytes);
  return 0;
}
