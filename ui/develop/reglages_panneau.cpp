// The two-way copy between the edit panel's controls and the session's
// settings, the speed-edit nudges, the sections' activity marks and the
// enabled states that follow black and white. Controls that do not exist
// (pages not built, rows of later panels) are skipped both ways.

#include "ui/develop/panneau_edition.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/selections_ia/carte_ia.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/tools/presets/module_film_look.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/detail/outil_detail.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"

#include <QAbstractSlider>
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <utility>

#include "engine/decode/raw/embedded_lens_correction.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/setting_fields.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"

namespace vantorel {

namespace {

// The rows with a rule of their own, outside the two-way copy of the others:
// the look's dose is shown by its look row, the film strength always written
// full and the match strength only with a match. The targeted colour's rows
// follow the selected element (they have no member in the table).
struct RegleLigne {
    const char* id;
    bool synchronisee;  // shown from the settings with the others
    bool collectee;     // read back into the settings with the others
};

constexpr RegleLigne kReglesPropres[] = {
    {"profilLook.intensite", false, true},
    {"filmSim.strength", true, false},
    {"matchLook.strength", true, false},
};

// The table row of a panel row registered under `id`, when the two-way copy
// (`collecte` for the way back) takes it.
const engine::SettingField* champCopie(const QString& id, bool collecte) {
    // The two directions are filtered apart: "filmSim.strength" gives its field when showing and
    // null when collecting, and "profilLook.intensite" the reverse.
    for (const RegleLigne& r : kReglesPropres)
        if (id == QLatin1String(r.id) && !(collecte ? r.collectee : r.synchronisee)) return nullptr;
    const engine::SettingField* f = engine::trouverChampReglage(id.toStdString());
    return f != nullptr && f->member != nullptr ? f : nullptr;
}

// Shows the settings on the panel rows that `prendre` accepts.
void poserLignes(const PanneauEdition& pe, const engine::DevelopParams& p,
                 const std::function<bool(const QWidget*)>& prendre) {
    // Callers raise the synchronisation flag beforehand, so that a valueChanged sent by setValue
    // stops in editionEnDirect instead of counting as an edit.
    for (auto it = pe.lignes.cbegin(); it != pe.lignes.cend(); ++it)
        if (const engine::SettingField* f = champCopie(it.key(), false); f != nullptr && prendre(it.value()))
            it.value()->setValue(f->value(p));
}

// The lens checks and their flag.
struct CaseObjectif {
    // Pointers to members, so that showing and reading back run over the same table and a new
    // check needs one row here.
    QCheckBox* LignesOptique::*coche;
    bool engine::LensCorrection::*champ;
};

constexpr CaseObjectif kCasesObjectif[] = {
    {&LignesOptique::objectif, &engine::LensCorrection::enabled},
    {&LignesOptique::distorsion, &engine::LensCorrection::distortion},
    {&LignesOptique::vignettageObjectif, &engine::LensCorrection::vignetting},
    {&LignesOptique::aberrations, &engine::LensCorrection::chromaticAberration},
};

// Accepts null for controls whose page is not built yet.
void cocher(QAbstractButton* b, bool coche) {
    if (b != nullptr) b->setChecked(coche);
}

// The nudge ids, each a settings field with its panel row, and the section
// that holds the row.
struct Nudge {
    const char* id;
    const char* section;
};

// pousser has the named section's rows finished before it looks for the row, so a wrong section
// here can leave the nudge without effect.
constexpr Nudge kNudges[] = {
    {"temperature", "edition-balance-des-blancs"},
    {"exposure", "edition-tons"},
    {"contrast", "edition-tons"},
    {"saturation", "edition-presence"},
};

const Nudge* nudgePour(const QString& id) {
    for (const Nudge& n : kNudges)
        if (id == QLatin1String(n.id)) return &n;
    return nullptr;
}

// At rest means no points, or exactly the two ends (0, 0) and (255, 255). A third point counts as
// activity even on the diagonal, for example (128, 128), though the curve would look the same.
bool courbeAuRepos(const std::vector<engine::CurvePoint>& points) {
    return points.empty() || (points.size() == 2 && points[0] == engine::CurvePoint{0, 0} &&
                              points[1] == engine::CurvePoint{255, 255});
}

// The noise mode and the sensor CA box from the settings, those `prendre` accepts.
void poserBruitEtCa(PanneauEdition& pe, const engine::DevelopParams& p,
                    const std::function<bool(const QWidget*)>& prendre) {
    // The profiled mode wins when both flags are set: the list shows 2, and the next lireReglages
    // then writes autoNoise false and profiledNoise true.
    if (prendre(pe.reglagesDetail.modeBruit))
        pe.reglagesDetail.modeBruit->setCurrentIndex(p.detail.profiledNoise ? 2 : p.detail.autoNoise ? 1 : 0);
    if (prendre(pe.reglagesDetail.caCapteur)) {
        pe.reglagesDetail.caCapteur->setChecked(engine::demosaicLateralCa(p.demosaic));
        // The box can be changed only with the Menon demosaicing; with others it still shows what
        // the setting's name says.
        pe.reglagesDetail.caCapteur->setEnabled(engine::demosaicFromString(p.demosaic) == DecodeOptions::Menon);
    }
}

// The negative's mode and film from the settings, those `prendre` accepts.
void poserNegatif(PanneauEdition& pe, const engine::DevelopParams& p,
                  const std::function<bool(const QWidget*)>& prendre) {
    // A mode other than 1 or 2 is shown as entry 0.
    if (prendre(pe.negatif.modeNegatif))
        pe.negatif.modeNegatif->setCurrentIndex(p.negative.mode == 1 || p.negative.mode == 2 ? p.negative.mode : 0);
    // findData returns -1 for an unknown film, which max turns into the first entry rather than an
    // empty list box.
    if (prendre(pe.negatif.filmNegatif))
        pe.negatif.filmNegatif->setCurrentIndex(
            std::max(0, pe.negatif.filmNegatif->findData(QString::fromStdString(p.negative.filmType), Qt::UserRole,
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive)));
}

// The filter for a full synchronisation: each control that has been built.
bool existe(const QWidget* w) { return w != nullptr; }

// Grey to a saturated magenta in 13 stops.
QList<std::pair<double, QColor>> rampeTeinte() {
    // Hue and saturation rise together at constant lightness: stop 0 is grey, stop 6 lies at 0.5
    // with hue 150 and saturation 95, stop 12 at 1.0 with hue 300 and saturation 190. Integer
    // division rounds the steps between down.
    QList<std::pair<double, QColor>> arrets;
    for (int i = 0; i <= 12; ++i)
        arrets.append({i / 12.0, QColor::fromHsl((300 * i / 12) % 360, 190 * i / 12, 122)});
    return arrets;
}

}  // namespace

// Registering the row in `lignes` is what brings it into the two-way copy. Dragging goes through
// editionEnDirect, and the end of the gesture commits one step.
SliderRow* PanneauEdition::creerLigneEdition(const char* id) {
    auto* rangee = creerLigneReglage(id, parentLignes());
    lignes.insert(QLatin1String(id), rangee);
    QObject::connect(rangee, &SliderRow::valueChanged, rangee, [this] { editionEnDirect(); });
    // Copied now because titreEnCours can change as other sections are built; the row keeps the
    // title it was made under.
    const QString titre = titreEnCours;
    QObject::connect(rangee, &SliderRow::editingFinished, rangee, [this, titre] { reglages.valider(titre); });
    return rangee;
}

// Ignores values that the code itself is writing into the controls, and changes made with no photo
// open.
void PanneauEdition::editionEnDirect() {
    if (*reglages.synchronisation || !reglages.session->photo()) return;
    reglages.modifier();
}

// Tones, with the clipping preview of the marked rows while dragged.
QList<QWidget*> PanneauEdition::construireLignesTons() {
    PanneauEdition& pe = *this;
    QList<QWidget*> lignes;
    for (const char* id : {"exposure", "contrast", "highlights", "shadows", "whites", "blacks"})
        lignes << creerLigneEdition(id);
    // Looked up after the loop above has registered the rows, so none is null. Contrast is left
    // out and shows no clipping preview while dragged.
    const std::pair<SliderRow*, ecretage::Cote> ecretages[] = {
        {pe.ligne("exposure"), ecretage::HautesLumieres}, {pe.ligne("highlights"), ecretage::HautesLumieres},
        {pe.ligne("shadows"), ecretage::BassesLumieres},     {pe.ligne("whites"), ecretage::HautesLumieres},
        {pe.ligne("blacks"), ecretage::BassesLumieres}};
    for (const auto& [rangee, cote] : ecretages) {
        rangee->setEcretageAuGeste(cote);
        QObject::connect(rangee, &SliderRow::apercuEcretageGeste, &reglages.aides(),
                         &OutilAidesAffichage::poserCoteGeste);
    }
    return lignes;
}

// Presence, saturation first.
QList<QWidget*> PanneauEdition::construireLignesPresence() {
    PanneauEdition& pe = *this;
    QList<QWidget*> lignes;
    for (const char* id : {"saturation", "vibrance", "texture", "clarity", "dehaze"}) lignes << creerLigneEdition(id);
    // Needs the row made just above; saturation and vibrance share the same ramp.
    pe.ligne("saturation")->setTrackGradient(rampeTeinte());
    pe.ligne("vibrance")->setTrackGradient(rampeTeinte());
    return lignes;
}

// Settings to controls, for the whole panel. The synchronisation flag is up while values are
// written, otherwise each setter could come back as a user edit and read half-updated controls
// into the settings. The information and state updates follow once it is down.
void PanneauEdition::montrerReglages() {
    PanneauEdition& pe = *this;
    const LiensReglages& l = reglages;
    engine::DevelopParams& p = l.session->params();
    // Rows made after this show the session then.
    l.lignesASynchroniser(QString());
    *l.synchronisation = true;
    l.presets().synchroniserProfilLook();
    poserLignes(pe, p, existe);
    cocher(pe.reglagesDetail.epargnerVisages, p.relief.epargnerVisages);
    cocher(pe.noirEtBlanc, p.bwEnabled);
    // Reads the check box and not the settings, so it has to follow the line that sets the box.
    majEtatNoirEtBlanc();

    poserBruitEtCa(pe, p, existe);
    l.detail().majEtatModeProfil();
    cocher(pe.debruitage, p.detail.neuralNoise);
    l.apercusIA().majEtatDebruitage();
    cocher(pe.deflou, p.detail.neuralDeblur);
    l.apercusIA().majEtatDeflou();
    if (pe.courbe.rendu != nullptr) pe.courbe.rendu->setCurrentIndex(p.renderCurveMode == 1 ? 1 : 0);
    // The sigmoid rows act only in render mode 1 and are greyed otherwise.
    for (SliderRow* r : {pe.ligne("renderCurve.sigmoidContrast"), pe.ligne("renderCurve.sigmoidSkew")})
        if (r != nullptr) r->setEnabled(p.renderCurveMode == 1);
    l.aides().mettreAJourEdr();
    l.presets().synchroniserPresetGrain();
    if (pe.film.films != nullptr) pe.film.films->setCurrentId(QString::fromStdString(p.filmSim.clut));
    l.presets().majSuggestionGrain();
    for (ModuleFilmLook* m : {pe.film.diffusion, pe.film.halation})
        if (m != nullptr) m->poserDepuis(p);
    for (const CaseObjectif& c : kCasesObjectif) cocher(pe.optique.*c.coche, p.lens.*c.champ);
    l.optique().majInfoOptique();
    poserNegatif(pe, p, existe);

    const int n = int(p.targetedColors.size());
    // Switching to a photo with fewer targeted colours can leave the selection past the end: with
    // 2 colours, index 4 becomes 1, and with none it becomes -1. Done before the list and its rows
    // are reloaded from that index.
    if (pe.ciblee.cibleeSelection >= n) pe.ciblee.cibleeSelection = n - 1;
    l.couleur().rechargerListeCiblee();
    l.couleur().synchroniserCiblee();
    if (pe.courbe.courbes != nullptr) pe.courbe.courbes->setParams(p);
    if (pe.couleur.couleurs != nullptr) pe.couleur.couleurs->setParams(p);
    *l.synchronisation = false;

    // The flag is down from here on, so a control changed by these updates would count as an edit
    // if its signal leads to editionEnDirect.
    l.negatif().majInfo();
    l.couleur().majInfoHarmonisation();
    l.optique().updateLccInfo();
    l.optique().updateDcpInfo();
    l.profondeur().majEtatFlouObjectif();
    l.portrait().majEtatPortrait();
    l.paysage().majEtatPaysage();
    l.portrait().majEtatRelief();
    l.detourage().majEtatDetourage();
    majActiviteSections();
    l.balanceBlancs().majKelvins();
}

// Moves a slider without recording an edit. The flag is down on return whatever it was, so call
// this outside a running synchronisation.
void PanneauEdition::reglerSansEdition(QAbstractSlider* curseur, int valeur) {
    if (curseur == nullptr) return;
    *reglages.synchronisation = true;
    curseur->setValue(valeur);
    *reglages.synchronisation = false;
}

// Controls to settings, the reverse of montrerReglages. A control that is not built leaves its
// setting as it was. Rows are written first, then the settings that need a rule of their own, then
// what the other tools collect.
void PanneauEdition::lireReglages() {
    const PanneauEdition& pe = *this;
    const LiensReglages& l = reglages;
    const DevelopSession& session = *l.session;
    engine::DevelopParams& p = l.session->params();
    for (auto it = pe.lignes.cbegin(); it != pe.lignes.cend(); ++it)
        if (const engine::SettingField* f = champCopie(it.key(), true)) f->ref(p) = it.value()->value();
    if (pe.noirEtBlanc != nullptr) p.bwEnabled = pe.noirEtBlanc->isChecked();
    if (pe.reglagesDetail.modeBruit != nullptr) {
        // One list index drives both flags, so at most one of them is set after reading; index 0
        // clears both.
        p.detail.autoNoise = pe.reglagesDetail.modeBruit->currentIndex() == 1;
        p.detail.profiledNoise = pe.reglagesDetail.modeBruit->currentIndex() == 2;
    }
    if (pe.courbe.rendu != nullptr) p.renderCurveMode = pe.courbe.rendu->currentIndex() == 1 ? 1 : 0;
    p.filmSim.strength = 100;
    for (const ModuleFilmLook* m : {pe.film.diffusion, pe.film.halation})
        if (m != nullptr) m->lireDans(&p);
    // A lens correction switched on for a RAW file also reads what the
    // camera recorded, once.
    if (pe.optique.objectif != nullptr && pe.optique.objectif->isChecked() && !p.lens.enabled && session.photo() &&
        !p.lens.embarquee.avecDistorsion && !p.lens.embarquee.avecVignetage) {
        const std::string chemin = session.photo()->file_path.str();
        if (RawDecoder::isRawFile(chemin)) p.lens.embarquee = engine::ops::lireCorrectionObjectifEmbarquee(chemin, nullptr);
    }
    for (const CaseObjectif& c : kCasesObjectif)
        if (const QCheckBox* coche = pe.optique.*c.coche; coche != nullptr) p.lens.*c.champ = coche->isChecked();
    // Without an active match the row's value means nothing for the photo, so the stored strength
    // is kept.
    if (const SliderRow* accord = pe.ligne("matchLook.strength"); accord != nullptr && p.matchLook.enabled)
        p.matchLook.strength = accord->value();
    l.couleur().collecterCiblee();
    if (pe.courbe.courbes != nullptr) pe.courbe.courbes->applyTo(&p);
    if (pe.couleur.couleurs != nullptr) pe.couleur.couleurs->applyTo(&p);
    l.masques().collecterMasqueSelectionne();
    l.profondeurCreative().assurerCarteAtmosphereMasques();
}

// The counterpart of montrerReglages for one section, for instance when its rows were built after
// the last full synchronisation. Other sections' values are not rewritten; an unknown id or a
// section without content is ignored.
void PanneauEdition::montrerLignesSection(const QString& id) {
    PanneauEdition& pe = *this;
    const LiensReglages& l = reglages;
    const auto* sectionLignes = qobject_cast<CollapsibleSection*>(section(id));
    const QWidget* contenu = sectionLignes != nullptr ? sectionLignes->content() : nullptr;
    if (contenu == nullptr) return;
    engine::DevelopParams& p = l.session->params();
    // The former value is put back rather than false, so a call made during a wider
    // synchronisation does not end it early.
    const bool avant = std::exchange(*l.synchronisation, true);
    // Only widgets already placed inside the section's content pass; one not yet parented there
    // would be skipped.
    const auto dedans = [contenu](const QWidget* w) { return w != nullptr && contenu->isAncestorOf(w); };
    poserLignes(pe, p, dedans);
    if (dedans(pe.reglagesDetail.epargnerVisages)) cocher(pe.reglagesDetail.epargnerVisages, p.relief.epargnerVisages);
    poserBruitEtCa(pe, p, dedans);
    poserNegatif(pe, p, dedans);
    *l.synchronisation = avant;
    // Rows just created start enabled, so the state that follows black and white is applied to
    // them again here, as are the states below.
    majEtatNoirEtBlanc();
    l.detail().majEtatModeProfil();
    l.portrait().majEtatRelief();
    l.negatif().majInfo();
    l.presets().synchroniserPresetGrain();
    majActiviteSections();
}

// Works from the settings alone, so the marks are right even when a section's rows do not exist
// yet.
void PanneauEdition::majActiviteSections() {
    const engine::DevelopParams& p = reglages.session->params();
    if (auto* tons = qobject_cast<CollapsibleSection*>(section(QStringLiteral("edition-tons"))))
        tons->setHasActivity(p.exposure != 0 || p.contrast != 0 || p.highlights != 0 || p.shadows != 0 ||
                             p.whites != 0 || p.blacks != 0);
    if (auto* courbe = qobject_cast<CollapsibleSection*>(section(QStringLiteral("edition-courbe")))) {
        // The parametric curve must equal its default and the master and three channel curves must
        // be at rest; one deviation marks the section.
        const bool repos = p.parametricCurve == engine::ParametricCurve{} && courbeAuRepos(p.master) &&
                           courbeAuRepos(p.red) && courbeAuRepos(p.green) && courbeAuRepos(p.blue);
        courbe->setHasActivity(!repos);
    }
    if (const OngletIA* onglet = onglets.ongletIA) {
        // The vignette can go both ways from zero, so it is tested with != 0, whereas the other
        // amounts count only above zero.
        const std::pair<const char*, bool> cartes[] = {{"grain", p.grain.amount > 0},
                                                       {"diffusion", p.diffusion.amount > 0},
                                                       {"halation", p.halation.amount > 0},
                                                       {"vignettage", p.vignette.amount != 0},
                                                       {"atmosphere", p.atmosphere.densite > 0}};
        for (const auto& [cle, modifiee] : cartes)
            if (CarteIA* carte = onglet->carte(QLatin1String(cle))) carte->setModifiee(modifiee);
    }
}

// Saturation, vibrance and automatic white balance have no effect in black and white, so they are
// disabled while the box is checked. An unbuilt box counts as colour.
void PanneauEdition::majEtatNoirEtBlanc() {
    const PanneauEdition& pe = *this;
    const bool nb = pe.noirEtBlanc != nullptr && pe.noirEtBlanc->isChecked();
    if (pe.ligne("saturation") != nullptr) pe.ligne("saturation")->setEnabled(!nb);
    if (pe.ligne("vibrance") != nullptr) pe.ligne("vibrance")->setEnabled(!nb);
    // A busy button keeps its current state and tooltip; enabling it here would allow a second
    // start during the first.
    if (pe.balance.autoBlancs == nullptr || pe.occupes.contient(pe.balance.autoBlancs)) return;
    pe.balance.autoBlancs->setEnabled(!nb);
    pe.balance.autoBlancs->setToolTip(
        nb ? QCoreApplication::translate("vantorel::DevelopView", "Sans effet en noir et blanc.")
           : QCoreApplication::translate("vantorel::DevelopView",
                                         "Neutralise automatiquement la dominante et règle température et teinte."));
}

// ---- Speed-edit nudges

SliderRow* PanneauEdition::ligneNudge(const QString& id) const {
    // Null for an id outside the nudge table and also for a known one whose row is not built.
    const Nudge* n = nudgePour(id);
    return n != nullptr ? ligne(n->id) : nullptr;
}

double PanneauEdition::valeurNudge(const QString& id) const {
    const Nudge* n = nudgePour(id);
    // Read from the settings, so the value is available before the row is built; an unknown id
    // gives 0.
    return n != nullptr ? engine::champLignePanneau(n->id).value(reglages.session->params()) : 0.0;
}

// `delta` is the total offset since the nudge began, not a step from the last call. From an
// exposure of 10, calls with 5 and then 8 give 15 and then 18, not 23.
void PanneauEdition::pousser(const QString& id, double delta, bool commit) {
    PanneauEdition& pe = *this;
    const LiensReglages& l = reglages;
    const Nudge* n = nudgePour(id);
    // Has the section build its rows before the lookup below, so a nudge also works on a section
    // that has not been opened.
    if (n != nullptr) l.terminerLignes(QLatin1String(n->section));
    SliderRow* rangee = n != nullptr ? pe.ligne(n->id) : nullptr;
    if (!l.session->photo() || rangee == nullptr) return;
    // The base is taken on the first call or when another setting is nudged; later calls keep it,
    // so offsets do not add up.
    if (!pe.nudge.nudgeActif || pe.nudge.nudgeId != id) {
        pe.nudge.nudgeActif = true;
        pe.nudge.nudgeId = id;
        pe.nudge.nudgeBase = rangee->value();
    }
    rangee->setValue(pe.nudge.nudgeBase + delta);
    editionEnDirect();
    // Without a commit the nudge stays open and the next call for the same id counts from the same
    // base.
    if (!commit) return;
    // Closing the nudge makes the next one start from the value just committed. `n` is not null
    // here, as the row was found through it.
    pe.nudge.nudgeActif = false;
    pe.nudge.nudgeId.clear();
    l.valider(QCoreApplication::translate("vantorel::DevelopView", engine::champLignePanneau(n->id).libelle));
}

}  // namespace vantorel
