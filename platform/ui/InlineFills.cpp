#include "platform/ui/InlineFills.h"

#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <dlfcn.h>

namespace ui {

namespace {
thread_local int inlineDepth = 0;
}  // namespace

InlineFills::InlineFills() { ++inlineDepth; }
InlineFills::~InlineFills() { --inlineDepth; }
bool InlineFills::active() { return inlineDepth > 0; }

}  // namespace ui

// Qt asks whether the calling thread is one of the pool's before it splits
// work across the pool. This program's definition comes before Qt Core's (the
// dynamic linker looks in the program first); every other question goes on to
// Qt Core's.
bool QThreadPool::contains(const QThread *thread) const {
  if (ui::InlineFills::active() && thread == QThread::currentThread()) return true;
  using Contains = bool (*)(const QThreadPool *, const QThread *);
  static const auto qtContains = reinterpret_cast<Contains>(dlsym(RTLD_NEXT, "_ZNK11QThreadPool8containsEPK7QThread"));
  if (!qtContains) qFatal("QThreadPool::contains: Qt Core's own is not found");
  return qtContains(this, thread);
}
