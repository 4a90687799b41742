#include "FeedbackChatPage.h"

#include "Kit/VTPalette.h"

#include "platform/core/Log.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

// The feedback page's own issue draws the conversation; until then the page
// says so in place.
ui::View FeedbackChatPage::body(ui::Context &) const {
  platform::notBuiltYet("FeedbackChatPage");
  return ui::VStack({ui::Spacer(),
                     ui::Text(QStringLiteral("This page is not built yet."))
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .accessibilityIdentifier(QStringLiteral("page-not-built")),
                     ui::Spacer()})
      .frameMaxWidth()
      .background(palette::parchment().ignoresSafeArea())
      .navigationTitle(QStringLiteral("Feedback"))
      .accessibilityIdentifier(QStringLiteral("page-feedback"));
}

}  // namespace vantry
