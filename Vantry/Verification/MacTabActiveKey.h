// Whether the tab page holding a view is the selected one; the recorder reads
// it. True outside the tab container.
#pragma once

namespace vantry {

struct MacTabActiveKey {
  using Value = bool;
  static Value defaultValue() { return true; }
};

}  // namespace vantry
