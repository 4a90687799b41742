/*
 * Turns styled runs of text into a primitive that is measured, drawn and selected. Style calls
 * record settings on the runs; resolved() merges these with a node's environment into a spec.
 * Measuring, baselines and drawing work from that spec, so a Text without one measures zero and
 * draws nothing. The environment modifier feeds values that specFor() reads. With selection
 * enabled, build() adds a copy action and a drag gesture; the drag stores character offsets in the
 * node's persistent state, which draw() highlights and keyPress() copies.
 */
#include "platform/ui/Text.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Node.h"
#include "platform/ui/Paint.h"
#include "platform/ui/TextEngine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextLayout>

namespace ui {

// A run that already has a font keeps it, so the call nearest the string wins: in (a.font(A) +
// b).font(B), where b has no font yet, a stays in A and b gets B.
Text Text::font(const Font &font) const {
  return withRuns([&](Run &r) {
    if (!r.font) r.font = font;
  });
}
Text Text::fontWeight(Font::Weight weight) const {
  return withRuns([&](Run &r) {
    if (!r.weight) r.weight = weight;
  });
}
// bold(false) stores an explicit regular weight instead of leaving the run unset, so neither a
// later fontWeight() nor the environment's weight applies to it.
Text Text::bold(bool on) const {
  return withRuns([&](Run &r) {
    if (!r.weight) r.weight = on ? Font::Weight::bold : Font::Weight::regular;
  });
}
Text Text::italic(bool on) const {
  return withRuns([&](Run &r) {
    if (!r.italic) r.italic = on;
  });
}
Text Text::monospacedDigit() const {
  return withRuns([](Run &r) { r.monospacedDigit = true; });
}
Text Text::foregroundStyle(const ShapeStyle &style) const {
  return withRuns([&](Run &r) {
    if (!r.style) r.style = style;
  });
}
// Overwrites what the run had, so here the last call wins, unlike font() or fontWeight().
Text Text::kerning(double points) const {
  return withRuns([&](Run &r) { r.kerning = points; });
}
Text Text::underline(bool on) const {
  return withRuns([&](Run &r) { r.underline = on; });
}
Text Text::strikethrough(bool on) const {
  return withRuns([&](Run &r) { r.strikethrough = on; });
}
Text Text::baselineOffset(double points) const {
  return withRuns([&](Run &r) { r.baselineOffset = points; });
}

Text Text::operator+(const Text &other) const {
  Text t = *this;
  // The copied spec describes the left-hand runs alone; the joined text has to be resolved again.
  t.spec_.reset();
  t.runs_.insert(t.runs_.end(), other.runs_.begin(), other.runs_.end());
  return t;
}

QString Text::string() const {
  QString s;
  for (const auto &r : runs_) s += r.string;
  return s;
}

std::shared_ptr<const Primitive> Text::resolved(const Node &node) const {
  auto out = std::make_shared<Text>(*this);
  out->spec_ = specFor(node.env);
  return out;
}

std::shared_ptr<const TextSpec> Text::specFor(const EnvironmentValues &env) const {
  auto spec = std::make_shared<TextSpec>();
  const Font base = environmentFont(env);
  const auto envWeight = env.get<FontWeightKey>();
  const auto envDesign = env.get<FontDesignKey>();
  const bool envItalic = env.get<ItalicKey>();
  const bool envMono = env.get<MonospacedDigitKey>();
  const auto textCase = env.get<TextCaseKey>();
  for (const Run &r : runs_) {
    TextSpec::Run out;
    out.text = r.string;
    // Changes the spec's text and not the run, so string(), and with it what gets copied, keeps
    // its original case.
    if (textCase) out.text = *textCase == TextCase::uppercase ? out.text.toUpper() : out.text.toLower();
    Font f = r.font.value_or(base);
    // The environment's design applies just to the inherited font, and not when that names a
    // family; a font set on the run keeps its own design.
    if (envDesign && f.family().isEmpty() && !r.font) f = f.design(*envDesign);
    std::optional<Font::Weight> weight = r.weight ? r.weight : envWeight;
    // The run's own choice comes first, even an explicit false inside an italic environment; with
    // neither set, nullopt is passed on.
    out.font = resolveFont(f, weight, r.italic ? r.italic : (envItalic ? std::optional<bool>(true) : std::nullopt));
    if (r.kerning != 0) out.font.setLetterSpacing(QFont::AbsoluteSpacing, r.kerning);
    out.monospacedDigit = r.monospacedDigit || f.hasMonospacedDigits() || envMono;
    out.style = r.style;
    out.underline = r.underline;
    out.strikethrough = r.strikethrough;
    out.baselineOffset = r.baselineOffset;
    spec->runs.push_back(std::move(out));
  }
  spec->lineLimit = env.get<LineLimitKey>();
  spec->alignment = env.get<MultilineTextAlignmentKey>();
  spec->truncation = env.get<TruncationModeKey>();
  spec->minimumScale = env.get<MinimumScaleFactorKey>();
  spec->lineSpacing = env.get<LineSpacingKey>();
  // Comes after the fields above are filled in, so that the hash is not taken from a half-built
  // spec.
  spec->computeHash();
  return spec;
}

QSizeF Text::sizeThatFits(Node &, const ProposedSize &p) const {
  // Empty text takes up no space at all, not even the height of a line.
  if (!spec_ || string().isEmpty()) return {0, 0};
  return layoutText(*spec_, p.width, p.height)->size;
}

namespace text_selection_detail {

// The part of a selectable text chosen by dragging over it.
struct Selection {
  // Offsets into the plain text: anchor is where the drag began, cursor where it is now. Cursor
  // may be the smaller one, so readers take min and max; equal values mean nothing is selected.
  int anchor = 0;
  int cursor = 0;
};

// The plain text laid out in its first font at the node's width: where its characters are.
std::unique_ptr<QTextLayout> caretLayout(const TextSpec &spec, double width) {
  auto layout = std::make_unique<QTextLayout>(spec.plain(), spec.runs.empty() ? QFont() : spec.runs.front().font, textDevice());
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  opt.setUseDesignMetrics(true);
  layout->setTextOption(opt);
  layout->beginLayout();
  double y = 0;
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    // The half point of slack keeps rounding from wrapping a line that fits the width exactly.
    line.setLineWidth(width + 0.5);
    line.setPosition(QPointF(0, y));
    y += line.height() + spec.lineSpacing;
  }
  layout->endLayout();
  return layout;
}

// Takes the first line whose bottom edge lies below the point, so points above the text fall on
// the first line and points beneath it on the last. Spacing counts towards the following line:
// with 20-point lines and spacing 4, y = 22 is past the first bottom (20) and lands on the second
// line (24 to 44).
int positionAt(const TextSpec &spec, const Node &node, QPointF p) {
  const auto layout = caretLayout(spec, node.frame.width());
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    if (p.y() < line.y() + line.height() || i + 1 == layout->lineCount()) return line.xToCursor(p.x());
  }
  return 0;
}

}  // namespace text_selection_detail

void Text::draw(const Node &node, DisplayList &list) const {
  if (!spec_) return;
  // The highlight goes into the list before the text, so the glyphs are painted over it.
  if (node.env.get<TextSelectionKey>() && node.persistent) {
    if (const auto *sel = node.persistent->findExtra<text_selection_detail::Selection>(); sel && sel->anchor != sel->cursor) {
      const int a = std::min(sel->anchor, sel->cursor), b = std::max(sel->anchor, sel->cursor);
      QColor tint = resolveBrush(ShapeStyle::tint(), node.env, node.bounds()).color();
      tint.setAlphaF(0.28f);
      const auto layout = text_selection_detail::caretLayout(*spec_, node.frame.width());
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // Cuts the selection to this line: for 5 to 12 with lines covering 0–8 and 8–20, the first
        // gets 5–8 and the second 8–12. Lines outside it end up with from >= to.
        const int from = std::max(a, line.textStart()), to = std::min(b, line.textStart() + line.textLength());
        if (from >= to) continue;
        const double x1 = line.cursorToX(from), x2 = line.cursorToX(to);
        list.fillRect(QRectF(x1, line.y(), x2 - x1, line.height()), tint);
      }
    }
  }
  // Laid out for what the parent offered, as when it was measured.
  const std::optional<double> w = node.proposal.width ? node.proposal.width : std::optional<double>(node.frame.width());
  const std::optional<double> h = node.proposal.height;
  auto lines = layoutText(*spec_, w, h);
  drawText(*spec_, *lines, QRectF(QPointF(0, 0), node.frame.size()), node.env, list);
}

std::optional<double> Text::guide(const Node &node, QSizeF size, VerticalAlignment a) const {
  if (!a.isBaseline() || !spec_) return std::nullopt;
  // The extra 0.01 keeps rounding from wrapping text at exactly its measured width; a width of
  // zero or less is passed as no width.
  auto lines = layoutText(*spec_, size.width() > 0 ? std::optional<double>(size.width() + 0.01) : std::nullopt, size.height());
  if (lines->lines.empty()) return std::nullopt;
  return a.id == 3 ? lines->firstBaseline : lines->lastBaseline;
}

