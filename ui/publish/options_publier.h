#pragma once
// The gallery widgets' switch (ARL_PUBLISHED_SET_DEMO: a wizard without
// catalogue shows the demonstration published set), read once per process:
// the widgets read the environment nowhere else.

#include <functional>

namespace vantorel {

struct OptionsPublier {
    bool ensembleDemo = false;  // ARL_PUBLISHED_SET_DEMO non-empty
};

// Builds the record from `variable` (std::getenv's contract). Pure.
OptionsPublier lireOptionsPublier(const std::function<const char*(const char*)>& variable);

// The process's record, read from the environment on the first call. UI thread.
const OptionsPublier& optionsPublier();

// Replaces the process's record (tests, before the wizards that read it).
void poserOptionsPublier(const OptionsPublier& options);

}  // namespace vantorel
