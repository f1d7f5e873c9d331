#pragma once
// Design tokens and themes: the one record of colours, text sizes and radii
// that the interface draws with, filled by poserTheme from one of three themes
// (0 classic, 1 studio dark, 2 studio light). Interface thread only.

#include "platform/apparence_systeme.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace vantorel::theme {

// One no-break space (U+00A0): French texts put it before ":", ";", "?" and "!".
inline const QString kNbsp = QStringLiteral("\u00a0");

// Slider rows put their label and value above the track (false: one line).
inline constexpr bool kSliderDeuxLignes = true;

// 32 colours then 7 integers. Names are those of the style-sheet templates.
struct Jetons {
    QColor fond, deep, panel, island, raised, input, hoverbg, pressbg, champalt, bord, bordhi, bordsect, txt, txtdim,
        txtlab, txtdis, acc, acchi, accmix, brand, brandhi, accpoint, subp, accfocus, poignee, piste, handledis,
        groovedis, subpdis, verre, accencre, fondalt;
    int fontbase, fontsect, fontpetite, fontvaleur, fontcmd, rayonpetit, comp;
};

// The classic table (fixed accent, Hanken Grotesk sizes).
Jetons jetonsClassiques();
// Studio dark, black variant for nuit 0 and grey for 1, before the accent
// derivation (accent cells hold neutral placeholders).
Jetons jetonsStudioSombre(int nuit);
// Studio light, before the accent derivation.
Jetons jetonsStudioClair();

// Makes a theme current: reads the appearance mode (when an application
// exists) for the night variant and the glass flag, fills gJetons and derives
// the accent tokens of the studio themes. The caller re-styles afterwards.
void poserTheme(int theme);

// Application palette from the current tokens.
QPalette paletteDuTheme();

// Text style of `selecteur`: `extra` (a ";" added when it lacks one), then,
// for "QLabel" in a theme whose label compensation `comp` is above 0, the
// bottom padding (px >= 1 and no padding in `extra`) or, at px 0, every
// "padding:0;" turned into that padding on both sides; "font-size:<px>px;"
// when px > 0; the colour. A second rule ":disabled" repeats it in the
// disabled text colour. Reads the current tokens; interface thread.
QString feuilleStyleTexte(const QString& selecteur, const QColor& couleur, int px, const QString& extra);

namespace detail {
extern int gTheme;        // 0 classic, 1 studio dark, 2 studio light
extern int gNuit;         // studio dark variant: 0 black, 1 grey
extern bool gVerre;       // glass appearance in force
extern int gModeSession;  // appearance mode forced for this run, -1 none
extern Jetons gJetons;    // current tokens; the classic table before any call

// Overwrites acc, brand, accpoint, accfocus, acchi, brandhi, accmix and
// accencre from gAccentSysteme.
void deriverAccent(Jetons& jetons, bool clair);
} // namespace detail

} // namespace vantorel::theme
