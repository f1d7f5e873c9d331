// What the core of the develop view asks of its editing tools, done on what
// exists of them: the pages start empty and each tool fills its own (its
// controls, lists and jobs). Until a tool is there, its refresh has nothing
// to refresh and its job never starts.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"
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
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include <array>
#include <functional>

namespace vantorel {

void DevelopView::flushPendingCommits() {
    for (SliderRow* ligne : findChildren<SliderRow*>()) ligne->flushPendingCommit();
}

void DevelopView::cancelPendingCommits() {
    for (SliderRow* ligne : findChildren<SliderRow*>()) ligne->cancelPendingCommit();
}

// ---- Tool pages and tool selection

int DevelopView::pageForTool(const QString& id) const {
    static const std::pair<const char*, int> pages[] = {{"crop", 1},    {"heal", 2},    {"genfill", 2},
                                                         {"masks", 3},   {"history", 4}, {"presets", 5},
                                                         {"export", 6},  {"annotations", 6}};
    for (const auto& [outil, page] : pages)
        if (id == QLatin1String(outil)) return page;
    return 0;
}

void DevelopView::selectToolUi(const QString& id) {
    DispositionDeveloppement& dispo = *disposition_;
    if (const int page = pageForTool(id); page == 3)
        terminerConstruction();
    else if (estPageOutil(page))
        terminerPagesOutils();
    if (id == QLatin1String("presets")) {
        afficherColonnePresets(true);
        return;
    }
    dispo.moduleActif = id;
    if (panneau_->rail != nullptr)
        panneau_->rail->setActive(id == QLatin1String("genfill") ? QStringLiteral("heal") : id);
    if (dispo.pilesModules != nullptr) dispo.pilesModules->setCurrentIndex(pageForTool(id));
    majEnteteOnglets();
}

bool DevelopView::transitionGeometrieEnCours() const {
    const RevisionsRendu& r = rendus_->revisions();
    return recadrage_->actif() && (recadrage_->page().uprightEnCours || r.affichee < r.demandee);
}

void DevelopView::terminerTransitionGeometrieSiPrete() {
    PanneauEdition& pe = *panneau_;
    if (pe.outilEnAttente.isEmpty() || transitionGeometrieEnCours()) return;
    const QString outil = pe.outilEnAttente;
    const quint64 demande = pe.demandesOutil;
    const quint64 generation = session_.photoGen();
    QTimer::singleShot(0, this, [this, outil, demande, generation] {
        PanneauEdition& p = *panneau_;
        if (p.outilEnAttente != outil || p.demandesOutil != demande || session_.photoGen() != generation ||
            !recadrage_->actif())
            return;
        p.outilEnAttente.clear();
        onToolRailSelected(outil);
    });
}

const QString& DevelopView::outilEnAttente() const { return panneau_->outilEnAttente; }

void DevelopView::onToolRailSelected(const QString& demande) {
    PanneauEdition& pe = *panneau_;
    const QString outil = demande == QLatin1String("annotations") ? QStringLiteral("export") : demande;
    if (estPageOutil(pageForTool(outil))) terminerPagesOutils();
    if (outil == QLatin1String("crop")) {
        pe.outilEnAttente.clear();
        ++pe.demandesOutil;
    } else if (outil == QLatin1String("presets")) {
        afficherColonnePresets(disposition_->hotePresets != nullptr && disposition_->hotePresets->isHidden());
        if (pe.rail != nullptr) pe.rail->setActive(disposition_->moduleActif);
        return;
    } else if (transitionGeometrieEnCours()) {
        pe.outilEnAttente = outil;
        ++pe.demandesOutil;
        return;
    }
    if (toile_.outilMain()) quitterModeMain();
    if (annotations_->actif() && outil != QLatin1String("export")) leaveAnnotMode(true);
    if (outil == QLatin1String("crop")) {
        if (recadrage_->actif())
            selectToolUi(outil);
        else
            enterCropMode();
    } else if (outil == QLatin1String("heal")) {
        if (correcteur_->actif())
            selectToolUi(outil);
        else if (remplissage_->actif())
            enterHealMode();
        else
            ouvrirCorrecteur();
    } else if (outil == QLatin1String("genfill")) {
        if (remplissage_->actif())
            selectToolUi(outil);
        else
            remplissage_->entrer();
    } else if (outil == QLatin1String("masks")) {
        leaveCropMode(true);
        if (correcteur_->actif()) leaveHealMode();
        if (remplissage_->actif()) remplissage_->sortir();
        const int sel = masques_->selectionne();
        if (sel >= 0 && sel < int(session_.params().masks.size())) masques_->poserModeActif(true);
        selectToolUi(outil);
        announceCursorTool();
        update();
    } else {
        if (pipettes_->blancs()) toggleWbPicker();
        leaveCropMode(true);
        if (correcteur_->actif()) leaveHealMode();
        if (remplissage_->actif()) remplissage_->sortir();
        if (masques_->modeActif()) leaveMaskMode();
        selectToolUi(outil);
        if (outil == QLatin1String("export"))
            if (auto* s = findChild<CollapsibleSection*>(QStringLiteral("exportSectionAnnotations"));
                s != nullptr && s->isExpanded())
                enterAnnotMode();
        update();
    }
}

void DevelopView::basculerColonnePresets() { onToolRailSelected(QStringLiteral("presets")); }

void DevelopView::quitterModeMain() {
    if (!toile_.outilMain()) return;
    toile_.poserOutilMain(false);
    curseurRepos();
}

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
    if (idSection == QLatin1String("edition-courbe")) terminerContenusCourbe();
    terminerLignesDifferees(idSection);
    for (QWidget* w = sectionWidget(idSection); w != nullptr && w != this; w = w->parentWidget())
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

ToolRail* DevelopView::railOutils() const { return panneau_->rail; }

void DevelopView::installerRailOutils() {
    DispositionDeveloppement& dispo = *disposition_;
    PanneauEdition& pe = *panneau_;
    const std::tuple<const char*, QString, const char*, ToolRail::Icon> outils[] = {
        {"presets", tr("Presets"), "", ToolRail::Presets},   {"edit", tr("Édition"), "E", ToolRail::Edit},
        {"crop", tr("Recadrage"), "R", ToolRail::Crop},      {"heal", tr("Correcteur"), "H", ToolRail::Heal},
        {"masks", tr("Masques"), "K", ToolRail::Masks},      {"history", tr("Historique"), "", ToolRail::History},
        {"export", tr("Exporter"), "A", ToolRail::Export}};
    QList<ToolRail::Tool> liste;
    for (const QString& id : ordreRail())
        for (const auto& [outil, libelle, touche, icone] : outils)
            if (id == QLatin1String(outil)) liste.append({id, libelle, QString::fromLatin1(touche), icone});
    pe.rail = new ToolRail(dispo.panneauDev);
    pe.rail->setObjectName(QStringLiteral("barreModules"));
    pe.rail->setHorizontal(true);
    pe.rail->setTools(liste);
    pe.rail->setActive(dispo.moduleActif);
    connect(pe.rail, &ToolRail::toolSelected, this, &DevelopView::onToolRailSelected);
    connect(pe.rail, &ToolRail::orderChanged, this,
            [](const QStringList& ids) { QSettings().setValue(QStringLiteral("railOutils/ordre"), ids); });
    dispo.railOutils = pe.rail;
}

void DevelopView::loadAnnotations() { annotations_->loadAnnotations(); }

void DevelopView::oublierDosagePreset() { session_.oublierDosagePreset(); }

bool DevelopView::appliquerDematricageDesPreferences() { return session_.appliquerDematricageDesPreferences(); }





bool DevelopView::defectsVisible() const {
    return correcteur_->actif() && calques_->defautsActifs() && !toile_.masqueDefauts().isNull() && !montreAvant() &&
           !recadrage_->actif();
}

// ---- overlays and diagnostics


// ==== Cursor tools and pickers: which tool owns the pointer, arming and
// disarming the four pickers and the targeted-adjustment tools, the colour
// sample under an armed picker.

void DevelopView::curseurRepos() { setCursor(zoomeAuDelaAjuste() ? Qt::OpenHandCursor : Qt::ArrowCursor); }

bool DevelopView::pipetteArmee() const {
    if (recadrage_->actif() || masques_->modeActif() || correcteur_->actif()) return false;
    return pipettes_->uneArmee();
}

QString DevelopView::cursorTool() const {
    if (pipettes_->uneArmee()) return QStringLiteral("pipette");
    if (recadrage_->actif()) return QStringLiteral("crop");
    if (correcteur_->actif()) return QStringLiteral("heal");
    if (remplissage_->actif()) return QStringLiteral("genfill");
    if (toile_.outilMain()) return QStringLiteral("hand");
    return QStringLiteral("select");
}

void DevelopView::announceCursorTool() { emit cursorToolChanged(cursorTool()); }

void DevelopView::setCursorTool(const QString& id) {
    if (id == QLatin1String("hand")) {
        desarmerToutesPipettes();
        leaveCropMode(true);
        if (correcteur_->actif()) leaveHealMode();
        if (remplissage_->actif()) remplissage_->sortir();
        if (masques_->modeActif()) leaveMaskMode();
        toile_.poserOutilMain(true);
        setCursor(Qt::OpenHandCursor);
        announceCursorTool();
        update();
        return;
    }
    toile_.poserOutilMain(false);
    if (id == QLatin1String("crop")) {
        if (!recadrage_->actif()) enterCropMode();
        announceCursorTool();
    } else if (id == QLatin1String("heal")) {
        if (!correcteur_->actif()) {
            if (remplissage_->actif())
                enterHealMode();
            else
                ouvrirCorrecteur();
        }
        announceCursorTool();
    } else if (id == QLatin1String("pipette")) {
        if (pipettes_->uneArmee()) {
            desarmerToutesPipettes();
            curseurRepos();
            announceCursorTool();
        } else {
            armPipette(pipettes_->dernierePipette());
        }
    } else {
        desarmerToutesPipettes();
        leaveCropMode(true);
        if (correcteur_->actif()) leaveHealMode();
        if (remplissage_->actif()) remplissage_->sortir();
        curseurRepos();
        announceCursorTool();
    }
    update();
}

void DevelopView::armPipette(const QString& kind) {
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    desarmerToutesPipettes();
    pipettes_->poserDernierePipette(kind);
    if (kind == QLatin1String("harmonisation"))
        toggleNormalizePicker();
    else if (kind == QLatin1String("negatif"))
        toggleNegativePicker();
    else if (kind == QLatin1String("tsl"))
        armTargetTool(2);
    else
        toggleWbPicker();
    announceCursorTool();
    update();
}

void DevelopView::desarmerToutesPipettes() {
    if (pipettes_->blancs()) toggleWbPicker();
    if (pipettes_->ciblee()) toggleTargetedPicker();
    if (pipettes_->harmonisation()) toggleNormalizePicker();
    if (pipettes_->negatif()) toggleNegativePicker();
    if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
    annulerPointageMasque();
    desarmerSegDesignation();
}

void DevelopView::toggleWbPicker() {
    if (pipettes_->basculerBlancs()) {
        leaveCropMode(true);
        if (masques_->modeActif()) leaveMaskMode();
        if (correcteur_->actif()) leaveHealMode();
        desarmerSegDesignation();
        setCursor(Qt::CrossCursor);
    } else {
        curseurRepos();
    }
    if (!pipetteArmee()) pipettes_->masquerLoupe();
    announceCursorTool();
    update();
}

// The targeted, normalise and negative pickers share one rule: arming one
// disarms the other pickers, the target tool and segmentation designation.
// `arme`: the picker's state once flipped.
static void basculerPipette(DevelopView* vue, bool arme, const std::function<void()>& desarmerAutres) {
    if (arme) {
        desarmerAutres();
        vue->setCursor(Qt::CrossCursor);
    } else {
        vue->setCursor(Qt::ArrowCursor);
    }
}

void DevelopView::toggleTargetedPicker() {
    const bool arme = pipettes_->basculerCiblee();
    basculerPipette(this, arme, [this] {
        if (pipettes_->blancs()) toggleWbPicker();
        if (pipettes_->harmonisation()) toggleNormalizePicker();
        if (pipettes_->negatif()) toggleNegativePicker();
        if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
        desarmerSegDesignation();
    });
    if (pipettes_->ciblee()) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) pipettes_->masquerLoupe();
    update();
}

