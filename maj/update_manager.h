#pragma once
// The process-wide gate to software updates. The updater itself is the
// module "libarlmaj.so" (module_maj.h), looked up by name at construction;
// nothing goes to the network unless the module is there and the feed
// address is a real one. The automatic-check switch lives in the settings
// ("misesAJour/verificationAutomatique"). Interface thread.

#include <QByteArray>
#include <QString>

#include <memory>

namespace vantorel {

class UpdateManager {
public:
    // Where the module and the feed are; the instance takes the build's.
    struct Emplacements {
        QString cheminModule;     // empty: none
        QString adresseFlux;
        QByteArray clePublique;   // raw 32 bytes
        QString versionCourante;
    };

    // The one instance, made on first use with the build's places, never
    // destroyed.
    static UpdateManager* instance();
    // One on other places (a second controller of the same module is a
    // second updater).
    explicit UpdateManager(Emplacements emplacements);
    ~UpdateManager();
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    // The build's places: the module in the program's plug-in folder, the
    // feed "https://<ARL_HOTE_MISES_A_JOUR>/versions/appcast.xml", the key
    // ARL_CLE_MISES_A_JOUR (Base64).
    static Emplacements emplacementsDuProgramme();

    static QString automaticChecksSettingsKey();
    static bool automaticChecksEnabled();
    // Stores the switch and hands it to the instance's updater once started.
    static void setAutomaticChecksEnabled(bool enabled);

    bool frameworkAvailable() const;
    QString feedUrl() const;
    // Empty or blank, an empty host, a host under a reserved top-level name
    // (.example .invalid .test .localhost), one of the reserved example
    // domains, or a host beginning "a-definir.".
    static bool feedUrlIsPlaceholder(const QString& url);
    bool canCheck() const;
    // Why no check can run; empty when one can.
    QString blockingReason() const;
    // A check asked by the user; false when none was started.
    bool checkForUpdates();
    // Starts the scheduled checks when the switch allows them.
    void startIfEnabled();

private:
    void creerControleur();
    void appliquerSwitch(bool enabled);

    struct Prive;
    std::unique_ptr<Prive> d;
};

}  // namespace vantorel
