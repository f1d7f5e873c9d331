// The two-way copy between the edit panel's controls and the live develop
// settings, the speed-edit nudges, the sections' activity marks and the
// enabled states that follow black and white. Controls that do not exist
// (pages not built, rows of later panels) are skipped both ways.

#include "ui/develop/develop_view.h"
#include "ui/develop/carte_ia.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/module_film_look.h"
#include "ui/develop/onglet_ia.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <utility>

#include "engine/decode/raw/embedded_lens_correction.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/demosaic_names.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// The rows of the edit page copied both ways, with their settings field.
struct LigneChamp {
    // Member pointers tie a slider to its setting without needing a panel or a settings object, so
    // one constant table serves both directions of the copy.
    SliderRow* PanneauEdition::*ligne;
    double engine::DevelopParams::*champ;
};

// An entry here is picked up by syncSlidersFromParams, collectParamsFromSliders and
// synchroniserLignesSection alike. A row added by hand to only one of them would show a value that
// is not saved, or the reverse.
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

// The rows of the later sections, whose fields sit in the settings' groups.
struct LigneGroupe {
    SliderRow* PanneauEdition::*ligne;
    // A function that returns a reference, because a plain member pointer cannot reach a nested
    // field such as detail.sharpenAmount. The same function serves to read and to write.
    double& (*champ)(engine::DevelopParams&);
};

// The lambda captures nothing, so it converts to a plain function pointer and the table can stay
// constexpr.
#define ARL_CHAMP(expr) [](engine::DevelopParams& p) -> double& { return p.expr; }
constexpr LigneGroupe kLignesGroupes[] = {
    {&PanneauEdition::microContraste, ARL_CHAMP(relief.force)},
    {&PanneauEdition::netteteCapture, ARL_CHAMP(captureSharpen.amount)},
    {&PanneauEdition::rayonCapture, ARL_CHAMP(captureSharpenRadius)},
    {&PanneauEdition::nettete, ARL_CHAMP(detail.sharpenAmount)},
    {&PanneauEdition::rayon, ARL_CHAMP(detail.sharpenRadius)},
    {&PanneauEdition::detail, ARL_CHAMP(detail.sharpenDetail)},
    {&PanneauEdition::bruitLuminance, ARL_CHAMP(detail.luminanceNoise)},
    {&PanneauEdition::bruitCouleur, ARL_CHAMP(detail.colorNoise)},
    {&PanneauEdition::forceDebruitage, ARL_CHAMP(detail.neuralStrength)},
    {&PanneauEdition::forceDeflou, ARL_CHAMP(detail.neuralDeblurStrength)},
    {&PanneauEdition::contrasteSigmoide, ARL_CHAMP(sigmoidContrast)},
    {&PanneauEdition::asymetrie, ARL_CHAMP(sigmoidSkew)},
    {&PanneauEdition::grainIntensite, ARL_CHAMP(grain.amount)},
    {&PanneauEdition::grainTaille, ARL_CHAMP(grain.size)},
    {&PanneauEdition::grainRugosite, ARL_CHAMP(grain.frequency)},
    {&PanneauEdition::grainTons, ARL_CHAMP(grain.tonal)},
    {&PanneauEdition::grainCouleur, ARL_CHAMP(grain.chroma)},
    {&PanneauEdition::vignetteIntensite, ARL_CHAMP(vignette.amount)},
    {&PanneauEdition::vignetteMilieu, ARL_CHAMP(vignette.midpoint)},
    {&PanneauEdition::vignetteFondu, ARL_CHAMP(vignette.feather)},
    {&PanneauEdition::vignetteRondeur, ARL_CHAMP(vignette.roundness)},
    {&PanneauEdition::vignetteHautesLumieres, ARL_CHAMP(vignette.highlightContrast)},
    {&PanneauEdition::forceFranges, ARL_CHAMP(defringe.amount)},
    {&PanneauEdition::teinteFranges, ARL_CHAMP(defringe.hueDeg)},
    {&PanneauEdition::cyanNegatif, ARL_CHAMP(negative.trimCyan)},
    {&PanneauEdition::magentaNegatif, ARL_CHAMP(negative.trimMagenta)},
    {&PanneauEdition::jauneNegatif, ARL_CHAMP(negative.trimYellow)},
};
#undef ARL_CHAMP

// The lens checks and their flag.
struct CaseObjectif {
    // The flag is relative to the lens group, so it is applied to p.lens and not to the settings
    // themselves.
    QCheckBox* PanneauEdition::*coche;
    bool engine::LensCorrection::*champ;
};

