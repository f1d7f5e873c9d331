#pragma once
// The About box texts and the build line, translated in the context
// "AProposTexte" by the installed interface language. Interface thread only.

#include <QString>

namespace vantorel {

// Identity of this build, fixed when the program is built.
struct IdentiteBuild {
    const char* commit;  // short revision, "inconnu" outside a repository
    const char* date;    // ISO 8601 in UTC, e.g. "2026-11-21T11:23:46Z"
    const char* branche;
};
IdentiteBuild identiteBuild();

// "Build <commit> du <date>, branche <branche>".
QString texteVersionBuild();
// "À propos de Ardelune Studio".
QString titreAPropos();
// The About body, rich text: bold name and version, build line, purpose,
// maker's notice, engine, film-simulation and demosaicing credits, licences.
QString texteAPropos();

}  // namespace vantorel
