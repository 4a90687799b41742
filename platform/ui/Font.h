// Fonts: the platform's text styles and sizes, weights and designs. The
// default design is Inter; rounded is Quicksand, serif Noto Serif and
// monospaced JetBrains Mono (colour emoji from Noto Color Emoji). Text
// styles use the original platform's point sizes.
#pragma once

#include <QString>

#include <optional>

namespace ui {

// Describes a font without loading one: size, weight, design, flags, an optional family and the
// text style it came from. The factories set these, and the modifiers return changed copies and
// leave the original as it was.
class Font {
 public:
  enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
  enum class Design { standard, rounded, serif, monospaced };
  enum class TextStyle { largeTitle, title, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2 };

  Font() = default;  // body
  // The result has no text style, even where its size matches one.
  static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard);
  // Takes size and weight from the tables and remembers the style: headline gives 13 points bold
  // where body gives 13 points regular.
  static Font system(TextStyle style, Design design = Design::standard);
  // Weight and design stay regular and standard until a modifier is chained on.
  static Font custom(const QString &family, double size);
  static Font largeTitle() { return system(TextStyle::largeTitle); }
  static Font title() { return system(TextStyle::title); }
  static Font title2() { return system(TextStyle::title2); }
  static Font title3() { return system(TextStyle::title3); }
  static Font headline() { return system(TextStyle::headline); }
  static Font subheadline() { return system(TextStyle::subheadline); }
  static Font body() { return system(TextStyle::body); }
  static Font callout() { return system(TextStyle::callout); }
  static Font footnote() { return system(TextStyle::footnote); }
  static Font caption() { return system(TextStyle::caption); }
  static Font caption2() { return system(TextStyle::caption2); }
  // The point size and weight of a text style.
  static double sizeOf(TextStyle style);
  // Regular except for headline (bold) and caption2 (medium); the weight is what sets caption2
  // apart from caption, as both are 10 points.
  static Weight weightOf(TextStyle style);

  // Replaces the weight that came with the style, while the style itself stays set.
  Font weight(Weight w) const;
  Font bold() const { return weight(Weight::bold); }
  Font italic() const;
  Font design(Design d) const;
  Font monospacedDigit() const;
  // Switches the whole design, whereas monospacedDigit() only sets a flag and keeps the design.
  Font monospaced() const { return design(Design::monospaced); }
  Font size(double points) const;

  double pointSize() const { return size_; }
  Weight weightValue() const { return weight_; }
  Design designValue() const { return design_; }
  bool isItalic() const { return italic_; }
  bool hasMonospacedDigits() const { return monoDigits_; }
  const QString &family() const { return family_; }
  std::optional<TextStyle> textStyle() const { return style_; }
  // Compares the text style as well, so footnote() and caption() are unequal although size and
  // weight match. It also lets EnvironmentValues see two separately made but equal fonts as the
  // same value.
  bool operator==(const Font &) const = default;

 private:
  // These defaults describe the same font as body(), so Font() == Font::body(). Keep them in step
  // with sizeOf and weightOf.
  double size_ = 13;
  Weight weight_ = Weight::regular;
  Design design_ = Design::standard;
  bool italic_ = false;
  bool monoDigits_ = false;
  QString family_;  // custom fonts only
  std::optional<TextStyle> style_ = TextStyle::body;
};

enum class TextAlignment { leading, center, trailing };
enum class TruncationMode { head, middle, tail };
enum class TextCase { uppercase, lowercase };

// Environment keys text reads.
struct FontKey {
  using Value = std::optional<Font>;
  // Empty means no font was set, which a reader can tell apart from an explicit body font.
  static Value defaultValue() { return std::nullopt; }
};
// Weight, design and italics have keys of their own, so one can be set without replacing the whole
// font.
struct FontWeightKey {
  using Value = std::optional<Font::Weight>;
  static Value defaultValue() { return std::nullopt; }
};
struct FontDesignKey {
  using Value = std::optional<Font::Design>;
  static Value defaultValue() { return std::nullopt; }
};
struct ItalicKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};
struct MonospacedDigitKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};
struct LineLimitKey {
  using Value = std::optional<int>;
  static Value defaultValue() { return std::nullopt; }
};
// The fewest lines a vertical text field shows (space kept even when empty).
struct LineLimitMinimumKey {
  using Value = int;
  static Value defaultValue() { return 1; }
};
struct MultilineTextAlignmentKey {
  using Value = TextAlignment;
  static Value defaultValue() { return TextAlignment::leading; }
};
struct TruncationModeKey {
  using Value = TruncationMode;
  static Value defaultValue() { return TruncationMode::tail; }
};
struct MinimumScaleFactorKey {
  using Value = double;
  static Value defaultValue() { return 1.0; }
};
struct LineSpacingKey {
  using Value = double;
  static Value defaultValue() { return 0.0; }
};
struct TextCaseKey {
  using Value = std::optional<TextCase>;
  // Empty stands for neither case, as the enum has no value for text left as written.
  static Value defaultValue() { return std::nullopt; }
};
struct TextSelectionKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};

}  // namespace ui
