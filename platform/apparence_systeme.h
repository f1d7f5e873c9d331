#pragma once
// The system's accent colour and dark mode, and a tracker of their changes.
// On this platform both come from the XDG desktop portal
// (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance",
// keys "accent-color" and "color-scheme") when one answers on the session bus.
// Interface thread only.

#include <QColor>
#include <QVariant>

#include <functional>

class QObject;

namespace vantorel::theme::detail {
// Read by the design tokens; written by releverSysteme. Before the first
// reading: accent #007aff, system dark.
extern QColor gAccentSysteme;
extern bool gSystemeSombre;
} // namespace vantorel::theme::detail

namespace vantorel::theme::mac {

// The system accent in sRGB, or an invalid colour when none is known.
QColor lireAccentSysteme();

// True when the system asks for a dark appearance.
bool lireApparenceSombre();

// Stores both readings into the globals above; an invalid accent keeps the
// previous one.
void releverSysteme();

// Follows accent and appearance changes for as long as `recepteur` lives:
// after a burst of changes, one call of releverSysteme then `rappel`, 150 ms
// after the last change. A null receiver does nothing.
void suivreChangementsSysteme(QObject* recepteur, std::function<void()> rappel);

namespace detail {
// Decoding of the portal's values (the Read answer may nest variants).
// "accent-color": three doubles in [0, 1]; anything else is invalid.
QColor accentDepuisPortail(const QVariant& valeur);
// "color-scheme": 1 is dark; 0 (no preference), 2 (light) and the rest are not.
bool sombreDepuisPortail(const QVariant& valeur);
} // namespace detail

} // namespace vantorel::theme::mac
