#pragma once
// The develop settings every imported photo receives when nothing more
// specific is given. Read again at each call (settings from the default
// QSettings), so a change of preferences counts from the next import. Called
// where import options are built, on that thread.

#include <QString>

#include "engine/render/reglages_effectifs.h"  // versionRenduPourNouveauxImports

namespace vantorel {

// "rendu/dematricage" when it is a canonical method name ("auto", "linear",
// "vng", "ppg", "ahd", "dcb", "dht", "aahd", "menon"; case-sensitive), else
// "menon".
QString dematricagePourNouveauxImports();

// "rendu/expositionImports" when it is a finite number in [-1, 1], else 0.
double expositionPourNouveauxImports();

// Always empty: new imports get no look profile by default.
QString profilLookPourNouveauxImports();

// True when "import/correctionsObjectifAuto" reads "true" or "1" (any case).
bool correctionsObjectifPourNouveauxImports();

}  // namespace vantorel
