// The develop view's deferred build: the colour panel's and the curve
// editor's contents, the rows of the closed targeted colour and
// harmonisation sections, the crop, heal, history and export pages, the
// depth, portrait and landscape sections and the masks page are made after
// the first frame, one step of their builders per event-loop slice, and at
// once by any entry point that needs them first.

#include "ui/develop/develop_view.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/courbes/outil_courbes.h"
#include "ui/develop/tools/masques/outil_masques.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/presets/preset_panel.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

#include <functional>
#include <utility>

namespace vantorel {

QSet<QWidget*> construction_differee::ordreTabulation(QWidget* fenetre) {
    QSet<QWidget*> existants;
    for (QWidget* w = fenetre->nextInFocusChain(); w != fenetre; w = w->nextInFocusChain()) existants.insert(w);
    return existants;
}

QSet<QWidget*> construction_differee::ordreTabulationAvant(QWidget* hotePage) {
    if (!hotePage->property(kProprieteAvantPage).isValid()) return {};
    return ordreTabulation(hotePage->window());
}

// Widgets made after the first frame were appended to the tab order: the
// new ones go back after the widget made just before them in a build at
// once, in their order.
void construction_differee::replacerApres(QWidget* avant, const QList<QWidget*>& hotes,
                                          const QSet<QWidget*>& existants) {
    QWidget* precedent = avant;
    if (precedent == nullptr || hotes.isEmpty()) return;
    QWidget* fenetre = hotes.front()->window();
    if (precedent->window() != fenetre) return;
    // Only widgets that take focus by Tab have a place in it.
    const auto parTab = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
    while (precedent != fenetre && !parTab(precedent)) precedent = precedent->previousInFocusChain();
    if (precedent == fenetre) return;
    const auto dedans = [&hotes](const QWidget* w) {
        for (const QWidget* h : hotes)
            if (h->isAncestorOf(w)) return true;
        return false;
    };
    QList<QWidget*> nouveaux;
    for (QWidget* w = fenetre->nextInFocusChain(); w != fenetre; w = w->nextInFocusChain())
        if (!existants.contains(w) && parTab(w) && dedans(w)) nouveaux.append(w);
    for (QWidget* w : std::as_const(nouveaux)) {
        QWidget::setTabOrder(precedent, w);
        precedent = w;
    }
}

void construction_differee::replacerDansOrdreTabulation(QWidget* hotePage, const QSet<QWidget*>& existants) {
    const auto avant = hotePage->property(kProprieteAvantPage).value<QPointer<QWidget>>();
    hotePage->setProperty(kProprieteAvantPage, QVariant());
    replacerApres(avant.data(), {hotePage}, existants);
}

void DevelopView::terminerConstruction() { construction_->avancerTout(true); }

void DevelopView::terminerPagesOutils() { construction_->avancer(ConstructionPanneau::Etape::Pages, true); }

bool DevelopView::constructionTerminee() const { return construction_->terminee(); }

PagesOutils& DevelopView::pagesOutils() const {
    const_cast<DevelopView*>(this)->terminerPagesOutils();
    return *pages_;
}

void DevelopView::relierReglages() {
    LiensReglages& l = panneau_->reglages;
    l.session = &session_;
    l.synchronisation = &synchronisationControles_;
    l.lignesASynchroniser = [this](const QString& id) { construction_->lignesASynchroniser(id); };
    l.terminerLignes = [this](const QString& id) { construction_->terminerLignes(id); };
    l.modifier = [this] { onParamsEdited(); };
    l.valider = [this](const QString& libelle) { onParamsCommitted(libelle); };
    l.presets = [this]() -> OutilPresets& { return *presets_; };
    l.detail = [this]() -> OutilDetail& { return *detail_; };
    l.apercusIA = [this]() -> OutilApercusIA& { return *apercusIA_; };
    l.aides = [this]() -> OutilAidesAffichage& { return *aides_; };
    l.optique = [this]() -> OutilOptique& { return *optique_; };
    l.couleur = [this]() -> OutilCouleur& { return couleur(); };
    l.negatif = [this]() -> OutilNegatif& { return negatif(); };
    l.profondeur = [this]() -> OutilProfondeur& { return profondeur(); };
    l.profondeurCreative = [this]() -> OutilProfondeurCreative& { return profondeurCreative(); };
    l.portrait = [this]() -> OutilPortrait& { return portrait(); };
    l.paysage = [this]() -> OutilPaysage& { return paysage(); };
    l.detourage = [this]() -> OutilDetourage& { return *detourage_; };
    l.balanceBlancs = [this]() -> OutilBalanceBlancs& { return *balanceBlancs_; };
    l.masques = [this]() -> OutilMasques& { return *masques_; };
}

void construction_differee::combosRendentLeFocus(QWidget* hote, QWidget* vue) {
    for (QComboBox* liste : hote->findChildren<QComboBox*>())
        QObject::connect(liste, &QComboBox::activated, vue, [vue] { vue->setFocus(Qt::OtherFocusReason); });
}

void construction_differee::replierSectionsSansEtat(QWidget* hote) {
    for (CollapsibleSection* section : hote->findChildren<CollapsibleSection*>())
        if (!section->aUnEtatPersiste()) section->setExpandedSansPersister(false);
}

// What the constructor does to every widget, for a page made after it.
void construction_differee::commeAuConstructeur(QWidget* page, QWidget* vue) {
    combosRendentLeFocus(page, vue);
    replierSectionsSansEtat(page);
}

// The colour panel's contents, a few rows per step, then what a build at
// once gives them: their place in the tab order and their combo widths.
EtapesConstruction construction_differee::contenusCouleur(PanneauEdition& pe, QWidget* vue, QPointer<QWidget> avant) {
    QWidget* etalonnage = pe.couleur.couleurs->detacherEtalonnage();
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(vue->window());
    for (EtapesConstruction contenus = pe.couleur.couleurs->construireContenus();;) {
        contenus.avancer();
        if (contenus.finie()) break;
        co_await etapeSuivante();
    }
    compacterCombos(pe.couleur.couleurs);
    compacterCombos(etalonnage);
    construction_differee::replacerApres(avant.data(), {pe.couleur.couleurs, etalonnage}, existants);
}

// The curve editor's contents in its steps, then the render curve's rows in
// a step of their own, in the editor's folding section; then what a build at
// once gives them: their place in the tab order and their combo widths.
EtapesConstruction construction_differee::contenusCourbe(PanneauEdition& pe, QWidget* vue, OutilCourbes& outil) {
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(vue->window());
    for (;;) {
        pe.courbe.courbes->avancerContenus();
        if (pe.courbe.courbes->contenusConstruits()) break;
        co_await etapeSuivante();
    }
    co_await etapeSuivante();
    // Their commits are labelled by the section they belong to.
    const QString titre = std::exchange(pe.titreEnCours, QCoreApplication::translate("vantorel::DevelopView", "Courbe"));
    pe.courbe.courbes->ajouterReglagesAvances(outil.construireReglagesRendu());
    pe.titreEnCours = titre;
    compacterCombos(pe.courbe.courbes);
    construction_differee::replacerApres(pe.courbe.courbes, {pe.courbe.courbes}, existants);
}

namespace {

// The tools whose pages the deferred build makes.
struct OutilsPages {
    OutilRecadrage& recadrage;
    OutilCorrecteur& correcteur;
    OutilRemplissageGeneratif& remplissage;
    OutilHistorique& historique;
    OutilExport& exportation;
};

// One page per step, each in its scroll area made in its place of the stack;
// then their widgets go where a build at once puts them in the tab order.
EtapesConstruction construirePagesOutils(DispositionDeveloppement& dispo, QWidget* vue, OutilsPages outils,
                                         QPointer<QWidget> avant) {
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(vue->window());
    const auto nouvellePage = [&dispo](int indice) {
        auto* l = new QVBoxLayout(dispo.pilesModules->widget(indice));
        l->setContentsMargins(0, 0, 0, 0);
        return l;
    };
    QList<QWidget*> hotes = {dispo.pilesModules->widget(1)};
    {
        EtapesConstruction recadrage = outils.recadrage.construirePage(nouvellePage(1));
        {
            // Its scroll area is made in the first step.
            const HotePageOutil hotePage(hotes.back());
            recadrage.avancer();
        }
        co_await etapeSuivante();
        recadrage.terminer();
    }
    const auto pageCorrecteur = [&outils] {
        return outils.correcteur.construirePage(outils.remplissage.construirePanneau());
    };
    const std::pair<int, std::function<QWidget*()>> pages[] = {
        {2, pageCorrecteur},
        {4, [&outils] { return outils.historique.construirePage(); }},
        {6, [&outils] { return outils.exportation.construirePanneau(); }}};
    for (const auto& [indice, construire] : pages) {
        co_await etapeSuivante();
        QVBoxLayout* l = nouvellePage(indice);
        hotes.append(l->parentWidget());
        const HotePageOutil hotePage(hotes.back());
        l->addWidget(construire());
    }
    construction_differee::replacerApres(avant.data(), hotes, existants);
}

}  // namespace

void DevelopView::relierConstruction() {
    using construction_differee::combosRendentLeFocus;
    using construction_differee::commeAuConstructeur;
    ConstructionPanneau::Liens liens;
    liens.apres = [this](ConstructionPanneau::Etape etape) {
        if (!vueConstruite_) return;
        PanneauEdition& pe = *panneau_;
        switch (etape) {
        case ConstructionPanneau::Etape::Couleurs:
            // The colour controls made since the constructor: their combos
            // hand the focus back as the others do, and all take the
            // session's values.
            combosRendentLeFocus(pe.couleur.couleurs, this);
            combosRendentLeFocus(pe.couleur.couleurs->detacherEtalonnage(), this);
            pe.couleur.couleurs->setParams(session_.params());
            break;
        case ConstructionPanneau::Etape::Courbe: {
            // The render curve's rows made since the constructor: their combo
            // hands the focus back as the others do, and they take the
            // session's values.
            combosRendentLeFocus(pe.courbe.courbes, this);
            const engine::DevelopParams& p = session_.params();
            const bool avant = std::exchange(synchronisationControles_, true);
            pe.courbe.rendu->setCurrentIndex(p.renderCurveMode == 1 ? 1 : 0);
            pe.ligne("renderCurve.sigmoidContrast")->setValue(p.sigmoidContrast);
            pe.ligne("renderCurve.sigmoidSkew")->setValue(p.sigmoidSkew);
            for (const char* id : {"renderCurve.sigmoidContrast", "renderCurve.sigmoidSkew"})
                pe.ligne(id)->setEnabled(p.renderCurveMode == 1);
            synchronisationControles_ = avant;
            break;
        }
        case ConstructionPanneau::Etape::Pages:
            // What the constructor did to every widget after the build, done
            // to the pages made since, then the pages filled from the session
            // as it stands.
            for (int indice = 0; indice < disposition_->pilesModules->count(); ++indice)
                if (RailOutils::estPageOutil(indice)) commeAuConstructeur(disposition_->pilesModules->widget(indice), this);
            recadrage_->syncCropControlsFromDraft();
            recadrage_->majLibellesFormat();
            correcteur_->reloadHealList();
            correcteur_->syncHealControls();
            correcteur_->majOutilsCorrecteur();
            remplissage_->majEtat();
            historique_->remplirListeHistorique();
            historique_->remplirListeInstantanes();
            annotations_->synchroniserBoutons();
            break;
        case ConstructionPanneau::Etape::Masques:
            // The same for the masks page (the depth, portrait and landscape
            // sections are in it), the Effects tab's atmosphere card marked
            // as the others.
            commeAuConstructeur(disposition_->pilesModules->widget(3), this);
            masques_->reloadMaskList();
            masques_->syncMaskControls();
            pointage().majConsigne();
            profondeurCreative().majEtatProfondeurCreative();
            pe.majActiviteSections();
            break;
        // Each section's rows are followed up as they are made.
        case ConstructionPanneau::Etape::Lignes: break;
        }
    };
    liens.panneau = panneau_.get();
    liens.fenetre = [this] { return window(); };
    liens.vueConstruite = [this] { return vueConstruite_; };
    liens.combosRendentLeFocus = [this](QWidget* hote) { combosRendentLeFocus(hote, this); };
    construction_->poserLiens(std::move(liens));
}

// The tool pages installed in the view's stack, and the presets column.
void DevelopView::installerPagesOutils() {
    DispositionDeveloppement& dispo = *disposition_;
    correcteur_->reprendreOutilCorrecteur();
    // The pages stay hidden until their tool is picked: made after the first
    // frame, their widgets then take this place in the tab order.
    const QPointer<QWidget> avant(window()->previousInFocusChain());
    construction_->poser(ConstructionPanneau::Etape::Pages,
                         construirePagesOutils(dispo, this, {*recadrage_, *correcteur_, *remplissage_, *historique_, *export_}, avant));
    if (!ConstructionPanneau::differee()) terminerPagesOutils();
    // The crop page follows the draft when crop mode opens or closes, and
    // the settings when a photo opens or its settings are replaced.
    connect(recadrage_, &OutilRecadrage::modeChange, this, [this] { recadrage_->syncCropControlsFromDraft(); });
    connect(&session_, &DevelopSession::photoOpened, this, [this] { recadrage_->syncCropControlsFromDraft(); });
    connect(&session_, &DevelopSession::reglagesRemplaces, this, [this] { recadrage_->syncCropControlsFromDraft(); });
    if (dispo.colonnePresets != nullptr) {
        auto* l = static_cast<QVBoxLayout*>(dispo.colonnePresets->layout());
        l->addWidget(presets_->construireEntete());
        const HotePageOutil hote(dispo.colonnePresets);
        l->addWidget(presets_->construirePanneau(qobject_cast<FilmSimPanel*>(dispo.panneauFilmSim)), 1);
        dispo.panneauPresets = presets_->panneauPresets();
    }
}

bool DevelopView::appliquerReglages(const engine::DevelopParams& params, const QString& libelle) {
    return presets_->appliquer(params, libelle);
}

}  // namespace vantorel
