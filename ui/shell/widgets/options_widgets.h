#pragma once
// The shared widgets' switches (ARL_* environment variables), read at each
// call so that a change during the run is followed: the widgets read the
// environment nowhere else.

#include <QString>

#include <optional>

namespace vantorel::options_widgets {

// ARL_PREUVE_PANNEAU_AUTO as given: the object name of the automatic button
// whose panel a screen test opens; empty when unset.
QString preuvePanneauAuto();

// ARL_AFFICHAGE_NON_GERE read as an integer equal to 1: windows are left
// untagged by the display profile.
bool affichageNonGere();

// ARL_DENSITY set (even empty): the density name that wins over the stored one.
std::optional<QString> densite();

// ARL_VERRE exactly "1": the glass material offscreen too.
bool verreHorsEcran();

}  // namespace vantorel::options_widgets
