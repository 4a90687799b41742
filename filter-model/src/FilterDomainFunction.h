// What kind of service a host name belongs to, from the built-in function table.
#pragma once

#include "FilterRawEnum.h"

#include <QString>

#include <array>
#include <optional>

namespace vantry {

// The raw value is the display label ("Apple services", "CDN", …).
enum class FilterDomainFunction {
  appleServices, appBackend, appSync, systemDNS, cloudHosting, cdn, googleServices, aiAssistant,
  writingTools, videoInfra, monitoring, browser, development, productivity, coaching, socialVideo,
  ads, vpnDoH, news, games,
};

inline constexpr int kFilterDomainFunctionCount = 20;
std::array<FilterDomainFunction, kFilterDomainFunctionCount> allFilterDomainFunctions();

QString rawValue(FilterDomainFunction function);
template <>
std::optional<FilterDomainFunction> fromRaw<FilterDomainFunction>(const QString &raw);

// The function of a host: exact table entry, else the longest entry it is a subdomain of.
std::optional<FilterDomainFunction> classifyFilterDomain(const QString &host);

}  // namespace vantry
