/*
 * Builds the About texts from the build identity, the application name and translated sentences.
 * texteAPropos embeds the line from texteVersionBuild, so both show the same build.
 */
#include "app/a_propos.h"

#include <QCoreApplication>

#include "app/startup.h"

namespace vantorel {

namespace {
// Not translated: the maker's own line.
constexpr const char* kAvisEditeur = "© 2026 Ardelune. Tous droits réservés.";
}  // namespace

// The identity fields are plain C strings and are decoded as UTF-8, which keeps accents in a
// branch name intact.
QString texteVersionBuild() {
    const IdentiteBuild b = identiteBuild();
    return QCoreApplication::translate("AProposTexte", "Build %1 du %2, branche %3")
        .arg(QString::fromUtf8(b.commit), QString::fromUtf8(b.date), QString::fromUtf8(b.branche));
}

QString titreAPropos() {
    // The French source text is also the lookup key: changing it here without updating the
    // translations makes Qt fall back to the French.
    return QCoreApplication::translate("AProposTexte", "À propos de %1").arg(QString::fromUtf8(demarrage::kNomApplication));
}

QString texteAPropos() {
    // One multi-argument substitution: a "%n" inside a text is left as it is.
    return QStringLiteral("<b>%1</b> %2<br>%3<br>%4<br><br>%5<br>%6<br><br>%7<br>%8<br><br>%9")
        .arg(QString::fromUtf8(demarrage::kNomApplication), QStringLiteral(ARL_VERSION), texteVersionBuild(),
             QCoreApplication::translate("AProposTexte", "Catalogue et développement RAW non destructif."),
             QString::fromUtf8(kAvisEditeur),
             QCoreApplication::translate("AProposTexte", "Moteur : LibRaw, Little CMS 2, SQLite, Qt 6."),
             QCoreApplication::translate("AProposTexte",
                                         "Simulations de films : RawTherapee Film Simulation Collection (CC-BY-SA), "
                                         "Pat David, Pavlov Dmitry et Michael Ezra."),
             QCoreApplication::translate("AProposTexte",
                                         "Dématriçage : algorithme de Menon, Andriani et Calvagno (BSD-3-Clause), "
                                         "Colour Developers."),
             QCoreApplication::translate("AProposTexte",
                                         "Texte complet des licences des composants tiers : "
                                         "/usr/share/doc/ardelune-studio/ (un fichier par composant)."));
}

}  // namespace vantorel
