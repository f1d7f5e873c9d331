// What the core of the develop view asks of its editing tools, done on what
// exists of them: the pages start empty and each tool fills its own (its
// controls, lists and jobs). Until a tool is there, its refresh has nothing
// to refresh and its job never starts. Also the tools' links to the view and
// the public mode switches the window calls.

#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/profondeur/sections_profondeur.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/shell/commands/reglages_noms.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>

#include "catalog/catalog.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include <array>
#include <functional>

#include "ui/develop/options_developpement.h"
#include <QAbstractButton>
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ai/vue/reglages_analyse.h"
#include "ui/develop/tools/masques/composition_masques.h"
#include <algorithm>
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/tools/auto/outil_auto.h"

namespace vantorel {

// ---- Tool pages and tool selection

void DevelopView::selectToolUi(const QString& id) { rail_->montrer(id); }
void DevelopView::terminerTransitionGeometrieSiPrete() { rail_->terminerTransitionSiPrete(); }
const QString& DevelopView::outilEnAttente() const { return rail_->enAttente(); }
void DevelopView::onToolRailSelected(const QString& demande) { rail_->choisir(demande); }


QMargins DevelopView::margesBandeau() const {
    if (verreflottant::actif()) return {10, 2, 10, 1};
    return {12, 2, 12, disposition_->barreFilmstrip != nullptr ? 0 : 4};
}

QMargins DevelopView::margesRangeeHaut() const {
    if (verreflottant::actif()) return {0, 0, 0, 6};
    return {12, disposition_->barreOutils != nullptr ? 0 : 5, 12, 7};
}

bool DevelopView::ouvrirReglage(const QString& id) {
    const reglagesnoms::Equivalent* ligne = nullptr;
    for (const reglagesnoms::Equivalent& e : reglagesnoms::equivalents)
        if (id == QString::fromUtf8(e.cle.data(), qsizetype(e.cle.size()))) {
            ligne = &e;
            break;
        }
    if (ligne == nullptr) return false;
    selectToolUi(QString::fromUtf8(ligne->outil.data(), qsizetype(ligne->outil.size())));
    if (ligne->section.empty()) return true;
    const QString idSection = QString::fromUtf8(ligne->section.data(), qsizetype(ligne->section.size()));
    // The curve section opens over its contents.
    if (idSection == QLatin1String("edition-courbe")) construction_->avancer(ConstructionPanneau::Etape::Courbe, true);
    construction_->terminerLignes(idSection);
    for (QWidget* w = panneau_->section(idSection); w != nullptr && w != this; w = w->parentWidget())
        if (auto* section = qobject_cast<CollapsibleSection*>(w)) section->setExpanded(true);
    if (ligne->libelleControle.empty()) return true;
    const QString libelle =
        QString::fromUtf8(ligne->libelleControle.data(), qsizetype(ligne->libelleControle.size()));
    auto* contenu = findChild<QWidget*>(QStringLiteral("sectionContent-") + idSection);
    if (contenu == nullptr) return true;
    for (SliderRow* r : contenu->findChildren<SliderRow*>()) {
        if (r->fullLabel() != libelle) continue;
        QWidget* cible = r->findChild<QAbstractSlider*>();
        (cible != nullptr ? cible : static_cast<QWidget*>(r))->setFocus(Qt::OtherFocusReason);
        break;
    }
    return true;
}

ToolRail* DevelopView::railOutils() const { return rail_->rail(); }








bool DevelopView::defectsVisible() const {
    return correcteur_->actif() && calques_->defautsActifs() && !toile_.masqueDefauts().isNull() && !avantApres_->montre() &&
           !recadrage_->actif();
}

// ---- overlays and diagnostics


// ==== Cursor tools and pickers (outils_curseur.h keeps their rules)

OutilsCurseur& DevelopView::outilsCurseur() const { return rail_->curseurs(); }

void DevelopView::pickTargetedColorAt(const QPointF& p) { pipettes_->choisir(OutilPipettes::Sorte::Ciblee, p); }

// ==== The editing tools the canvas input hands events to, and their links

void DevelopView::construireOutilsRetouche() {
    const auto repeindre = qOverload<>(&QWidget::update);

    avantApres_ = new OutilAvantApres(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    avantApres_->poserSource({[this] { return rendus_->base(); }, [this] { return rendus_->epoqueRefus(); },
                              [this] { return session_.ressourcesLiees(); }});
    avantApres_->poserRecadrage([this] { return recadrage_->actif(); });
    avantApres_->poserEcran(
        [this](const QImage& image, const QSize& cible) { return toile_.minifiee(versEcran(image, false), cible); });
    connect(avantApres_, &OutilAvantApres::repeindre, this, repeindre);
    connect(avantApres_, &OutilAvantApres::affichageChange, this, [this] {
        chargement_.majZone();
        update();
    });
    connect(avantApres_, &OutilAvantApres::etatChange, this, [this] {
        apercusIA_->majEtatDebruitage();
        apercusIA_->majEtatDeflou();
        chargement_.majZone();
    });
    // The loading indicator waits for the before image only while it is asked.
    connect(avantApres_, &OutilAvantApres::attenteFinie, this, [this] { chargement_.majZone(); });
    connect(avantApres_, &OutilAvantApres::messageRendu, this, [this](const QString& message) { rendus_->messageRendu() = message; });
    connect(avantApres_, &OutilAvantApres::renduRefuse, this, &DevelopView::afficherRefusRendu);
    connect(avantApres_, &OutilAvantApres::reglagesPermutes, this, [this] {
        panneau_->montrerReglages();
        scheduleRender();
    });

    pipettes_ = new OutilPipettes(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    pipettes_->relier(hoteOutils(), *panneau_);
    // The masks' pointing, the pickers and the click designation come first
    // in the canvas order.
    auto* pointage = new OutilPointage(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    pointage->relier(hoteOutils());
    outils_.ajouter(pointage);
    outils_.ajouter(pipettes_);
    outils_.ajouter(selectionsIA_);

    recadrage_ = new OutilRecadrage(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    connect(recadrage_, &OutilRecadrage::zoomAjusteDemande, this, [this] {
        toile_.poserZoom(0, 0.0);
        toile_.arreterPan();
    });
    connect(recadrage_, &OutilRecadrage::pageDemandee, this, &DevelopView::selectToolUi);
    connect(recadrage_, &OutilRecadrage::renduDemande, this, &DevelopView::scheduleRender);
    connect(recadrage_, &OutilRecadrage::apercuGesteDemande, this, &DevelopView::scheduleDragPreview);
    // A crop drag repaints the canvas alone, not the panels around it.
    connect(recadrage_, &OutilRecadrage::repeindre, this, [this] {
        if (recadrage_->partieGlissee() != 0)
            update(zoom_.imageZone());
        else
            update();
    });
    connect(recadrage_, &OutilRecadrage::modeChange, this, [this](bool actif) {
        // A render made for crop mode is never shown after it.
        if (!actif) rendus_->revisions().minimale = rendus_->revisions().demandee;
        emit zoomChange();
    });
    recadrage_->relier(hoteOutils());
    connect(recadrage_, &OutilRecadrage::outilsDesarmes, this, [this](bool regle) {
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("cropRedresserBtn")); regle && b != nullptr)
            b->setChecked(false);
        setCursor(Qt::ArrowCursor);
    });

    correcteur_ = new OutilCorrecteur(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    connect(correcteur_, &OutilCorrecteur::pageDemandee, this, &DevelopView::selectToolUi);
    connect(correcteur_, &OutilCorrecteur::renduDemande, this, &DevelopView::scheduleRender);
    connect(correcteur_, &OutilCorrecteur::apercuGesteDemande, this, &DevelopView::scheduleDragPreview);
    connect(correcteur_, &OutilCorrecteur::repeindre, this, repeindre);
    correcteur_->relier(hoteOutils(), *panneau_);

    annotations_ = new OutilAnnotations(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    annotations_->relier(hoteOutils(), *export_);
    construireOutilsCurseur();
}

void DevelopView::construireOutilsCurseur() {
    const OutilsCurseur::Outils outils{.pipettes = pipettes_, .recadrage = recadrage_, .correcteur = correcteur_,
                                       .remplissage = remplissage_, .masques = masques_, .annotations = annotations_,
                                       .selections = selectionsIA_, .toile = &toile_,
                                       .avantApres = avantApres_};
    rail_ = new RailOutils(outils, this);
    outilsCurseur().poserLiens({.hote = this,
                                .zoomeAuDelaAjuste = [this] { return zoom_.zoomeAuDelaAjuste(); },
                                .entrerRecadrage = [this] { outilsCurseur().entrerRecadrage(); },
                                .quitterRecadrage = [this] { leaveCropMode(true); },
                                .terminerPages = [this] { construction_->avancer(ConstructionPanneau::Etape::Pages, true); },
                                .choisirPage = [this](const QString& id) { selectToolUi(id); }});
    connect(&outilsCurseur(), &OutilsCurseur::outilChange, this, &DevelopView::cursorToolChanged);

    rail_->poserLiens(
        {.hote = this,
         .terminerConstruction = [this] { construction_->avancerTout(true); },
         .terminerPages = [this] { construction_->avancer(ConstructionPanneau::Etape::Pages, true); },
         .presetsCaches =
             [this] { return disposition_->hotePresets != nullptr && disposition_->hotePresets->isHidden(); },
         .afficherPresets = [this](bool visible) { afficherColonnePresets(visible); },
         .moduleActif = [this] { return disposition_->moduleActif; },
         .poserModuleActif = [this](const QString& id) { disposition_->moduleActif = id; },
         .pages = [this] { return disposition_->pilesModules; },
         .majEntete = [this] { majEnteteOnglets(); },
         .geometrieEnCours =
             [this] {
                 const RevisionsRendu& r = rendus_->revisions();
                 return recadrage_->actif() && (recadrage_->page().uprightEnCours || r.affichee < r.demandee);
             },
         .rendre = [this] { scheduleRender(); },
         .imageRognee =
             [this] {
                 emit displayImageChanged(rendus_->image());
                 if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(rendus_->image());
             }});
}

// ---- Crop and straightening


// ---- Masks and gradients


// ---- Heal


// ---- Annotations and presets



// ---- What the opening scenarios set of the view





// ---- The AI selections, cut-out and pointing tools' links

engine::DevelopParams DevelopView::reglagesPourAnalyse(const engine::DevelopParams& reglages) {
    return ai::vue::reglagesPourAnalyse(reglages);
}



// ==== The masks tool's mode switch


// ==== The crop tool's links, its mode, turns and mirrors, and the image rectangle



void DevelopView::leaveCropMode(bool valider) { rail_->quitterRecadrage(valider); }



QRect DevelopView::imageTargetRect(const QSize& taille) const {
    QRect zone = zoom_.zoneLibre();
    zone.setWidth(std::max(zone.width(), 1));
    zone.setHeight(std::max(zone.height(), 1));
    const QSize s = taille.scaled(zone.size(), Qt::KeepAspectRatio);
    return {zone.left() + (zone.width() - s.width()) / 2, zone.top() + (zone.height() - s.height()) / 2, s.width(),
            s.height()};
}

// ==== The heal tool's links


// The tools made with the view, then those made on first use, bound to it.
OutilDeveloppement& DevelopView::outilDeType(const std::type_info& type) const {
    if (type == typeid(OutilHistorique)) return *historique_;
    if (type == typeid(OutilMasques)) return *masques_;
    if (type == typeid(OutilRemplissageGeneratif)) return *remplissage_;
    if (type == typeid(OutilSelectionsIA)) return *selectionsIA_;
    if (type == typeid(OutilApercusIA)) return *apercusIA_;
    if (type == typeid(OutilPresets)) return *presets_;
    if (type == typeid(OutilExport)) return *export_;
    if (type == typeid(OutilBalanceBlancs)) return *balanceBlancs_;
    if (type == typeid(OutilAvantApres)) return *avantApres_;
    if (type == typeid(OutilEpreuvage)) return *epreuvage_;
    if (type == typeid(OutilAidesAffichage)) return *aides_;
    if (type == typeid(OutilPipettes)) return *pipettes_;
    if (type == typeid(OutilRecadrage)) return *recadrage_;
    if (type == typeid(OutilCorrecteur)) return *correcteur_;
    if (type == typeid(OutilAnnotations)) return *annotations_;
    if (type == typeid(OutilOptique)) return *optique_;
    if (type == typeid(OutilDetail)) return *detail_;
    if (type == typeid(OutilCouleur)) return *outils_.trouver<OutilCouleur>();
    if (type == typeid(OutilNegatif)) return *outils_.trouver<OutilNegatif>();
    if (type == typeid(OutilDetourage)) return *detourage_;
    if (type == typeid(OutilPointage)) return *outils_.trouver<OutilPointage>();
    if (type == typeid(OutilProfondeur)) {
        if (profondeur_ != nullptr) return *profondeur_;
        auto* vue = const_cast<DevelopView*>(this);
        profondeur_ = new OutilProfondeur(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        profondeur_->relier(vue->hoteOutils(), *masques_, *panneau_,
                            [vue] { vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative(); });
        return *profondeur_;
    }
    if (type == typeid(OutilProfondeurCreative)) {
        if (profondeurCreative_ != nullptr) return *profondeurCreative_;
        auto* vue = const_cast<DevelopView*>(this);
        profondeurCreative_ = new OutilProfondeurCreative(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_},
                                                          outil<OutilProfondeur>(), vue);
        profondeurCreative_->relier(vue->hoteOutils(), *masques_, *selectionsIA_, *recadrage_, *panneau_);
        return *profondeurCreative_;
    }
    if (type == typeid(OutilPortrait)) {
        if (portrait_ != nullptr) return *portrait_;
        auto* vue = const_cast<DevelopView*>(this);
        portrait_ = new OutilPortrait(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        portrait_->relier(vue->hoteOutils(), *panneau_);
        return *portrait_;
    }
    if (type == typeid(ElementsPaysage)) {
        if (elementsPaysage_ != nullptr) return *elementsPaysage_;
        auto* vue = const_cast<DevelopView*>(this);
        elementsPaysage_ = new ElementsPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        elementsPaysage_->relier(vue->hoteOutils(), *selectionsIA_, *masques_,
                                 [vue] { vue->outil<OutilPointage>().armer(OutilPointage::ElementPaysage); });
        return *elementsPaysage_;
    }
    if (type == typeid(OutilPaysage)) {
        if (paysage_ != nullptr) return *paysage_;
        auto* vue = const_cast<DevelopView*>(this);
        paysage_ = new OutilPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        paysage_->relier(vue->hoteOutils(), *selectionsIA_, *masques_, [vue] { vue->outil<ElementsPaysage>().installerModelePaysage(); });
        return *paysage_;
    }
    if (type == typeid(OutilAuto)) {
        if (automatique_ != nullptr) return *automatique_;
        auto* vue = const_cast<DevelopView*>(this);
        automatique_ = new OutilAuto(ContexteOutil{vue->session_, rendus_.get(), &vue->toile_}, vue);
        OutilAuto::Liens l;
        l.reglagesRemplaces = [vue] {
            vue->panneauEdition().montrerReglages();
            vue->panneauEdition().lireReglages();
        };
        l.synchronisation = [vue] { return vue->synchronisationControles_; };
        l.hote = [vue]() -> QWidget* { return vue; };
        l.infobulleBase = [vue] { vue->rafraichirInfobulleBase(); };
        automatique_->poserLiens(std::move(l));
        connect(automatique_, &OutilAuto::messageModeAuto, vue, &DevelopView::messageModeAuto);
        connect(automatique_, &OutilAuto::referenceAutoCalee, vue, &DevelopView::referenceAutoCalee);
        connect(automatique_, &OutilAuto::renduDemande, vue, &DevelopView::scheduleRender);
        connect(automatique_, &OutilAuto::repeindre, vue, qOverload<>(&QWidget::update));
        return *automatique_;
    }
    qFatal("DevelopView: no tool of type %s", type.name());
}

// ==== The automatic edits the window starts

bool DevelopView::modeAutoEnCours() const { return automatique_ != nullptr && automatique_->modeAutoEnCours(); }
bool DevelopView::autoEnCours() const { return automatique_ != nullptr && automatique_->autoEnCours(); }
bool DevelopView::calageAutoEnCours() const { return automatique_ != nullptr && automatique_->calageEnCours(); }


HoteOutils DevelopView::hoteOutils() {
    HoteOutils h;
    h.vue = this;
    h.editer = [this] { onParamsEdited(); };
    h.synchronisation = [this]() -> bool& { return synchronisationControles_; };
    h.terminerConstruction = [this] { construction_->avancerTout(true); };
    h.terminerPages = [this] { construction_->avancer(ConstructionPanneau::Etape::Pages, true); };
    h.ressourcesLiees = [this] { return session_.ressourcesLiees(); };
    h.choisirOutil = [this](const QString& id) { onToolRailSelected(id); };
    h.moduleActif = [this] { return disposition_->moduleActif; };
    h.photosChoisies = [this] { return filmstripSelectedIds(); };
    h.curseurRepos = [this] { outilsCurseur().curseurRepos(); };
    h.reglagesEffectifs = [this] { return effectiveRenderParams(); };
    h.pointBase = [this](const QPointF& p, double* x, double* y) {
        return zoom_.pointBase(p, effectiveRenderParams().geometry, x, y);
    };
    h.marquerCalcul = [this](QPushButton* bouton, bool occupe) { marquerBoutonCalcul(bouton, occupe); };
    h.rectImage = [this](QSize taille) { return imageTargetRect(taille); };
    h.montreAvant = [this] { return avantApres_->montre(); };
    h.refuserRendu = [this](const std::string& raison) { afficherRefusRendu(raison); };
    h.terminerLignes = [this](const QString& id) { construction_->terminerLignes(id); };
    h.lignesASynchroniser = [this](const QString& id) { construction_->lignesASynchroniser(id); };
    h.histogramme = [this] { return disposition_->histogramme; };
    h.sectionDifferee = [this](const QString& id, std::function<QList<QWidget*>()> construire,
                               std::function<void()> apres, QWidget* avant) {
        construction_->sectionAuxLignes(id, std::move(construire), std::move(apres), avant);
    };
    h.zoom = &zoom_;
    h.calques = calques_.get();
    h.curseurs = [this]() -> OutilsCurseur& { return outilsCurseur(); };
    h.rail = [this]() -> RailOutils& { return *rail_; };
    h.masques = [this]() -> OutilMasques& { return *masques_; };
    h.recadrage = [this]() -> OutilRecadrage& { return *recadrage_; };
    h.correcteur = [this]() -> OutilCorrecteur& { return *correcteur_; };
    h.remplissage = [this]() -> OutilRemplissageGeneratif& { return *remplissage_; };
    h.pipettes = [this]() -> OutilPipettes& { return *pipettes_; };
    h.couleur = [this]() -> OutilCouleur& { return outil<OutilCouleur>(); };
    h.negatif = [this]() -> OutilNegatif& { return outil<OutilNegatif>(); };
    h.balanceBlancs = [this]() -> OutilBalanceBlancs& { return *balanceBlancs_; };
    h.optique = [this]() -> OutilOptique& { return *optique_; };
    h.aides = [this]() -> OutilAidesAffichage& { return *aides_; };
    h.annotations = [this]() -> OutilAnnotations& { return *annotations_; };
    h.apercusIA = [this]() -> OutilApercusIA& { return *apercusIA_; };
    h.avantApres = [this]() -> OutilAvantApres& { return *avantApres_; };
    h.selections = [this]() -> OutilSelectionsIA& { return *selectionsIA_; };
    h.detourage = [this]() -> OutilDetourage& { return *detourage_; };
    h.pointage = [this]() -> OutilPointage& { return outil<OutilPointage>(); };
    h.elementsPaysage = [this]() -> ElementsPaysage& { return outil<ElementsPaysage>(); };
    h.profondeur = [this]() -> OutilProfondeur& { return outil<OutilProfondeur>(); };
    h.profondeurFaite = [this] { return profondeur_; };
    h.profondeurCreative = [this]() -> OutilProfondeurCreative& { return outil<OutilProfondeurCreative>(); };
    h.portrait = [this]() -> OutilPortrait& { return outil<OutilPortrait>(); };
    h.paysage = [this]() -> OutilPaysage& { return outil<OutilPaysage>(); };
    h.paysageFait = [this] { return paysage_; };
    return h;
}

// The depth, creative depth, portrait and landscape tools, made and linked on
// first use.
void DevelopView::declarerZonesIA() {
    selectionsIA_->declarerTableZones();
    outil<OutilProfondeur>().declarerVueProfondeur();
    selectionsIA_->majZonesCurseurs();
}

}  // namespace vantorel
