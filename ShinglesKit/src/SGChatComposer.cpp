#include "SGChatComposer.h"

#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/ui/Image.h"

namespace shingles {

ui::View composerPhotoGlyph(const ui::Font &font, double side) {
  return ui::Image::system(QStringLiteral("photo.fill"))
      .font(font)
      .foregroundStyle(ShinglesTheme::iconColor())
      .frame(side, side);
}

ui::View composerRemoveGlyph() {
  return ui::Image::system(QStringLiteral("xmark.circle.fill")).foregroundStyle(ShinglesTheme::textSecondaryColor());
}

}  // namespace shingles
