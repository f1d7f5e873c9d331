// Film-simulation files and the look-profile registry on arbitrary bytes: the
// first byte chooses a Hald image (.png), a .cube table or the registry; the
// rest is the file. Never crashes, and a table the store hands out is usable.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "presets/film_sim_store.h"
#include "presets/profils_look.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dossier;
    static const bool pret = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dossier.path()));
        QCoreApplication::setApplicationName(QStringLiteral("fuzz"));
        return dossier.isValid();
    }();
    if (!pret || size < 1) return 0;
    const int choix = data[0] % 3;
    const QByteArray contenu(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (choix == 2) {
        const QString registre = vantorel::fichierRegistreProfilsLook();
        QDir().mkpath(QFileInfo(registre).absolutePath());
        QFile f(registre);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(contenu);
        f.close();
        for (const auto& [id, nom] : vantorel::lireRegistreProfilsLook())
            if (id.isEmpty()) std::abort();
        return 0;
    }
    const QString chemin = dossier.filePath(choix == 0 ? QStringLiteral("f.png") : QStringLiteral("f.cube"));
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(contenu);
    f.close();
    const auto table = vantorel::FilmSimStore::charger(chemin);
    if (table != nullptr && !vantorel::FilmSimStore::tableValide(*table)) std::abort();
    return 0;
}
