/*
 * Puts a search field above some content and lets suggestions drop over that content. The content,
 * text binding, prompt and suggestions are packed into one component, whose body builds the field
 * and turns each suggestion into a clickable row. A tag attached to a suggestion carries its
 * completion until the rows are built, where it is read back. One focus state, bound to the field
 * and cleared by the rows, decides whether the list shows.
 */
#include "platform/ui/Searchable.h"

#include "platform/ui/Builder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TextField.h"

namespace ui {

namespace search_detail {

struct SuggestionRow : Component<SuggestionRow> {
  View label;
  std::function<void()> choose;
  View body(Context &ctx) const {
    auto hovering = ctx.state(false);
    // The spacer takes up the rest of the row, and the rectangular content shape below makes that
    // blank part react to hover and taps as well as the label.
    return HStack(0, {label, Spacer(0)})
        .padding(EdgeInsets(4, 8, 4, 8))
        .background(RoundedRectangle(4).fill(*hovering ? ShapeStyle::tint().opacity(0.18) : ShapeStyle(Color::clear())))
        .contentShape(Rectangle())
        .onHover([hovering](bool h) { hovering = h; })
        .onTapGesture(choose)
        .accessibilityAddTraits(AccessibilityTrait::button);
  }
};

struct SearchableHost : Component<SearchableHost> {
  View content;
  Binding<QString> text;
  QString prompt;
  Views suggestions;
  View body(Context &ctx) const {
    auto focused = ctx.state(false);
    // The closures below capture this copy of the binding, so they don't depend on this struct
    // when they run later.
    const Binding<QString> t = text;
    const bool empty = t.get().isEmpty();
    View field = HStack(VerticalAlignment::center(), 4.0,
                        {Image::system(QStringLiteral("magnifyingglass")).foregroundStyle(ShapeStyle::secondary()),
                         TextField(prompt, t).textFieldStyle(TextFieldStyle::plain).focused(focused.binding()),
                         when(!empty, [t] {
                           return View(Button([t] { t.set(QString()); },
                                              Image::system(QStringLiteral("xmark.circle.fill")).foregroundStyle(ShapeStyle::tertiary()))
                                           .buttonStyle(PlainButtonStyle())
                                           .accessibilityLabel(QStringLiteral("Clear")));
                         })})
                     .padding(EdgeInsets(4, 8, 4, 8))
                     .background(RoundedRectangle(7).fill(Color::black().opacity(0.06)))
                     .accessibilityElement(AccessibilityChildren::contain)
                     .accessibilityLabel(prompt);
    Views rows;
    for (const auto &e : Builder::expandTagged(suggestions)) {
      const SearchCompletion *completion = e.tag ? e.tag->as<SearchCompletion>() : nullptr;
      const QString value = completion ? completion->text : QString();
      // Kept apart from the value so that an empty completion still counts: choosing it clears the
      // text, while a suggestion without a completion leaves the text alone.
      const bool writes = completion != nullptr;
      rows.push_back(SuggestionRow{{}, e.view, [t, focused, value, writes] {
                                     if (writes) t.set(value);
                                     // Ends the search focus after the text is written, which also
                                     // makes showList false and closes the list.
                                     focused = false;
                                   }});
    }
    // Without rows there is no list, so focus alone never shows an empty panel.
    const bool showList = *focused && !rows.empty();
    View list = VStack(HorizontalAlignment::leading(), 0.0, rows)
                    .padding(4)
                    .background(RoundedRectangle(8)
                                    .fill(Color::white(0.985))
                                    .overlay(RoundedRectangle(8).strokeBorder(Color::black().opacity(0.12), 0.5))
                                    .shadow(Color::black().opacity(0.18), 8, 0, 3))
                    .frameMaxWidth()
                    .accessibilityElement(AccessibilityChildren::contain)
                    .accessibilityLabel(QStringLiteral("Suggestions"));
    // The list is an overlay on the content, so opening it covers the content instead of pushing
    // it down. Both are pinned to the top, which keeps the list just under the field.
    return VStack(HorizontalAlignment::leading(), 8.0,
                  {field, content.overlay(when(showList, list), Alignment::top()).frameMax(Alignment::top())});
  }
};

}  // namespace search_detail

namespace detail {
View makeSearchable(View content, Binding<QString> text, QString prompt, std::vector<View> suggestions) {
  return search_detail::SearchableHost{{}, std::move(content), std::move(text), std::move(prompt), std::move(suggestions)};
}
View makeSearchCompletion(View content, QString completion) { return std::move(content).tag(SearchCompletion{std::move(completion)}); }
}  // namespace detail

}  // namespace ui