void DevelopView::toggleNormalizePicker() {
    const bool arme = pipettes_->basculerHarmonisation();
    basculerPipette(this, arme, [this] {
        if (pipettes_->blancs()) toggleWbPicker();
        if (pipettes_->ciblee()) toggleTargetedPicker();
        if (pipettes_->negatif()) toggleNegativePicker();
        if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
        desarmerSegDesignation();
    });
    if (pipettes_->harmonisation()) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) pipettes_->masquerLoupe();
    update();
}

void DevelopView::toggleNegativePicker() {
    const bool arme = pipettes_->basculerNegatif();
    basculerPipette(this, arme, [this] {
        if (pipettes_->blancs()) toggleWbPicker();
        if (pipettes_->ciblee()) toggleTargetedPicker();
        if (pipettes_->harmonisation()) toggleNormalizePicker();
        if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
        desarmerSegDesignation();
    });
    if (pipettes_->negatif()) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) pipettes_->masquerLoupe();
    update();
}

void DevelopView::armTargetTool(TargetTool t) {
    if (pipettes_->armerOutilCible(t) != 0) {
        if (pipettes_->blancs()) toggleWbPicker();
        desarmerSegDesignation();
    }
    setCursor(pipettes_->outilCible() != 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

// Whether something other than a picker keeps a cursor of its own.
bool DevelopView::outilsArmesSansPipette() const {
    return recadrage_->actif() || correcteur_->actif() || selectionsIA_->designationArmee() ||
           selectionsIA_->designationDetourage();
}

void DevelopView::annulerPointageMasque() { masques_->annulerPointage(); }
void DevelopView::leaveMaskMode() {
    masques_->annulerTirageDegrade(false);
    masques_->annulerPoseLineaire();
    masques_->etat().trait.enCours = false;
    masques_->etat().pulse = false;
    masques_->quitterMode();
}

void DevelopView::enterAnnotMode() {
    terminerPagesOutils();
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    if (!session_.photo()) return;
    leaveCropMode(true);
    if (correcteur_->actif()) leaveHealMode();
    if (masques_->modeActif()) leaveMaskMode();
    if (pipettes_->blancs()) toggleWbPicker();
    desarmerSegDesignation();
    annotations_->entrer();
    if (auto* section = findChild<CollapsibleSection*>(QStringLiteral("section-annotations"));
        section != nullptr && !section->isExpanded())
        section->setExpanded(true);
    annotations_->synchroniserBoutons();
    setCursor(Qt::CrossCursor);
    update();
}

void DevelopView::poserModesPourTest(bool masque, bool correcteur, bool annotation) {
    masques_->poserModeActif(masque);
    correcteur_->poserActif(correcteur);
    annotations_->poserActif(annotation);
}

void DevelopView::pickTargetedColorAt(const QPointF& p) {
    const int index = pipettes_->ajouterCouleurCibleeA(p);
    if (index < 0) return;
    panneau_->ciblee.cibleeSelection = index;
    // One colour per arming.
    if (pipettes_->ciblee()) toggleTargetedPicker();
    couleur().rechargerListeCiblee();
    couleur().synchroniserCiblee();
    onParamsEdited();
    onParamsCommitted(tr("Couleur ciblée"));
}

}  // namespace vantorel
