#pragma once
// The preferences dialog's switches, read once per process: the dialog reads
// the environment nowhere else.

#include <QString>

#include <functional>

namespace vantorel {

struct OptionsPreferences {
    QString section;              // ARL_PREFS_SECTION as given: the section shown at opening
    bool demoRaccourcis = false;  // ARL_PREFS_DEMO_RACCOURCIS set (any value): the demonstration actions
    QString magasinDetourage;     // ARL_DETOURAGE_MAGASIN: the cut-out models' store; empty: the default one
};

// Builds the record from `variable` (std::getenv's contract). Pure.
OptionsPreferences lireOptionsPreferences(const std::function<const char*(const char*)>& variable);
// The process's record, read on first use. Interface thread.
const OptionsPreferences& optionsPreferences();
// Replaces the process's record (start-up, tests).
void poserOptionsPreferences(const OptionsPreferences& options);

}  // namespace vantorel
