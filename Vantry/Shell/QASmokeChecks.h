// The smoke suite's device, session and offline checks, which need the app's
// services; installed into the QA runner at start-up.
#pragma once

#include "platform/core/Result.h"

#include <QString>

#include <vector>

namespace platform {
enum class CameraAccess;
}

namespace vantry {
enum class LocationAuthorizationStatus;

// The keyring service of the test account's password (the account is its address).
inline constexpr const char *kTestAccountService = "com.vantry.qa.test-account";
void installQASmokeChecks();

// What "Camera Access" makes of the cameras the system lists, by id: none is
// restricted; a device node that opens is authorized, one that does not denied.
platform::CameraAccess cameraAccessOf(const std::vector<QString> &deviceIds);
platform::Result<void> cameraAccessResult(platform::CameraAccess access);
platform::Result<void> locationAccessResult(LocationAuthorizationStatus status);
}  // namespace vantry
