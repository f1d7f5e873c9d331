// Desktop entries on arbitrary bytes: never crashes, and an accepted entry
// names a program and hands over the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "platform/application_externe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray texte(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString fichier = QStringLiteral("/x/y z.tif");
    QString erreur;
    const auto lancement = vantorel::plateforme::lancementDepuisEntree(texte, QStringLiteral("/a.desktop"), fichier, &erreur);
    if (lancement) {
        if (lancement->programme.isEmpty()) std::abort();
        bool fichierPasse = false;
        for (const QString& a : lancement->arguments) fichierPasse = fichierPasse || a.contains(fichier);
        if (!fichierPasse && !lancement->programme.contains(fichier)) std::abort();
    } else if (erreur.isEmpty()) {
        std::abort();
    }
    (void)vantorel::plateforme::nomDansEntree(texte);
    return 0;
}
