#pragma once
// Small builders shared by every tool page of the develop view: labels,
// captions, dividers, page backgrounds, scroll bars, lists, combo boxes and
// icon buttons with one look that follows the appearance (each hands its
// style or icon to the live re-styling, which re-runs it after every change
// of theme, glass or accent). A null widget is ignored where noted.
// Interface thread only.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

#include <utility>

#include "ui/shell/widgets/tool_rail.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;

namespace vantorel {

class SliderRow;

// Text sheet of the hints: "QLabel", the theme's hint grey, 11 px.
QString hintStyleSheet();
// The fixed colours of the panels in the current theme.
QColor couleurIndice();
QColor couleurLegende();
QColor couleurPoignee(bool survol);
QString couleurSeparateurCss();

// Word-wrapped hint, flat caption (semi-bold, no wrap), 1 px divider.
QLabel* hintLabel(const QString& texte, QWidget* parent);
QLabel* flatCaption(const QString& texte, QWidget* parent);
QFrame* softDivider(QWidget* parent);

// The page's opaque background under its object name ("devPageOutil" when
// it has none); transparent under floating glass. Null ignored.
void fondPageOutil(QWidget* page);
// The background colour of tool pages now, as "#rrggbb" or "transparent".
QString couleurFondPageOutil();
// The page in a new parentless scroll area: resizable, no frame, no
// horizontal bar, the vertical bar always shown (its width reserved).
QScrollArea* pageOutilDefilante(QWidget* page);
// While one lives, pageOutilDefilante makes its scroll area in `hote`, the
// widget that will hold it: a filled page moved there would be restyled whole.
class HotePageOutil {
public:
    explicit HotePageOutil(QWidget* hote);
    ~HotePageOutil();
    HotePageOutil(const HotePageOutil&) = delete;
    HotePageOutil& operator=(const HotePageOutil&) = delete;

private:
    QWidget* avant_;
};
// The thin reserved scroll bar of the tool pages. Null ignored.
void styleReservedScrollBar(QScrollArea* zone);
QString feuilleBarreReservee();
// Appends the flat list style once.
void styleListesPlates(QWidget* widget);
// Every combo box under the root becomes narrow (7 characters) while its
// open list keeps the width it asked for. Null ignored.
void compacterCombos(QWidget* racine);

// A rail icon of 22 points in the theme's text colour, or of any size and colour.
QIcon iconeOutilRail(ToolRail::Icon icone);
QIcon iconeOutilTeinte(ToolRail::Icon icone, const QColor& couleur, int taille);

// Icon-only square button (22 x 22); geometry tool button of the crop page
// (at least 30 wide); a rail icon on an existing button. Null ignored.
void poserBoutonIconeSeule(QPushButton* bouton, ToolRail::Icon icone, const QString& infobulle);
void poserBoutonOutilGeo(QPushButton* bouton, ToolRail::Icon icone, const QString& infobulle);
void poserIconeBouton(QPushButton* bouton, ToolRail::Icon icone);

// A parentless page of `widgets` (spacing 6, then a stretch) added to the
// stack; its index.
int ajouterPageEmpilee(QStackedWidget* pile, const QList<QWidget*>& widgets);

// The track colours of a hue slider: the complement, grey, the hue (in
// degrees, any turn).
QList<std::pair<double, QColor>> degradeSaturationTeinte(double teinteDegres);

// The slider row of settings field `id` ("exposure"): its French label
// (translated in the develop view's context), range, default and step from
// the settings table, the id in its property "champReglage". Throws
// std::invalid_argument for an id without a panel row in the table.
SliderRow* creerLigneReglage(const char* id, QWidget* parent);

}  // namespace vantorel
