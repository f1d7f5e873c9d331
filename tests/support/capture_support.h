#pragma once
// The start of a screenshot program of the window: its arguments counted and
// its settings kept in a private folder, in INI form, so that a capture
// never reads or writes the user's.

#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace arl_capture {

// False, with the usage on standard error, when argc is not `attendus`.
inline bool preparer(int argc, int attendus, const char* usage, const QTemporaryDir& reglages) {
    if (argc != attendus) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    return true;
}

}  // namespace arl_capture
