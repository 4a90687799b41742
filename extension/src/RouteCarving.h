// Which addresses of an upstream answer lie inside the tunnel's pinned
// networks: those are carved out of the tunnel (routed around it) when the
// name asked for is allowed, so an allowed service inside a blocked range
// stays reachable.
#pragma once

#include "PacketCodec.h"

#include "FilterIPv4Net.h"
#include "FilterIPv6Net.h"

#include <string>
#include <vector>

namespace vantry {

// The answer's A/AAAA addresses that lie inside at least one net, in answer order.
std::vector<std::string> answersInsidePinnedNets(ByteView answer, const std::vector<FilterIPv4Net> &v4Nets,
                                                 const std::vector<FilterIPv6Net> &v6Nets);

}  // namespace vantry