constexpr CaseObjectif kCasesObjectif[] = {
    {&PanneauEdition::objectif, &engine::LensCorrection::enabled},
    {&PanneauEdition::distorsion, &engine::LensCorrection::distortion},
    {&PanneauEdition::vignettageObjectif, &engine::LensCorrection::vignetting},
    {&PanneauEdition::aberrations, &engine::LensCorrection::chromaticAberration},
};

// Accepts a box that has not been built. setChecked still emits toggled when the state changes, so
// callers hold synchronisationControles_ up around it.
void cocher(QAbstractButton* b, bool coche) {
    if (b != nullptr) b->setChecked(coche);
}

// The nudge ids: slider, settings field, commit label.
struct Nudge {
    // `libelle` is only marked for translation here and is translated by nudgeParam at commit
    // time. `section` names the section whose deferred rows must be finished before the slider can
    // be used.
    const char* id;
    SliderRow* PanneauEdition::*ligne;
    double engine::DevelopParams::*champ;
    const char* libelle;
    const char* section;
};

constexpr Nudge kNudges[] = {
    {"temperature", &PanneauEdition::temperature, &engine::DevelopParams::temperature,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Température"), "edition-balance-des-blancs"},
    {"exposure", &PanneauEdition::exposition, &engine::DevelopParams::exposure,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Exposition"), "edition-tons"},
    {"contrast", &PanneauEdition::contraste, &engine::DevelopParams::contrast,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Contraste"), "edition-tons"},
    {"saturation", &PanneauEdition::saturation, &engine::DevelopParams::saturation,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Saturation"), "edition-presence"},
};

// Exact, case-sensitive search. The result points into the constant table, so it stays valid, and
// it is null for an unknown id, which each caller has to handle.
const Nudge* nudgePour(const QString& id) {
    for (const Nudge& n : kNudges)
        if (id == QLatin1String(n.id)) return &n;
    return nullptr;
}

// A curve is at rest when it has no points or just the two corners, 0,0 and 255,255. A third point
// counts as a change even if it lies on the diagonal.
bool courbeAuRepos(const std::vector<engine::CurvePoint>& points) {
    return points.empty() || (points.size() == 2 && points[0] == engine::CurvePoint{0, 0} &&
                              points[1] == engine::CurvePoint{255, 255});
}

// The noise mode and the sensor CA box from the settings, those `prendre` accepts.
void poserBruitEtCa(PanneauEdition& pe, const engine::DevelopParams& p,
                    const std::function<bool(const QWidget*)>& prendre) {
    // The combo shows one choice for two flags, and the profiled flag wins if both are set.
    // collectParamsFromSliders does the reverse, with index 1 for automatic and 2 for profiled.
    if (prendre(pe.modeBruit))
        pe.modeBruit->setCurrentIndex(p.detail.profiledNoise ? 2 : p.detail.autoNoise ? 1 : 0);
    if (prendre(pe.caCapteur)) {
        pe.caCapteur->setChecked(engine::demosaicLateralCa(p.demosaic));
        // The box can be changed only with the Menon demosaicing; with another method it still
        // shows what the settings say.
        pe.caCapteur->setEnabled(engine::demosaicFromString(p.demosaic) == DecodeOptions::Menon);
    }
}

// The negative's mode and film from the settings, those `prendre` accepts.
void poserNegatif(PanneauEdition& pe, const engine::DevelopParams& p,
                  const std::function<bool(const QWidget*)>& prendre) {
    // A stored mode other than 1 or 2 is shown as the first entry, so the combo never gets an
    // index from bad settings.
    if (prendre(pe.modeNegatif))
        pe.modeNegatif->setCurrentIndex(p.negative.mode == 1 || p.negative.mode == 2 ? p.negative.mode : 0);
    // findData gives -1 for a film that is not in the list, and the max turns that into the first
    // entry instead of an empty combo.
    if (prendre(pe.filmNegatif))
        pe.filmNegatif->setCurrentIndex(
            std::max(0, pe.filmNegatif->findData(QString::fromStdString(p.negative.filmType), Qt::UserRole,
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive)));
}

// The filter for a full synchronisation: it accepts each control that has been built.
// synchroniserLignesSection passes a narrower one.
bool existe(const QWidget* w) { return w != nullptr; }

}  // namespace

// Writes the session's settings into the whole panel. Values go first, under the guard; the
// information texts and tool states that depend on them follow once it is lowered. Some state
// updates read the controls rather than the settings, so they have to come after the control they
// depend on.
void DevelopView::syncSlidersFromParams() {
    PanneauEdition& pe = *panneau_;
    engine::DevelopParams& p = session_.params();
    // Rows made after this show the session then.
    lignesASynchroniser(QString());
    // While this is up, handlers that test it ignore the changes made below, so a half-filled
    // panel is not copied back over the settings.
    synchronisationControles_ = true;
    synchroniserProfilLook();
    for (const LigneChamp& l : kLignesEdition)
        if (SliderRow* ligne = pe.*l.ligne; ligne != nullptr) ligne->setValue(p.*l.champ);
    if (pe.accent != nullptr) pe.accent->setValue(p.accent.intensite);
    cocher(pe.epargnerVisages, p.relief.epargnerVisages);
    cocher(pe.noirEtBlanc, p.bwEnabled);
    // Reads the box and not the settings, so it must follow the line that sets it.
    majEtatNoirEtBlanc();

    for (const LigneGroupe& l : kLignesGroupes)
        if (SliderRow* ligne = pe.*l.ligne; ligne != nullptr) ligne->setValue(l.champ(p));
    poserBruitEtCa(pe, p, existe);
    majEtatModeProfil();
    cocher(pe.debruitage, p.detail.neuralNoise);
    majEtatDebruitageIa();
    cocher(pe.deflou, p.detail.neuralDeblur);
    majEtatDeflou();
    if (pe.rendu != nullptr) pe.rendu->setCurrentIndex(p.renderCurveMode == 1 ? 1 : 0);
    // The two sigmoid sliders matter only in render mode 1 and are disabled in the other.
    for (SliderRow* r : {pe.contrasteSigmoide, pe.asymetrie})
        if (r != nullptr) r->setEnabled(p.renderCurveMode == 1);
    updateEdrControls();
    syncGrainPresetCombo();
    if (pe.intensiteFilm != nullptr) pe.intensiteFilm->setValue(p.filmSim.strength);
    if (pe.films != nullptr) pe.films->setCurrentId(QString::fromStdString(p.filmSim.clut));
    updateGrainSuggestion();
    for (ModuleFilmLook* m : {pe.diffusion, pe.halation})
        if (m != nullptr) m->poserDepuis(p);
    for (const CaseObjectif& c : kCasesObjectif) cocher(pe.*c.coche, p.lens.*c.champ);
    majInfoOptique();
    poserNegatif(pe, p, existe);
    if (pe.intensiteAccord != nullptr) pe.intensiteAccord->setValue(p.matchLook.strength);

    // The selection is brought back into the list before the list is reloaded, since the new
    // settings may hold fewer colours. Selection 4 with three colours becomes 2, and with none it
    // becomes -1, meaning no selection.
    const int n = int(p.targetedColors.size());
    if (pe.cibleeSelection >= n) pe.cibleeSelection = n - 1;
    reloadTargetedList();
    syncTargetedControls();
    if (pe.courbes != nullptr) pe.courbes->setParams(p);
    if (pe.couleurs != nullptr) pe.couleurs->setParams(p);
    // Lowered before the updates below, which therefore run as ordinary updates outside the guard.
    synchronisationControles_ = false;

    updateNegativeInfo();
    updateHarmonizeInfo();
    updateLccInfo();
    updateDcpInfo();
    profondeur().majEtatFlouObjectif();
    portrait().majEtatPortrait();
    paysage().majEtatPaysage();
    portrait().majEtatRelief();
    majEtatDetourage();
    updateSectionActivity();
    updateKelvinDisplay();
}

// The reverse of syncSlidersFromParams. A field whose control does not exist keeps its value, so
// collecting from a partly built panel does not wipe settings that it cannot show.
void DevelopView::collectParamsFromSliders() {
    const PanneauEdition& pe = *panneau_;
    engine::DevelopParams& p = session_.params();
    if (pe.intensiteProfil != nullptr) p.profilLookIntensite = pe.intensiteProfil->value();
    for (const LigneChamp& l : kLignesEdition)
        if (const SliderRow* ligne = pe.*l.ligne; ligne != nullptr) p.*l.champ = ligne->value();
    if (pe.accent != nullptr) p.accent.intensite = pe.accent->value();
    if (pe.noirEtBlanc != nullptr) p.bwEnabled = pe.noirEtBlanc->isChecked();
    for (const LigneGroupe& l : kLignesGroupes)
        if (const SliderRow* ligne = pe.*l.ligne; ligne != nullptr) l.champ(p) = ligne->value();
    // Both flags come from the same index, so at most one of them is set after this.
    if (pe.modeBruit != nullptr) {
        p.detail.autoNoise = pe.modeBruit->currentIndex() == 1;
        p.detail.profiledNoise = pe.modeBruit->currentIndex() == 2;
    }
    if (pe.rendu != nullptr) p.renderCurveMode = pe.rendu->currentIndex() == 1 ? 1 : 0;
    p.filmSim.strength = 100;
    for (const ModuleFilmLook* m : {pe.diffusion, pe.halation})
        if (m != nullptr) m->lireDans(&p);
    // A lens correction switched on for a RAW file also reads what the
    // camera recorded, once.
    if (pe.objectif != nullptr && pe.objectif->isChecked() && !p.lens.enabled && session_.photo() &&
        !p.lens.embarquee.avecDistorsion && !p.lens.embarquee.avecVignetage) {
        const std::string chemin = session_.photo()->file_path.str();
        // The read replaces the whole recorded correction. If it yields neither distortion nor
        // vignetting, the test above lets it run again the next time the correction is switched
        // on.
        if (RawDecoder::isRawFile(chemin)) p.lens.embarquee = engine::ops::lireCorrectionObjectifEmbarquee(chemin, nullptr);
    }
    // Must stay after the block above, which compares the box with the old p.lens.enabled to
    // detect the moment of switching on. Copied first, the two would always agree and the file
    // would never be read.
    for (const CaseObjectif& c : kCasesObjectif)
        if (const QCheckBox* coche = pe.*c.coche; coche != nullptr) p.lens.*c.champ = coche->isChecked();
    // The strength is taken only while a match is active, so an idle slider does not change the
    // stored value.
    if (pe.intensiteAccord != nullptr && p.matchLook.enabled) p.matchLook.strength = pe.intensiteAccord->value();
    collectTargetedFromControls();
    if (pe.courbes != nullptr) pe.courbes->applyTo(&p);
    if (pe.couleurs != nullptr) pe.couleurs->applyTo(&p);
    collecterMasqueSelectionne();
    // Comes after the selected mask has been collected, so that it works on the mask settings just
    // read from the controls.
    profondeurCreative().assurerCarteAtmosphereMasques();
}

// What syncSlidersFromParams gives the rows of section `id`, for rows made
// after it.
void DevelopView::synchroniserLignesSection(const QString& id) {
    PanneauEdition& pe = *panneau_;
    // An unknown id, a widget that is not a section and a section without content all end in the
    // early return below.
    const auto* section = qobject_cast<CollapsibleSection*>(sectionWidget(id));
    const QWidget* contenu = section != nullptr ? section->content() : nullptr;
    if (contenu == nullptr) return;
    engine::DevelopParams& p = session_.params();
    // The old value is kept and restored, so a call made during a wider synchronisation does not
    // lower the guard too early.
    const bool avant = std::exchange(synchronisationControles_, true);
    // Limits the copy to rows that sit inside this section. Rows elsewhere may hold an edit in
    // progress and are left alone.
    const auto dedans = [contenu](const QWidget* w) { return w != nullptr && contenu->isAncestorOf(w); };
    for (const LigneChamp& l : kLignesEdition)
        if (SliderRow* ligne = pe.*l.ligne; dedans(ligne)) ligne->setValue(p.*l.champ);
    for (const LigneGroupe& l : kLignesGroupes)
        if (SliderRow* ligne = pe.*l.ligne; dedans(ligne)) ligne->setValue(l.champ(p));
    if (dedans(pe.epargnerVisages)) cocher(pe.epargnerVisages, p.relief.epargnerVisages);
    // The same helpers as in the full synchronisation, with the section filter in place of
    // `existe`.
    poserBruitEtCa(pe, p, dedans);
    poserNegatif(pe, p, dedans);
    synchronisationControles_ = avant;
    // From here on the guard is back to its earlier state. These updates are not limited to the
    // section, since they also cover states that depend on rows just filled in.
    majEtatNoirEtBlanc();
    majEtatModeProfil();
    portrait().majEtatRelief();
    updateNegativeInfo();
    syncGrainPresetCombo();
    updateSectionActivity();
}

// Works from the settings and not from the controls, so the marks are right even for sections
// whose rows are not built yet. Missing sections and cards are skipped.
void DevelopView::updateSectionActivity() {
    const engine::DevelopParams& p = session_.params();
    if (auto* tons = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-tons"))))
        tons->setHasActivity(p.exposure != 0 || p.contrast != 0 || p.highlights != 0 || p.shadows != 0 ||
                             p.whites != 0 || p.blacks != 0);
    if (auto* courbe = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-courbe")))) {
        // The curve section is at rest only if the parametric curve is at its default and the
        // master, red, green and blue curves are all at rest.
        const bool repos = p.parametricCurve == engine::ParametricCurve{} && courbeAuRepos(p.master) &&
                           courbeAuRepos(p.red) && courbeAuRepos(p.green) && courbeAuRepos(p.blue);
        courbe->setHasActivity(!repos);
    }
    if (const OngletIA* onglet = panneau_->ongletIA) {
        // Only the main strength of each effect counts: a changed grain size with an amount of 0
        // leaves the card unmarked. The vignette is tested against 0 on both sides because its
        // amount may be negative, while the others count only above 0.
        const std::pair<const char*, bool> cartes[] = {{"grain", p.grain.amount > 0},
                                                       {"diffusion", p.diffusion.amount > 0},
                                                       {"halation", p.halation.amount > 0},
                                                       {"vignettage", p.vignette.amount != 0},
                                                       {"atmosphere", p.atmosphere.densite > 0}};
        for (const auto& [cle, modifiee] : cartes)
            if (CarteIA* carte = onglet->carte(QLatin1String(cle))) carte->setModifiee(modifiee);
    }
}

// Takes the state from the box, so it must be called after the box has been set. A box that does
// not exist counts as colour, which leaves saturation and vibrance enabled.
void DevelopView::majEtatNoirEtBlanc() {
    const PanneauEdition& pe = *panneau_;
    const bool nb = pe.noirEtBlanc != nullptr && pe.noirEtBlanc->isChecked();
    if (pe.saturation != nullptr) pe.saturation->setEnabled(!nb);
    if (pe.vibrance != nullptr) pe.vibrance->setEnabled(!nb);
    // A button whose calculation is running is left alone, so that its busy state is not
    // overwritten.
    if (pe.autoBlancs == nullptr || boutonCalculOccupe(pe.autoBlancs)) return;
    pe.autoBlancs->setEnabled(!nb);
    pe.autoBlancs->setToolTip(nb ? tr("Sans effet en noir et blanc.")
                                 : tr("Neutralise automatiquement la dominante et règle température et teinte."));
}

// ---- Speed-edit nudges

SliderRow* DevelopView::sliderForParamId(const QString& id) const {
    // The result is null both for an unknown id and for a known one whose row has not been built.
    const Nudge* n = nudgePour(id);
    return n != nullptr ? panneau_.get()->*n->ligne : nullptr;
}

double DevelopView::paramValue(const QString& id) const {
    // An unknown id gives 0, which a caller cannot tell from a setting that really is 0.
    const Nudge* n = nudgePour(id);
    return n != nullptr ? session_.params().*n->champ : 0.0;
}

// Moves one setting from the keyboard or a similar gesture. `delta` counts from the value at the
// start of the gesture, not from the last call: starting at 10, calls with 5, 10 and 15 give 15,
// 20 and 25. The call with `commit` closes the gesture.
void DevelopView::nudgeParam(const QString& id, double delta, bool commit) {
    PanneauEdition& pe = *panneau_;
    const Nudge* n = nudgePour(id);
    // Finishes the section's deferred rows first; otherwise the slider could still be null and the
    // nudge would be dropped.
    if (n != nullptr) terminerLignesDifferees(QLatin1String(n->section));
    SliderRow* ligne = n != nullptr ? pe.*n->ligne : nullptr;
    if (!session_.photo() || ligne == nullptr) return;
    // A new gesture starts when none is open or when the id changes, and only then is the base
    // value read again. Reading it at each call would add the deltas up.
    if (!pe.nudgeActif || pe.nudgeId != id) {
        pe.nudgeActif = true;
        pe.nudgeId = id;
        pe.nudgeBase = ligne->value();
    }
    ligne->setValue(pe.nudgeBase + delta);
    editionEnDirect();
    if (!commit) return;
    // Closing the gesture makes the next nudge take a fresh base, even for the same setting.
    pe.nudgeActif = false;
    pe.nudgeId.clear();
    // `n` cannot be null here, since a null one leaves `ligne` null and returns above.
    onParamsCommitted(tr(n->libelle));
}

}  // namespace vantorel
