// The main window's develop page: the develop view, its wiring to the
// window, its neighbours and the start-up openings on the first photo.

#include "ui/shell/main_window.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QFrame>
#include <QStackedWidget>

#include <cstdio>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "presets/preset_store.h"
#include "ui/develop/develop_view.h"
#include "ui/shell/barre_filmstrip.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"

namespace vantorel {

// Creates the develop view and ties it to the window: the view's signals lead to window methods,
// while the window's undo and redo reach the view through a small target object. The view has to
// be built before brancherVueDeveloppement, which does nothing without it and also links the
// filmstrip bar in both directions. The two start-up openings share one path: list the library if
// it is still empty, show row 0, then apply what was asked for on top of that photo.
QWidget* MainWindow::construireVueDeveloppement() {
    developView = new DevelopView(this);
    developView->setObjectName(QStringLiteral("developView"));
    developView->installerBarreOutils(retoucheToolbar);
    developView->setFilmstripModel(libraryModel);
    if (catalog) developView->setCatalog(catalog);
    connect(developView, &DevelopView::backRequested, this, [this] { leaveDetail(); });
    connect(developView, &DevelopView::photoChangeRequested, this, [this](int delta) { navigateDetail(delta); });
    connect(developView, &DevelopView::filmstripActivated, this, [this](int ligne) { showDetailForRow(ligne); });
    connect(developView, &DevelopView::messageModeAuto, this,
            [this](const QString& texte) { updateStatus(texte, Ordinaire); });
    connect(developView, &DevelopView::messageRetoucheGenerative, this,
            [this](const QString& texte) { updateStatus(texte, Ordinaire); });
    connect(developView, &DevelopView::zoneImageChangee, this, [this] { placerCapsule(); });
    // A stored edit shows in the photo's library row, goes to the rest of the
    // selection when synchronisation is on, and later shows in the counts.
    connect(developView, &DevelopView::paramsCommitted, this, [this](qint64 id) {
        // The settings before the commit and the measured balance are asked of the view while its
        // signal is being handled, so they belong to this commit and not to a later one.
        apresValidationDeveloppement(id, developView->reglagesAvantCommit(), developView->balanceMesureeAuCommit());
    });
    connect(developView, &DevelopView::bibliothequeDemandee, this,
            [this](const QString& nom) { demandeBibliotheque(nom); });
    connect(developView, &DevelopView::remplissageGeneratifApplique, this,
            [this](qint64 id) { apresRemplissageGeneratif(id); });
    return developView;
}

namespace {

// The window's commands as they reach the develop view.
class CibleVueDeveloppement final : public CibleDeveloppement {
public:
    explicit CibleVueDeveloppement(DevelopView* vue) : vue_(vue) {}
    // Each call tests the pointer first: with the view gone, the queries answer false or 0 and the
    // commands do nothing.
    bool photoOuverte() const override { return vue_ && vue_->idPhotoAffichee().has_value(); }
    bool annulationLocaleEnAttente() const override { return vue_ && vue_->annulationLocaleEnAttente(); }
    qint64 numeroAnnulable() const override { return vue_ ? vue_->numeroAnnulable() : 0; }
    qint64 numeroRetablissable() const override { return vue_ ? vue_->numeroRetablissable() : 0; }
    void undo() override {
        if (vue_) vue_->undo();
    }
    void redo() override {
        if (vue_) vue_->redo();
    }
    // The edit panel's slider rows carry the four speed-edit settings and
    // their sections; the view has none of them yet, so neither moves.
    void nudgeParam(const QString&, double, bool) override {}
    void ouvrirReglage(const QString&) override {}

private:
    // QPointer turns null by itself when the view is destroyed, so this target may outlive the
    // view without holding a dangling address.
    QPointer<DevelopView> vue_;
};

}  // namespace

void MainWindow::brancherVueDeveloppement() {
    if (developView == nullptr) return;
    // Set before the bar is looked up, so undo and redo reach the view even in a window without a
    // filmstrip bar.
    poserCibleDeveloppement(std::make_unique<CibleVueDeveloppement>(developView));
    BarreFilmstrip* barre = barreFilmstrip();
    if (barre == nullptr) return;
    developView->installerBarreFilmstrip(barre);
    // The bar only asks for the toggle. The view changes its strip and reports the result through
    // filmstripVisibleChanged, which then sets the bar, so the view stays the one place that
    // decides.
    connect(barre, &BarreFilmstrip::basculeBandeDemandee, developView, &DevelopView::toggleFilmstrip);
    connect(developView, &DevelopView::filmstripVisibleChanged, barre, &BarreFilmstrip::setBandeVisible);
    connect(barre, &BarreFilmstrip::zoomDemande, developView, [this](int mode) { developView->setZoom(mode); });
    connect(developView, &DevelopView::filmstripSelectionChanged, this, [this] { actualiserBarreFilmstrip(); });
}

void MainWindow::setDetailNeighbors() {
    if (developView == nullptr || libraryModel == nullptr) return;
    QList<PhotoRecord> voisins;
    // Row 0 has no row before it, and a row the model has no record for is left out. At row 0 of a
    // longer list only row 1 is passed, so the view receives zero, one or two records, the
    // previous one first.
    for (int ligne : {ligneDeveloppement - 1, ligneDeveloppement + 1})
        if (ligne >= 0)
            if (const PhotoRecord* r = libraryModel->recordAt(ligne)) voisins << *r;
    developView->setNeighbors(voisins);
}

bool MainWindow::openDetailOnFirstPhoto() {
    if (!catalog || libraryModel == nullptr) return false;
    // At start-up the first list may still be on its way: list now.
    if (libraryModel->rowCount() == 0) applyFiltersNow();
    // Counted again after the listing: a library that is still empty has no row 0 to show.
    if (libraryModel->rowCount() == 0) return false;
    showDetailForRow(0);
    // Done after the detail is shown, so the mask applies to an open photo. Only the exact value
    // "1" turns it on; unset, empty or "true" leave the action as it was.
    if (masqueMiseAuPointAction != nullptr && qEnvironmentVariable("ARL_FOCUS_MASK") == QLatin1String("1"))
        masqueMiseAuPointAction->setChecked(true);
    return true;
}

// True means the first photo is open and whatever was asked for has been applied. A preset name
// takes precedence: ARL_DEVELOP_JSON is consulted only when the name is empty. False can also come
// after the photo is shown, when the preset or the JSON file fails, so the caller must not read it
// as "nothing opened".
bool MainWindow::openDevelopOnFirstPhoto(const QString& preset, const QString& dossierPresets) {
    if (!catalog || libraryModel == nullptr) return false;
    if (libraryModel->rowCount() == 0) applyFiltersNow();
    if (libraryModel->rowCount() == 0 || libraryModel->recordAt(0) == nullptr) return false;
    showDetailForRow(0);
    if (!preset.isEmpty()) {
        const presets::PresetStore magasin(dossierPresets.toStdString());
        const std::vector<presets::LightroomPreset> tous = magasin.loadAll();
        const std::string nom = preset.toStdString();
        const std::string canonique = presets::PresetStore::canonicalName(nom);
        // The name as typed is tried against the whole store before its canonical form, so an
        // exact match wins even if a preset with the canonical name comes earlier in the list.
        for (const std::string& cherche : {nom, canonique})
            for (const presets::LightroomPreset& p : tous)
                if (p.name == cherche) {
                    developView->applyPreset(p.params, QString::fromStdString(cherche));
                    return true;
                }
        std::fprintf(stderr, "preset introuvable : %s\n", nom.c_str());
        return false;
    }
    const QByteArray chemin = qgetenv("ARL_DEVELOP_JSON");
    // An unset variable and an empty one both give an empty array, and the opening then succeeds
    // with the photo's own settings.
    if (chemin.isEmpty()) return true;
    QFile fichier(QString::fromLocal8Bit(chemin));
    if (!fichier.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ARL_DEVELOP_JSON introuvable : %s\n", chemin.constData());
        return false;
    }
    engine::DevelopParams params;
    std::string erreur;
    // Parameters are applied only after the whole text has parsed; on failure the photo keeps its
    // settings and the parser's reason goes to stderr.
    if (!engine::fromJson(fichier.readAll().toStdString(), &params, &erreur)) {
        std::fprintf(stderr, "ARL_DEVELOP_JSON illisible : %s\n", erreur.c_str());
        return false;
    }
    developView->applyPreset(params, QStringLiteral("Preuve"));
    return true;
}

}  // namespace vantorel
