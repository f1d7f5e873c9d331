#pragma once
// Shared by the develop view's capture programs: the event loop run until a
// state holds, the application and appearance mode of the run, and a
// catalogue made for the run holding one photo with given settings.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "platform/apparence_systeme.h"
#include "tests/ui/develop/attente_support.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace arl_capture {

using arl_dev::attendre;

// The application of a capture run, its settings in a folder of its own
// (which also holds the run's other files), named `nom`.
struct ApplicationCapture {
    QTemporaryDir dossier;
    QApplication app;
    ApplicationCapture(int& argc, char** argv, const QString& nom) : app(argc, argv) {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
        app.setOrganizationName(QStringLiteral("ArdeluneEchantillon"));
        app.setApplicationName(nom);
    }
};

// The appearance mode named `nom` ("nuit", "verre"...) for the whole run.
inline void poserApparence(QApplication& app, const QString& nom) {
    vantorel::theme::mac::releverSysteme();
    vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(nom);
    vantorel::theme::appliquerStyleApplication(&app, vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession),
                                               false);
    vantorel::theme::rafraichirApparence(true);
}

// A new catalogue file `fichier` holding the photo at `chemin` with the
// settings `p`; the catalogue and the photo's record as the view gets it,
// or nothing with the reason on standard error.
struct PhotoCapture {
    std::shared_ptr<vantorel::Catalog> catalogue;
    vantorel::PhotoRecord photo;
};
inline std::optional<PhotoCapture> cataloguerPhoto(const std::string& fichier, const std::string& chemin,
                                                   const vantorel::engine::DevelopParams& p) {
    std::string erreur;
    PhotoCapture c;
    c.catalogue = vantorel::Catalog::open(fichier, &erreur);
    if (!c.catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return std::nullopt;
    }
    vantorel::PhotoRecord r;
    r.file_path = chemin;
    r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
    const std::optional<std::int64_t> id = c.catalogue->addPhoto(r, &erreur);
    if (!id) {
        std::fprintf(stderr, "photo : %s\n", erreur.c_str());
        return std::nullopt;
    }
    c.catalogue->setDevelopParams(*id, vantorel::engine::toJson(p));
    std::optional<vantorel::PhotoRecord> lu = c.catalogue->photoById(*id);
    if (!lu) return std::nullopt;
    c.photo = *lu;
    return c;
}

}  // namespace arl_capture
