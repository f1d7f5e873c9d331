#pragma once
// Proof runs (snapshots, self-test) take pictures at fixed delays: animated
// parts ask this predicate and show their end state at once when it is true.

namespace vantorel {

// True when an application argument is exactly "--snapshot",
// "--snapshot-widget" or "--selftest". False without an application object.
bool modePreuveActif();

// Whether the proof and isolated-settings runs may let the environment's
// hooks write to the catalogue (set once at startup). False by default.
void autoriserCrochetsEcriture(bool autorises);
bool crochetsEcritureAutorises();

} // namespace vantorel
