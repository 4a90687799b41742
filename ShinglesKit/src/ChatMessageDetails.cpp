/*
 * Presents one message's details in a sheet and offers them as plain text for the clipboard. The
 * sheet's body stacks the speaker, the facts and the labelled sections, then adds a button that
 * copies what copyText assembles from the same details. The message body is not drawn here: it
 * goes out only through the copied text. The one piece of state is whether the last copy
 * succeeded, which picks the button's label.
 */
#include "ShinglesKit/src/ChatMessageDetails.h"

#include "ShinglesKit/src/ShinglesClipboard.h"
#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"

#include <QStringList>

namespace shingles {

// Puts the speaker line first, then one "label: value" line per fact, then the body and each
// section, each set off by an empty line. With speaker "You", a fact "Model" of "A", body "Hi" and
// a section "Notes" of "x", the lines are "You", "Model: A", "", "Hi", "", "Notes:", "x".
QString SGMessageDetails::copyText() const {
  QStringList lines;
  lines << (subtitle ? speaker + QStringLiteral(" \u00b7 ") + *subtitle : speaker);
  for (const Fact &f : facts) lines << f.label + QStringLiteral(": ") + f.value;
  // The empty string becomes the blank line in the join. It is added together with the body, so a
  // message without one leaves no double gap.
  if (!body.isEmpty()) lines << QString() << body;
  for (const Section &s : sections) lines << QString() << s.label + u':' << s.value;
  return lines.join(u'\n');
}

ui::View MessageDetailsSheet::copyLabel(bool copied) {
  return ui::View(copied ? ui::Label(QStringLiteral("Copied"), QStringLiteral("checkmark"))
                         : ui::Label(QStringLiteral("Copy message + details"), QStringLiteral("doc.on.doc")))
      .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
      .foregroundStyle(ShinglesTheme::current().accent);
}

ui::View MessageDetailsSheet::body(ui::Context &ctx) const {
  const auto copied = ctx.state(false);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const ShinglesTheme &t = ShinglesTheme::current();

  ui::Views content;
  // The header always has the speaker; an absent and an empty subtitle both leave the second line
  // out.
  content.push_back(ui::VStack(
      ui::HorizontalAlignment::leading(), 2.0,
      {ui::View(ui::Text(details.speaker))
           .font(ui::Font::system(ui::Font::TextStyle::headline, ui::Font::Design::serif).weight(ui::Font::Weight::regular))
           .foregroundStyle(t.textPrimary),
       ui::when(details.subtitle && !details.subtitle->isEmpty(), [&] {
         return ui::View(ui::Text(details.subtitle.value_or(QString()))).font(ui::Font::caption()).foregroundStyle(t.textSecondary);
       })}));
  // Tested first so that a message without facts puts no empty stack into the spaced column.
  if (!details.facts.empty()) {
    content.push_back(ui::VStack(
        ui::HorizontalAlignment::center(), 8.0,
        {ui::ForEach(details.facts, [](const SGMessageDetails::Fact &f) { return f.id; },
                     [&t](const SGMessageDetails::Fact &f) {
                       // The spacer pushes the label to the left edge and the value to the right.
                       // Only the value can be selected, and a long one wraps against the right
                       // edge.
                       return ui::View(ui::HStack(
                           ui::VerticalAlignment::firstTextBaseline(), 12.0,
                           {ui::View(ui::Text(f.label)).font(ui::Font::caption()).foregroundStyle(t.textSecondary),
                            ui::Spacer(8),
                            ui::View(ui::Text(f.value))
                                .font(ui::Font::footnote())
                                .foregroundStyle(t.textPrimary)
                                .multilineTextAlignment(ui::TextAlignment::trailing)
                                .textSelection(true)}));
                     })}));
  }
  // Section values may be long, so they go under their label at full width, unlike the facts,
  // which share a line with theirs.
  for (const SGMessageDetails::Section &s : details.sections) {
    content.push_back(ui::View(ui::VStack(
                                   ui::HorizontalAlignment::leading(), 4.0,
                                   {ui::View(ui::Text(s.label))
                                        .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                                        .foregroundStyle(t.textSecondary),
                                    ui::View(ui::Text(s.value))
                                        .font(ui::Font::footnote())
                                        .foregroundStyle(t.textPrimary)
                                        .lineSpacing(4)
                                        .textSelection(true)
                                        .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})}))
                          .id(s.id));
  }
  // Assembled during the build and captured by value, so the button copies the details this build
  // was made from. The result of each press is stored either way: a failed copy after a successful
  // one turns the label back from "Copied".
  const QString text = details.copyText();
  // "Copied" only once the clipboard has taken the text.
  content.push_back(ui::View(ui::Button([copied, text] { copied = ShinglesClipboard::copy(text).copied; }, copyLabel(*copied)))
                        .buttonStyle(ui::PlainButtonStyle())
                        .accessibilityIdentifier(QStringLiteral("message-details-copy")));

  // The copy button is part of the scrolled column and comes after the last section, while Done
  // sits in the toolbar and stays in reach however long the details are.
  const ui::View scroll =
      ui::View(ui::ScrollView(ui::verticalAxis, true,
                              ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 18.0, std::move(content)))
                                  .padding()
                                  .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})))
          .navigationTitle(QStringLiteral("Message details"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                    ui::View(ui::Button(QStringLiteral("Done"), [dismiss] { dismiss(); }))
                                        .tint(t.icon)
                                        .foregroundStyle(t.icon)}});
  // The navigation stack goes inside the background and theme wrappers, so these cover the title
  // and toolbar too. The frame sets least and ideal sizes but no greatest, and longer content
  // scrolls.
  return ui::View(shinglesThemed(shinglesSheetBackground(ui::NavigationStack(scroll))))
      .frame(ui::FrameLimits{.minWidth = 420, .idealWidth = 480, .minHeight = 460, .idealHeight = 560});
}

}  // namespace shingles
