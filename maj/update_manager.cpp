/*
 * Decides whether software updates can run and passes the user's requests to the updater module.
 * Constructing a manager looks the module up once; its controller is made later, by the first
 * successful checkForUpdates or startIfEnabled, and then reused. Both go through canCheck first,
 * so a placeholder feed address stops everything before the module is asked for a controller. The
 * persistent settings hold the automatic-check choice, which is pushed to the updater once a
 * controller exists.
 */
#include "maj/update_manager.h"

#include "maj/module_maj.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#ifndef ARL_HOTE_MISES_A_JOUR
// This default ends in ".invalid" and begins with "a-definir.", so feedUrlIsPlaceholder holds and
// no check runs until the build defines a host.
#define ARL_HOTE_MISES_A_JOUR "a-definir.ardelune.invalid"
#endif
#ifndef ARL_CLE_MISES_A_JOUR
#define ARL_CLE_MISES_A_JOUR ""
#endif

namespace vantorel {

namespace {

constexpr const char* kNomModule = "libarlmaj.so";
constexpr const char* kPointEntree = "arl_module_maj";

// Set only by instance(). The static setter reads it so that changing the switch neither builds a
// manager nor loads the module; managers constructed directly are not reached through it.
std::atomic<UpdateManager*> g_instance{nullptr};

// The module's table when it is already in the process, else loaded from
// `chemin`; a file that does not load is said once on standard error.
const maj::ModuleMaj* trouverModule(const QString& chemin) {
    // The version is compared before any function pointer is used, because a table of another
    // version may have another layout.
    const auto valide = [](void* symbole) -> const maj::ModuleMaj* {
        if (symbole == nullptr) return nullptr;
        const maj::ModuleMaj* m = reinterpret_cast<maj::PointEntreeModuleMaj>(symbole)();
        return m != nullptr && m->version == maj::kVersionModuleMaj ? m : nullptr;
    };
    // Finds an entry point visible process-wide. A library opened below is RTLD_LOCAL and stays
    // out of this search, so a second manager goes through dlopen again and shares the copy
    // already loaded.
    if (const maj::ModuleMaj* deja = valide(::dlsym(RTLD_DEFAULT, kPointEntree))) return deja;
    // An absent module is an ordinary case and stays silent; only a file that exists but cannot be
    // used is reported.
    if (chemin.isEmpty() || !QFileInfo(chemin).isFile()) return nullptr;
    const auto nonChargeable = [](const QString& pourquoi) -> const maj::ModuleMaj* {
        std::fprintf(stderr, "Ardelune : %s present mais non chargeable (%s)\n", kNomModule,
                     pourquoi.toLocal8Bit().constData());
        return nullptr;
    };
    // Never closed: the controller lives until the process ends.
    void* bibliotheque = ::dlopen(QFile::encodeName(chemin).constData(), RTLD_NOW | RTLD_LOCAL);
    if (bibliotheque == nullptr) {
        // dlerror may return null, and constructing the message from it needs the fallback text.
        const char* texte = ::dlerror();
        return nonChargeable(texte != nullptr ? QString::fromLocal8Bit(texte) : QStringLiteral("raison inconnue"));
    }
    void* entree = ::dlsym(bibliotheque, kPointEntree);
    if (entree == nullptr) return nonChargeable(QStringLiteral("point d’entrée %1 absent").arg(QLatin1String(kPointEntree)));
    const maj::ModuleMaj* module = valide(entree);
    if (module == nullptr) return nonChargeable(QStringLiteral("module d’une autre version"));
    return module;
}

// Starts from the executable's real location, so the working directory does not matter. With the
// program in /usr/bin, the second candidate becomes
// /usr/lib/ardelune-studio/plugins/maj/libarlmaj.so. An empty result means no module.
QString cheminModuleDuProgramme() {
    std::error_code ec;
    const std::filesystem::path programme = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path dossier = programme.parent_path();
    for (const std::filesystem::path& p :
         {dossier / ".." / "plugins" / "maj" / kNomModule,
          dossier / ".." / "lib" / "ardelune-studio" / "plugins" / "maj" / kNomModule}) {
        const std::filesystem::path normal = p.lexically_normal();
        if (std::filesystem::exists(normal, ec)) return QString::fromStdString(normal.string());
    }
    return {};
}

}  // namespace

// `controller` is opaque and belongs to the module; nothing here frees it. `started` is true
// exactly when creation returned a controller.
struct UpdateManager::Prive {
    Emplacements emplacements;
    const maj::ModuleMaj* controllerClass = nullptr;
    void* controller = nullptr;
    bool started = false;
};

UpdateManager::UpdateManager(Emplacements emplacements) : d(std::make_unique<Prive>()) {
    d->emplacements = std::move(emplacements);
    d->controllerClass = trouverModule(d->emplacements.cheminModule);
}

// Defined here because unique_ptr needs the complete Prive to delete it.
UpdateManager::~UpdateManager() = default;

UpdateManager* UpdateManager::instance() {
    static UpdateManager* const unique = [] {
        auto* m = new UpdateManager(emplacementsDuProgramme());
        // Stored after construction has finished, so a reader that sees a non-null pointer sees a
        // complete manager.
        g_instance.store(m);
        return m;
    }();
    return unique;
}

UpdateManager::Emplacements UpdateManager::emplacementsDuProgramme() {
    Emplacements e;
    e.cheminModule = cheminModuleDuProgramme();
    e.adresseFlux = QStringLiteral("https://%1/versions/appcast.xml").arg(QLatin1String(ARL_HOTE_MISES_A_JOUR));
    e.clePublique = QByteArray::fromBase64(QByteArrayLiteral(ARL_CLE_MISES_A_JOUR));
    // Read once, so the application version must be set before the first call to instance().
    e.versionCourante = QCoreApplication::applicationVersion();
    return e;
}

QString UpdateManager::automaticChecksSettingsKey() { return QStringLiteral("misesAJour/verificationAutomatique"); }

// A missing key counts as enabled.
bool UpdateManager::automaticChecksEnabled() { return QSettings().value(automaticChecksSettingsKey(), true).toBool(); }

void UpdateManager::setAutomaticChecksEnabled(bool enabled) {
    QSettings().setValue(automaticChecksSettingsKey(), enabled);
    if (UpdateManager* m = g_instance.load()) m->appliquerSwitch(enabled);
}

void UpdateManager::appliquerSwitch(bool enabled) {
    const maj::ModuleMaj* m = d->controllerClass;
    // Leaving early loses nothing: the setting is already stored, and the code that creates the
    // controller applies it afterwards.
    if (d->controller == nullptr || !d->started || m == nullptr || m->updater == nullptr) return;
    void* updater = m->updater(d->controller);
    if (updater != nullptr && m->poserVerificationAutomatique != nullptr) m->poserVerificationAutomatique(updater, enabled);
}

bool UpdateManager::frameworkAvailable() const { return d->controllerClass != nullptr; }

QString UpdateManager::feedUrl() const { return d->emplacements.adresseFlux; }

bool UpdateManager::feedUrlIsPlaceholder(const QString& url) {
    if (url.trimmed().isEmpty()) return true;
    // An address without a scheme, such as "ardelune/flux.xml", parses with an empty host and is
    // treated as a placeholder.
    const QString hote = QUrl(url, QUrl::TolerantMode).host(QUrl::FullyDecoded).toLower();
    if (hote.isEmpty()) return true;
    // The leading dot makes the suffix match a whole label: "flux.test" is caught, "montest" is
    // not.
    for (const char* suffixe : {".example", ".invalid", ".test", ".localhost"})
        if (hote.endsWith(QLatin1String(suffixe))) return true;
    for (const char* exemple : {"example.com", "example.org", "example.net"})
        if (hote == QLatin1String(exemple)) return true;
    return hote.startsWith(QLatin1String("a-definir."));
}

bool UpdateManager::canCheck() const { return frameworkAvailable() && !feedUrlIsPlaceholder(feedUrl()); }

QString UpdateManager::blockingReason() const {
    const QString apostrophe(QChar(0x2019));
    const QString insecable(QChar(0x00A0));
    if (!frameworkAvailable())
        return QStringLiteral("La mise à jour automatique n%1est pas disponible dans cette version%2: le module de mise "
                              "à jour n%1est pas embarqué. Elle l%1est dans l%1application installée.")
            .arg(apostrophe, insecable);
    // The three-argument form of arg() substitutes in one pass, so a percent sequence such as
    // "%20" inside the address is not taken for a marker.
    if (feedUrlIsPlaceholder(feedUrl()))
        return QStringLiteral("Aucune adresse de mise à jour n%1est encore publiée%2: l%1adresse du flux est un "
                              "emplacement réservé (%3). Rien n%1est envoyé sur le réseau tant qu%1elle n%1a pas été "
                              "remplacée.")
            .arg(apostrophe, insecable, feedUrl());
    return {};
}

void UpdateManager::creerControleur() {
    const maj::ModuleMaj* m = d->controllerClass;
    if (m == nullptr || m->creerControleur == nullptr) return;
    maj::ConfigurationMaj configuration{d->emplacements.adresseFlux, d->emplacements.clePublique,
                                        d->emplacements.versionCourante};
    // The configuration is a local whose address is valid only during this call. A null result
    // leaves `controller` null, so a later request tries again.
    d->controller = m->creerControleur(&configuration);
    d->started = d->controller != nullptr;
}

bool UpdateManager::checkForUpdates() {
    if (!canCheck()) return false;
    if (d->controller == nullptr) {
        creerControleur();
        if (d->controller == nullptr) return false;
        // The controller arrives already started, so the stored choice is applied before the
        // manual check; a user who turned automatic checks off keeps them off.
        const bool on = automaticChecksEnabled();
        QSettings().setValue(automaticChecksSettingsKey(), on);
        appliquerSwitch(on);
    }
    const maj::ModuleMaj* m = d->controllerClass;
    if (m->verifierMaintenant == nullptr) return false;
    m->verifierMaintenant(d->controller);
    return true;
}

void UpdateManager::startIfEnabled() {
    // An existing controller already received the switch when it was made, so a repeated call does
    // nothing.
    if (!canCheck() || !automaticChecksEnabled() || d->controller != nullptr) return;
    creerControleur();
    if (d->controller != nullptr) {
        QSettings().setValue(automaticChecksSettingsKey(), true);
        appliquerSwitch(true);
    }
}

}  // namespace vantorel
