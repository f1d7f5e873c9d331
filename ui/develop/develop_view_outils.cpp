// What the core of the develop view asks of its editing tools, done on what
// exists of them: the pages start empty and each tool fills its own (its
// controls, lists and jobs). Until a tool is there, its refresh has nothing
// to refresh and its job never starts. Also the tools' links to the view and
// the public mode switches the window calls.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_assemblage.h"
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
// The view keeps no selection of its own: asking for a tool goes to the rail's choisir, while
// selectToolUi goes to its montrer. Pick between the two with care, since they enter the rail by
// different doors.
void DevelopView::onToolRailSelected(const QString& demande) { rail_->choisir(demande); }


// QMargins takes left, top, right, bottom. With the floating glass on, the answer is fixed at 10,
// 2, 10, 1. Otherwise the bottom margin depends on the layout: 0 when barreFilmstrip exists, 4
// when it is null.
QMargins DevelopView::margesBandeau() const {
    if (verreflottant::actif()) return {10, 2, 10, 1};
    return {12, 2, 12, disposition_->barreFilmstrip != nullptr ? 0 : 4};
}

// Same two cases as margesBandeau, but here it is the top margin that varies without the floating
// glass: 5 when there is no barreOutils, 0 when there is one.
QMargins DevelopView::margesRangeeHaut() const {
    if (verreflottant::actif()) return {0, 0, 0, 6};
    return {12, disposition_->barreOutils != nullptr ? 0 : 5, 12, 7};
}

// Goes from the wide to the narrow: the tool page, then the section, then the slider that takes
// the focus. False means just that the id is not in the table. Once the page is asked for the
// answer is true, even if the section or the slider can't be found.
bool DevelopView::ouvrirReglage(const QString& id) {
    const reglagesnoms::Equivalent* ligne = nullptr;
    // The first row with this key wins, so a second row with the same key would never be reached.
    for (const reglagesnoms::Equivalent& e : reglagesnoms::equivalents)
        if (id == QString::fromUtf8(e.cle.data(), qsizetype(e.cle.size()))) {
            // e is a reference to the table's own row, so this pointer stays good after the loop
            // ends.
            ligne = &e;
            break;
        }
    if (ligne == nullptr) return false;
    // The table's texts are passed with their length, so they don't need to end in a null
    // character. The page is chosen before the section is searched and opened.
    selectToolUi(QString::fromUtf8(ligne->outil.data(), qsizetype(ligne->outil.size())));
    // A row may stop at the page. An empty section, like an empty label further down, ends the
    // walk as a success.
    if (ligne->section.empty()) return true;
    const QString idSection = QString::fromUtf8(ligne->section.data(), qsizetype(ligne->section.size()));
    // The curve section opens over its contents.
    if (idSection == QLatin1String("edition-courbe")) construction_->avancer(ConstructionPanneau::Etape::Courbe, true);
    // A section can be declared with its rows left for later (sectionDifferee in hoteOutils). They
    // must be there before the search for a SliderRow below, which would otherwise find no row to
    // focus.
    construction_->terminerLignes(idSection);
    // Climbs from the section to the view and opens each collapsible section met on the way, so
    // that one nested in a closed parent ends up visible. If the panel has no such section, w
    // starts null and the loop does nothing.
    for (QWidget* w = panneau_->section(idSection); w != nullptr && w != this; w = w->parentWidget())
        if (auto* section = qobject_cast<CollapsibleSection*>(w)) section->setExpanded(true);
    if (ligne->libelleControle.empty()) return true;
    const QString libelle =
        QString::fromUtf8(ligne->libelleControle.data(), qsizetype(ligne->libelleControle.size()));
    // The contents are found by object name, made of a fixed prefix and the section id: for the
    // curve it is sectionContent-edition-courbe. Renaming that widget elsewhere would silently
    // cost the focus step, as a null result still returns true.
    auto* contenu = findChild<QWidget*>(QStringLiteral("sectionContent-") + idSection);
    if (contenu == nullptr) return true;
    for (SliderRow* r : contenu->findChildren<SliderRow*>()) {
        // The comparison is exact, case and accents included, so the label in the table has to be
        // the text that fullLabel gives.
        if (r->fullLabel() != libelle) continue;
        // The focus goes to the slider inside the row, so that the arrow keys move the value at
        // once. A row without a slider takes the focus itself.
        QWidget* cible = r->findChild<QAbstractSlider*>();
        (cible != nullptr ? cible : static_cast<QWidget*>(r))->setFocus(Qt::OtherFocusReason);
        break;
    }
    return true;
}

