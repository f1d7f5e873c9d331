#pragma once
// The last passage marker: a pointer to a static text that code on any thread
// leaves at telling points (start-up done, an import step, a folder-tree
// refresh), with the time it was left. The freeze watchdog and the crash
// report print it. Every field is one lock-free word, so a signal handler may
// read it. Passages are kept only while the watchdog has armed the marker.

#include <cstdint>

namespace vantorel::diag {

// Milliseconds of the steady clock since its first use by this process.
std::int64_t maintenantMs();

// When armed, keeps `texte` (never copied: a literal, alive for the whole
// process) and the current time; otherwise does nothing. Any thread.
void noterPassage(const char* texte);

// Whether passages are kept.
bool sentinelleArmee();

// Sets or clears the armed flag; the watchdog arms it while it lives.
void armerSentinelle(bool armee);

// The last passage text, or "(aucun)" when none was kept. Signal-safe.
const char* dernierPassage();

// The steady-clock time (maintenantMs) of the last passage; 0 without one.
std::int64_t instantDernierPassageMs();

}  // namespace vantorel::diag
