/*
 * Imports look profiles path by path and turns each outcome into one tab-separated line or into
 * error lines, in the local 8-bit encoding. A failed path does not stop the ones after it.
 */
#include "app/importer_profils.h"

#include <QFile>
#include <QFileInfo>

#include <iostream>

#include "engine/looks/look_store.h"
#include "presets/profils_look.h"

namespace vantorel::demarrage {

namespace {

void importerEcrire(std::ostream& flux, const QString& ligne) {
    const QByteArray octets = ligne.toLocal8Bit();
    flux.write(octets.constData(), octets.size());
    flux << '\n';
    flux.flush();
}

}  // namespace

int runImporterProfils(const QStringList& chemins) { return runImporterProfils(chemins, std::cout, std::cerr); }

int runImporterProfils(const QStringList& chemins, std::ostream& sortie, std::ostream& erreurs) {
    int code = 0;
    for (const QString& chemin : chemins) {
        QList<QString> lignes;
        QString id;
        // One path per call ties the id and the error lines to that path.
        if (importerProfilsLookXmp({chemin}, &lignes, &id) == 1) {
            const std::string brut = id.toStdString();
            QString fichier = id;
            // A store id loses its first 12 characters, and the rest names the ".json" file under
            // the store's root.
            if (engine::looks::ProfilLookStore::estId(brut))
                fichier = QFile::decodeName(
                    (engine::looks::ProfilLookStore::racineParDefaut() / (brut.substr(12) + ".json")).string().c_str());
            importerEcrire(sortie, QFileInfo(chemin).fileName() + QLatin1Char('\t') + id + QLatin1Char('\t') + fichier);
            continue;
        }
        // Later successes leave this at 1, so one failure marks the whole run.
        code = 1;
        for (const QString& ligne : lignes) importerEcrire(erreurs, ligne);
        if (lignes.isEmpty()) importerEcrire(erreurs, QStringLiteral("Profil non importé\u00a0: %1").arg(chemin));
    }
    return code;
}

}  // namespace vantorel::demarrage
