/*
 * Reduces a name to a key that look-alike spellings share, and judges whether the name may be used
 * at all. Text goes through ICU: spaces and invisible characters are dropped, NFKC folds
 * compatibility forms, and keyOf then folds look-alikes, case and marks. Judging a name and
 * looking one up take this same path, so their keys for one text agree. The last three functions
 * list the character data behind these rules as tables, using the same predicates and skeleton, so
 * a change to those changes the tables too.
 */
#include "NameKeys.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace localbackend::names {
namespace {

icu::UnicodeString toIcu(const QString &s) {
  // Both sides hold UTF-16, so the units are copied unchanged; the length counts units, not
  // characters.
  return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}
QString fromIcu(const icu::UnicodeString &s) {
  return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

const USpoofChecker *spoofChecker() {
  // Opened on first use and kept for the life of the process, as every skeleton needs it.
  static const std::unique_ptr<USpoofChecker, void (*)(USpoofChecker *)> checker = [] {
    UErrorCode e = U_ZERO_ERROR;
    return std::unique_ptr<USpoofChecker, void (*)(USpoofChecker *)>(uspoof_open(&e), uspoof_close);
  }();
  return checker.get();
}

icu::UnicodeString skeleton(const icu::UnicodeString &s) {
  UErrorCode e = U_ZERO_ERROR;
  icu::UnicodeString out;
  uspoof_getSkeletonUnicodeString(spoofChecker(), 0, s, out, &e);
  // On an ICU error the text comes back unfolded, so callers always have something to build a key
  // from.
  return U_SUCCESS(e) ? out : s;
}

icu::UnicodeString normalized(const icu::UnicodeString &s, bool compatibility) {
  UErrorCode e = U_ZERO_ERROR;
  const icu::Normalizer2 *n =
      compatibility ? icu::Normalizer2::getNFKCInstance(e) : icu::Normalizer2::getNFDInstance(e);
  const icu::UnicodeString out = U_SUCCESS(e) ? n->normalize(s, e) : s;
  return U_SUCCESS(e) ? out : s;
}

// A symbol that draws as a letter: a circled, squared or negative letter.
bool letterLike(UChar32 c) {
  if (u_charType(c) != U_OTHER_SYMBOL) return false;
  char name[256];
  UErrorCode e = U_ZERO_ERROR;
  u_charName(c, U_UNICODE_CHAR_NAME, name, sizeof name, &e);
  // U+24B6 is named CIRCLED LATIN CAPITAL LETTER A and matches; the spaces around the word keep
  // out names that merely contain it.
  return U_SUCCESS(e) && std::strstr(name, " LETTER ") != nullptr;
}

// Each kind of the database's name_chars, as one predicate.
bool isKind(const char *kind, UChar32 c) {
  // Kinds may overlap, as emoji and pictographic do, but bidi controls are kept out of "ignorable"
  // so that they count only as refused.
  if (!std::strcmp(kind, "refused")) return u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) || letterLike(c);
  if (!std::strcmp(kind, "ignorable"))
    return !u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) &&
           (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(c) == U_FORMAT_CHAR);
  if (!std::strcmp(kind, "emoji")) return u_hasBinaryProperty(c, UCHAR_EMOJI);
  if (!std::strcmp(kind, "pictographic")) return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC);
  if (!std::strcmp(kind, "space")) return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
  if (!std::strcmp(kind, "mark")) return u_charType(c) == U_NON_SPACING_MARK || u_charType(c) == U_ENCLOSING_MARK;
  return false;
}
constexpr const char *kKinds[] = {"refused", "ignorable", "emoji", "pictographic", "space", "mark"};

bool isTag(UChar32 c) { return c >= 0xe0020 && c <= 0xe007e; }

// A default-ignorable character that stands in a well-formed emoji
// sequence: a variation selector after an emoji, a joiner between two
// pictographs, a tag sequence after a black flag.
bool inEmojiSequence(const std::vector<UChar32> &cps, size_t i) {
  const UChar32 c = cps[i];
  const UChar32 before = i > 0 ? cps[i - 1] : 0;
  if (c == 0xfe0e || c == 0xfe0f) return i > 0 && u_hasBinaryProperty(before, UCHAR_EMOJI);
  if (c == 0x200d) {
    // An emoji may carry a variation selector before the joiner: in U+2764 U+FE0F U+200D U+1F525
    // the character to test is U+2764, two back.
    const UChar32 joined = before == 0xfe0f && i > 1 ? cps[i - 2] : before;
    return i > 0 && i + 1 < cps.size() && u_hasBinaryProperty(joined, UCHAR_EXTENDED_PICTOGRAPHIC) &&
           u_hasBinaryProperty(cps[i + 1], UCHAR_EXTENDED_PICTOGRAPHIC);
  }
  // Each tag looks only one character back, so a run is valid link by link from the flag; the
  // closing U+E007F needs at least one tag before it.
  if (isTag(c)) return i > 0 && (before == 0x1f3f4 || isTag(before));
  if (c == 0xe007f) return i > 0 && isTag(before);
  return false;
}

std::vector<UChar32> codePoints(const icu::UnicodeString &s) {
  std::vector<UChar32> out;
  // Steps by whole code points, so a surrogate pair becomes one entry and neighbours in the vector
  // are neighbouring characters.
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out.push_back(s.char32At(i));
  return out;
}

