// The main window's develop page: the develop view, its wiring to the
// window, its neighbours and the start-up openings on the first photo.

#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/options_fenetre.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QFrame>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "presets/preset_store.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/auto/outil_auto.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/shell/barre_filmstrip.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"

namespace vantorel {

// Builds the develop view on demand, swaps it for the widget holding its page in the window's
// stack, and wires it to the window's menus, exports, library and filmstrip bar.
// assurerVueDeveloppement() runs that sequence and can be started by the first paint of the stack.
// The view is kept in the window's private data, where a null pointer means it is not built yet.
// Two adapter classes carry window commands to the view, unless the services supply their own. The
// start-up openings show row 0 of the library, then optionally apply a preset or settings read
// from a file.
ControleurEspaceDeveloppement::ControleurEspaceDeveloppement(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

// Can be called repeatedly: once the view exists it is simply returned. The construction flag
// covers the time when the pointer is still null but the build has begun, so a nested call gets
// null instead of starting a second view. Null also comes back when there is no page stack.
DevelopView* ControleurEspaceDeveloppement::assurerVueDeveloppement() {
    if (d->developView != nullptr || d->vueEnConstruction || d->pageStack == nullptr) return d->developView;
    d->vueEnConstruction = true;
    // The view takes its place's index; the page shown stays as it was.
    QWidget* place = d->pageStack->widget(PageDeveloppement);
    // Inserting at or before the current page shifts its index. If the page shown is one past the
    // develop page, insertion moves it two past and removal brings it back to one past. Restoring
    // the saved number after both steps keeps the same page on show, and the blocker keeps
    // listeners of the stack from seeing the moves in between.
    const int courante = d->pageStack->currentIndex();
    {
        const QSignalBlocker bloque(d->pageStack);
        d->pageStack->insertWidget(PageDeveloppement, construireVueDeveloppement());
        if (place != nullptr) d->pageStack->removeWidget(place);
        d->pageStack->setCurrentIndex(courante);
    }
    // removeWidget() only takes a widget out of the stack without destroying it, so the old page
    // is deleted by hand; a null pointer is fine here.
    delete place;
    // The bar comes first because brancherVueDeveloppement() stops early when barreFilmstrip()
    // returns null, which would leave the strip unconnected.
    construireBarreFilmstrip();
    brancherVueDeveloppement();
    brancherVueDeveloppementFenetre();
    brancherCalquesDeveloppement();
    d->vueEnConstruction = false;
    return d->developView;
}

// The window is the context object of the lambdas, so Qt drops these connections when either the
// window or the view is destroyed. The lambdas also reach through this controller, which must
// therefore be alive whenever the view emits.
void ControleurEspaceDeveloppement::brancherVueDeveloppementFenetre() {
    DevelopView* vue = d->developView;
    QObject::connect(vue, &DevelopView::exportNumeriqueDemande, fenetre_, [this] { d->sorties->exportSelection(); });
    QObject::connect(vue, &DevelopView::exportAgrandissementDemande, fenetre_, [this] { d->sorties->exporterPhotos(d->bibliotheque->selectedRecords(), true); });
    QObject::connect(vue, &DevelopView::livrePhotoDemande, fenetre_, &MainWindow::livreSelection);
    QObject::connect(vue, &DevelopView::impressionDemandee, fenetre_, [this] { d->sorties->ouvrirImpression(false); });
    QObject::connect(vue, &DevelopView::impressionLibreDemandee, fenetre_, [this] { d->sorties->ouvrirImpression(true); });
    // The export page's print and book buttons wait for their services.
    vue->outil<OutilExport>().poserSortiesIndisponibles(
        d->services.impression ? QString() : tr("L'impression n'est pas encore disponible dans cette version."),
        d->services.livre ? QString() : tr("Le livre photo n'est pas encore disponible dans cette version."));
    QObject::connect(vue, &DevelopView::menuContextuelFilmstrip, fenetre_, [this](const QPoint& positionGlobale, const QList<qint64>& ids) { d->bibliotheque->surMenuFilmstrip(positionGlobale, ids); });
    // The window's entries own the undo keys; a new gesture of the develop
    // view ends what batches could still be redone.
    vue->confierRaccourcisAnnulerALaFenetre();
    QObject::connect(vue, &DevelopView::gesteAnnulableEnregistre, fenetre_, [this] { d->lots->memoire.oublierRetablissements(); });
    // The order matters: the develop commands are registered first, then the overrides are loaded,
    // and the custom shortcuts are applied last. Without a registry the load is skipped, but the
    // other two steps still run.
    d->menus->enregistrerCommandesDeveloppement();
    if (d->commandRegistry != nullptr) d->commandRegistry->loadOverrides();
    d->menus->appliquerRaccourcisPersonnalises();
}

void ControleurEspaceDeveloppement::construireVueApresPremierePeinture() {
    // One paint of the window's central stack, then the view on the next turn.
    struct Guet : QObject {
        MainWindow* fenetre;
        explicit Guet(MainWindow* f, QObject* parent) : QObject(parent), fenetre(f) {}
        bool eventFilter(QObject*, QEvent* e) override {
            // The filter sees the event before the stack handles it, so building the view right
            // here would hold up that paint. The zero timer defers the work to the event loop, and
            // having the window as context cancels it if the window is destroyed first.
            if (e->type() == QEvent::Paint) {
                QTimer::singleShot(0, fenetre, [f = fenetre] { f->espaceDeveloppement().assurerVueDeveloppement(); });
                deleteLater();
                // Removed at once, since deleteLater() acts only later and a second paint in the
                // meantime would queue another call.
                parent()->removeEventFilter(this);
            }
            // False lets the stack receive its events as usual, the paint included.
            return false;
        }
    };
    // The stack is the watcher's parent, so a watcher that never sees a paint is destroyed along
    // with it.
    if (d->pageStack != nullptr) d->pageStack->installEventFilter(new Guet(fenetre_, d->pageStack));
}

// Needs a non-null page stack, which the caller has checked. The shared pointer is set as soon as
// the constructor returns, before any wiring, so code reached from the steps below already finds
// the view through it.
QWidget* ControleurEspaceDeveloppement::construireVueDeveloppement() {
    d->developView = new DevelopView(d->pageStack);
    d->developView->setObjectName(QStringLiteral("developView"));
    d->developView->outil<OutilAidesAffichage>().poserCarteNettete(d->services.carteNettete);
    d->developView->installerBarreOutils(d->coquille.retoucheToolbar);
    d->developView->setFilmstripModel(d->libraryModel);
    if (d->catalog) d->developView->setCatalog(d->catalog, d->ecrivain);
    QObject::connect(d->developView, &DevelopView::backRequested, fenetre_, [this] { leaveDetail(); });
    QObject::connect(d->developView, &DevelopView::photoChangeRequested, fenetre_, [this](int delta) { navigateDetail(delta); });
    QObject::connect(d->developView, &DevelopView::filmstripActivated, fenetre_, [this](int ligne) { showDetailForRow(ligne); });
    QObject::connect(d->developView, &DevelopView::messageModeAuto, fenetre_,
            [this](const QString& texte) { d->etat->updateStatus(texte, Ordinaire); });
    QObject::connect(d->developView, &DevelopView::messageRetoucheGenerative, fenetre_,
            [this](const QString& texte) { d->etat->updateStatus(texte, Ordinaire); });
    fenetre_->construireCapsule();
    QObject::connect(d->developView, &DevelopView::zoneImageChangee, fenetre_, [this] { fenetre_->placerCapsule(); });
    // A stored edit shows in the photo's library row, goes to the rest of the
    // selection when synchronisation is on, and later shows in the counts.
    QObject::connect(d->developView, &DevelopView::paramsCommitted, fenetre_, [this](qint64 id) {
        // The settings before the commit and the measured balance are read from the session while
        // the signal is being handled, so they belong to this commit. A queued connection could
        // read those of a later one.
        apresValidationDeveloppement(id, d->developView->session().reglagesAvantCommit(), d->developView->session().balanceMesureeAuCommit());
    });
    QObject::connect(d->developView, &DevelopView::bibliothequeDemandee, fenetre_,
            [this](const QString& nom) { demandeBibliotheque(nom); });
    QObject::connect(d->developView, &DevelopView::remplissageGeneratifApplique, fenetre_,
            [this](qint64 id) { apresRemplissageGeneratif(id); });
    // The proof button switches proofing too: the menu entry follows it.
    QObject::connect(d->developView, &DevelopView::epreuvageActiveChanged, fenetre_, [this](bool actif) {
        // Nothing to do when the entry already shows the right state. Otherwise it is changed with
        // its signals blocked, so that what is connected to its toggling does not run in response
        // to the view's own report.
        if (d->menus->epreuvageAction == nullptr || d->menus->epreuvageAction->isChecked() == actif) return;
        const QSignalBlocker bloque(d->menus->epreuvageAction);
        d->menus->epreuvageAction->setChecked(actif);
    });
    return d->developView;
}

namespace {

// The window's commands as they reach the develop view.
class CibleVueDeveloppement final : public CibleDeveloppement {
public:
    explicit CibleVueDeveloppement(DevelopView* vue) : vue_(vue) {}
    bool photoOuverte() const override { return vue_ && vue_->idPhotoAffichee().has_value(); }
    bool annulationLocaleEnAttente() const override { return vue_ && vue_->outil<OutilRecadrage>().annulationLocaleEnAttente(); }
    // Zero is the answer when the view is gone, here and for the redo number.
    qint64 numeroAnnulable() const override { return vue_ ? vue_->session().numeroAnnulable() : 0; }
    qint64 numeroRetablissable() const override { return vue_ ? vue_->session().numeroRetablissable() : 0; }
    void undo() override {
        if (vue_) vue_->undo();
    }
    void redo() override {
        if (vue_) vue_->redo();
    }
    // The edit panel's slider rows carry the four speed-edit settings and
    // the sections the palette opens.
    void nudgeParam(const QString& id, double delta, bool commit) override {
        if (vue_) vue_->panneauEdition().pousser(id, delta, commit);
    }
    void ouvrirReglage(const QString& id) override {
        if (vue_) vue_->ouvrirReglage(id);
    }
    // Before/after comparison and soft proofing
    void copierVersAvant() override {
        if (vue_) vue_->outil<OutilAvantApres>().copierCourant();
    }
    void prendreReferenceAvant(const PhotoRecord& r) override {
        if (vue_) vue_->outil<OutilAvantApres>().poserReference(r);
    }
    void permuterAvantApres() override {
        if (vue_) vue_->outil<OutilAvantApres>().permuter();
    }
    void activerEpreuvage(bool actif) override {
        if (vue_) vue_->outil<OutilEpreuvage>().activer(actif);
    }

private:
    // Becomes null by itself when the view is destroyed, which is why each method tests it first:
    // commands then do nothing and queries give false or zero.
    QPointer<DevelopView> vue_;
};

// The window's Auto, base, pipette and calibration commands on the open photo.
class AutoVueDeveloppement final : public AutoDeveloppement {
public:
    explicit AutoVueDeveloppement(DevelopView* vue) : vue_(vue) {}
    void appliquerAuto() override {
        if (vue_) vue_->outil<OutilAuto>().appliquerAuto();
    }
    void appliquerModeAuto() override {
        if (vue_) vue_->outil<OutilAuto>().appliquerModeAuto();
    }
    void baseAutomatique() override {
        if (vue_) vue_->outil<OutilAuto>().baseAutomatique();
    }
    void armerPipetteBalance() override {
        if (vue_) vue_->outilsCurseur().armerPipette(QStringLiteral("balance"));
    }
    void balanceAutomatique() override {
        if (vue_) vue_->autoWhiteBalance();
    }
    void calerAutoSurPhoto() override {
        if (vue_) vue_->outil<OutilAuto>().calerAutoSurPhoto();
    }
    bool calageEnCours() const override { return vue_ && vue_->calageAutoEnCours(); }
    // The action is looked up by object name among all descendants of the view. Renaming the
    // action would not break the build, but this would then return null, so callers must accept
    // null.
    QAction* actionReglagesBase() const override {
        return vue_ ? vue_->findChild<QAction*>(QStringLiteral("baseSettingsAction")) : nullptr;
    }

private:
    QPointer<DevelopView> vue_;
};

}  // namespace

// A factory in the services takes precedence over the built-in adapter. Either way the object is
// made for the current view, so this has to run after the view is built.
void ControleurEspaceDeveloppement::poserAutoDeveloppement() {
    if (d->developView == nullptr) return;
    d->modeAuto->autoDeveloppement = d->services.autoDeveloppement
                                        ? d->services.autoDeveloppement(d->developView)
                                        : std::make_unique<AutoVueDeveloppement>(d->developView);
}

void ControleurEspaceDeveloppement::brancherVueDeveloppement() {
    if (d->developView == nullptr) return;
    cibleDeveloppement = d->services.cibleDeveloppement
                                              ? d->services.cibleDeveloppement(d->developView)
                                              : std::make_unique<CibleVueDeveloppement>(d->developView);
    poserAutoDeveloppement();
    BarreFilmstrip* barre = barreFilmstrip();
    // Without a bar, the command target and the Auto adapter are already in place; only the
    // strip's connections are left out.
    if (barre == nullptr) return;
    d->developView->installerBarreFilmstrip(barre);
    // The bar only asks for the toggle. Its own display follows the view's visibility signal, so
    // it also stays right when the strip is shown or hidden by other means.
    QObject::connect(barre, &BarreFilmstrip::basculeBandeDemandee, d->developView, &DevelopView::toggleFilmstrip);
    QObject::connect(d->developView, &DevelopView::filmstripVisibleChanged, barre, &BarreFilmstrip::setBandeVisible);
    QObject::connect(barre, &BarreFilmstrip::zoomDemande, d->developView, [this](int mode) { d->developView->zoom().setZoom(mode); });
    QObject::connect(d->developView, &DevelopView::filmstripSelectionChanged, fenetre_, [this] { actualiserBarreFilmstrip(); });
}

// Connecting does not replay the action's present state: only a later change of the check mark
// reaches the tool.
void ControleurEspaceDeveloppement::brancherCalquesDeveloppement() {
    if (d->developView == nullptr || d->menus->masqueMiseAuPointAction == nullptr) return;
    QObject::connect(d->menus->masqueMiseAuPointAction, &QAction::toggled, &d->developView->outil<OutilAidesAffichage>(),
                     &OutilAidesAffichage::poserFocus);
}

void ControleurEspaceDeveloppement::setDetailNeighbors() {
    if (d->developView == nullptr || d->libraryModel == nullptr) return;
    QList<PhotoRecord> voisins;
    // A negative row means there is no neighbour on that side. With rows -1 and 1, the list holds
    // just the record of row 1; with none on either side an empty list is still passed, replacing
    // the previous neighbours.
    const auto [avant, apres] = photo.voisines();
    for (int ligne : {avant, apres})
        if (ligne >= 0)
            if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) voisins << *r;
    d->developView->setNeighbors(voisins);
}

bool ControleurEspaceDeveloppement::openDetailOnFirstPhoto() {
    if (!d->catalog || d->libraryModel == nullptr) return false;
    // At start-up the first list may still be on its way: list now.
    if (d->libraryModel->rowCount() == 0) d->bibliotheque->applyFiltersNow();
    if (d->libraryModel->rowCount() == 0) return false;
    showDetailForRow(0);
    // Checking the action emits its toggled signal, which carries the request to the view's tool
    // if brancherCalquesDeveloppement() has connected it. Without the option the action is left as
    // it is, and the opening still counts as a success.
    if (d->menus->masqueMiseAuPointAction != nullptr && optionsFenetre().masqueMiseAuPoint)
        d->menus->masqueMiseAuPointAction->setChecked(true);
    return true;
}

// A preset name takes precedence: when one is given, the settings file is not read, even if the
// preset is not found. False can also be returned after the photo has been opened, so it does not
// mean that nothing changed on screen.
bool ControleurEspaceDeveloppement::openDevelopOnFirstPhoto(const QString& preset, const QString& dossierPresets) {
    if (!d->catalog || d->libraryModel == nullptr) return false;
    if (d->libraryModel->rowCount() == 0) d->bibliotheque->applyFiltersNow();
    if (d->libraryModel->rowCount() == 0 || d->libraryModel->recordAt(0) == nullptr) return false;
    // The steps below use the develop view without testing it, so they rely on this call having
    // left one in place.
    showDetailForRow(0);
    if (!preset.isEmpty()) {
        const presets::PresetStore magasin(dossierPresets.toStdString());
        const std::vector<presets::LightroomPreset> tous = magasin.loadAll();
        const std::string nom = preset.toStdString();
        const std::string canonique = presets::PresetStore::canonicalName(nom);
        // The whole list is searched for the name as given before the canonical form is tried. An
        // exact match at the end of the list therefore wins over a canonical match at its start.
        // The spelling that matched is the label passed along with the settings.
        for (const std::string& cherche : {nom, canonique})
            for (const presets::LightroomPreset& p : tous)
                if (p.name == cherche) {
                    d->developView->outil<OutilPresets>().appliquerPreset(p.params, QString::fromStdString(cherche));
                    return true;
                }
        std::fprintf(stderr, "preset introuvable : %s\n", nom.c_str());
        return false;
    }
    const QByteArray chemin = optionsFenetre().reglagesDeveloppement;
    // With neither a preset nor a settings file, opening the photo was the whole request.
    if (chemin.isEmpty()) return true;
    std::string texte;
    // The size passed is 64 times 1,048,576, or 67,108,864. Any result other than ok gives this
    // same message, whatever the cause.
    if (engine::lireFichierRegulier(chemin.toStdString(), std::size_t(64) << 20, texte) != engine::LectureFichier::ok) {
        std::fprintf(stderr, "ARL_DEVELOP_JSON introuvable : %s\n", chemin.constData());
        return false;
    }
    engine::DevelopParams params;
    std::string erreur;
    // The text is parsed into a local object first, so a refused file leaves the open photo's
    // settings untouched.
    if (!engine::fromJson(texte, &params, &erreur)) {
        std::fprintf(stderr, "ARL_DEVELOP_JSON illisible : %s\n", erreur.c_str());
        return false;
    }
    d->developView->appliquerReglages(params, QStringLiteral("Preuve"));
    return true;
}

// Asking for the session does not build the view: the result is null until it exists, and callers
// must test it. The pointer refers to an object reached through the view, so it should not be kept
// beyond the view's life.
DevelopSession* MainWindow::Private::sessionDeveloppement() const {
    return developView != nullptr ? &developView->session() : nullptr;
}

// Follows the same rule as the session: null before the view is built, and no construction as a
// side effect.
OutilRecadrage* MainWindow::Private::recadrageDeveloppement() const {
    return developView != nullptr ? &developView->outil<OutilRecadrage>() : nullptr;
}

}  // namespace vantorel
