// The two-way copy between the edit panel's controls and the live develop
// settings, the speed-edit nudges, the sections' activity marks and the
// enabled states that follow black and white. Controls that do not exist
// (pages not built, rows of later panels) are skipped both ways.

#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"

#include <QAbstractButton>
#include <QPushButton>

#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// The rows of the edit page copied both ways, with their settings field.
struct LigneChamp {
    SliderRow* PanneauEdition::*ligne;
    double engine::DevelopParams::*champ;
};

constexpr LigneChamp kLignesEdition[] = {
    {&PanneauEdition::temperature, &engine::DevelopParams::temperature},
    {&PanneauEdition::teinte, &engine::DevelopParams::tint},
    {&PanneauEdition::exposition, &engine::DevelopParams::exposure},
    {&PanneauEdition::contraste, &engine::DevelopParams::contrast},
    {&PanneauEdition::hautesLumieres, &engine::DevelopParams::highlights},
    {&PanneauEdition::ombres, &engine::DevelopParams::shadows},
    {&PanneauEdition::blancs, &engine::DevelopParams::whites},
    {&PanneauEdition::noirs, &engine::DevelopParams::blacks},
    {&PanneauEdition::texture, &engine::DevelopParams::texture},
    {&PanneauEdition::clarte, &engine::DevelopParams::clarity},
    {&PanneauEdition::voile, &engine::DevelopParams::dehaze},
    {&PanneauEdition::vibrance, &engine::DevelopParams::vibrance},
    {&PanneauEdition::saturation, &engine::DevelopParams::saturation},
};

// The nudge ids: slider, settings field, commit label.
struct Nudge {
    const char* id;
    SliderRow* PanneauEdition::*ligne;
    double engine::DevelopParams::*champ;
    const char* libelle;
};

constexpr Nudge kNudges[] = {
    {"temperature", &PanneauEdition::temperature, &engine::DevelopParams::temperature,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Température")},
    {"exposure", &PanneauEdition::exposition, &engine::DevelopParams::exposure,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Exposition")},
    {"contrast", &PanneauEdition::contraste, &engine::DevelopParams::contrast,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Contraste")},
    {"saturation", &PanneauEdition::saturation, &engine::DevelopParams::saturation,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Saturation")},
};

const Nudge* nudgePour(const QString& id) {
    for (const Nudge& n : kNudges)
        if (id == QLatin1String(n.id)) return &n;
    return nullptr;
}

bool courbeAuRepos(const std::vector<engine::CurvePoint>& points) {
    return points.empty() || (points.size() == 2 && points[0] == engine::CurvePoint{0, 0} &&
                              points[1] == engine::CurvePoint{255, 255});
}

}  // namespace

void DevelopView::syncSlidersFromParams() {
    PanneauEdition& pe = *panneau_;
    const engine::DevelopParams& p = session_.params();
    synchronisationControles_ = true;
    synchroniserProfilLook();
    for (const LigneChamp& l : kLignesEdition)
        if (SliderRow* ligne = pe.*l.ligne; ligne != nullptr) ligne->setValue(p.*l.champ);
    if (pe.accent != nullptr) pe.accent->setValue(p.accent.intensite);
    if (pe.noirEtBlanc != nullptr) pe.noirEtBlanc->setChecked(p.bwEnabled);
    majEtatNoirEtBlanc();
    updateEdrControls();
    synchronisationControles_ = false;
    updateLccInfo();
    majEtatFlouObjectif();
    updateSectionActivity();
    updateKelvinDisplay();
}

void DevelopView::collectParamsFromSliders() {
    const PanneauEdition& pe = *panneau_;
    engine::DevelopParams& p = session_.params();
    if (pe.intensiteProfil != nullptr) p.profilLookIntensite = pe.intensiteProfil->value();
    for (const LigneChamp& l : kLignesEdition)
        if (const SliderRow* ligne = pe.*l.ligne; ligne != nullptr) p.*l.champ = ligne->value();
    if (pe.accent != nullptr) p.accent.intensite = pe.accent->value();
    if (pe.noirEtBlanc != nullptr) p.bwEnabled = pe.noirEtBlanc->isChecked();
    p.filmSim.strength = 100;
    collecterMasqueSelectionne();
}

void DevelopView::updateSectionActivity() {
    const engine::DevelopParams& p = session_.params();
    if (auto* tons = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-tons"))))
        tons->setHasActivity(p.exposure != 0 || p.contrast != 0 || p.highlights != 0 || p.shadows != 0 ||
                             p.whites != 0 || p.blacks != 0);
    if (auto* courbe = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-courbe")))) {
        const bool repos = p.parametricCurve == engine::ParametricCurve{} && courbeAuRepos(p.master) &&
                           courbeAuRepos(p.red) && courbeAuRepos(p.green) && courbeAuRepos(p.blue);
        courbe->setHasActivity(!repos);
    }
}

void DevelopView::majEtatNoirEtBlanc() {
    const PanneauEdition& pe = *panneau_;
    const bool nb = pe.noirEtBlanc != nullptr && pe.noirEtBlanc->isChecked();
    if (pe.saturation != nullptr) pe.saturation->setEnabled(!nb);
    if (pe.vibrance != nullptr) pe.vibrance->setEnabled(!nb);
    if (pe.autoBlancs == nullptr || boutonCalculOccupe(pe.autoBlancs)) return;
    pe.autoBlancs->setEnabled(!nb);
    pe.autoBlancs->setToolTip(nb ? tr("Sans effet en noir et blanc.")
                                 : tr("Neutralise automatiquement la dominante et règle température et teinte."));
}

// ---- Speed-edit nudges

SliderRow* DevelopView::sliderForParamId(const QString& id) const {
    const Nudge* n = nudgePour(id);
    return n != nullptr ? panneau_.get()->*n->ligne : nullptr;
}

double DevelopView::paramValue(const QString& id) const {
    const Nudge* n = nudgePour(id);
    return n != nullptr ? session_.params().*n->champ : 0.0;
}

void DevelopView::nudgeParam(const QString& id, double delta, bool commit) {
    PanneauEdition& pe = *panneau_;
    const Nudge* n = nudgePour(id);
    SliderRow* ligne = n != nullptr ? pe.*n->ligne : nullptr;
    if (!session_.photo() || ligne == nullptr) return;
    if (!pe.nudgeActif || pe.nudgeId != id) {
        pe.nudgeActif = true;
        pe.nudgeId = id;
        pe.nudgeBase = ligne->value();
    }
    ligne->setValue(pe.nudgeBase + delta);
    editionEnDirect();
    if (!commit) return;
    pe.nudgeActif = false;
    pe.nudgeId.clear();
    onParamsCommitted(tr(n->libelle));
}

}  // namespace vantorel
