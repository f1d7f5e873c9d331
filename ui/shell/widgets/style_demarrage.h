#pragma once
// Start-up style: styles the whole application once before the main window
// exists. Interface thread only.

#include <QString>

#include <optional>

class QApplication;

namespace vantorel::theme {

enum class SchemaCouleurs { Clair, Sombre };

// Base style with the tooltip machinery, tokens of `theme` (0 classic,
// 1 studio dark, 2 studio light; `hanken` gives studio dark the classic face
// and sizes), the studio filter, fonts, colour scheme, palette, density
// ("interface/densite", or ARL_DENSITY for this run), glass flags and the
// application style sheet.
void appliquerStyleApplication(QApplication* application, int theme, bool hanken);

// Tells the platform the colour scheme of the current theme (light for theme
// 2, dark otherwise); true when it changed since the last call. Qt 6.4 has no
// scheme setter: the scheme is only remembered.
bool poserApparenceNative();

// The scheme last told to the platform; none before the first call.
std::optional<SchemaCouleurs> apparenceNative();

// "compact" 0, "confortable" 2, anything else 1.
int densiteDepuisNom(const QString& nom);

namespace detail {
// The density at start: "interface/densite" (default "normale"), replaced by
// ARL_DENSITY when that variable is set.
int densiteDemarrage();
// The classic face's family ("Hanken Grotesk"), registered once per process;
// empty when the embedded face did not load.
QString familleClassique();
} // namespace detail

} // namespace vantorel::theme