// Scripts a name may hold together: one; Latin with the scripts of Chinese,
// Japanese or Korean; Latin with one recommended script but Cyrillic or Greek.
bool mixesScripts(const icu::UnicodeString &text) {
  std::set<UScriptCode> scripts;
  for (UChar32 c : codePoints(text)) {
    UErrorCode e = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &e);
    // Digits, punctuation and combining marks shared between scripts don't count, so "anna7" holds
    // Latin alone.
    if (U_SUCCESS(e) && s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN) scripts.insert(s);
  }
  if (scripts.size() <= 1) return false;
  const auto within = [&scripts](std::initializer_list<UScriptCode> allowed) {
    return std::all_of(scripts.begin(), scripts.end(), [&](UScriptCode s) {
      return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
    });
  };
  if (within({USCRIPT_LATIN, USCRIPT_HAN, USCRIPT_HIRAGANA, USCRIPT_KATAKANA}) ||
      within({USCRIPT_LATIN, USCRIPT_HAN, USCRIPT_BOPOMOFO}) || within({USCRIPT_LATIN, USCRIPT_HAN, USCRIPT_HANGUL}))
    return false;
  if (scripts.size() == 2 && scripts.count(USCRIPT_LATIN)) {
    // The set is ordered and holds exactly two scripts here, so its first and last entries are the
    // pair. Latin with Thai passes, Latin with Cyrillic doesn't.
    const UScriptCode other = *scripts.begin() == USCRIPT_LATIN ? *scripts.rbegin() : *scripts.begin();
    return other == USCRIPT_CYRILLIC || other == USCRIPT_GREEK || uscript_getUsage(other) != USCRIPT_USAGE_RECOMMENDED;
  }
  return true;
}

// Confusables folded, letter case folded, folded again, marks gone.
QString keyOf(const icu::UnicodeString &folded) {
  // Lowering can produce a letter that has a look-alike form of its own, hence the second fold
  // below: "M" stays "M", lowers to "m" and only then becomes "rn", which "m" gives at once.
  // Folding also decomposes, so "é" loses its accent as a mark.
  icu::UnicodeString lowered = skeleton(folded);
  lowered.toLower(icu::Locale::getRoot());
  icu::UnicodeString out;
  for (UChar32 c : codePoints(skeleton(lowered)))
    if (!isKind("mark", c)) out.append(c);
  return fromIcu(out);
}

}  // namespace

NameVerdict judgeName(const QString &name) {
  NameVerdict verdict;
  const std::vector<UChar32> cps = codePoints(toIcu(name));
  icu::UnicodeString kept;
  for (size_t i = 0; i < cps.size(); ++i) {
    const UChar32 c = cps[i];
    if (isKind("refused", c)) verdict.refused = true;
    if (isKind("ignorable", c)) {
      // Judged on the full sequence, since the neighbours decide. Even a well-placed joiner or
      // selector stays out of the key, so an emoji with and without its selector gives one key.
      if (!inEmojiSequence(cps, i)) verdict.refused = true;
      continue;
    }
    if (!isKind("space", c)) kept.append(c);
  }
  const icu::UnicodeString folded = normalized(kept, true);
  // Scripts are compared after NFKC, so a fullwidth "Ａ" counts as the Latin letter it stands for.
  verdict.refused = verdict.refused || mixesScripts(folded);
  verdict.key = keyOf(folded);
  // Looked for before and after the look-alike fold; NFKC has already turned a fullwidth "＠" into
  // "@".
  verdict.hasAt = verdict.key.contains(u'@') || fromIcu(folded).contains(u'@');
  return verdict;
}

// Gives the key judgeName would give for the same text, without a verdict, so refused characters
// raise no objection here.
QString nameKey(const QString &text) {
  icu::UnicodeString kept;
  for (UChar32 c : codePoints(toIcu(text)))
    if (!isKind("space", c) && !isKind("ignorable", c)) kept.append(c);
  return keyOf(normalized(kept, true));
}

std::vector<CharRange> charRanges() {
  std::vector<CharRange> out;
  for (const char *kind : kKinds)
    for (UChar32 c = 0; c <= 0x10ffff; ++c) {
      if (!isKind(kind, c)) continue;
      // Extends the last range only within one kind and without a gap: the digits form one emoji
      // range, U+0030 to U+0039, while "#" stands alone.
      if (!out.empty() && out.back().kind == QLatin1String(kind) && out.back().high + 1 == char32_t(c))
        out.back().high = c;
      else
        out.push_back({QLatin1String(kind), char32_t(c), char32_t(c)});
    }
  return out;
}

std::vector<ScriptRange> scriptRanges() {
  std::vector<ScriptRange> out;
  for (UChar32 c = 0; c <= 0x10ffff; ++c) {
    UErrorCode e = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &e);
    if (U_FAILURE(e) || s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN) continue;
    const QString code = QString::fromLatin1(uscript_getShortName(s));
    // Skipped characters break a range: Latin "A" to "Z" and "a" to "z" stay apart because the
    // signs between them are Common.
    if (!out.empty() && out.back().script == code && out.back().high + 1 == char32_t(c))
      out.back().high = c;
    else
      out.push_back({char32_t(c), char32_t(c), code, uscript_getUsage(s) == USCRIPT_USAGE_RECOMMENDED});
  }
  return out;
}

std::vector<Prototype> prototypes() {
  std::vector<Prototype> out;
  UErrorCode e = U_ZERO_ERROR;
  const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(e);
  for (UChar32 c = 0; c <= 0x10ffff; ++c) {
    if ((c >= 0xd800 && c <= 0xdfff) || !u_isdefined(c)) continue;
    const icu::UnicodeString one(c);
    // Characters that decompose are left out, since a skeleton starts from NFD and never meets
    // them whole.
    if (!nfd->isNormalized(one, e)) continue;
    const icu::UnicodeString drawn = skeleton(one);
    // Only characters the fold changes are listed, and the result may be longer than one
    // character, as "m" gives "rn".
    if (drawn != one) out.push_back({char32_t(c), fromIcu(drawn)});
  }
  return out;
}

}  // namespace localbackend::names
