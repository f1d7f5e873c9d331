#pragma once
// The main window's outputs: the export queue and its hand-off, web
// galleries, published sets and the gallery spaces, contact sheets,
// slideshows and prints, merges, and the removal and duplicates of the
// selection. Owned by the window's private side (main_window_p.h).
// Interface thread only.

#include "ui/shell/main_window.h"
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace vantorel {

class ExportQueue;


class ControleurSorties {
public:
    ControleurSorties(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurSorties(const ControleurSorties&) = delete;
    ControleurSorties& operator=(const ControleurSorties&) = delete;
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

    // Merge of the selection through the merge dialog (mode: its start).
    void mergePhotos(ModeFusion mode);
    void mergeHdrSeries();
    void mergeFocusStack();
    // Adds a merged file to the open catalogue, stacked first with its sources.
    void importMergedDng(const QString& path, const QList<PhotoRecord>& sources);
    // "-HDR", "-Pano" or "-HDR-Pano".
    static QString suffixeFusion(ModeFusion mode);
    // The record a merged file gets: its file facts, the metadata read from
    // it, else the first source's capture time.
    static PhotoRecord enregistrementFusion(const QString& chemin, const QList<PhotoRecord>& sources);
    // After a confirmation: the selection leaves the catalogue with its proxies.
    void removeSelectionFromCatalog();
    // The ids whose proxies a removal drops: the given ones, then the copies
    // of those that are masters, each once.
    static std::vector<qint64> proxysARetirer(Catalog& catalogue, const std::vector<qint64>& ids);
    void findDuplicates();
    // "Doublons : 3 groupes proposés (120 empreintes calculées)".
    static QString resumeDoublons(int groupes, int empreintes);
    // Asks for a client's selection file and applies it.
    void importGallerySelection();
    // The same on a chosen file.
    void importerSelectionGalerie(const QString& chemin);
    // The Albums and Galeries spaces' signals, and their refresh after a
    // change of collections or published sets.
    void brancherEspacesGaleries();
    void rafraichirEspacesGaleries();
    // Deletes a published set after the user's confirmation, on the catalogue's writer.
    void supprimerEnsemblePublie(qint64 id);
    // Records a gallery published at `adresse` as a published set.
    void recordPublishedSet(const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                            const QString& adresse);
    void importerFusionDans(const std::shared_ptr<Catalog>& catalogue, const QString& path,
                            const QList<PhotoRecord>& sources);
    // The library's export command: the selection, without enlargement.
    void exportSelection();
    // Sets the export up in the dialog, offers to resume an interrupted
    // batch, and hands the job to the window's one export queue.
    void exporterPhotos(const QList<PhotoRecord>& photos, bool ouvrirAgrandissement);
    // Resets and shows job card 2 for a batch of `total` photos.
    void armerProgressionExport(int total);
    // Calls every enabled "export-post" plug-in once per written file, in
    // the background; the summary goes to the status line.
    void runExportPostPlugins(const QList<QString>& fichiers);
    void surProgressionExport(int fait, int total, const QString& nom);
    void surEtapeExport(const QString& nom, int etape);
    void surAvertissementsExport(const QList<QString>& lignes);
    void surFinExport(int ecrits, int sautes, const QList<QString>& erreurs);
    void annulerExport();
    // Outputs: the selection from two photos on, else every row of the grid.
    void makeContactSheet();
    void diaporamaSelection();
    void ouvrirImpression(bool libre);
    void declencherEnvoiArdelune();
    // The photos of the contact sheet, slideshow and print commands.
    QList<PhotoRecord> photosDesSorties() const;
    // A web gallery of the selection, or of the whole grid, followed on job
    // card 3.
    void publishGallery();
    void arreterGalerie();
    void surProgressionGalerie(const QString& phase, int fait, int total);
    void surFinGalerie(const FinGalerieWeb& fin, const std::shared_ptr<Catalog>& catalogue, qint64 collection,
                       const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos);
    void enregistrerEnsemblePublie(const std::shared_ptr<Catalog>& cible, qint64 collection,
                                   const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                                   const QString& adresse);
    // ---- state
    // ---- export
    ExportQueue* exportQueue = nullptr;
    QString dossierApresExport;
    QString etapeExport;
    // ---- sidecars
    struct TacheSidecars {
        QStringList sidecars;
        std::function<void(std::function<void()>)> demarrer;
    };
    std::vector<TacheSidecars> tachesSidecarsEnAttente;
    QHash<QString, int> sidecarsOccupes;  // sidecar path -> running tasks holding it
    // ---- external editing
    bool preparationEditionExterne = false;
    QFileSystemWatcher* externalEditWatcher = nullptr;
    QTimer* externalEditTimer = nullptr;
    QString fichierEditionRevenu;
    // ---- web galleries and contact sheets
    quint64 generationGalerie = 0;  // the current gallery run; earlier answers are dropped
    QSet<QString> planchesEnCours;  // folders a contact sheet is being written into

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel
