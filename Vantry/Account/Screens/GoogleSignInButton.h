// The "Continue with Google" button, drawn by the app in the dark style: the
// G mark and the title on a near-black capsule with a grey rim.
#pragma once

#include <QString>
#include <functional>

#include "platform/ui/View.h"

namespace vantry {

struct GoogleSignInButton : ui::Component<GoogleSignInButton> {
  GoogleSignInButton(QString title, bool isLoading, std::function<void()> action)
      : title(std::move(title)), isLoading(isLoading), action(std::move(action)) {}
  QString title;
  bool isLoading = false;
  std::function<void()> action;
  ui::View body() const;
};

// Google's G mark from the app's assets, `size` points square; not read by accessibility.
struct GoogleGMark : ui::Component<GoogleGMark> {
  explicit GoogleGMark(double size) : size(size) {}
  double size = 23.4;
  ui::View body() const;
};

}  // namespace vantry
