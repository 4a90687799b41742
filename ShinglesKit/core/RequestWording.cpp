#include "RequestWording.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace shingles {
namespace {

using Words = QSet<QString>;

Words words(std::initializer_list<const char *> list) {
  Words set;
  for (const char *w : list) set.insert(QString::fromLatin1(w));
  return set;
}

struct PlanWords {
  Words plan = words({"plan", "plans", "planning"});
  Words qualifiers = words({"only", "first", "just", "solely", "strictly", "purely", "alone", "merely"});
  Words deliverables = words({"write",    "writes",      "writing",      "written",  "wrote",    "propose",
                              "proposes", "proposing",   "proposed",     "draft",    "drafts",   "drafting",
                              "drafted",  "outline",     "outlines",     "outlining", "produce", "provide",
                              "present",  "prepare",     "sketch",       "return",   "deliver",  "delivers",
                              "delivering", "delivered", "deliverable", "deliverables", "post", "posts",
                              "report",   "reports",     "share",        "send",     "make",     "makes",
                              "making",   "create",      "creates",      "creating", "give",     "gives",
                              "need",     "needs",       "want",         "wants",    "come",     "comes"});
  Words contrast = words({"not", "rather", "instead", "without", "no"});
  Words code = words({"code", "codes", "coding", "implementation"});
  Words articles = words({"a", "an"});
  Words following = words({"have", "has", "had", "having", "there", "theres", "follow", "following", "followed", "per",
                           "abandon", "scrap", "ignore"});
  Words negations = words({"don't", "dont", "never"});
  Words needs = words({"need", "needs", "want", "wants", "have", "has", "think", "know", "care", "expect", "see"});
  Words buildVerbs = words({"implement", "implementing", "build", "building", "ship", "shipping", "write", "writing"});
  Words fillers = words({"actually", "really", "even", "ever", "also", "please", "then", "start", "begin", "to", "yet",
                         "just", "go", "try", "bother"});
  Words later = words({"yet", "now", "anymore", "today", "ever", "again", "here", "first"});
  Words objects = words({"it", "this", "that", "them", "these", "those", "anything", "any", "code"});
  Words absence = words({"no", "without"});
  Words absenceModifiers = words({"write", "writing", "any", "new", "more", "further"});
};

// Built once, also under concurrent first use (a function-local static).
const PlanWords &planWords() {
  static const PlanWords w;
  return w;
}

// The rules read at most four words back and six ahead of the word they test.
constexpr qsizetype kWordsAround = 8;

class Wording {
 public:
  explicit Wording(const QStringList &words) : w_(words) {}

  // Whether a word in from…to (positions in the list) asks for a plan.
  bool planRequest(qsizetype from, qsizetype to) const {
    for (qsizetype i = from; i < to; ++i)
      if ((in(i, lists().plan) && planRule(i)) || negationRule(i)) return true;
    return false;
  }

 private:
  static const PlanWords &lists() { return planWords(); }
  qsizetype size() const { return w_.size(); }
  bool has(qsizetype i) const { return i >= 0 && i < w_.size(); }
  bool in(qsizetype i, const Words &set) const { return has(i) && set.contains(w_.at(i)); }
  bool is(qsizetype i, const char *word) const { return has(i) && w_.at(i) == QLatin1String(word); }
  // Some word in a…b is in the set (positions outside the text are skipped).
  bool any(qsizetype a, qsizetype b, const Words &set) const {
    for (qsizetype k = std::max<qsizetype>(a, 0); k <= b && k < size(); ++k)
      if (set.contains(w_.at(k))) return true;
    return false;
  }

  bool planRule(qsizetype i) const {
    const PlanWords &l = lists();
    if (any(i - 2, i - 1, l.qualifiers) || any(i + 1, i + 2, l.qualifiers)) return true;
    if (any(i - 4, i - 1, l.deliverables)) return true;
    if (any(i + 1, i + 4, l.contrast) && any(i + 1, i + 4, l.code)) return true;
    return is(i + 1, "for") && i >= 1 && in(i - 1, l.articles) && !any(i - 4, i - 2, l.following);
  }

