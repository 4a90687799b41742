#include "TutorialAnchorModifier.h"

#include "platform/ui/Color.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/GeometryReader.h"

namespace vantry {
namespace tutorial_anchor_detail {

TutorialAnchorSink &(*&provider())() {
  static TutorialAnchorSink &(*fn)() = nullptr;
  return fn;
}

}  // namespace tutorial_anchor_detail

void TutorialAnchorSink::install(TutorialAnchorSink &(*provider)()) { tutorial_anchor_detail::provider() = provider; }

TutorialAnchorSink *TutorialAnchorSink::current() {
  auto fn = tutorial_anchor_detail::provider();
  return fn ? &fn() : nullptr;
}

ui::View TutorialAnchorModifier::body(ui::Context &ctx) const {
  const ui::State<QUuid> ownToken = ctx.state(QUuid::createUuid());
  TutorialAnchorSink *sink = TutorialAnchorSink::current();
  if (!sink) return content;
  const QUuid owner = token.isNull() ? *ownToken : token;
  const QString anchor = anchorId;
  // Rebuilt when the controller changes, so a kept subtree never holds a stale sink state.
  ctx.observe(sink->anchorObservable());
  // The reader is rebuilt on every placement: registering an unchanged frame is a no-op.
  const ui::View reporter =
      ui::GeometryReader([sink, anchor, owner](const ui::GeometryProxy &proxy) {
        const QRectF frame = proxy.frame(ui::CoordinateSpace::global());
        return ui::View(ui::Color::clear())
            .onChange(
                frame, [sink, anchor, owner](const QRectF &, const QRectF &now) { sink->registerAnchor(anchor, owner, now); },
                true);
      }).onDisappear([sink, anchor, owner] { sink->unregisterAnchor(anchor, owner); });
  // Always attached, so the content keeps its identity; it reports only while a step waits for it.
  return content.background(reporter).simultaneousGesture(ui::TapGesture().onEnded([sink, anchor] {
    if (sink->isTapTarget(anchor)) sink->anchorTapped(anchor);
  }));
}

}  // namespace vantry
