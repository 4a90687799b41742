// How large each stored file may be before it is not read. Any file another
// program can write (or a damaged disk can grow) is checked against its line
// here before a byte is read: one that is larger is moved aside like an
// unreadable one, so a planted 2 GB file costs nothing but a rename.
//
// Each limit is a few times the largest file a year of heavy use makes (the
// figure in the comment), and never below several years of that use: a file
// that legitimately grows past its limit would be set aside at start.
// `personCares` says whether the person is told when the file was set aside
// (their own records); caches and markers are rebuilt without a word.
#pragma once

#include <QtGlobal>

namespace platform {

struct StoreLimit {
  const char *name;  // what the person would call it, for the notice and the log
  qint64 maxBytes;
  bool personCares;
};

namespace store_limits {

inline constexpr qint64 KiB = 1024;
inline constexpr qint64 MiB = 1024 * KiB;

// Settings suites (defaults.json, the filter's app-group suite, ...): flags,
// the guest's lists before sign-in (~3 MB a year), three days of the filter's
// traffic blocks and its buffered events (< 1 MB).
inline constexpr StoreLimit settings{"your settings", 32 * MiB, true};
// habits_store.json: 50 habits of ~2 KB per signed-in user, ~100 KB.
inline constexpr StoreLimit habits{"your habits", 8 * MiB, true};
// habit_entries.json: 30 entries a day of ~250 B, ~2.7 MB a year.
inline constexpr StoreLimit habitEntries{"your habit entries", 32 * MiB, true};
// habit_completion_days.json: 20 habits a day of ~80 B, ~0.6 MB a year.
inline constexpr StoreLimit completionDays{"your completed days", 16 * MiB, true};
// verification_store.json: 5 records a day of ~600 B, ~1.1 MB a year.
inline constexpr StoreLimit verificationRecords{"your verification records", 16 * MiB, true};
// video_verification_sessions.json: 5 sessions a day of ~600 B, ~1.1 MB a year.
inline constexpr StoreLimit videoSessions{"your recorded sessions", 16 * MiB, true};
// verification_jobs.json: jobs are pruned after 30 days; 150 jobs of ~2 KB, ~0.3 MB.
inline constexpr StoreLimit verificationJobs{"your waiting verifications", 8 * MiB, true};
// A still of a verification job: the sampler keeps each under 300,000 bytes.
inline constexpr StoreLimit verificationFrame{"a verification still", 1 * MiB, false};
// tutorial_progress.json: lesson ids, a few KB.
inline constexpr StoreLimit tutorialProgress{"your tutorial progress", 1 * MiB, false};
// published_day_reports.json: one report of ~3 KB a day, ~1.1 MB a year.
inline constexpr StoreLimit dayReports{"your published day reports", 16 * MiB, true};
// diet_meals.json: 5 meals a day of ~600 B, ~1.1 MB a year.
inline constexpr StoreLimit dietLog{"your meal log", 16 * MiB, true};
// visits_<user>.json: 10 visits a day of ~150 B, ~0.55 MB a year.
inline constexpr StoreLimit locationVisits{"your place visits", 16 * MiB, true};
// home_<user>.json: the home place and its log, a few KB.
inline constexpr StoreLimit homePlace{"your home place", 4 * MiB, true};
// The sleep alert's config.json and prefs.json: under 1 KB.
inline constexpr StoreLimit sleepAlert{"your sleep alert settings", 64 * KiB, false};
// notifications.json: 500 pending requests of ~1 KB, ~0.5 MB.
inline constexpr StoreLimit notifications{"your scheduled reminders", 8 * MiB, true};
// shingles-state-*.json: the QA tool's work items, 1,000 of ~2 KB each (~2 MB).
inline constexpr StoreLimit shinglesState{"your QA tool's items", 64 * MiB, true};
// remote_cache/*.json: the largest is a friend's filter history for a year
// (24 events a day of ~200 B, ~1.8 MB); the friends list of 1,000 is ~0.5 MB.
inline constexpr StoreLimit remoteCache{"a cached copy of server data", 32 * MiB, false};
// browser-guard-history.json: on/off changes kept 14 days; a few hundred of ~150 B, < 100 KB.
inline constexpr StoreLimit browserGuardHistory{"your browser guard history", 4 * MiB, true};
// browser-guard-keywords_<user>.json: a few hundred keywords, ~10 KB.
inline constexpr StoreLimit browserGuardKeywords{"your blocked keywords", 1 * MiB, true};
// browser-guard-heartbeat.json: under 200 B, rewritten by the browser's host.
inline constexpr StoreLimit browserGuardHeartbeat{"the browser guard's heartbeat", 64 * KiB, false};
// <suite>.blockSet.json: a million names is ~25-43 MB; the daemon takes no
// configuration over 64 MiB (kMaxControlFrame), so no larger set can be used.
inline constexpr StoreLimit filterBlockSet{"your filter's lists", 64 * MiB, true};
// The daemon's evidence (uptime_events.jsonl keeps 200 lines of ~300 B,
// power_events.json 100 entries of ~1 KB) and its state files.
inline constexpr StoreLimit filterEvidence{"the filter's evidence", 4 * MiB, false};
// Address books (.vcf) in the contacts folder: 5,000 contacts with small
// photos are ~100 MB. Reported as a problem when larger, never moved: the
// person put them there.
inline constexpr StoreLimit contacts{"your imported contacts", 256 * MiB, true};
// Small files of our own or other programs: the desktop entry, a model's
// download notes, markers. All under 4 KB.
inline constexpr StoreLimit smallFile{"a small state file", 64 * KiB, false};

}  // namespace store_limits
}  // namespace platform
