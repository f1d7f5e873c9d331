#pragma once
// The main window's side of the develop space: the develop view, built on
// first need, and its connections; the page's photo across the model's
// resets (`photo`) and the way in and out of the page; what the window's
// commands ask of the view; the filmstrip bar; the settings copied for
// pasting and their synchronisation over the selection. Owned by the
// window's private side (main_window_p.h). Interface thread only.

#include "ui/shell/main_window.h"
#include "ui/shell/cible_developpement.h"
#include "ui/shell/controleur_developpement.h"
#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <memory>


namespace vantorel {

class BarreFilmstrip;


class ControleurEspaceDeveloppement {
public:
    ControleurEspaceDeveloppement(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurEspaceDeveloppement(const ControleurEspaceDeveloppement&) = delete;
    ControleurEspaceDeveloppement& operator=(const ControleurEspaceDeveloppement&) = delete;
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

    // Develop view
    // The develop page: the view with the develop toolbar over its canvas and
    // the library model in its filmstrip, connected to the window.
    QWidget* construireVueDeveloppement();
    // Once the filmstrip bar and the commands exist: the bar goes into the
    // view, the view's requests reach the window's handlers, and the window's
    // undo routing and speed edit reach the view.
    void brancherVueDeveloppement();
    // The window's Auto commands reach the open photo through the view (or
    // the services' own, when given).
    void poserAutoDeveloppement();
    DevelopView* assurerVueDeveloppement();
    // Develop view overlays: the focus-mask entry drives the view's focus overlay.
    void brancherCalquesDeveloppement();
    // Start-up: the develop view on the first listed photo, with the preset of
    // that name (exact, then canonical) from the store at `dossierPresets`, or
    // the settings file ARL_DEVELOP_JSON names; false on an empty catalogue or
    // a preset or file that cannot be used (said on standard error).
    bool openDevelopOnFirstPhoto(const QString& preset, const QString& dossierPresets = QString());
    // Start-up: the develop page on the first listed photo; false when empty.
    bool openDetailOnFirstPhoto();
    // ---- navigation
    void openDetailCurrent();
    void showDetailForRow(int row);
    void navigateDetail(int delta);
    void setDetailNeighbors();
    void resynchroniserPhotoDeveloppement();
    void leaveDetail();
    void enterDetail(const QModelIndex& index);
    void copySettingsFromSelection();
    void pasteSettingsOnSelection();
    // Enabled, checked and star states of the filmstrip bar from the targets.
    void actualiserBarreFilmstrip();
    BarreFilmstrip* barreFilmstrip() const;
    // The develop view's requests. A committed edit of photo `id`: its row is
    // refreshed, then, with automatic synchronisation on and several photos
    // selected, the edit goes to the others (`avant`: the photo's settings
    // before the commit; `pipetteBalance`: the commit was a white-balance pick).
    void apresValidationDeveloppement(qint64 id, const engine::DevelopParams& avant, bool pipetteBalance);
    // "tri", "auto", "personnes", "recherche", "mise-au-point"; any other name
    // only goes back to the library.
    void demandeBibliotheque(const QString& nom);
    void apresRemplissageGeneratif(qint64 id);
    // K: the develop view's masks, opening the current photo first.
    void commandeMasques();
    void construireBarreFilmstrip();
    // What the window connects to the develop view once it is built.
    void brancherVueDeveloppementFenetre();
    // After the window's first paint, the develop view is built in turn.
    void construireVueApresPremierePeinture();
    void synchroniserSelection(qint64 id, const engine::DevelopParams& avant, bool pipetteBalance);
    QString texteEcartees(int ecartees) const;
    // ---- state
    ControleurDeveloppement photo;  // the develop page's photo, kept across the model's resets
    std::unique_ptr<CibleDeveloppement> cibleDeveloppement;
    // ---- the filmstrip bar
    QPointer<BarreFilmstrip> filmstripBar;  // held by the develop view once it takes it in
    bool barreEnFile = false;               // a refresh of the filmstrip bar is queued
    int noteBarre = -1;                     // the rating the bar shows, -1 mixed or none
    // ---- copy and paste
    QString reglagesCopies;
    quint32 groupesCopies = 0;

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel
