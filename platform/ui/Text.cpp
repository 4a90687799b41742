#include "platform/ui/Text.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Node.h"
#include "platform/ui/TextEngine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace ui {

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
    if (textCase) out.text = *textCase == TextCase::uppercase ? out.text.toUpper() : out.text.toLower();
    Font f = r.font.value_or(base);
    if (envDesign && f.family().isEmpty() && !r.font) f = f.design(*envDesign);
    std::optional<Font::Weight> weight = r.weight ? r.weight : envWeight;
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
  spec->computeHash();
  return spec;
}

QSizeF Text::sizeThatFits(Node &, const ProposedSize &p) const {
  if (!spec_ || string().isEmpty()) return {0, 0};
  return layoutText(*spec_, p.width, p.height)->size;
}

void Text::draw(const Node &node, DisplayList &list) const {
  if (!spec_) return;
  // Laid out for what the parent offered, as when it was measured.
  const std::optional<double> w = node.proposal.width ? node.proposal.width : std::optional<double>(node.frame.width());
  const std::optional<double> h = node.proposal.height;
  auto lines = layoutText(*spec_, w, h);
  drawText(*spec_, *lines, QRectF(QPointF(0, 0), node.frame.size()), node.env, list);
}

std::optional<double> Text::guide(const Node &node, QSizeF size, VerticalAlignment a) const {
  if (!a.isBaseline() || !spec_) return std::nullopt;
  auto lines = layoutText(*spec_, size.width() > 0 ? std::optional<double>(size.width() + 0.01) : std::nullopt, size.height());
  if (lines->lines.empty()) return std::nullopt;
  return a.id == 3 ? lines->firstBaseline : lines->lastBaseline;
}

namespace text_modifier_detail {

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
  if (!a) a = std::make_shared<Accessibility>();
  a->actions.emplace_back(QStringLiteral("Copy"), [all] { QGuiApplication::clipboard()->setText(all); });
}

bool Text::acceptsFocus(const Node &node) const { return node.env.get<TextSelectionKey>(); }

bool Text::keyPress(Node &node, const QKeyEvent &e) const {
  if (!node.env.get<TextSelectionKey>()) return false;
  if (e.key() == Qt::Key_C && (e.modifiers() & Qt::ControlModifier)) {
    QGuiApplication::clipboard()->setText(string());
    return true;
  }
  return false;
}

}  // namespace ui