ToolRail* DevelopView::railOutils() const { return rail_->rail(); }








// Five conditions must hold together: the heal tool is on, its overlay is switched on, a defect
// mask exists, the before image is not on show and crop mode is off. Losing one of them is enough
// to hide the defects.
bool DevelopView::defectsVisible() const {
    return correcteur_->actif() && calques_->defautsActifs() && !toile_.masqueDefauts().isNull() && !avantApres_->montre() &&
           !recadrage_->actif();
}

// ---- overlays and diagnostics


// ==== Cursor tools and pickers (outils_curseur.h keeps their rules)

OutilsCurseur& DevelopView::outilsCurseur() const { return rail_->curseurs(); }

void DevelopView::pickTargetedColorAt(const QPointF& p) { pipettes_->choisir(OutilPipettes::Sorte::Ciblee, p); }

// ==== The editing tools the canvas input hands events to, and their links

void AssemblageVue::construireOutilsRetouche(DevelopView* vue) {
    // QWidget::update has several overloads, and connect can't choose from the bare name. The
    // empty qOverload picks the one without arguments, which repaints the whole widget.
    const auto repeindre = qOverload<>(&QWidget::update);

    vue->avantApres_ = new OutilAvantApres(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->avantApres_->poserSource({[vue] { return vue->rendus_->base(); }, [vue] { return vue->rendus_->epoqueRefus(); },
                                  [vue] { return vue->session_.ressourcesLiees(); }});
    // recadrage_ is made further down in this function. The lambda reads the member when it is
    // called, not now, so the link can be set here as long as nobody calls it before the crop tool
    // exists.
    vue->avantApres_->poserRecadrage([vue] { return vue->recadrage_->actif(); });
    vue->avantApres_->poserEcran(
        [vue](const QImage& image, const QSize& cible) { return vue->toile_.minifiee(vue->versEcran(image, false), cible); });
    QObject::connect(vue->avantApres_, &OutilAvantApres::repeindre, vue, repeindre);
    QObject::connect(vue->avantApres_, &OutilAvantApres::affichageChange, vue, [vue] {
        vue->chargement_.majZone();
        vue->update();
    });
    // Unlike affichageChange above, this one refreshes the denoise and deblur states and the
    // loading zone without asking for a repaint of the view.
    QObject::connect(vue->avantApres_, &OutilAvantApres::etatChange, vue, [vue] {
        vue->apercusIA_->majEtatDebruitage();
        vue->apercusIA_->majEtatDeflou();
        vue->chargement_.majZone();
    });
    // The loading indicator waits for the before image only while it is asked.
    QObject::connect(vue->avantApres_, &OutilAvantApres::attenteFinie, vue, [vue] { vue->chargement_.majZone(); });
    // messageRendu() gives access to the scheduler's own text, so the assignment replaces the
    // message kept there. Nothing is repainted by this connection.
    QObject::connect(vue->avantApres_, &OutilAvantApres::messageRendu, vue, [vue](const QString& message) { vue->rendus_->messageRendu() = message; });
    QObject::connect(vue->avantApres_, &OutilAvantApres::renduRefuse, vue, &DevelopView::afficherRefusRendu);
    QObject::connect(vue->avantApres_, &OutilAvantApres::reglagesPermutes, vue, [vue] {
        vue->panneau_->montrerReglages();
        vue->scheduleRender();
    });

    vue->pipettes_ = new OutilPipettes(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    // hoteOutils can be handed out although rail_ is not made until construireOutilsCurseur,
    // because its accessors look the tools up when called. A relier that called h.rail() or
    // h.curseurs() straight away would go through a pointer not yet set.
    vue->pipettes_->relier(hoteOutils(vue), *vue->panneau_);
    // The masks' pointing, the pickers and the click designation come first
    // in the canvas order.
    auto* pointage = new OutilPointage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    pointage->relier(hoteOutils(vue));
    // pointage is a local variable here and the view keeps no member for it. Afterwards it is
    // reached through outils_, which is where outilDeType looks for it, so leaving out this line
    // would break that search.
    vue->outils_.ajouter(pointage);
    vue->outils_.ajouter(vue->pipettes_);
    // selectionsIA_ is not made here: it has to exist before this function runs. The same goes for
    // panneau_ and export_, dereferenced in this function, and for masques_ and remplissage_,
    // whose pointers construireOutilsCurseur copies.
    vue->outils_.ajouter(vue->selectionsIA_);

    vue->recadrage_ = new OutilRecadrage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    QObject::connect(vue->recadrage_, &OutilRecadrage::zoomAjusteDemande, vue, [vue] {
        vue->toile_.poserZoom(0, 0.0);
        vue->toile_.arreterPan();
    });
    QObject::connect(vue->recadrage_, &OutilRecadrage::pageDemandee, vue, &DevelopView::selectToolUi);
    QObject::connect(vue->recadrage_, &OutilRecadrage::renduDemande, vue, &DevelopView::scheduleRender);
    QObject::connect(vue->recadrage_, &OutilRecadrage::apercuGesteDemande, vue, &DevelopView::scheduleDragPreview);
    // A crop drag repaints the canvas alone, not the panels around it.
    QObject::connect(vue->recadrage_, &OutilRecadrage::repeindre, vue, [vue] {
        if (vue->recadrage_->partieGlissee() != 0)
            vue->update(vue->zoom_.imageZone());
        else
            vue->update();
    });
    QObject::connect(vue->recadrage_, &OutilRecadrage::modeChange, vue, [vue](bool actif) {
        // A render made for crop mode is never shown after it.
        if (!actif) vue->rendus_->revisions().minimale = vue->rendus_->revisions().demandee;
        emit vue->zoomChange();
    });
    vue->recadrage_->relier(hoteOutils(vue));
    // The cursor goes back to the arrow in both cases, but the straighten button is released just
    // when regle is true and the button exists. setChecked emits toggled if the state changes and
    // never clicked, so code listening to clicked won't run.
    QObject::connect(vue->recadrage_, &OutilRecadrage::outilsDesarmes, vue, [vue](bool regle) {
        if (auto* b = vue->findChild<QAbstractButton*>(QStringLiteral("cropRedresserBtn")); regle && b != nullptr)
            b->setChecked(false);
        vue->setCursor(Qt::ArrowCursor);
    });

    vue->correcteur_ = new OutilCorrecteur(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    QObject::connect(vue->correcteur_, &OutilCorrecteur::pageDemandee, vue, &DevelopView::selectToolUi);
    QObject::connect(vue->correcteur_, &OutilCorrecteur::renduDemande, vue, &DevelopView::scheduleRender);
    QObject::connect(vue->correcteur_, &OutilCorrecteur::apercuGesteDemande, vue, &DevelopView::scheduleDragPreview);
    QObject::connect(vue->correcteur_, &OutilCorrecteur::repeindre, vue, repeindre);
    vue->correcteur_->relier(hoteOutils(vue), *vue->panneau_);

    vue->annotations_ = new OutilAnnotations(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->annotations_->relier(hoteOutils(vue), *vue->export_);
    // Has to stay last: it copies the tool pointers made above, and a tool created after it would
    // reach the rail as whatever its member held at that moment.
    construireOutilsCurseur(vue);
}

void AssemblageVue::construireOutilsCurseur(DevelopView* vue) {
    const OutilsCurseur::Outils outils{.pipettes = vue->pipettes_, .recadrage = vue->recadrage_, .correcteur = vue->correcteur_,
                                       .remplissage = vue->remplissage_, .masques = vue->masques_, .annotations = vue->annotations_,
                                       .selections = vue->selectionsIA_, .toile = &vue->toile_,
                                       .avantApres = vue->avantApres_};
    // rail_ must be set before the next statement, since outilsCurseur() is reached through it.
    // The cursor tools' links, their signal and the rail's own links then follow on the same
    // object.
    vue->rail_ = new RailOutils(outils, vue);
    vue->outilsCurseur().poserLiens({.hote = vue,
                                .zoomeAuDelaAjuste = [vue] { return vue->zoom_.zoomeAuDelaAjuste(); },
                                .entrerRecadrage = [vue] { vue->outilsCurseur().entrerRecadrage(); },
                                .quitterRecadrage = [vue] { vue->leaveCropMode(true); },
                                .terminerPages = [vue] { vue->construction_->avancer(ConstructionPanneau::Etape::Pages, true); },
                                .choisirPage = [vue](const QString& id) { vue->selectToolUi(id); }});
    QObject::connect(&vue->outilsCurseur(), &OutilsCurseur::outilChange, vue, &DevelopView::cursorToolChanged);

    // The rail knows the view through these functions alone for layout, presets and rendering.
    // They read disposition_ at each call, so a change of active module or of page stack is seen
    // without linking again.
    vue->rail_->poserLiens(
        {.hote = vue,
         .terminerConstruction = [vue] { vue->construction_->avancerTout(true); },
         .terminerPages = [vue] { vue->construction_->avancer(ConstructionPanneau::Etape::Pages, true); },
         .presetsCaches =
             [vue] { return vue->disposition_->hotePresets != nullptr && vue->disposition_->hotePresets->isHidden(); },
         .afficherPresets = [vue](bool visible) { vue->afficherColonnePresets(visible); },
         .moduleActif = [vue] { return vue->disposition_->moduleActif; },
         .poserModuleActif = [vue](const QString& id) { vue->disposition_->moduleActif = id; },
         .pages = [vue] { return vue->disposition_->pilesModules; },
         .majEntete = [vue] { vue->majEnteteOnglets(); },
         .geometrieEnCours =
             [vue] {
                 // True while crop mode is on and either the upright computation is running or the
                 // picture on screen is late: with 7 shown and 9 asked for, 7 < 9 means the
                 // geometry is still on its way. Outside crop mode it is false even if renders are
                 // pending.
                 const RevisionsRendu& r = vue->rendus_->revisions();
                 return vue->recadrage_->actif() && (vue->recadrage_->page().uprightEnCours || r.affichee < r.demandee);
             },
         .rendre = [vue] { vue->scheduleRender(); },
         .imageRognee =
             [vue] {
                 // Publishes the image already held by the scheduler again, to the signal's
                 // listeners and to the histogram if there is one. No render is asked for.
                 emit vue->displayImageChanged(vue->rendus_->image());
                 if (vue->disposition_->histogramme != nullptr) vue->disposition_->histogramme->setImage(vue->rendus_->image());
             }});
}

// ---- Crop and straightening


// ---- Masks and gradients


// ---- Heal


// ---- Annotations and presets



// ---- What the opening scenarios set of the view





// ---- The AI selections, cut-out and pointing tools' links

engine::DevelopParams DevelopView::reglagesPourAnalyse(const engine::DevelopParams& reglages) {
    // The namespace is needed: the bare name would find this method first and call itself without
    // end.
    return ai::vue::reglagesPourAnalyse(reglages);
}



// ==== The masks tool's mode switch


// ==== The crop tool's links, its mode, turns and mirrors, and the image rectangle



void DevelopView::leaveCropMode(bool valider) { rail_->quitterRecadrage(valider); }



// Gives the largest rectangle with the image's proportions that fits the free zone, centred in it.
// A 6000 x 4000 image in a 1200 x 900 zone becomes 1200 x 800, placed 50 pixels below the zone's
// top. Small images are enlarged too: 300 x 200 gives the same rectangle.
QRect DevelopView::imageTargetRect(const QSize& taille) const {
    QRect zone = zoom_.zoneLibre();
    // A very small window can leave a free zone of no width or height, or a negative one. Both
    // sides are kept at 1 or more so that the scaling has a real size to aim at.
    zone.setWidth(std::max(zone.width(), 1));
    zone.setHeight(std::max(zone.height(), 1));
    const QSize s = taille.scaled(zone.size(), Qt::KeepAspectRatio);
    // The halves are whole-number divisions, so an odd remainder puts its extra pixel on the right
    // or at the bottom: 101 spare pixels give 50 before the image and 51 after.
    return {zone.left() + (zone.width() - s.width()) / 2, zone.top() + (zone.height() - s.height()) / 2, s.width(),
            s.height()};
}

// ==== The heal tool's links


// The tools made with the view, then those made on first use, bound to it.
OutilDeveloppement& DevelopView::outilDeType(const std::type_info& type) const {
    // typeid compares the exact type, so asking for a base class never finds a derived tool: a new
    // tool type needs a branch of its own here. The tools in this first group are dereferenced
    // without a test and must already have been made.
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
    // The view is not asked for a member here: colour, negative and pointing are searched by type
    // in outils_. The result is dereferenced at once, so they have to be added there before the
    // first request.
    if (type == typeid(OutilCouleur)) return *outils_.trouver<OutilCouleur>();
    if (type == typeid(OutilNegatif)) return *outils_.trouver<OutilNegatif>();
    if (type == typeid(OutilDetourage)) return *detourage_;
    if (type == typeid(OutilPointage)) return *outils_.trouver<OutilPointage>();
    if (type == typeid(OutilProfondeur)) {
        if (profondeur_ != nullptr) return *profondeur_;
        // The method is const so that const callers can fetch a tool, but building one needs a
        // view that can be changed. The member itself is filled through the const this, which is
        // why it has to be mutable.
        auto* vue = const_cast<DevelopView*>(this);
        profondeur_ = new OutilProfondeur(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        // The member is already set when relier runs, so a request for this tool coming back
        // during the linking finds it instead of making a second one. The last link fetches the
        // creative depth tool when called, making it if needed.
        profondeur_->relier(AssemblageVue::hoteOutils(vue), *masques_, *panneau_,
                            [vue] { vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative(); });
        return *profondeur_;
    }
    if (type == typeid(OutilProfondeurCreative)) {
        if (profondeurCreative_ != nullptr) return *profondeurCreative_;
        auto* vue = const_cast<DevelopView*>(this);
        // The depth tool is an argument of this constructor, so asking for creative depth first
        // makes depth too. Until the constructor returns, profondeurCreative_ is still null: a
        // request for creative depth from inside that chain would start building another.
        profondeurCreative_ = new OutilProfondeurCreative(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_},
                                                          outil<OutilProfondeur>(), vue);
        profondeurCreative_->relier(AssemblageVue::hoteOutils(vue), *masques_, *selectionsIA_, *recadrage_, *panneau_);
        return *profondeurCreative_;
    }
    if (type == typeid(OutilPortrait)) {
        if (portrait_ != nullptr) return *portrait_;
        auto* vue = const_cast<DevelopView*>(this);
        portrait_ = new OutilPortrait(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        portrait_->relier(AssemblageVue::hoteOutils(vue), *panneau_);
        return *portrait_;
    }
    if (type == typeid(ElementsPaysage)) {
        if (elementsPaysage_ != nullptr) return *elementsPaysage_;
        auto* vue = const_cast<DevelopView*>(this);
        elementsPaysage_ = new ElementsPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        // The link arms the pointing tool for a landscape element. It finds that tool in outils_
        // at the time of the call, so nothing is looked up while linking.
        elementsPaysage_->relier(AssemblageVue::hoteOutils(vue), *selectionsIA_, *masques_,
                                 [vue] { vue->outil<OutilPointage>().armer(OutilPointage::ElementPaysage); });
        return *elementsPaysage_;
    }
    if (type == typeid(OutilPaysage)) {
        if (paysage_ != nullptr) return *paysage_;
        auto* vue = const_cast<DevelopView*>(this);
        paysage_ = new OutilPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
        // The last link goes to ElementsPaysage through outil, so the first call to it also makes
        // that tool if nobody has asked for it.
        paysage_->relier(AssemblageVue::hoteOutils(vue), *selectionsIA_, *masques_, [vue] { vue->outil<ElementsPaysage>().installerModelePaysage(); });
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
        // This lambda returns a copy of the flag, since its return type is deduced as bool. The
        // automatic tool can read the flag but not change it, unlike the tools linked by
        // hoteOutils, which get a reference.
        l.synchronisation = [vue] { return vue->synchronisationControles_; };
        l.hote = [vue]() -> QWidget* { return vue; };
        l.infobulleBase = [vue] { vue->rafraichirInfobulleBase(); };
        automatique_->poserLiens(std::move(l));
        // The connections sit in the branch that creates the tool, after the early return, so they
        // are made once. Moving them above that return would repeat them at every request, and
        // each signal would then be handled several times.
        connect(automatique_, &OutilAuto::messageModeAuto, vue, &DevelopView::messageModeAuto);
        connect(automatique_, &OutilAuto::referenceAutoCalee, vue, &DevelopView::referenceAutoCalee);
        connect(automatique_, &OutilAuto::renduDemande, vue, &DevelopView::scheduleRender);
        connect(automatique_, &OutilAuto::repeindre, vue, qOverload<>(&QWidget::update));
        return *automatique_;
    }
    // Reached when no branch matches the type. qFatal ends the program, so there is no reference
    // to return after it. The name printed is the compiler's own and may not read like the class
    // name.
    qFatal("DevelopView: no tool of type %s", type.name());
}

// ==== The automatic edits the window starts

bool DevelopView::modeAutoEnCours() const { return automatique_ != nullptr && automatique_->modeAutoEnCours(); }
// Reads the pointer instead of calling outil, which would make the tool just to answer the
// question. With no automatic tool yet, nothing can be running and the answer is false.
bool DevelopView::autoEnCours() const { return automatique_ != nullptr && automatique_->autoEnCours(); }
bool DevelopView::calageAutoEnCours() const { return automatique_ != nullptr && automatique_->calageEnCours(); }


// Builds the set of functions through which a tool reaches the view and the other tools. They
// capture the view's pointer, so the view must outlive whoever keeps the set. Returning it by
// value gives each caller its own copy.
HoteOutils AssemblageVue::hoteOutils(DevelopView* vue) {
    HoteOutils h;
    h.vue = vue;
    h.editer = [vue] { vue->onParamsEdited(); };
    // The written return type matters: without it the lambda would return a copy, and a tool
    // setting the flag to mute its controls' signals would change nothing in the view.
    h.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    h.terminerConstruction = [vue] { vue->construction_->avancerTout(true); };
    h.terminerPages = [vue] { vue->construction_->avancer(ConstructionPanneau::Etape::Pages, true); };
    h.ressourcesLiees = [vue] { return vue->session_.ressourcesLiees(); };
    h.choisirOutil = [vue](const QString& id) { vue->onToolRailSelected(id); };
    h.moduleActif = [vue] { return vue->disposition_->moduleActif; };
    h.photosChoisies = [vue] { return vue->filmstripSelectedIds(); };
    h.curseurRepos = [vue] { vue->outilsCurseur().curseurRepos(); };
    h.reglagesEffectifs = [vue] { return vue->effectiveRenderParams(); };
    // The point is converted with the geometry of the settings in effect for rendering, read anew
    // at each call. The settings object lives until the end of the whole expression, so passing a
    // part of it is fine.
    h.pointBase = [vue](const QPointF& p, double* x, double* y) {
        return vue->zoom_.pointBase(p, vue->effectiveRenderParams().geometry, x, y);
    };
    h.marquerCalcul = [vue](QPushButton* bouton, bool occupe) { vue->marquerBoutonCalcul(bouton, occupe); };
    h.rectImage = [vue](QSize taille) { return vue->imageTargetRect(taille); };
    h.montreAvant = [vue] { return vue->avantApres_->montre(); };
    h.refuserRendu = [vue](const std::string& raison) { vue->afficherRefusRendu(raison); };
    h.terminerLignes = [vue](const QString& id) { vue->construction_->terminerLignes(id); };
    h.lignesASynchroniser = [vue](const QString& id) { vue->construction_->lignesASynchroniser(id); };
    h.histogramme = [vue] { return vue->disposition_->histogramme; };
    // Declares a section whose rows come later: construire makes them and apres follows. Both are
    // taken by value and moved on, so they must own what they capture or point to things that live
    // as long as the view. terminerLignes with the same id forces the rows out early.
    h.sectionDifferee = [vue](const QString& id, std::function<QList<QWidget*>()> construire,
                               std::function<void()> apres, QWidget* avant) {
        vue->construction_->sectionAuxLignes(id, std::move(construire), std::move(apres), avant);
    };
    h.zoom = &vue->zoom_;
    // Unlike the functions around it, this pointer is read right now. calques_ must therefore be
    // set before the first call to hoteOutils, and replacing it later would leave the linked tools
    // with the old one.
    h.calques = vue->calques_.get();
    h.curseurs = [vue]() -> OutilsCurseur& { return vue->outilsCurseur(); };
    h.rail = [vue]() -> RailOutils& { return *vue->rail_; };
    h.masques = [vue]() -> OutilMasques& { return *vue->masques_; };
    h.recadrage = [vue]() -> OutilRecadrage& { return *vue->recadrage_; };
    h.correcteur = [vue]() -> OutilCorrecteur& { return *vue->correcteur_; };
    h.remplissage = [vue]() -> OutilRemplissageGeneratif& { return *vue->remplissage_; };
    h.pipettes = [vue]() -> OutilPipettes& { return *vue->pipettes_; };
    // Two kinds of accessor are mixed here. Those that dereference a member need the tool to be
    // made already, while those that go through outil search outils_ or, for depth, portrait and
    // landscape, make the tool at the first call.
    h.couleur = [vue]() -> OutilCouleur& { return vue->outil<OutilCouleur>(); };
    h.negatif = [vue]() -> OutilNegatif& { return vue->outil<OutilNegatif>(); };
    h.balanceBlancs = [vue]() -> OutilBalanceBlancs& { return *vue->balanceBlancs_; };
    h.optique = [vue]() -> OutilOptique& { return *vue->optique_; };
    h.aides = [vue]() -> OutilAidesAffichage& { return *vue->aides_; };
    h.annotations = [vue]() -> OutilAnnotations& { return *vue->annotations_; };
    h.apercusIA = [vue]() -> OutilApercusIA& { return *vue->apercusIA_; };
    h.avantApres = [vue]() -> OutilAvantApres& { return *vue->avantApres_; };
    h.selections = [vue]() -> OutilSelectionsIA& { return *vue->selectionsIA_; };
    h.detourage = [vue]() -> OutilDetourage& { return *vue->detourage_; };
    h.pointage = [vue]() -> OutilPointage& { return vue->outil<OutilPointage>(); };
    h.elementsPaysage = [vue]() -> ElementsPaysage& { return vue->outil<ElementsPaysage>(); };
    h.profondeur = [vue]() -> OutilProfondeur& { return vue->outil<OutilProfondeur>(); };
    // Returns the pointer as it is, null as long as the tool has not been made. Use this one, or
    // paysageFait, to ask whether the tool exists: profondeur() would make it.
    h.profondeurFaite = [vue] { return vue->profondeur_; };
    h.profondeurCreative = [vue]() -> OutilProfondeurCreative& { return vue->outil<OutilProfondeurCreative>(); };
    h.portrait = [vue]() -> OutilPortrait& { return vue->outil<OutilPortrait>(); };
    h.paysage = [vue]() -> OutilPaysage& { return vue->outil<OutilPaysage>(); };
    h.paysageFait = [vue] { return vue->paysage_; };
    return h;
}

// The depth, creative depth, portrait and landscape tools, made and linked on
// first use.
void DevelopView::declarerZonesIA() {
    selectionsIA_->declarerTableZones();
    // Makes the depth tool if nobody has asked for it yet, so from here on profondeurFaite no
    // longer returns null.
    outil<OutilProfondeur>().declarerVueProfondeur();
    // Comes last, once both tools have made their declarations, so that the update takes them all
    // in.
    selectionsIA_->majZonesCurseurs();
}

}  // namespace vantorel
