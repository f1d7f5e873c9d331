#pragma once
// The develop view's switches (the ARL_* environment variables of its
// diagnostics, proof steps and demonstration scenarios), read once per
// process into one record: the view reads the environment nowhere else.

#include <QByteArray>

#include <functional>

namespace vantorel {

// One field per switch. "On at 1": on only for the exact text "1"; "set":
// present in the environment, whatever its text. A text field holds the
// variable's text as given (empty when unset); its user parses it.
struct OptionsDeveloppement {
    // Diagnostics.
    bool diagRendu = false;          // ARL_DIAG_RENDU set: render timings on standard error
    bool diagRenduScenario = false;  // ARL_DIAG_RENDU_SCENARIO set: the scripted gesture sequence under diagRendu
    QByteArray deplier;              // ARL_DEPLIER: section titles opened at start, comma separated

    // Proof steps once the base has loaded.
    bool regle = false;              // ARL_DEVELOP_RULER on at 1: a ruler segment in crop mode
    bool recadrageQuartTour = false; // ARL_DEVELOP_CROPROT on at 1: crop mode with a quarter turn
    QByteArray outilDetail;          // ARL_DETAIL_TOOL: the tool page selected
    bool preuveDeplier = false;      // ARL_PREUVE_DEPLIER on at 1: the AI and detail sections opened
    bool preuveAuditA = false;       // ARL_PREUVE_AUDIT_A on at 1: the scripted HSL and curve audit
    QByteArray preuveZoom;           // ARL_PREUVE_ZOOM: a zoom factor over fit (> 1)
    bool preuveZoomCoin = false;     // ARL_PREUVE_ZOOM_COIN on at 1: that zoom on the bottom-right corner
    QByteArray preuveLot2;           // ARL_PREUVE_LOT2: "avant", or a loading state shown
    QByteArray capturePanneau;       // ARL_CAPTURE_PANNEAU: PNG file the tool page is saved to
    QByteArray preuvePresetSim;      // ARL_PREUVE_PRESET_SIM: preset and simulation applied ("preset-puis-sim"...)
    QByteArray recadrageAnnuler;     // ARL_DEVELOP_CROPUNDO: perspective sliders moved ("apres": then undone)
    QByteArray developDeplier;       // ARL_DEVELOP_DEPLIER: section names opened, comma separated
    QByteArray perspective;          // ARL_DEVELOP_PERSP: vertical perspective, or "auto"
    QByteArray preuvePortrait;       // ARL_PORTRAIT_PREUVE: the face analysis's proof log file

    // Scenarios run at each opening.
    QByteArray zoom;             // ARL_DEVELOP_ZOOM: percentage
    QByteArray zoomSuite;        // ARL_DEVELOP_ZOOM_SUITE: percentages, one every 1.2 s
    QByteArray correcteur;       // ARL_DEVELOP_HEAL: "1" adds two heal spots
    QByteArray cible;            // ARL_DEVELOP_TARGET: "hsl" or "curve", a targeted drag
    QByteArray defauts;          // ARL_DEVELOP_DEFECTS: defects view threshold
    QByteArray annoter;          // ARL_DEVELOP_ANNOTATE: "1" draws annotations
    QByteArray masquesDemo;      // ARL_DEVELOP_MASKS_DEMO: "1" or "depth"
    QByteArray synthDemo;        // ARL_DEVELOP_SYNTH_DEMO: "1"
    QByteArray pinceauDemo;      // ARL_DEVELOP_BRUSH_DEMO: "1"
    QByteArray degradeDemo;      // ARL_DEVELOP_GRAD_DEMO: a scripted gradient ("tirer": dragged)
    QByteArray masqueRadial;     // ARL_PREUVE_MASQUE_RADIAL: a radial mask's fields, colon separated
    QByteArray survolCorrecteur; // ARL_DEVELOP_HEALHOVER: heal brush size under a hovering pointer
};

// Builds the record from `variable`, which gives the text of a variable by
// name or null when it is unset (std::getenv's contract). Pure.
OptionsDeveloppement lireOptionsDeveloppement(const std::function<const char*(const char*)>& variable);

// The process's record, read from the environment on the first call. UI thread.
const OptionsDeveloppement& optionsDeveloppement();

// Replaces the process's record (tests, before the views that read it).
void poserOptionsDeveloppement(const OptionsDeveloppement& options);

// The develop tools' switches, read at each call: tests set them again and
// again while the program runs.
struct OptionsOutilsDeveloppement {
    QByteArray magasinProfondeur;  // ARL_PROFONDEUR_MAGASIN: the depth models' store; empty: the default one
    QByteArray magasinDetourage;   // ARL_DETOURAGE_MAGASIN: the cut-out models' store; empty: the default one
    QByteArray magasinPaysage;     // ARL_PAYSAGE_MAGASIN: the scene models' store; empty: the default one
    QByteArray inactiviteIA;       // ARL_IA_INACTIVITE_S: seconds idle before the models are let go
    bool journalIA = false;        // ARL_IA_JOURNAL set: each release of the models on standard error
    bool prechargement = false;    // ARL_PRECHARGEMENT on at 1: the models loaded ahead
    QByteArray sortiePsd;          // ARL_PSD_OUT: the PSD export's file, no dialog asked
    QByteArray coteApercuDeflou;   // ARL_DEFLOU_APERCU_COTE: the deblur preview's longest side
    QByteArray attenteDemo;        // ARL_DEVELOP_ATTENTE_DEMO: the waiting scenario run after an opening
};

// Builds the record from `variable` (std::getenv's contract). Pure.
OptionsOutilsDeveloppement lireOptionsOutilsDeveloppement(const std::function<const char*(const char*)>& variable);

// The tools' record, read from the environment at each call. Any thread.
OptionsOutilsDeveloppement optionsOutilsDeveloppement();

}  // namespace vantorel
