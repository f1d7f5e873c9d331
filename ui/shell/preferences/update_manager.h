#pragma once
// The update check as the preferences see it: the automatic check switch,
// kept in the settings. No updater framework exists on this system, so the
// switch is only stored. Interface thread (QSettings).

#include <QString>

namespace vantorel {

class UpdateManager {
public:
    // "misesAJour/verificationAutomatique".
    static QString automaticChecksSettingsKey();
    // The stored switch, default true.
    static bool automaticChecksEnabled();
    static void setAutomaticChecksEnabled(bool enabled);
};

}  // namespace vantorel