namespace text_modifier_detail {

// One class serves many text settings: what_ picks the environment key and number_ carries the
// value. For weight, line limit and text case a negative number clears the setting, so 5 with 3
// limits to three lines and 5 with -1 removes the limit. Flags are on above zero. An unknown what_
// changes nothing.
class FontEnvironmentModifier final : public detail::Modifier<FontEnvironmentModifier, detail::TransparentModifier> {
 public:
  FontEnvironmentModifier(View content, int what, std::optional<Font> font, double number)
      : Modifier(std::move(content)), what_(what), font_(std::move(font)), number_(number) {}
  void applyTransparent(TransparentScope &scope) const override {
    EnvironmentValues &e = scope.env;
    switch (what_) {
      case 0: e.set<FontKey>(font_); break;
      case 1:
        e.set<FontWeightKey>(number_ < 0 ? std::nullopt : std::optional<Font::Weight>(Font::Weight(int(number_))));
        break;
      case 2: e.set<FontDesignKey>(Font::Design(int(number_))); break;
      case 3: e.set<ItalicKey>(number_ > 0); break;
      case 4: e.set<MonospacedDigitKey>(true); break;
      case 5: e.set<LineLimitKey>(number_ < 0 ? std::nullopt : std::optional<int>(int(number_))); break;
      case 6: e.set<MultilineTextAlignmentKey>(TextAlignment(int(number_))); break;
      case 7: e.set<TruncationModeKey>(TruncationMode(int(number_))); break;
      case 8: e.set<MinimumScaleFactorKey>(std::clamp(number_, 0.01, 1.0)); break;
      case 9: e.set<LineSpacingKey>(number_); break;
      case 10: e.set<TextCaseKey>(number_ < 0 ? std::nullopt : std::optional<TextCase>(TextCase(int(number_)))); break;
      case 11: e.set<TextSelectionKey>(number_ > 0); break;
      case 12: e.set<LineLimitMinimumKey>(std::max(1, int(number_))); break;
      default: break;
    }
  }

 private:
  int what_;
  std::optional<Font> font_;
  double number_;
};

}  // namespace text_modifier_detail

namespace detail {
// The font is copied, so the pointer need only be valid during the call; null becomes an empty
// optional.
View makeFontEnvironment(View content, int what, const Font *font, double number) {
  return View(std::make_shared<text_modifier_detail::FontEnvironmentModifier>(
      std::move(content), what, font ? std::optional<Font>(*font) : std::nullopt, number));
}
}  // namespace detail

bool Text::containsPoint(const Node &node, QPointF p) const { return node.bounds().contains(p); }

void Text::build(Builder &, Node &node) const {
  if (!node.env.get<TextSelectionKey>()) return;
  const QString all = string();
  auto &a = node.attachments().accessibility;
  // Accessibility data already attached to the node is kept and extended.
  if (!a) a = std::make_shared<Accessibility>();
  a->actions.emplace_back(QStringLiteral("Copy"), [all] { QGuiApplication::clipboard()->setText(all); });
  // A drag over the text selects the characters between where it started and where it is.
  Host *host = node.host;
  // The gesture keeps the identity, not the node, and looks the node up on each change; by then it
  // may be gone or hold another primitive, in which case the drag does nothing.
  const Identity id = node.id;
  auto drag = std::make_shared<GestureSpec>();
  drag->kind = GestureSpec::Kind::drag;
  drag->minimumDistance = 3;
  drag->onChanged = [host, id](const DragValue &v) {
    Node *n = host ? host->impl().find(id) : nullptr;
    const auto *text = n ? dynamic_cast<const Text *>(n->prim.get()) : nullptr;
    if (!text || !text->spec()) return;
    auto &sel = n->persistent->extra<text_selection_detail::Selection>();
    // Both ends are worked out anew from their locations, so the anchor stays right if the text
    // wraps differently during the drag.
    sel.anchor = text_selection_detail::positionAt(*text->spec(), *n, v.startLocation);
    sel.cursor = text_selection_detail::positionAt(*text->spec(), *n, v.location);
    host->impl().invalidate();
  };
  node.attachments().gestures.push_back(drag);
}

// Focus goes with selection, since keyPress() handles its shortcuts under the same condition.
bool Text::acceptsFocus(const Node &node) const { return node.env.get<TextSelectionKey>(); }

bool Text::keyPress(Node &node, const QKeyEvent &e) const {
  if (!node.env.get<TextSelectionKey>()) return false;
  if (!(e.modifiers() & Qt::ControlModifier)) return false;
  auto &sel = node.persistent->extra<text_selection_detail::Selection>();
  const QString all = string();
  if (e.key() == Qt::Key_A) {
    sel = {0, int(all.size())};
    hostOf(node).invalidate();
    return true;
  }
  if (e.key() == Qt::Key_C) {
    // The dragged part, or the whole text when nothing is selected.
    const int a = std::clamp(std::min(sel.anchor, sel.cursor), 0, int(all.size()));
    // Clamping covers text that became shorter after it was selected: 4 to 12 in a text now 6 long
    // copies characters 4 and 5.
    const int b = std::clamp(std::max(sel.anchor, sel.cursor), 0, int(all.size()));
    QGuiApplication::clipboard()->setText(a == b ? all : all.mid(a, b - a));
    return true;
  }
  return false;
}

}  // namespace ui
