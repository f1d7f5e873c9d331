/*
 * Turns environment variables into two plain records, through a lookup function the caller passes
 * in, so the same parsing works on std::getenv or on made-up values. The view's record lives in
 * one static object that is filled at its first use, then read by optionsDeveloppement and
 * overwritten by poserOptionsDeveloppement. The tools' record is kept nowhere:
 * optionsOutilsDeveloppement reads the environment again and returns a fresh copy.
 */
#include "ui/develop/options_developpement.h"

#include <cstdlib>
#include <cstring>

namespace vantorel {

namespace {

// The first call, whichever function makes it, reads the environment; a variable changed
// afterwards has no effect on this record.
OptionsDeveloppement& enregistrement() {
    static OptionsDeveloppement options = lireOptionsDeveloppement([](const char* nom) { return std::getenv(nom); });
    return options;
}

}  // namespace

OptionsDeveloppement lireOptionsDeveloppement(const std::function<const char*(const char*)>& variable) {
    // Copies the text, so the record doesn't depend on the buffer getenv returned. Unset and set
    // to nothing both give an empty array.
    const auto texte = [&](const char* nom) {
        const char* v = variable(nom);
        return v != nullptr ? QByteArray(v) : QByteArray();
    };
    // Presence alone counts: ARL_DIAG_RENDU=0 turns the diagnostics on as well, while `unite`
    // below refuses "0", "01" or "true".
    const auto pose = [&](const char* nom) { return variable(nom) != nullptr; };
    const auto unite = [&](const char* nom) {
        const char* v = variable(nom);
        return v != nullptr && std::strcmp(v, "1") == 0;
    };
    OptionsDeveloppement o;
    o.diagRendu = pose("ARL_DIAG_RENDU");
    o.diagRenduScenario = pose("ARL_DIAG_RENDU_SCENARIO");
    o.deplier = texte("ARL_DEPLIER");

    o.regle = unite("ARL_DEVELOP_RULER");
    o.recadrageQuartTour = unite("ARL_DEVELOP_CROPROT");
    o.outilDetail = texte("ARL_DETAIL_TOOL");
    o.preuveDeplier = unite("ARL_PREUVE_DEPLIER");
    o.preuveAuditA = unite("ARL_PREUVE_AUDIT_A");
    o.preuveZoom = texte("ARL_PREUVE_ZOOM");
    o.preuveZoomCoin = unite("ARL_PREUVE_ZOOM_COIN");
    o.preuveLot2 = texte("ARL_PREUVE_LOT2");
    o.capturePanneau = texte("ARL_CAPTURE_PANNEAU");
    o.preuvePresetSim = texte("ARL_PREUVE_PRESET_SIM");
    o.recadrageAnnuler = texte("ARL_DEVELOP_CROPUNDO");
    o.developDeplier = texte("ARL_DEVELOP_DEPLIER");
    o.perspective = texte("ARL_DEVELOP_PERSP");
    o.preuvePortrait = texte("ARL_PORTRAIT_PREUVE");

    o.zoom = texte("ARL_DEVELOP_ZOOM");
    o.zoomSuite = texte("ARL_DEVELOP_ZOOM_SUITE");
    o.correcteur = texte("ARL_DEVELOP_HEAL");
    o.cible = texte("ARL_DEVELOP_TARGET");
    o.defauts = texte("ARL_DEVELOP_DEFECTS");
    o.annoter = texte("ARL_DEVELOP_ANNOTATE");
    o.masquesDemo = texte("ARL_DEVELOP_MASKS_DEMO");
    o.synthDemo = texte("ARL_DEVELOP_SYNTH_DEMO");
    o.pinceauDemo = texte("ARL_DEVELOP_BRUSH_DEMO");
    o.degradeDemo = texte("ARL_DEVELOP_GRAD_DEMO");
    o.masqueRadial = texte("ARL_PREUVE_MASQUE_RADIAL");
    o.survolCorrecteur = texte("ARL_DEVELOP_HEALHOVER");
    return o;
}

const OptionsDeveloppement& optionsDeveloppement() { return enregistrement(); }

// Overwrites the object in place: a reference obtained earlier from optionsDeveloppement shows the
// new values.
void poserOptionsDeveloppement(const OptionsDeveloppement& options) { enregistrement() = options; }

OptionsOutilsDeveloppement lireOptionsOutilsDeveloppement(const std::function<const char*(const char*)>& variable) {
    const auto texte = [&](const char* nom) {
        const char* v = variable(nom);
        return v != nullptr ? QByteArray(v) : QByteArray();
    };
    OptionsOutilsDeveloppement o;
    o.magasinProfondeur = texte("ARL_PROFONDEUR_MAGASIN");
    o.magasinDetourage = texte("ARL_DETOURAGE_MAGASIN");
    o.magasinPaysage = texte("ARL_PAYSAGE_MAGASIN");
    o.inactiviteIA = texte("ARL_IA_INACTIVITE_S");
    o.journalIA = variable("ARL_IA_JOURNAL") != nullptr;
    // An unset variable is an empty array here, which differs from "1" and leaves the switch off.
    o.prechargement = texte("ARL_PRECHARGEMENT") == "1";
    o.sortiePsd = texte("ARL_PSD_OUT");
    o.coteApercuDeflou = texte("ARL_DEFLOU_APERCU_COTE");
    o.attenteDemo = texte("ARL_DEVELOP_ATTENTE_DEMO");
    return o;
}

OptionsOutilsDeveloppement optionsOutilsDeveloppement() {
    return lireOptionsOutilsDeveloppement([](const char* nom) { return std::getenv(nom); });
}

}  // namespace vantorel
