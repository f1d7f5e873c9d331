#pragma once
// The application style sheet, generated from the theme's template and the
// current design tokens at one of three densities (0 "compact", 1 "normale",
// 2 "confortable"). Interface thread only (the studio sheet paints its images
// on first use).

#include <QColor>
#include <QString>

namespace vantorel::theme {

// Theme sheet, classic links, shell rules, glass separators (glass only) and
// the Auto pill, in that order.
QString feuilleStyleApplication(int densite);
// The classic sheet for theme 0, otherwise feuilleStudio.
QString feuilleTheme(int densite);
QString feuilleStudio(int densite);
// Discreet link buttons of the classic theme; empty in the studio themes.
QString feuilleLienClassique();
// The Auto mode pill of the top bar and the develop toolbar.
QString feuillePiluleAuto();
// "rgba(r, g, b, a)" with the alpha written with three decimals.
QString rgbaCss(const QColor& couleur, double alpha);

namespace detail {
// Replaces the eleven density placeholders ({{minh}}, {{btnpv}}...).
void substituerDensite(QString& texte, int densite);
// One density value; 0 for an unknown name.
int valeurDensite(int densite, const QString& nom);
// A 4-pixel groove painted only in its second quarter: a one-pixel line.
QString ligneDegradee(const QColor& couleur);
} // namespace detail

} // namespace vantorel::theme
