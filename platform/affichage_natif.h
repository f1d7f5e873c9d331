#pragma once
// Native side of the display colour service: tagging a window with sRGB so
// that the system converts it to its screen's profile, the screen's ICC
// profile and name, and the notifications of profile and screen-layout
// changes. Windows here are never converted by the system: the service is not
// available and the window functions return their neutral values. Interface
// thread only.

#include <QByteArray>
#include <QString>

#include <functional>

class QWindow;

namespace vantorel::affichage {

// True when the system converts tagged windows to their screen's profile;
// never on this platform.
bool conversionDisponible();

// Tags the window's native surface with sRGB; true when it carries the tag
// afterwards. No native window here: false.
bool etiqueterSrgb(QWindow* fenetre);

// ICC profile of the window's screen (the main screen without a window); empty
// when none is known, as here.
QByteArray profilIcc(QWindow* fenetre);

// "écran « <nom> », profil « <profil> »" for the window's screen; a null
// string when the system gives none, as here.
QString descriptionEcran(QWindow* fenetre);

// Calls `rappel` on the interface thread whenever the screens change (one
// added or removed, or another primary screen); the returned function stops
// it. Without an application object nothing is followed and the returned
// function does nothing.
std::function<void()> suivreProfils(std::function<void()> rappel);

} // namespace vantorel::affichage
