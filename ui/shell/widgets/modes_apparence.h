#pragma once
// Appearance modes: 0 "jour", 1 "nuit", 2 "gris", 3 "classique", 4 "verre",
// stored by name in "apparence/mode" of the application's settings store, with
// the takeover of older keys. Interface thread only.

#include <QString>

class QSettings;

namespace vantorel::theme {

// One-time default change: a stored "nuit" becomes "jour", an absent mode
// becomes "verre"; guarded by "apparence/jourParDefaut".
void migrerJourParDefaut();

// The stored mode, after the migrations; stores "verre" when none is stored.
int lireModeApparence();

// "jour" 0, "gris" 2, "classique" 3, "verre" 4, anything else 1.
int modeDepuisNom(const QString& nom);
// The stored name of a mode; a number out of range is "nuit".
QString nomDuMode(int mode);
// "studio-clair" 2, "classique" 0, anything else 1.
int themeDepuisNom(const QString& nom);
// The theme a mode shows: "classique" 0, "jour" 2, the others 1.
int themeDuMode(int mode);

// The user's choice: clears the run-only mode, stores the mode's name and
// "apparence/jourParDefaut", sets the grey variant (mode 2) or clears it
// (modes 1 and 4), and makes the mode's theme current (poserTheme). The
// caller re-applies the appearance.
void enregistrerModeApparence(int mode);

namespace detail {
// The mode that the older keys "apparence/theme", "apparence/themeAutomatique",
// "apparence/nuit" and "apparence/fondVerre" stood for.
int migrerAnciennesCles(QSettings& reglages, bool systemeSombre, int mode);
} // namespace detail

} // namespace vantorel::theme
