// Presets on the open photo: hovered, laid from the preset panel, applied
// whole, dosed from 0 to 100 % until another edit is committed; preset, look
// and LUT imports, and the preset and film panels refreshed.

#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/hote_outils.h"

#include <cmath>

#include "engine/model/develop_json.h"
#include "presets/film_sim_store.h"
#include "presets/import_presets_looks.h"
#include "presets/preset_arithmetic.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/presets/preset_panel.h"
#include "ui/shell/widgets/bulle_info.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

engine::DevelopParams sansSimulation(engine::DevelopParams p) {
    p.filmSim.clut.clear();
    return p;
}

}  // namespace

OutilPresets::OutilPresets(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {}

OutilPresets::OutilPresets(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

OutilPresets::~OutilPresets() = default;

engine::DevelopParams OutilPresets::baseSansDernierPreset() const {
    const DevelopSession& s = session();
    const std::optional<DevelopSession::DernierPreset>& d = s.dernierPreset();
    if (s.photo() && d && d->photoId == s.photo()->id) return presets::retirerPreset(s.params(), d->avant, d->applique);
    return s.params();
}

void OutilPresets::montrerApercu(const std::optional<engine::DevelopParams>& reglages) {
    session().paramsApercu() = reglages;
    PanneauEdition* pe = liens_.edition ? liens_.edition() : nullptr;
    if (pe != nullptr && pe->film.films != nullptr) pe->film.films->differerVignettes(1500);
    emit renduDemande();
    if (liens_.apercuGeste) liens_.apercuGeste();
}

void OutilPresets::survoler(const engine::DevelopParams& preset) {
    if (!session().photo()) return;
    montrerApercu(sansSimulation(presets::superposerPreset(baseSansDernierPreset(), preset)));
}

void OutilPresets::appliquerSuperpose(const engine::DevelopParams& preset, const QString& nom) {
    DevelopSession& s = session();
    if (!s.photo()) return;
    const engine::DevelopParams base = baseSansDernierPreset();
    baseDosage_ = sansSimulation(base);
    presetDosable_ = sansSimulation(presets::superposerPreset(base, preset));
    nomPresetDose_ = nom;
    appliquerPreset(presetDosable_, nom);
    s.dernierPreset() = DevelopSession::DernierPreset{s.photo()->id, baseDosage_, s.params()};
    jsonApresPreset_ = engine::toJson(s.params());
    s.poserDosagePresetActif();
}

void OutilPresets::appliquerPreset(const engine::DevelopParams& reglages, const QString& nom) {
    appliquer(reglages, tr("Preset\u00a0: %1").arg(nom));
}

bool OutilPresets::appliquer(const engine::DevelopParams& reglages, const QString& libelle) {
    // A refused store leaves the settings shown, says so, and records no step.
    if (!session().applyPreset(reglages, libelle)) return false;
    emit repeindre();
    return true;
}

void OutilPresets::doser(double pourcent, bool valider) {
    DevelopSession& s = session();
    if (!s.photo() || !s.dosagePresetActif()) return;
    if (engine::toJson(s.params()) != jsonApresPreset_) {
        // Changed since the preset or the last dose: the dose ends.
        s.oublierDosagePreset();
        return;
    }
    const engine::DevelopParams dose = presets::doserPreset(baseDosage_, presetDosable_, pourcent / 100.0);
    if (valider) {
        appliquer(dose, tr("Preset\u00a0: %1 (%2%3%)")
                            .arg(nomPresetDose_)
                            .arg(qRound(pourcent))
                            .arg(QString(QChar(0x00a0))));
    } else {
        s.paramsApercu().reset();
        s.params() = dose;
        if (liens_.synchroniser) liens_.synchroniser();
        emit renduDemande();
        if (liens_.apercuGeste) liens_.apercuGeste();
    }
    jsonApresPreset_ = engine::toJson(s.params());
    std::optional<DevelopSession::DernierPreset>& d = s.dernierPreset();
    if (d && d->photoId == s.photo()->id) d->applique = s.params();
}

void OutilPresets::importerFichiers(const QStringList& chemins) {
    const ResultatImportPresets r = importerPresetsEtLooks(chemins, PresetPanel::storeDir());
    if (r.presets > 0 && panneau_ != nullptr) panneau_->reload();
    if (r.profils > 0) {
        remplirProfilsLook();
        synchroniserProfilLook();
    }
    if (r.luts > 0) {
        FilmSimStore::invalidateEngineCache();
        if (films() != nullptr) films()->reload();
    }
    if (bulleImport_ == nullptr) bulleImport_ = new BulleInfo(liens_.hote ? liens_.hote() : nullptr);
    bulleImport_->montrer(texteBilanImport(r));
}

void OutilPresets::rechargerPresets() {
    if (panneau_ != nullptr) panneau_->reload();
}

void OutilPresets::rechargerSimulations() {
    if (films() != nullptr) films()->reload();
}

void OutilPresets::rechargerFilmSims() {
    FilmSimStore::invalidateEngineCache();
    if (films() != nullptr) {
        films()->reload();
        films()->setCurrentId(QString::fromStdString(session().params().filmSim.clut));
    }
    majSuggestionGrain();
}

// ---- Links to the page

void OutilPresets::relier(const HoteOutils& hote, PanneauEdition& panneau, PagesOutils& pages,
                          std::function<void(FilmSimPanel*)> filmsFaits) {
    QWidget* vue = hote.vue;
    poserLiens({.synchroniser = [&panneau] { panneau.montrerReglages(); },
                .apercuGeste =
                    [this] {
                        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::Geste);
                    },
                .edition = [&panneau] { return &panneau; },
                .enSynchronisation = [synchronisation = hote.synchronisation] { return synchronisation(); },
                .editer = hote.editer,
                .terminerLignes = hote.terminerLignes,
                .films = [&panneau] { return panneau.film.films; },
                .invites = [&pages] { return pages.invites.get(); },
                .hote = [vue] { return vue; },
                .creerLigne = [&panneau](const char* id) { return panneau.creerLigneEdition(id); },
                .sectionDifferee =
                    [differee = hote.sectionDifferee](const QString& id, std::function<QList<QWidget*>()> construire,
                                                      std::function<void()> apres) {
                        differee(id, std::move(construire), std::move(apres), nullptr);
                    },
                .synchroniserSection = [&panneau](const QString& id) { panneau.montrerLignesSection(id); },
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .filmsFaits = std::move(filmsFaits)});
}

}  // namespace vantorel

#include "moc_outil_presets.cpp"
