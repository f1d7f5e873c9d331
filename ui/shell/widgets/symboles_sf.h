#pragma once
// Symbol icons of the studio themes: a symbol name, a point size and a colour
// give a tinted square image or icon, at 1x and 2x, or an icon whose colour
// follows the widget state. The names are those of the system symbol set; each
// one the interface uses is drawn from a symbolic SVG of the Adwaita theme kept
// in the library's resources (symboles/, with its licence), so the look does
// not depend on the desktop. Any other name is drawn as a visible dashed
// placeholder and reported once per process on standard error.
// Interface thread (the report set is locked, the rest shares nothing).

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace vantorel::sf {

// Weight of the symbol, 0 ultra-light to 8 black; other values count as
// regular. The SVG drawings have a single weight: it is accepted and ignored.
enum class Graisse : int {
    UltraLight = 0,
    Thin = 1,
    Light = 2,
    Regular = 3,
    Medium = 4,
    Semibold = 5,
    Bold = 6,
    Heavy = 7,
    Black = 8,
};

// Colours of an icon by widget state.
struct CouleursEtats {
    QColor normale;     // at rest
    QColor survol;      // pointer over it (Qt's Active mode)
    QColor activee;     // checked or selected
    QColor desactivee;  // disabled
};

// True exactly for a name that has a drawing; false for the empty name.
bool symboleExiste(const QString& nom);

// Square premultiplied ARGB image of ceil(ratio x side) pixels, side = the
// larger of `taille` (points) and the drawing's own size, the symbol centred
// and tinted uniformly in `couleur`, device pixel ratio max(ratio, 1). An
// unknown or empty name gives the dashed placeholder of ceil(taille x ratio)
// pixels and writes "[ARL_SF] symbole inconnu : <nom> (repli visible)" once per
// name and process. `*trouve`, when given, tells whether the symbol was found.
QImage imageSf(const QString& nom, double taille, Graisse graisse, const QColor& couleur, double ratio,
               bool* trouve = nullptr);

// Icon with the images at ratio 1 and 2, mode Normal, state Off.
QIcon iconeSf(const QString& nom, double taille, Graisse graisse, const QColor& couleur);

// State colours of the current theme, read at call time: txtdim at rest, txt
// on hover, the system accent when checked in the studio themes (acc in the
// classic one), txtdis when disabled.
CouleursEtats couleursEtatsDuTheme();

// Icon whose pixmaps (ratio 1 and 2) follow the state: normale for Normal/Off,
// survol for Active/Off, activee for Normal/On, Active/On and Selected in both
// states, desactivee for Disabled in both states.
QIcon iconeSfEtats(const QString& nom, double taille, Graisse graisse, const CouleursEtats& couleurs);
QIcon iconeSfEtats(const QString& nom, double taille, Graisse graisse);

// Paints the symbol centred in `rect` at its logical size: rendered at the
// device's pixel ratio but at least 2 (2 without a device), drawn with smooth
// scaling, the painter's state kept. Nothing when the image is null.
void peindreSf(QPainter& painter, const QString& nom, const QRectF& rect, const QColor& couleur, Graisse graisse,
               double taillePoints);

namespace detail {
// Every name that has a drawing, sorted.
QStringList symbolesConnus();
// Resource path of the drawing of `nom`; empty for an unknown name.
QString fichierSymbole(const QString& nom);
} // namespace detail

} // namespace vantorel::sf
