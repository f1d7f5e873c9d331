#pragma once
// The main window's Auto space: the Auto menu, the auto-edit page and the
// running job's dialog, the develop view's Auto part, the Auto docks and the
// review bar, and the review of an Auto run (its way back once it ends).
// Owned by the window's private side (main_window_p.h). Interface thread only.

#include "ui/shell/main_window.h"
#include "ui/shell/service_auto_edition.h"
#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QDockWidget;
class QMenu;
class QProgressDialog;
class QTimer;
class QWidget;


namespace vantorel {

class PanneauAuto;


class ControleurEspaceModeAuto {
public:
    ControleurEspaceModeAuto(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurEspaceModeAuto(const ControleurEspaceModeAuto&) = delete;
    ControleurEspaceModeAuto& operator=(const ControleurEspaceModeAuto&) = delete;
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

    // The Auto panel's answers (also reached through its context).
    void photosModifieesParAuto(const QList<qint64>& ids, bool resynchroniser);
    void actualiserListesAuto();
    void montrerPhotosPourRevue(const QList<qint64>& ids);
    void surRevueDemandee();
    void surRevueQuittee();
    void construireDocksAuto(QMenu* menu);
    // The Auto menu, built on the first call, refreshed at every call.
    QMenu* menuAuto();
    void majMenuAuto();
    void ouvrirPanneauAuto();
    void calerAutoSurPhoto();
    void revenirAutoParDefaut();
    void appliquerModeAutoAppris();
    void appliquerAutoALaSelection();
    void corrigerLaBase();
    void autoEditSelection();
    // Starts a batch on the open catalogue; silent without ids, catalogue,
    // service or while an auto-mode job runs.
    void lancerLotModeAuto(const std::vector<int64_t>& ids, const QString& profilJson, bool includeEdited,
                           const QString& libelleCouleur, bool baseSeule, const ReglagesAuto* reglages);
    // Puts a batch's photos back to their settings from before it.
    void lancerRetourModeAuto(const QList<qint64>& ids, const QList<QString>& avant, const QList<QString>& ecrits);
    void brancherFinModeAuto();
    void libererModeAutoMaintenant();
    // The job's phase and progress on its dialog, and the dialog's cancel on the job.
    void brancherProgressionModeAuto(AutoEditWorker* ouvrier, QProgressDialog* dialogue);
    bool photoDeveloppementOuverte() const;
    bool autoEcrivable() const;
    QString lireProfilStyle() const;
    void lancerRetourModeAutoSur(std::shared_ptr<Catalog> cible, const QList<qint64>& ids,
                                 const QList<QString>& avant, const QList<QString>& ecrits);
    QProgressDialog* creerProgressionModeAuto(const QString& libelle, int n);
    void reconstruireListePresetsAuto(const ReglagesAuto& reglages);
    // ---- state
    // ---- docks and buttons
    PanneauAuto* panneauAuto = nullptr;
    QDockWidget* dockTriAssiste = nullptr;
    QDockWidget* dockPanneauAuto = nullptr;
    QWidget* barreRevueAuto = nullptr;
    QTimer* minuterieBoutonsAuto = nullptr;
    // ---- the review of an Auto run
    QString catalogueReferenceAuto;
    std::function<void()> rappelRevueAuto;
    std::function<void()> retourRevueAuto;
    // ---- auto mode
    QMenu* menuAuto_ = nullptr;
    QPointer<PageModeAuto> pageAuto;
    QProgressDialog* progressionModeAuto = nullptr;  // the running job's, until its end
    QString catalogueCalageAuto;
    std::unique_ptr<AutoDeveloppement> autoDeveloppement;

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel
