#pragma once
// The one table of the functions that the program's toolbars offer as
// buttons (library views, filmstrip toggle, rating, flags, thumbnail size,
// copy and paste of settings, fit, 100 %, before/after), and the helpers that
// derive each button's symbol, label, tooltip, accessible texts, dynamic
// properties and icons from it, so that one function looks and reads the
// same on every bar. Interface thread only.

#include <QColor>
#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <array>
#include <optional>

#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/tool_rail.h"

class QWidget;

namespace vantorel::barres {

enum Fonction : int {
    GrillePhoto = 0,
    GrilleCarree = 1,
    Comparer = 2,
    Detail = 3,
    BandeVignettes = 4,
    Noter = 5,
    Retenir = 6,
    Rejeter = 7,
    EnleverDrapeau = 8,
    TailleVignettes = 9,
    CopierReglages = 10,
    CollerReglages = 11,
    AdapterFenetre = 12,
    Zoom100 = 13,
    AvantApres = 14,
};
inline constexpr int kNombreFonctions = 15;

// Bars that offer a function (bits).
inline constexpr int kBarreGrille = 1;
inline constexpr int kBarreDeveloppement = 2;

struct Entree {
    int fonction;
    const char* symbole;        // normal state
    const char* symboleActif;   // active or checked state, or null
    const char* symboleRepli;   // used when the symbol set lacks the chosen one, or null
    std::optional<ToolRail::Icon> iconeRail;  // classic theme drawing of the view buttons
    const char* contexte;       // translation context of the texts
    const char* libelle;        // or null
    const char* description;    // second half of the tooltip, or null
    const char* infobulle;      // whole tooltip when there is no description, or null
    const char* touche;         // the shortcut as documented, or null
    int barres;                 // kBarreGrille | kBarreDeveloppement
};

const std::array<Entree, kNombreFonctions>& table();
const Entree& entree(Fonction f);

// The active symbol when asked and present, else the normal one; replaced by
// the fallback when the entry has one and the symbol set lacks the choice
// (asked once per name).
QString symbole(Fonction f, bool actif);
// Translated label; empty without one.
QString libelle(Fonction f);
// "label : description (shortcut)" for the view entries (the shortcut in its
// native text, only when given), the fixed tooltip for the others, or empty.
QString infobulle(Fonction f, const QKeySequence& raccourci);
// Tooltip of the star button for n stars.
QString infobulleNote(int n);

// Sets fonctionBarre, symbole and (when the entry has one) symboleActif.
void poserProprietes(QWidget* widget, Fonction f);
// poserProprietes, the accessible name, and the tooltip and accessible
// description (left alone for Noter and when the tooltip is empty).
void marquer(QWidget* widget, Fonction f, const QKeySequence& raccourci);

QIcon icone(Fonction f, double taille, sf::Graisse graisse, const QColor& couleur, bool actif);
// Pixmaps at ratios 1 and 2 per icon mode and state: normal and hover
// colours for the normal symbol off, the checked colour for the active symbol
// on and for Selected, the disabled colour for Disabled.
QIcon iconeEtats(Fonction f, double taille, sf::Graisse graisse, const sf::CouleursEtats& couleurs);

namespace detail {
// Replaces the symbol set's answer (tests); an empty function restores it.
void definirTestSymbole(bool (*existe)(const QString&));
// Forgets the memo of answers.
void oublierSymboles();
}  // namespace detail

}  // namespace vantorel::barres
