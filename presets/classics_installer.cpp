/*
 * Copies bundled presets into the user's store and keeps a text register of the keys already
 * delivered. The register and the store's current presets are read first, then each pack entry is
 * sorted into one of three cases: registered, stored but not registered, or new. Keys gained on
 * the way are merged with the old ones and the register is rewritten last, after the presets
 * themselves. A second function turns the resulting counts into one report line.
 */
#include "presets/classics_installer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "presets/preset_store.h"

// The pack is compiled into this static library: referencing its
// initialiser keeps it in every program that installs classics.
static void initialiserPackClassics() { Q_INIT_RESOURCE(presets_classics); }

namespace vantorel::classics {

namespace {

// The largest register read: a line a classic delivered.
constexpr std::size_t kRegistreOctetsMax = std::size_t(1) << 20;

// The same "group/name" form is used for register lines and for stored presets, so the two can be
// compared. Changing it would make every line already registered unknown.
QString cleClassic(const std::string& groupe, const std::string& nom) {
    return QString::fromStdString(groupe) + QLatin1Char('/') + QString::fromStdString(nom);
}

}  // namespace

BilanClassics installer(const QString& dossierMagasin) {
    initialiserPackClassics();
    BilanClassics bilan;
    const QString registre = QDir(dossierMagasin).filePath(QStringLiteral(".classics-livres"));
    QSet<QString> inscrits;
    {
        // A regular file within its bound, never waited on; one that is there
        // but cannot be read stops the delivery, so that no classic the user
        // deleted comes back.
        const std::string nom = QFile::encodeName(registre).toStdString();
        std::string contenu, raison;
        struct ::stat st {};
        // An absent register leaves the text empty and counts as a first run. lstat also succeeds
        // on a dangling link, so that case must pass the read too instead of being taken for
        // absence.
        if (::lstat(nom.c_str(), &st) == 0 &&
            engine::lireFichierRegulier(nom, kRegistreOctetsMax, contenu, nullptr, &raison) != engine::LectureFichier::ok) {
            bilan.erreur = QStringLiteral("registre illisible\u00a0: %1 (%2)").arg(registre, QString::fromStdString(raison));
            return bilan;
        }
        // The file ends with a newline, so the split yields a last empty piece that must not
        // become a key.
        for (const QString& ligne : QString::fromUtf8(contenu).split(QLatin1Char('\n')))
            if (!ligne.isEmpty()) inscrits.insert(ligne);
    }
    const presets::PresetStore magasin(std::filesystem::path(dossierMagasin.toStdString()));
    QSet<QString> presents;
    for (const presets::LightroomPreset& p : magasin.loadAll(nullptr)) presents.insert(cleClassic(p.group, p.name));

    QStringList nouvelles;
    QDirIterator it(QStringLiteral(":/presets-classics"), {QStringLiteral("*.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile fichier(it.next());
        if (!fichier.open(QIODevice::ReadOnly)) continue;
        const QJsonObject objet = QJsonDocument::fromJson(fichier.readAll()).object();
        presets::LightroomPreset preset;
        preset.name = objet.value(QStringLiteral("name")).toString().toStdString();
        preset.group = objet.value(QStringLiteral("group")).toString().toStdString();
        // Entries that cannot be opened, named or parsed are skipped uncounted and unregistered,
        // so a later call tries them again.
        if (preset.name.empty()) continue;
        const QByteArray reglages =
            QJsonDocument(objet.value(QStringLiteral("params")).toObject()).toJson(QJsonDocument::Indented);
        if (!engine::fromJson(reglages.toStdString(), &preset.params, nullptr)) continue;
        ++bilan.embarques;
        const QString cle = cleClassic(preset.group, preset.name);
        if (inscrits.contains(cle)) {
            ++bilan.dejaProposes;
        } else if (presents.contains(cle)) {
            ++bilan.dejaPresents;
            // Registered although nothing was copied: if the user deletes this preset later, the
            // next call finds its key and leaves it out.
            nouvelles << cle;
        } else {
            std::string erreur;
            // A failed save adds no key, so the next call tries again; the loop goes on, and the
            // first error is the one kept.
            if (magasin.save(preset, &erreur)) {
                ++bilan.copies;
                nouvelles << cle;
            } else if (bilan.erreur.isEmpty()) {
                bilan.erreur = QString::fromStdString(erreur);
            }
        }
    }
    if (!nouvelles.isEmpty()) {
        QDir().mkpath(dossierMagasin);
        // The file is replaced whole, so the old keys must be carried over or deleted classics
        // would return. QSet has no defined order; sorting gives the same text for the same keys.
        QStringList lignes(inscrits.begin(), inscrits.end());
        lignes += nouvelles;
        std::sort(lignes.begin(), lignes.end());
        // A link planted at the register's name is replaced, never written through.
        const QByteArray contenu = (lignes.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        const bool ecrit = engine::remplacerFichier(QFile::encodeName(registre).toStdString(), contenu.constData(),
                                                    std::size_t(contenu.size()), nullptr) == engine::EcritureFichier::ok;
        if (!ecrit && bilan.erreur.isEmpty())
            bilan.erreur = QStringLiteral("registre non enregistré\u00a0: ") + registre;
    }
    return bilan;
}

QString ligneBilan(const BilanClassics& b) {
    if (b.copies <= 0 && b.erreur.isEmpty()) return {};
    // The last two values go in through one two-argument call, so a "%1" inside the error text is
    // not taken for a placeholder.
    return QStringLiteral("Classics livres : %1 embarques, %2 copies, %3 deja presents, %4 deja proposes%5%6\n")
        .arg(b.embarques)
        .arg(b.copies)
        .arg(b.dejaPresents)
        .arg(b.dejaProposes)
        .arg(b.erreur.isEmpty() ? QString() : QStringLiteral(" ; erreur : "), b.erreur);
}

}  // namespace vantorel::classics
