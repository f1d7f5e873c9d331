#pragma once
// Native window shell: title bar, window buttons, diagnostics, glass material
// and the system's motion and transparency settings.
//
// Every function that takes a QWindow* looks its native window up only on the
// "cocoa" platform and when the window has a platform window; elsewhere (this
// Linux build, offscreen and headless runs) it returns its neutral value:
// false, -1, nothing done. Interface thread only, except reduireLesAnimations.

class QWindow;

namespace vantorel::reglages {

// True when ARL_DIAG_FENETRE is exactly "1"; read on every call.
bool diagnosticFenetreActif();

// Hidden transparent title, unified toolbar and full-screen handling for the
// main window. No native window here: nothing happens.
void integrerBarreTitre(QWindow* fenetre);

// Vertical centre of the close button from the window's top edge, in points;
// -1 without a native window, in full screen or without the button.
double centreFeuxDepuisHaut(QWindow* fenetre);

// Right edge of the zoom button in window coordinates, in points; -1 in the
// same cases.
double bordDroitFeux(QWindow* fenetre);

// One diagnostic line on standard error when diagnostics are on. Without a
// native window: "[ARL_DIAG_FENETRE] <libelle>, pas de fenetre native[ <details>]".
// `details` may be null.
void journalFenetre(QWindow* fenetre, const char* libelle, const char* details);

// True when animations are to be skipped. Inside the test programs and under
// --selftest: true unless ARL_REDUIRE_ANIMATIONS is exactly "0"; otherwise the
// system's reduce-motion setting (none on this platform: false). Any thread.
bool reduireLesAnimations();

} // namespace vantorel::reglages

namespace vantorel::verre {

// The system's reduce-transparency setting; this platform has none: false.
bool systemeReduitLaTransparence();

// Puts the glass material behind the window's content (poser true) or removes
// it; true only when the material is in place afterwards. Never here.
bool poserMatiereFenetre(QWindow* fenetre, bool poser);

// True when the window carries the glass material. Never here.
bool matiereFenetrePosee(QWindow* fenetre);

namespace detail {
// Set once by the start-up style. gSysteme: the system reduces transparency;
// gOpaque: glass surfaces are drawn opaque.
extern bool gSysteme;
extern bool gOpaque;
} // namespace detail

} // namespace vantorel::verre
