// Keeps Qt's raster fills on the thread that paints. Qt splits a fill of many
// spans (and a large image conversion) into tasks on the global thread pool
// and waits for them, unless the painting thread belongs to that pool. A
// frame's fills are small and many: a wake-up and a wait for each costs more
// than the fill, on one core all of it, and on a busy machine the pool's
// threads come late. While an InlineFills lives, the thread that made it
// answers Qt as a pool thread would, so its fills run where they are asked.
// Internal: the kit's painting makes one.
#pragma once

namespace ui {

class InlineFills {
 public:
  InlineFills();
  ~InlineFills();
  InlineFills(const InlineFills &) = delete;
  InlineFills &operator=(const InlineFills &) = delete;
  // Whether the calling thread paints under one now.
  static bool active();
};

}  // namespace ui
