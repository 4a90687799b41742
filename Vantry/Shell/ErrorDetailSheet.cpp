#include "ErrorDetailSheet.h"

#include "Shell/ErrorBannerView.h"

#include "platform/core/DateFormat.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/PresentationTypes.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QDateTime>

namespace vantry {
namespace error_sheet_detail {

ui::View section(const QString &title, const QString &symbol, ui::View text) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 8.0,
                    {ui::Label(title, symbol).font(ui::Font::headline()), std::move(text)});
}

}  // namespace error_sheet_detail

QString ErrorDetailSheet::timestampText(const AppError &error) {
  namespace DF = platform::DateFormat;
  return DF::styled(error.timestamp, DF::Style::shortStyle, DF::Style::medium);
}

ui::View ErrorDetailSheet::body(ui::Context &ctx) const {
  using error_sheet_detail::section;
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const ui::State<bool> copied = ctx.state(false);
  const ErrorSeverityStyle style = ErrorSeverityStyle::of(error.severity);

  const ui::View header =
      ui::HStack(ui::VerticalAlignment::center(), 12.0,
                 {ui::Image::system(style.symbol).font(ui::Font::title()).foregroundStyle(style.color),
                  ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                             {ui::Text(ErrorSeverities::capitalized(error.severity))
                                  .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                                  .foregroundStyle(style.color),
                              ui::Text(error.source).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())}),
                  ui::Spacer(),
                  ui::Text(timestampText(error)).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())})
          .padding()
          .background(style.color.opacity(0.1))
          .clipShape(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous));

  ui::Views parts{
      header,
      section(QStringLiteral("Short Message"), QStringLiteral("text.bubble"),
              ui::Text(error.shortMessage).font(ui::Font::body())),
      ui::Divider(),
      section(QStringLiteral("Full Message"), QStringLiteral("doc.text"),
              ui::Text(error.fullMessage).font(ui::Font::body()).foregroundStyle(ui::ShapeStyle::secondary())),
  };
  if (!error.technicalDetails.isEmpty()) {
    parts.push_back(ui::Divider());
    parts.push_back(section(QStringLiteral("Technical Details"),
                            QStringLiteral("chevron.left.forwardslash.chevron.right"),
                            ui::Text(error.technicalDetails)
                                .font(ui::Font::caption().monospaced())
                                .foregroundStyle(ui::ShapeStyle::secondary())
                                .textSelection(true)));
  }

  const QString report = error.reportText();
  const auto copy = [copied, report] {
    platform::Pasteboard::clearContents();
    if (!platform::Pasteboard::setString(report)) return;
    copied.set(true);
    // Every press schedules its own reset.
    ui::clock::schedule(ui::clock::now() + copiedSeconds, [copied] { copied.set(false); });
  };
  const ui::View copyLabel = *copied ? ui::Label(QStringLiteral("Copied!"), QStringLiteral("checkmark"))
                                     : ui::Label(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"));

  return ui::NavigationStack(
             ui::ScrollView(ui::verticalAxis, true,
                            ui::VStack(ui::HorizontalAlignment::leading(), 20.0, std::move(parts)).padding())
                 .navigationTitle(QStringLiteral("Error Details"))
                 .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                           ui::Button(QStringLiteral("Dismiss"), [dismiss] { dismiss(); })},
                           ui::ToolbarItem{ui::ToolbarPlacement::primaryAction,
                                           ui::Button(copy, copyLabel)}}))
      .presentationDetents({ui::PresentationDetent::medium(), ui::PresentationDetent::large()});
}

}  // namespace vantry
