/*
 * Stacks the backdrop under a geometry reader, whose measured height becomes the minimum height of
 * the scrolled column.
 */
#include "AuthCanvas.h"

#include "Account/Screens/AuthVideoBackground.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"

namespace vantry {

ui::View AuthCanvas::body() const {
  // Copied so that the closure does not depend on this object.
  const ui::View column = content;
  return ui::ZStack(
      {AuthVideoBackground{}, ui::GeometryReader([column](const ui::GeometryProxy &geometry) {
         // The 28-point paddings count towards the 420 limit, leaving at most 364 for the content.
         return ui::View(ui::ScrollView(ui::verticalAxis, true,
                                        column.padding(ui::Edges::horizontal(), 28)
                                            .frameMaxWidth(420)
                                            .frameMaxWidth()
                                            .frame(ui::FrameLimits{.minHeight = geometry.size().height()})));
       })});
}

}  // namespace vantry
