// The shared switches of the in-app QA sign-in test. The scripted test sets
// them; the sign-in gate watches them and types and submits as if by hand.
// Write with setIfChanged: observers hear only of real changes.
#pragma once

#include <QString>

#include "platform/core/Observable.h"

namespace vantry {

class AuthTestState : public platform::ObservableObject {
 public:
  static AuthTestState &shared();
  static void resetSharedForTesting();

  platform::Published<QString> testEmail{this};
  platform::Published<bool> shouldAutoFill{this, false};
  platform::Published<bool> shouldSubmit{this, false};
  platform::Published<bool> shouldNavigateToLogin{this, false};
  platform::Published<bool> hasAutoFilled{this, false};
  platform::Published<QString> nextCharToType{this};
};

}  // namespace vantry
