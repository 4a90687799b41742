/*
 * Turns an error body from the backend into one English sentence, and words the length line shown
 * under a text field. A body is parsed first, then its message is compared with the known raised
 * texts, and after that its code picks the sentence. A failed check constraint goes on to
 * boundSentence, which searches the message for the check's name, from the listed names down to
 * name endings. The tables are constants and nothing is kept between calls, so the result depends
 * on the arguments alone.
 */
#include "Backend/BackendRefusals.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <array>

namespace vantry {
namespace {

// Texts the backend bounds more tightly than its 10,000 characters, by the
// check that bounds them ("<table>_<column>_bound"), with what a person calls them.
struct Bound {
  // Searched for anywhere in the message, so a name contained in another entry's name would have
  // to stand after it.
  const char *check;
  // Opens the sentence, hence the capital letter.
  const char *what;
  int most;
};
// The names must match the backend's constraint names letter for letter; a renamed check drops to
// the general sentence with the default bound.
constexpr std::array kBounds{
    Bound{"pokes_message_bound", "A message", kChatMessageLimit},
    Bound{"pokes_habit_name_bound", "A nudge's habit names", 2000},
    Bound{"delay_waivers_message_bound", "A note with an ask", 4000},
    Bound{"delay_waivers_subject_bound", "What an ask is about", 1000},
    Bound{"delay_waivers_detail_bound", "An ask's detail", 4000},
    Bound{"friend_contracts_message_bound", "A contract's note", 4000},
    Bound{"friend_contract_lines_habit_name_bound", "A habit's name in a contract", 1000},
    Bound{"friend_contract_lines_habit_goal_bound", "A habit's goal in a contract", 1000},
    Bound{"friend_contract_exceptions_reason_bound", "The reason for a day off", 4000},
    Bound{"friends_user_nickname_bound", "A nickname", 200},
    Bound{"friends_friend_nickname_bound", "A nickname", 200},
    Bound{"habits_config_value_bound", "A habit's goal", kBackendTextLimit},
    Bound{"habits_template_name_bound", "A habit's name", kBackendTextLimit},
    Bound{"habits_location_name_bound", "A place's name", kBackendTextLimit},
};
constexpr int kDefaultTextBound = kBackendTextLimit;

// Always English grouping, whatever the machine's locale, to suit the English sentences: 4000
// becomes "4,000".
QString count(int n) { return QLocale(QLocale::English).toString(n); }

// Amounts and lists the backend bounds, by the check that bounds them
// ("<table>_<column>_range" or "_size"), as a sentence.
struct Check {
  const char *check;
  const char *sentence;
};
// The figures are typed into the sentences, so a changed bound on the backend has to be changed
// here as well.
constexpr std::array kChecks{
    Check{"habits_step_goal_range", "A step goal is at most 1,000,000 steps a day."},
    Check{"habits_streak_range", "A streak counts at most 100,000 days."},
    Check{"habits_today_water_ml_range", "A day's water is at most 100,000 ml."},
    Check{"habits_places_size", "A habit keeps at most 100 places."},
    Check{"habits_supplements_taken_size", "A habit keeps at most 200 supplements."},
};

// A message's own sentences, by what the backend's functions raise.
struct Raised {
  // Compared with the whole message, case included; added detail or a changed word makes the entry
  // miss, and the error code decides instead.
  const char *message;
  const char *sentence;
};
constexpr std::array kRaised{
    Raised{"at most 3 days off a month", "A contract allows at most 3 days off a month."},
    Raised{"a request or a friendship between these two exists",
           "You're already friends, or one of you has asked the other already."},
    Raised{"these two are friends already", "You're already friends."},
    Raised{"request not found", "That friend request is gone: it was taken back or answered already."},
    Raised{"friendship not found", "You're not friends any more."},
    Raised{"not signed in", "You're signed out. Sign in again and try once more."},
    Raised{"nickname is too long", "A nickname keeps at most 200 characters."},
    Raised{"that name belongs to another account", "That name belongs to another account."},
    Raised{"a recorded habit is verified only by a passing grade of its recording",
           "A recorded habit counts only once its recording passes."},
};

// Goes from the particular to the general, and the order carries meaning: "habits_streak_range"
// also contains "_range", so the listed checks must be tried before the endings.
QString boundSentence(const QString &message) {
  for (const Check &c : kChecks)
    if (message.contains(QLatin1String(c.check))) return QString::fromUtf8(c.sentence);
  // For "pokes_message_bound" this gives "A message keeps at most 4,000 characters. Shorten it and
  // try again."
  for (const Bound &b : kBounds)
    if (message.contains(QLatin1String(b.check)))
      return QStringLiteral("%1 keeps at most %2 characters. Shorten it and try again.")
          .arg(QLatin1String(b.what), count(b.most));
  // PostgreSQL puts the constraint's name in quotes, so the ending is looked for before a closing
  // quote or at the end of the message. A name that merely has "_bound" in its middle, such as
  // "x_boundary", does not match.
  if (message.contains(QLatin1String("_bound\"")) || message.endsWith(QLatin1String("_bound")))
    return QStringLiteral("That's longer than the server keeps (%1 characters at most). Shorten it and try again.")
        .arg(count(kDefaultTextBound));
  if (message.contains(QLatin1String("_range")))
    return QStringLiteral("That value is outside what the server accepts.");
  if (message.contains(QLatin1String("_size\"")) || message.endsWith(QLatin1String("_size")))
    return QStringLiteral("That's more than the server keeps. Make it smaller and try again.");
  if (message.contains(QLatin1String("rows at once")))
    return QStringLiteral("That's more at once than the server takes. Send fewer and try again.");
  return QStringLiteral("The server refused this: it breaks one of its rules.");
}

}  // namespace

// With limit 4000 and within 200, a length of 3800 gives no line, 3801 gives "3,801 of 4,000
// characters", 4000 still counts as fitting, and 4001 gives the "keeps at most" line. When
// `within` exceeds `limit`, the count shows even for an empty text.
std::optional<QString> boundLengthLine(qsizetype length, int limit, int within, const QString &what, const QString &past) {
  const QLocale english(QLocale::English);
  if (length > limit)
    return QStringLiteral("%1 keeps at most %2 characters; this one has %3%4")
        .arg(what, english.toString(limit), english.toString(length), past);
  if (length > limit - within) return QStringLiteral("%1 of %2 characters").arg(english.toString(length), english.toString(limit));
  return std::nullopt;
}

std::optional<QString> backendRefusalSentence(const QByteArray &body) {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  // Empty or malformed input parses to a null document, so it leaves here together with arrays.
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QString code = o.value(QLatin1String("code")).toString();
  const QString message = o.value(QLatin1String("message")).toString();
  // A missing field or one that is not a string reads as empty. Either field alone is enough to go
  // on.
  if (code.isEmpty() && message.isEmpty()) return std::nullopt;
  // Tried before the codes, since a raised message says more than the general sentence its code
  // would give.
  for (const Raised &r : kRaised)
    if (message == QLatin1String(r.message)) return QString::fromUtf8(r.sentence);
  // 23514 is PostgreSQL's check violation, the one code whose message is searched for a constraint
  // name.
  if (code == u"23514") return boundSentence(message);
  if (code == u"22001") return QStringLiteral("That's longer than the server keeps. Shorten it and try again.");
  if (code == u"23505") return QStringLiteral("That's there already.");
  if (code == u"23503") return QStringLiteral("What this refers to is gone. Refresh and try again.");
  if (code == u"23502") return QStringLiteral("Something this needs is missing. Fill it in and try again.");
  if (code == u"42501") return QStringLiteral("The server doesn't let this account do that.");
  if (code == u"22023" || code == u"22P02" || code == u"22007" || code == u"22008" || code == u"PGRST100" ||
      code == u"PGRST102")
    return QStringLiteral("The server couldn't read what was sent.");
  // PostgREST's codes for a function or table it cannot find in its schema cache.
  if (code == u"PGRST202" || code == u"PGRST205")
    return QStringLiteral("This isn't available yet — it still needs to be enabled on the server. Please try again later.");
  if (code == u"PGRST301" || code == u"PGRST302" || code == u"PGRST303")
    return QStringLiteral("Your session expired. Please sign out and sign in again.");
  if (code == u"PGRST116") return QStringLiteral("That isn't there any more. Refresh and try again.");
  // Reached by any code not listed above, and by a body with an unknown message and no code.
  return QStringLiteral("The server refused this. Try again later.");
}

}  // namespace vantry
