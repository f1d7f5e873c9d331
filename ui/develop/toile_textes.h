#pragma once
// Texts of the develop view's canvas: loading stages, model download
// progress, the hint line of the armed tool, the status badge, and the
// layout of the status bar across the top of the image. Translated in the
// context of vantorel::DevelopView. Interface thread.

#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <cstdint>

namespace vantorel::toile {

// Stage numbers of the loading record: 1..7 in progress, 8..12 final.
enum EtapeChargement : int {
    EtapeAucune = 0,
    EtapeOuverture = 1,
    EtapeNuage = 2,
    EtapeDecodage = 3,
    EtapeApercu = 4,
    EtapeAffinage = 5,
    EtapeDecodagePlein = 6,
    EtapeAffinagePlein = 7,
    EtapeTermine = 8,
    EtapeDecodageImpossible = 9,
    EtapePleinImpossible = 10,
    EtapeTelechargementArrete = 11,
    EtapeRenduImpossible = 12,
};

inline bool etapeEnCours(int etape) {
    return etape >= 1 && etape <= 7;
}

// The stage's text; empty for 0, 8 and unknown values.
QString libelleEtape(int etape);

// Megabytes (bytes / 1 000 000) in the default locale, one decimal, then a
// no-break space and "Mo".
QString megaOctets(std::int64_t octets);

// The loading text of a stage: its label, for stages 1..7 completed by the
// download size (stage 2, when positive), "…", and the whole seconds passed
// once more than 999 ms have passed.
QString texteEtape(int etape, std::int64_t octetsNuage, std::int64_t msEcoulees);

// Progress of a model download (French number formatting whatever the
// interface language); a null label reads "Téléchargement".
QString texteInstallation(const QString& libelle, std::int64_t recus, std::int64_t total);

// What the hint line depends on.
struct EtatAide {
    bool photo = false;
    bool chargement = false;          // a loading stage is in progress (as the status text sees it)
    bool texteChargement = false;     // the loading text is not empty
    bool degradeArme = false;         // a gradient tool armed, no gradient drag running
    bool recadrage = false;
    bool regleRedressement = false;   // crop mode with the straightening ruler armed
    int pipette = 0;                  // 0 none, 1 white balance, 2 targeted colour, 3 normalise, 4 film base
    bool masque = false;              // mask editing with a valid selected mask
    bool correcteur = false;          // heal mode
    bool generatif = false;           // generative-fill mode
    bool zoome = false;
};
// The hint line of the armed tool; which row of the table it is in `*rang`
// when not null (0 for the gradient row, -1 when empty).
QString aideCanevas(const EtatAide& e, int* rang = nullptr);

// What the status badge depends on.
struct EtatBadge {
    QString nomFichier;               // empty: no photo, empty badge
    QString texteChargement;
    bool apercuCacheSeul = false;     // no render yet, a cached quick preview, not zoomed
    bool recadrage = false;
    double angle = 0.0;               // straightening, degrees
    int indexRatio = 0;               // 0 free .. 4 square
    bool ratioVerrouille = false;
    bool cadrePortrait = false;
    int quartsDeTour = 0;
    bool pipettes[4] = {false, false, false, false};  // white balance, targeted colour, normalise, film base
    bool isolationPlage = false;
    int outilCible = 0;               // 0 none, 1 curve, other values HSL
    bool masque = false;
    int indexMasque = -1;
    bool vueMasque = false;
    bool correcteur = false;
    int indexRetouche = -1;
    bool defautsAffiches = false;
    bool avant = false;
    QString libelleAvant;
    bool avantCopie = false;
    bool apercuPreset = false;
    bool edr = false;
    double margeEdr = 1.0;
    bool zoome = false;
    QString libelleZoom;
    bool pleineResolution = false;    // the 1:1 render is shown beyond the fit factor
    bool ecretage = false;
    QString messageRendu;
};
QString badgeText(const EtatBadge& e);

// The zoom text: the continuous factor as a percentage, else "100 %",
// "200 %", "400 %" or "Adapter".
QString libelleZoom(int niveau, double continu);

// The status bar's two texts placed in a zone `largeur` wide, `reserve`
// pixels kept at its right: the hint elided and right-aligned, the status
// text elided and left-aligned, both in coordinates relative to the zone's
// left edge.
struct BarreStatut {
    QString statut, aide;
    QRect rectStatut, rectAide;
};
BarreStatut disposerBarreStatut(const QFontMetrics& fm, int largeur, int hauteur, int reserve, const QString& statut,
                                const QString& aide);

} // namespace vantorel::toile
