#include "ShinglesKit/src/ImageViewerView.h"

#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"

#include <algorithm>


namespace shingles {

namespace {

// A file's picture scaled off the main thread to the pixels of the box it is
// shown in: a 12-megapixel photo then costs each frame a copy of a screenful.
QCoro::Task<> loadFile(platform::CancellationToken token, ui::State<ui::RemoteImagePhase> phase, QString path, QSize box) {
  QImage image = co_await ui::decodePictureOffMain({}, path, box, token);
  if (token.isCancelled()) co_return;
  const QUrl source = QUrl::fromLocalFile(path);
  if (image.isNull())
    phase.set({ui::RemoteImagePhase::Kind::failed, {}, source});
  else
    phase.set({ui::RemoteImagePhase::Kind::loaded, std::move(image), source});
}

// Whether a picture was scaled for `box`: it fits and fills one side.
bool madeFor(const QSize &picture, const QSize &box) {
  return picture.width() <= box.width() && picture.height() <= box.height() &&
         (picture.width() >= box.width() - 1 || picture.height() >= box.height() - 1);
}

}  // namespace

bool ImageViewerView::isWebURL(const QUrl &url) {
  const QString scheme = url.scheme();
  return scheme == u"http" || scheme == u"https";
}

ui::View ImageViewerView::notFoundContent() {
  const ShinglesTheme &t = ShinglesTheme::current();
  return ui::View(ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                             {ui::View(ui::Image::system(QStringLiteral("photo.badge.exclamationmark")))
                                  .font(ui::Font::largeTitle()),
                              ui::Text(QStringLiteral("Image not found"))}))
      .foregroundStyle(t.neutral);
}

ui::View ImageViewerView::remotePhase(const ui::RemoteImagePhase &phase) {
  switch (phase.kind) {
    case ui::RemoteImagePhase::Kind::loaded:
      return ui::View(ui::Image::fromQImage(phase.image).resizable()).aspectRatio(std::nullopt, ui::ContentMode::fit);
    case ui::RemoteImagePhase::Kind::failed:
      return notFoundContent();
    case ui::RemoteImagePhase::Kind::loading:
      break;
  }
  return ui::View(ui::ProgressView()).tint(ShinglesTheme::current().onAccent);
}

ui::View ImageViewerView::imageContent(ui::Context &ctx) const {
  const ui::State<ui::RemoteImagePhase> local = ctx.state(ui::RemoteImagePhase{});
  if (!imageURL) return notFoundContent();
  if (isWebURL(*imageURL)) return ui::RemoteImage{{}, *imageURL, &ImageViewerView::remotePhase};
  // Anything else is read as a file path, decoded off the main thread at the
  // size it is shown, in the display's pixels.
  const QString path = imageURL->isLocalFile() ? imageURL->toLocalFile() : imageURL->path();
  const ui::RemoteImagePhase current = *local;
  const bool ofThisFile = current.source == QUrl::fromLocalFile(path);
  const double scale = std::max(1.0, ctx.environment<ui::DisplayScaleKey>());
  return ui::GeometryReader([=](const ui::GeometryProxy &proxy) {
    const QSize box(int(proxy.size().width() * scale), int(proxy.size().height() * scale));
    ui::View shown = remotePhase(ofThisFile ? current : ui::RemoteImagePhase{});
    // Made for this box: drawn pixel for pixel. A picture of an earlier size
    // (while the new one decodes) is fitted as any picture.
    if (ofThisFile && current.kind == ui::RemoteImagePhase::Kind::loaded && madeFor(current.image.size(), box))
      shown = ui::View(ui::Image::fromQImage(current.image, scale));
    ui::View framed = shown.frameMax();
    if (box.isEmpty()) return framed;
    return framed.task(ui::AnyHashable(path + u'|' + QString::number(box.width()) + u'x' + QString::number(box.height())),
                       &loadFile, local, path, box);
  });
}

ui::View ImageViewerView::content(ui::Context &ctx) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  return ui::View(ui::ZStack({ui::View(t.shadow).ignoresSafeArea(), imageContent(ctx)}))
      .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                ui::Button(QStringLiteral("Close"), [dismiss] { dismiss(); })}});
}

ui::View ImageViewerView::body(ui::Context &ctx) const {
  return shinglesThemed(ui::NavigationStack(content(ctx)));
}

}  // namespace shingles
