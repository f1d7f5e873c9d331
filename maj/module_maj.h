#pragma once
// The updater module: the controller that fetches the signed feed and tells
// the user of a newer version lives in a shared library of its own,
// "libarlmaj.so" (maj/module/, <build>/plugins/maj/), opened with dlopen by
// name. What the program and the module share is this header: one table of
// plain functions behind the C entry point "arl_module_maj". A null entry is
// an operation that module version does not offer; callers check each one.

#include <QByteArray>
#include <QString>

namespace vantorel::maj {

// Changes with any change of this header: a module of another build is
// refused.
inline constexpr int kVersionModuleMaj = 1;

// What a controller needs: the feed address, the raw 32-byte Ed25519 key
// that signs it and the running version.
struct ConfigurationMaj {
    QString adresseFlux;
    QByteArray clePublique;
    QString versionCourante;
};

struct ModuleMaj {
    int version = 0;
    // A controller, already started (no delegates); null on failure. It
    // lives until the process ends.
    void* (*creerControleur)(const ConfigurationMaj* configuration) = nullptr;
    // The controller's updater.
    void* (*updater)(void* controleur) = nullptr;
    // The updater's automatic-check switch.
    void (*poserVerificationAutomatique)(void* updater, bool actif) = nullptr;
    // A check asked by the user: its outcome is shown in a window.
    void (*verifierMaintenant)(void* controleur) = nullptr;
};

using PointEntreeModuleMaj = const ModuleMaj* (*)();

}  // namespace vantorel::maj
