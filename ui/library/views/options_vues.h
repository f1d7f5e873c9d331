#pragma once
// The library views' switches (ARL_* environment variables of their
// demonstration hooks), read at each call: the views read the environment
// nowhere else.

#include <QString>

namespace vantorel::options_vues {

// ARL_ACCUEIL exactly "1": the welcome screen is offered offscreen too.
bool accueilHorsEcran();

// ARL_METADATA_CATALOG: a catalogue whose photos a new metadata panel
// shows (the path decoded from the local 8-bit encoding); empty when unset.
QString catalogueMetadonnees();

// ARL_METADATA_DEMO exactly "1": a new metadata panel filled with sample texts.
bool demoMetadonnees();

}  // namespace vantorel::options_vues
