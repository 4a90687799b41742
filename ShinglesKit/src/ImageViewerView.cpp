#include "ShinglesKit/src/ImageViewerView.h"

#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>


namespace shingles {

namespace {

// The longest side the screen can show in pixels: a 12-megapixel photo is
// decoded no larger, so each frame draws a screenful, not the whole file.
int screenPixels() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) return 4096;
  const QSize s = screen->size() * screen->devicePixelRatio();
  return std::max({s.width(), s.height(), 1024});
}

QCoro::Task<> loadFile(platform::CancellationToken token, ui::State<ui::RemoteImagePhase> phase, QString path) {
  QImage image = co_await ui::decodePictureOffMain({}, path, screenPixels());
  if (token.isCancelled()) co_return;
  const QUrl source = QUrl::fromLocalFile(path);
  if (image.isNull())
    phase.set({ui::RemoteImagePhase::Kind::failed, {}, source});
  else
    phase.set({ui::RemoteImagePhase::Kind::loaded, std::move(image), source});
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
  // Anything else is read as a file path (decoded off the main thread).
  const QString path = imageURL->isLocalFile() ? imageURL->toLocalFile() : imageURL->path();
  const ui::RemoteImagePhase current = *local;
  const bool ofThisFile = current.source == QUrl::fromLocalFile(path);
  return ui::View(remotePhase(ofThisFile ? current : ui::RemoteImagePhase{}))
      .task(ui::AnyHashable(path), &loadFile, local, path);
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
