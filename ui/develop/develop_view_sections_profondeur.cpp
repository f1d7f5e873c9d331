// The depth, portrait and landscape tools, bound to the view on first use,
// and the AI zones they declare.

#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace vantorel {

// The depth tool, bound to the view on first use.
OutilProfondeur& DevelopView::profondeur() const {
    // Later calls return the same object, so the links below are set once. The other accessors
    // here follow the same pattern.
    if (profondeur_ != nullptr) return *profondeur_;
    // The accessor is const so that const code can use it, but the tool needs to change the
    // session and the view, hence the cast.
    auto* vue = const_cast<DevelopView*>(this);
    // The member is set before the links are made, so a nested call to profondeur() finds this
    // object and does not build a second one. The render scheduler's raw pointer is taken here, so
    // rendus_ must exist by the first use.
    profondeur_ = new OutilProfondeur(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    OutilProfondeur::Liens liens;
    liens.hote = vue;
    liens.ressourcesLiees = [vue] { return vue->ressourcesLiees(); };
    liens.terminerConstruction = [vue] { vue->terminerConstruction(); };
    liens.rendre = [vue] { vue->scheduleRender(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.repeindre = [vue] { vue->update(); };
    // The two depth tools refer to each other. Inside a lambda the creative tool is created when
    // the link is called; creating it directly here would have each constructor path run through
    // the other.
    liens.majCreative = [vue] { vue->profondeurCreative().majEtatProfondeurCreative(); };
    // Looked up at each call, so the tool sees the label as it is then, including null.
    liens.miniature = [vue]() -> QLabel* { return vue->panneau_->miniatureProfondeur; };
    // The explicit bool& matters: without it the lambda would return a copy, and the tool could
    // not raise or lower the view's own flag.
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    liens.pointNormalise = [vue](const QPointF& p) { return vue->masques_->pointNormaliseMasques(p); };
    liens.imageAffichee = [vue] { return vue->imageAffichee(); };
    // Adds the mask, then updates the folding of the mask settings and repaints. The landscape
    // tool's link of the same name does the first step alone.
    liens.ajouterMasque = [vue](const QString& nom, const engine::ops::RasterMaskData& raster) {
        vue->masques_->ajouterMasqueRaster(nom, raster, false);
        vue->masques_->majRepliReglagesMasque();
        vue->update();
    };
    profondeur_->poserLiens(std::move(liens));
    return *profondeur_;
}

// The creative depth tool, bound to the view and the depth tool on first use.
OutilProfondeurCreative& DevelopView::profondeurCreative() const {
    if (profondeurCreative_ != nullptr) return *profondeurCreative_;
    auto* vue = const_cast<DevelopView*>(this);
    // Calling profondeur() as an argument makes sure the depth tool exists first, as the creative
    // tool is built on it.
    profondeurCreative_ = new OutilProfondeurCreative(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_},
                                                      profondeur(), vue);
    OutilProfondeurCreative::Liens liens;
    liens.hote = vue;
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    liens.pointNormalise = [vue](const QPointF& p) { return vue->masques_->pointNormaliseMasques(p); };
    liens.imageAffichee = [vue] { return vue->imageAffichee(); };
    liens.masqueSelectionne = [vue] { return vue->masques_->masqueSelectionne(); };
    liens.pulserChampMasque = [vue] { vue->masques_->pulseMaskField(); };
    liens.majAideMasque = [vue](bool carte) { vue->masques_->majAideAtmosphereMasque(carte); };
    liens.majZones = [vue] { vue->selectionsIA_->majZonesCurseurs(); };
    // Counts as inactive while the tab has not been created.
    liens.ongletEffets = [vue] {
        const OngletIA* onglet = vue->panneau_->onglets.ongletIA;
        return onglet != nullptr && onglet->actif();
    };
    liens.recadrageActif = [vue] { return vue->recadrage_->actif(); };
    profondeurCreative_->poserLiens(std::move(liens));
    return *profondeurCreative_;
}

// The portrait tool, bound to the view on first use.
OutilPortrait& DevelopView::portrait() const {
    if (portrait_ != nullptr) return *portrait_;
    auto* vue = const_cast<DevelopView*>(this);
    portrait_ = new OutilPortrait(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    OutilPortrait::Liens liens;
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    // Opens the masks tool first, then presses its create button as a user would, so both ways
    // share one path. The button is found by object name: if that name changes, the lookup gives
    // null and only the tool switch happens.
    liens.creerMasqueRegion = [vue] {
        vue->onToolRailSelected(QStringLiteral("masks"));
        if (auto* creer = vue->findChild<QPushButton*>(QStringLiteral("maskCreateNewBtn"))) creer->click();
    };
    liens.infoRelief = [vue]() -> QLabel* { return vue->panneauEdition().reglagesDetail.infoRelief; };
    portrait_->poserLiens(std::move(liens));
    return *portrait_;
}

// The landscape elements' masks, bound to the view on first use.
ElementsPaysage& DevelopView::elementsPaysage() const {
    if (elementsPaysage_ != nullptr) return *elementsPaysage_;
    auto* vue = const_cast<DevelopView*>(this);
    elementsPaysage_ = new ElementsPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    ElementsPaysage::Liens liens;
    // This pointer and the next are copied now, not looked up at each call like the lambdas, so
    // both tools must exist before the first call to elementsPaysage().
    liens.selections = selectionsIA_;
    liens.masques = masques_;
    liens.hote = vue;
    liens.widget = [vue](const QString& nom) { return vue->findChild<QWidget*>(nom); };
    liens.armerPointage = [vue] { vue->pointage().armer(OutilPointage::ElementPaysage); };
    elementsPaysage_->poserLiens(std::move(liens));
    // QWidget::update has several overloads; qOverload<>() picks the one without arguments, which
    // repaints the whole view.
    connect(elementsPaysage_, &ElementsPaysage::repeindre, vue, qOverload<>(&QWidget::update));
    return *elementsPaysage_;
}

// The landscape tool, bound to the view on first use.
OutilPaysage& DevelopView::paysage() const {
    if (paysage_ != nullptr) return *paysage_;
    auto* vue = const_cast<DevelopView*>(this);
    paysage_ = new OutilPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    OutilPaysage::Liens liens;
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    liens.racineMagasin = [] { return racineMagasinPaysage(); };
    // Returns the shared pointer by reference, so a model the tool stores there is the one held by
    // the AI selections. A returned copy would leave theirs unchanged. segmenteurPoints below
    // works the same way.
    liens.segmenteur = [vue]() -> std::shared_ptr<ai::SegmenteurSemantique>& { return vue->selectionsIA_->modelesIA().paysage; };
    liens.installateur = [vue] { return vue->selectionsIA_->masquesIA().paysageInstallateur; };
    // Goes through the accessor, so the landscape elements are created if this is their first use.
    liens.installerModele = [vue] { vue->elementsPaysage().installerModelePaysage(); };
    liens.delimitation = [](const ai::MasqueSemantique& m) { return delimitationMasqueSemantique(m); };
    liens.segmenteurPoints = [vue]() -> std::shared_ptr<ai::Segmenteur>& {
        return vue->selectionsIA_->modelesIA().segmenteur;
    };
    liens.ajouterMasque = [vue](const QString& nom, const engine::ops::RasterMaskData& raster) {
        vue->masques_->ajouterMasqueRaster(nom, raster, false);
    };
    // Turns a point of the view into a position inside the mask rectangle, as fractions of its
    // size. With the rectangle at 100, 50 and 400 by 200 in size, a converted point of 300, 100
    // gives 0.5 and 0.25.
    liens.pointMasque = [vue](const QPointF& point, QPointF* uv) {
        const QRect r = vue->masques_->maskTargetRect();
        const QPointF q = vue->masques_->versRepereMasques(point);
        // The empty test comes first and also protects the divisions below from a zero width or
        // height. When the point is refused, uv is left untouched, so the caller must check the
        // result before reading it.
        if (r.isEmpty() || !r.contains(QPoint(int(std::lround(q.x())), int(std::lround(q.y()))))) return false;
        *uv = QPointF((q.x() - r.left()) / r.width(), (q.y() - r.top()) / r.height());
        return true;
    };
    liens.hote = vue;
    liens.curseurRepos = [vue] { vue->outilsCurseur().curseurRepos(); };
    liens.majZones = [vue] { vue->selectionsIA_->majZonesCurseurs(); };
    paysage_->poserLiens(std::move(liens));
    return *paysage_;
}

void DevelopView::declarerZonesIA() {
    // The table is declared first, then the depth view, and the sliders' zones are refreshed last
    // so that the refresh covers both. Calling profondeur() here creates the depth tool if it does
    // not exist yet.
    selectionsIA_->declarerTableZones();
    profondeur().declarerVueProfondeur();
    selectionsIA_->majZonesCurseurs();
}

}  // namespace vantorel
