/*
 * Lays out the status card: the mascot on the left, then a sentence, the two lane pills and an
 * optional caveat. The running flag decides the tint, whether the mascot sleeps and which sentence
 * is used, while the agent count feeds the mood, the sentence and the first pill. Nothing is
 * stored between builds, so the card follows directly from its four fields.
 */
#include "TobbinProjectStatus.h"

#include "ShinglesTheme.h"
#include "TobbinCharacter.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace shingles {

// The running flag is tested first, so a stopped Sentro reads as asleep even with agents queued.
// Zero and negative counts share the idle sentence, and 1 has its own line to keep the singular: 1
// gives "1 shingle", 4 gives "4 shingles".
QString TobbinProjectStatus::statusLine(bool sentroRunning, int agentCount) {
  if (!sentroRunning) return QStringLiteral("Asleep — no Sentro here");
  if (agentCount < 1) return QStringLiteral("Awake — nothing to chew on");
  if (agentCount == 1) return QStringLiteral("Working — 1 shingle on the stove");
  return QStringLiteral("Working — %1 shingles on the stove").arg(agentCount);
}

ui::View TobbinProjectStatus::body() const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const ui::Color tint = sentroRunning ? t.runSentro : t.textSecondary;
  // An empty string counts as no caveat, so it adds no blank row to the column.
  const bool hasCaveat = caveat && !caveat->isEmpty();
  return ui::HStack(ui::VerticalAlignment::center(), 14,
                    {ui::View(TobbinCharacter(TobbinMood::forCount(agentCount), !sentroRunning))
                         .frame(76, 76)
                         .accessibilityElement(ui::AccessibilityChildren::ignore)
                         .accessibilityLabel(sentroRunning ? QStringLiteral("Tobbin is awake") : QStringLiteral("Tobbin is asleep")),
                     ui::VStack(ui::HorizontalAlignment::leading(), 8,
                                {ui::Text(statusLine(sentroRunning, agentCount))
                                     .font(ui::Font::callout())
                                     .fontWeight(ui::Font::Weight::medium)
                                     .foregroundStyle(t.textPrimary)
                                     .fixedSize(false, true),
                                 TobbinLaneCounts{{}, agentCount, humanCount},
                                 ui::when(hasCaveat,
                                          [&] {
                                            // value_or keeps this expression valid without a
                                            // caveat, whatever the condition above decided.
                                            return ui::Text(caveat.value_or(QString()))
                                                .font(ui::Font::caption2())
                                                .foregroundStyle(t.textTertiary)
                                                .fixedSize(false, true);
                                          })})
                         .layoutPriority(1),
                     ui::Spacer(0)})
      .padding(14)
      .background(tint.opacity(0.08), ui::AnyShape(ui::RoundedRectangle(10)))
      .overlay(ui::RoundedRectangle(10).stroke(tint.opacity(0.35), 1));
}

// Screen readers get one phrase in place of the two separate texts: the label "Agent" with a count
// of 3 is read as "3 in agent". The fixed size keeps the pill at its natural width when the card
// is narrow.
ui::View TobbinLaneCounts::lanePill(const QString &label, int count, const ui::Color &tint) {
  return ui::HStack(ui::VerticalAlignment::center(), 5,
                    {ui::Text(label).font(ui::Font::caption()).fontWeight(ui::Font::Weight::semibold),
                     ui::Text(QString::number(count)).font(ui::Font::caption()).monospacedDigit().fontWeight(ui::Font::Weight::bold)})
      .fixedSize()
      .foregroundStyle(tint)
      .padding(ui::EdgeInsets(3, 9, 3, 9))
      .background(tint.opacity(0.18), ui::AnyShape(ui::Capsule()))
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(QStringLiteral("%1 in %2").arg(count).arg(label.toLower()));
}

// The agent pill uses the same colour as the card's tint while Sentro runs, which ties the two
// together; the human pill has the accent colour.
ui::View TobbinLaneCounts::body() const {
  const ShinglesTheme &t = ShinglesTheme::current();
  return ui::HStack(ui::VerticalAlignment::center(), 8,
                    {lanePill(QStringLiteral("Agent"), agentCount, t.runSentro), lanePill(QStringLiteral("Human"), humanCount, t.accent)});
}

}  // namespace shingles
