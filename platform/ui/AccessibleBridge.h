// Screen readers read and drive our windows through Qt's accessibility layer
// (AT-SPI on Linux): each window answers with the elements of its view tree
// (roles, labels, values, hints, actions and focus), and after every pass the
// changes are announced.
#pragma once

namespace ui {

class WindowHost;

// Lets assistive technologies ask any WindowHost for its elements (once per process).
void installAccessibleBridge();
// Announces what changed in the window's elements since the last call; cheap
// while no assistive technology listens.
void announceAccessibilityChanges(WindowHost &window);

}  // namespace ui
