// The money contract tables' switch for the house account's countersignature:
// the backend adds the house's held signature once the proposer's signature on
// a contract with the house is held, at once, when a test grants it, or never.
#pragma once

namespace localbackend {

class LocalBackend;

enum class HouseCountersign { immediate, delayed, withheld };
void setHouseCountersign(LocalBackend &backend, HouseCountersign mode);
// Writes the countersignatures held back while delayed; returns how many.
int grantHouseCountersignatures(LocalBackend &backend);

}  // namespace localbackend