  bool tailRule(qsizetype k) const {
    const PlanWords &l = lists();
    if (!has(k + 1)) return true;
    if (in(k + 1, l.later)) return true;
    if (!in(k + 1, l.objects)) return false;
    if (!has(k + 2)) return true;
    return in(k + 2, l.later);
  }

  bool negationRule(qsizetype i) const {
    const PlanWords &l = lists();
    qsizetype length = 0;
    if (is(i, "do") && is(i + 1, "not")) length = 2;
    else if (in(i, l.negations)) length = 1;
    if (length > 0) {
      const qsizetype j = i + length;
      if (in(j, l.needs)) return false;
      for (qsizetype k = j; k <= j + 2 && has(k); ++k) {
        if (in(k, l.code)) return true;
        if (in(k, l.buildVerbs)) {
          bool fillersOnly = true;
          for (qsizetype m = j; m < k; ++m) fillersOnly = fillersOnly && in(m, l.fillers);
          if (fillersOnly && tailRule(k)) return true;
        }
      }
      return false;
    }
    if (in(i, l.absence) && has(i + 1)) {
      if (in(i + 1, l.code)) return true;
      if (in(i + 1, l.absenceModifiers) && has(i + 2)) return in(i + 2, l.code);
    }
    return false;
  }

  const QStringList &w_;
};

// Runs of letters, digits and apostrophes, lowered, with a typographic
// apostrophe read as a plain one. ASCII text is lowered a character at a time
// (the same as lowering it whole, without a copy of each step).
void appendWords(QStringView text, QStringList &out) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  QString lowered;
  if (!ascii) {
    lowered = text.toString().toLower();
    lowered.replace(QChar(0x2019), u'\'');
    text = lowered;
  }
  QString current;
  for (QChar c : text) {
    if (ascii) c = c.toLower();
    if (c.isLetterOrNumber() || c == u'\'') {
      current += c;
    } else if (!current.isEmpty()) {
      out << current;
      current.clear();
    }
  }
  if (!current.isEmpty()) out << current;
}

}  // namespace

bool mentionsSessionReplay(const std::optional<QString> &text) {
  if (!text) return false;
  const QString t = text->toLower();
  if (t.isEmpty()) return false;
  const auto containsAny = [&t](std::initializer_list<const char *> list) {
    for (const char *s : list)
      if (t.contains(QLatin1String(s))) return true;
    return false;
  };
  if (containsAny({"posthog", "post-talk", "post talk", "post hog", "session replay", "replay session"})) return true;
  return t.contains(QLatin1String("session")) &&
         containsAny({"look at my", "look at the", "attach", "include", "my session", "the session", "this session",
                      "that session", "check my", "grab the", "pull the"});
}

bool looksLikePlanRequest(const QString &description, const StepList &testInstructions) {
  // Read a window of words at a time, each with the words around it: an item
  // may list a million steps, and a string per word of them all weighs ten
  // times the item. No word runs from one step into the next.
  constexpr qsizetype kWindow = 4096;
  QStringList words;
  qsizetype from = 0;  // words before it were read, and stay as the ones before
  const auto read = [&](bool last) {
    const qsizetype to = last ? words.size() : words.size() - kWordsAround;
    if (Wording(words).planRequest(from, to)) return true;
    const qsizetype unread = words.size() - to;
    const qsizetype keep = std::min(words.size(), unread + kWordsAround);
    words.remove(0, words.size() - keep);
    from = keep - unread;
    return false;
  };
  appendWords(description, words);
  for (const QStringView step : testInstructions) {
    appendWords(step, words);
    if (words.size() >= kWindow + 2 * kWordsAround && read(false)) return true;
  }
  return read(true);
}

}  // namespace shingles
