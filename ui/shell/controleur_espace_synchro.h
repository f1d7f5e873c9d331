#pragma once
// The main window's catalogue services: the Lightroom import and its
// report, the catalogue sync, GPX geotagging, the plug-ins' host with their
// calls after an export, the sidecars written in the background and the
// photos handed to an outside editor. Owned by the window's private side
// (main_window_p.h). Interface thread only.

#include "ui/shell/main_window.h"
#include "ui/shell/service_extensions.h"
#include "ui/shell/taches_fenetre.h"
#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <memory>

class QProgressDialog;

namespace vantorel {

class Catalog;


class ControleurEspaceSynchro {
public:
    ControleurEspaceSynchro(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurEspaceSynchro(const ControleurEspaceSynchro&) = delete;
    ControleurEspaceSynchro& operator=(const ControleurEspaceSynchro&) = delete;
    using ActionNotification = MainWindow::ActionNotification;
    using ElementEnregistre = MainWindow::ElementEnregistre;
    using EtatBascule = MainWindow::EtatBascule;
    using EtatMenuGrille = MainWindow::EtatMenuGrille;
    using GenreEtat = MainWindow::GenreEtat;
    using GenreLot = MainWindow::GenreLot;
    using LotEnregistre = MainWindow::LotEnregistre;
    using RetouchesHeritees = MainWindow::RetouchesHeritees;
    using enum MainWindow::GenreEtat;
    using enum MainWindow::Page;

    // The window's texts keep their translation context.
    Q_DECLARE_TR_FUNCTIONS(vantorel::MainWindow)
public:

    // Lightroom import, catalogue sync, plug-ins and GPX geotagging.
    void importLightroomCatalog();
    void syncCatalog();
    void openPluginsDialog();
    void syncGpxTrack();
    // Reads the track at `chemin` on a worker, then offers to place `photos`
    // on it; the window stays free while the file is read.
    void lireTraceGpx(const QString& chemin, const QList<PhotoRecord>& photos);
    // The first selected photo as a TIFF with its settings, opened in the
    // chosen outside application; its saves come back to the library.
    void editInExternalApp();
    // Asks for the outside application (a desktop entry or an executable),
    // stores and returns it; empty when cancelled.
    QString pickExternalEditor();
    // The first selected photo's file in the file manager.
    void revealSelectionInFinder();
    void writeXmpSidecarsForSelection();
    // Watches a TIFF handed to an outside application (once per path).
    void watchExternalEdit(const QString& chemin);
    // Writes the photos' sidecars in the background; a job sharing a sidecar
    // with one that runs or waits starts after it.
    void writeXmpSidecarsFor(const QList<PhotoRecord>& photos);
    void onLrcatImportFinished();
    void surFichierEditionChange(const QString& chemin);
    void surRetourEdition();
    // Runs demarrer now, or once no task that runs or waits holds one of
    // its sidecars; demarrer hands its end callback to the task's end.
    void lancerTacheSidecars(const QStringList& sidecars, std::function<void(std::function<void()>)> demarrer);
    void demarrerTachesSidecarsPretes();
    // The track read (or its error): the offset asked, then the sidecars
    // written when the user agrees.
    void proposerTraceGpx(const QString& chemin, const QList<PhotoRecord>& photos, std::optional<geo::GpxTrack> trace,
                          const std::string& erreur);
    static QString texteRefusGpx(const geo::GpxRefus& refus);
    // The report dialog's restore action: into a new catalogue, or in place
    // into the catalogue the import went into.
    bool restaurerApresLightroom(const QString& archive, QString* erreur, bool nouveauCatalogue,
                                 const std::weak_ptr<Catalog>& cible);
    // The sync's end: the grid listed again when the catalogue is still the
    // one synchronised, then the text.
    void finirSynchro(const std::shared_ptr<Catalog>& tenu, const QString& texte);
    // A job the user started threw: its name and the reason on the status
    // line and in a box.
    void signalerEchecTache(const QString& tache, const std::exception& e);
    // ---- state
    // ---- the Lightroom import
    QPointer<QProgressDialog> lrcatProgression;
    std::shared_ptr<void> lrcatCopieZip;
    bool lrcatAnnule = false;
    QString lrcatSource;                    // the chosen catalogue or archive
    std::weak_ptr<Catalog> lrcatCatalogue;  // the catalogue the import went into
    // ---- sync
    bool synchroEnCours = false;
    // ---- plug-ins
    // Made on first need by the Extensions dialog or an export's last step,
    // and shared with the calls that run in the background.
    std::shared_ptr<HoteExtensions> pluginHost;
    RegistreTaches appelsExtensions;  // post-export runs of the plug-ins

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel
