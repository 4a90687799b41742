#include "ErrorBannerView.h"

#include "Shell/ErrorDetailSheet.h"
#include "Shell/GlobalErrorStore.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

namespace vantry {
namespace error_banner_detail {

GlobalErrorStore *storeFrom(ui::Context &ctx) {
  GlobalErrorStore *store = ctx.environment<GlobalErrorStoreKey>();
  if (store) return store;
  // The root content provides the store; a banner placed without it still shows
  // the app's errors rather than hiding them.
  platform::logOnce(QStringLiteral("error-banner-store"),
                    QStringLiteral("Error banner placed without a GlobalErrorStore in its environment; using the shared one"));
  return &GlobalErrorStore::shared();
}

}  // namespace error_banner_detail

ErrorSeverityStyle ErrorSeverityStyle::of(ErrorSeverity severity) {
  switch (severity) {
    case ErrorSeverity::error: return {ui::Color::red(), QStringLiteral("exclamationmark.triangle.fill")};
    case ErrorSeverity::warning: return {ui::Color::orange(), QStringLiteral("exclamationmark.circle.fill")};
    case ErrorSeverity::info: return {ui::Color::blue(), QStringLiteral("info.circle.fill")};
  }
  return {ui::Color::red(), QStringLiteral("exclamationmark.triangle.fill")};
}

ui::View ErrorBannerView::body(ui::Context &ctx) const {
  GlobalErrorStore *store = error_banner_detail::storeFrom(ctx);
  ctx.observe(*store);
  const std::vector<AppError> &errors = store->errors.get();

  ui::Views column{ui::Spacer()};
  const ui::Transition cardTransition = ui::Transition::asymmetric(
      ui::Transition::move(ui::Edge::bottom).combined(ui::Transition::fade()), ui::Transition::fade());
  for (size_t i = 0; i < errors.size() && i < size_t(visibleCount); ++i)
    column.push_back(ErrorBannerItem(errors[i]).id(errors[i].id).transition(cardTransition));
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0, std::move(column))
      .animation(ui::Animation::spring(0.3, 0.8, 0), int(errors.size()));
}

ui::View ErrorBannerItem::body(ui::Context &ctx) const {
  const ui::State<bool> showFullError = ctx.state(false);
  GlobalErrorStore *store = error_banner_detail::storeFrom(ctx);
  const ErrorSeverityStyle style = ErrorSeverityStyle::of(error.severity);
  const QUuid id = error.id;
  const AppError record = error;

  const ui::View closeButton =
      ui::Button(
          [store, id] { ui::withAnimation([&] { store->dismiss(id); }); },
          ui::Image::system(QStringLiteral("xmark"))
              .font(ui::Font::caption().bold())
              .foregroundStyle(ui::ShapeStyle::secondary()))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityIdentifier(QStringLiteral("error-banner-close"));

  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {ui::Image::system(style.symbol).font(ui::Font::title3()).foregroundStyle(style.color),
                     ui::Text(error.shortMessage)
                         .font(ui::Font::subheadline().weight(ui::Font::Weight::medium))
                         .foregroundStyle(ui::ShapeStyle::primary())
                         .lineLimit(2),
                     ui::Spacer(), closeButton})
      .padding(ui::EdgeInsets(12, 16, 12, 16))
      .background(style.color.opacity(0.15))
      .background(ui::Rectangle().fill(ui::ShapeStyle::material(ui::Material::regular)))
      .clipShape(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous))
      .padding(ui::Edges::horizontal(), 12)
      .padding(ui::Edge::bottom, 8)
      .onTapGesture([showFullError] { showFullError.set(true); })
      .sheet(showFullError.binding(), [record] { return ui::View(ErrorDetailSheet(record)); });
}

}  // namespace vantry
