/*
 * Builds gallery headers from the measures their callers supply: a column of title, optional
 * subtitle and rows, with helpers for its texts and controls. The helpers return finished views,
 * which the caller puts into the header's fields.
 */
#include "GalleryHeader.h"

#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace {

// Anything but leading or trailing is centred.
ui::TextAlignment lineAlignment(ui::HorizontalAlignment alignment) {
  if (alignment == ui::HorizontalAlignment::leading()) return ui::TextAlignment::leading;
  if (alignment == ui::HorizontalAlignment::trailing()) return ui::TextAlignment::trailing;
  return ui::TextAlignment::center;
}

}  // namespace

ui::View galleryHeaderText(const GalleryHeaderText &text, ui::HorizontalAlignment alignment) {
  ui::View view = ui::Text(text.text)
                      .font(text.font)
                      .foregroundColor(text.color)
                      .lineLimit(text.lineLimit)
                      .multilineTextAlignment(lineAlignment(alignment));
  // Without a line limit the text takes its full height, so it wraps instead of being cut short in
  // a tight column.
  if (!text.lineLimit) view = view.fixedSize(false, true);
  if (text.horizontalPadding > 0) view = view.padding(ui::Edges::horizontal(), text.horizontalPadding);
  return view;
}

ui::View GalleryHeader::body() const {
  ui::Views children{title};
  if (subtitle) children.push_back(*subtitle);
  for (const GalleryHeaderRow &row : rows) {
    children.push_back(row.topPadding > 0 ? row.content.padding(ui::Edge::top, row.topPadding) : row.content);
  }
  // The padding goes on before the widening, so the column is aligned with its insets included.
  ui::View column = ui::VStack(alignment, spacing, std::move(children)).padding(padding);
  if (!fillsWidth) return column;
  return column.frameMaxWidth(ui::infinity, ui::Alignment{alignment, ui::VerticalAlignment::center()});
}

ui::View galleryControlButton(const GalleryControlButton &button) {
  ui::View view = ui::Button(button.action, ui::Image::system(button.systemImage))
                      .buttonStyle(VTHapticButtonStyle::plainTap())
                      .disabled(!button.enabled);
  // Empty strings count as not given and leave the button's own accessibility values alone.
  if (!button.identifier.isEmpty()) view = view.accessibilityIdentifier(button.identifier);
  if (!button.label.isEmpty()) view = view.accessibilityLabel(button.label);
  return view;
}

ui::View galleryControlRow(const GalleryControlRow &row) {
  ui::View view = ui::HStack(ui::VerticalAlignment::center(), row.spacing, row.items);
  // An unset font or colour is not applied, so the items keep what they inherit from around the
  // row.
  if (row.font) view = view.font(*row.font);
  if (row.color) view = view.foregroundColor(*row.color);
  return view;
}

ui::View galleryRowDivider(double height) { return ui::Divider().frame(std::nullopt, height); }

}  // namespace vantry
