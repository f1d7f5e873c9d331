// Look-profile ids for the rest of the program: their canonical form, the
// resolver that turns a foreign look's name and table digest into one of the
// user's profiles, and the label of a profile the develop view does not list.

#include "presets/profils_look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <filesystem>
#include <vector>
#include <mutex>
#include <optional>

#include "engine/compute/row_pool.h"
#include "engine/looks/look_cache.h"
#include "engine/looks/look_profile.h"
#include "engine/model/file_access.h"
#include "engine/looks/look_store.h"
#include "presets/look_resolver.h"
#include "presets/look_table.h"
#include "presets/rgb_diagnostics.h"
#include "presets/rgb_provenance.h"

namespace vantorel {

namespace {

// Must stay equal to the suffix importerProfilsLookXmp writes; otherwise records would be read as
// plain look files. It also ends in ".json", which is why one name filter finds both kinds.
const QString kSuffixeProvenance = QStringLiteral(".provenance-rgb.json");
// Look files are read no larger than the look cache reads them.
constexpr qint64 kTailleMaxLook = 2 * 1024 * 1024;

QString trLibelleProfil(const char* texte) { return QCoreApplication::translate("DevelopViewProfilLook", texte); }

// The whole file when it is regular (after links) and at most `limite` bytes:
// a FIFO or a device is refused at once.
std::optional<QByteArray> lireBorne(const QString& chemin, qint64 limite) {
    std::string octets;
    // A negative limit is refused before the cast, which would turn it into a huge unsigned bound.
    if (limite < 0 || engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), std::size_t(limite),
                                                  octets) != engine::LectureFichier::ok)
        return std::nullopt;
    return QByteArray::fromStdString(octets);
}

// What the resolver compares for one profile, whichever kind of file it came from.
struct Candidat {
    QString nom;
    // The value handed back as the profile id: the store id for a provenance record, the absolute
    // path for a look file.
    QString cle;
    // Table fingerprint; empty when the look has none to compare, and then skipped by the
    // fingerprint pass.
    QString empreinte;
};

// One file of the folder as a resolver candidate; none when it is skipped.
std::optional<Candidat> candidatDe(const QFileInfo& info) {
    const QString nomFichier = info.fileName();
    // Tested before the plain look case, since a record's name also ends in ".json".
    if (nomFichier.endsWith(kSuffixeProvenance)) {
        const auto texte = lireBorne(info.absoluteFilePath(), qint64(presets::kTailleMaxProvenanceRgb));
        if (!texte) return std::nullopt;
        const QJsonObject fiche = QJsonDocument::fromJson(*texte).object();
        const std::string id = fiche.value(QStringLiteral("id")).toString().toStdString();
        if (!engine::looks::ProfilLookStore::estId(id)) return std::nullopt;
        const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
        std::string erreur;
        const auto stocke = magasin.charger(id, &erreur);
        if (!stocke) return std::nullopt;
        std::string verifie;
        // The record must agree with the profile loaded from the store, and the id found by the
        // check must be the one it states; a record altered to name another profile is skipped.
        if (!presets::verifierProvenanceRgb(texte->toStdString(), *stocke, &verifie, &erreur) || verifie != id)
            return std::nullopt;
        QString nom = fiche.value(QStringLiteral("nom")).toString();
        // Removes the whole double suffix: "Sepia.provenance-rgb.json" gives "Sepia", where
        // completeBaseName would leave "Sepia.provenance-rgb".
        if (nom.isEmpty()) nom = nomFichier.chopped(kSuffixeProvenance.size());
        return Candidat{nom, QString::fromStdString(id), QString::fromStdString(stocke->tableRgb.adobeDigest)};
    }
    const auto texte = lireBorne(info.absoluteFilePath(), kTailleMaxLook);
    if (!texte) return std::nullopt;
    engine::looks::ProfilLookDonnees look;
    std::string erreur;
    if (!engine::looks::lireJson(texte->toStdString(), &look, &erreur)) return std::nullopt;
    // A copy of the built-in RGB profile is no candidate, so a foreign look does not resolve to
    // the path of that copy.
    if (engine::looks::estCopieDuProfilArdeluneRgb(look)) return std::nullopt;
    // Only a valid table of type 0 is fingerprinted; other looks can still be found by path or by
    // name.
    const QString empreinte =
        look.typeTable == 0 && look.table.valide() ? QString::fromStdString(presets::empreinteTableLook(look.table)) : QString();
    return Candidat{QString::fromStdString(look.nom), info.absoluteFilePath(), empreinte};
}

// Each file remembered by its name, size and modification time, so that a
// batch of conversions reads the folder once. The store is immutable: a
// record that checked once keeps checking while its file is unchanged.
struct Memoire {
    struct Entree {
        qint64 taille = -1;
        qint64 modifie = 0;
        // Empty for a file that was read and skipped; that outcome is remembered too, so the file
        // is not parsed at each call.
        std::optional<Candidat> candidat;
    };
    // Guards the fields below; candidatsDuDossier holds it through the parsing, so a second caller
    // waits and then finds the entries filled.
    std::mutex verrou;
    QString dossier;
    QString racineMagasin;
    // Keyed by bare file name, which identifies a file only within `dossier`.
    QHash<QString, Entree> fichiers;
};

Memoire& memoire() {
    static Memoire m;
    return m;
}

QList<Candidat> candidatsDuDossier() {
    const QString dossier = dossierProfilsLook();
    const QFileInfoList infos =
        QDir(dossier).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::Name);
    Memoire& m = memoire();
    const std::lock_guard<std::mutex> garde(m.verrou);
    const QString racine = QString::fromStdString(engine::looks::ProfilLookStore::racineParDefaut().string());
    // Another folder makes the bare names ambiguous, and another store can change what a record
    // resolves to, so either change drops every entry.
    if (m.dossier != dossier || m.racineMagasin != racine) {
        m.fichiers.clear();
        m.dossier = dossier;
        m.racineMagasin = racine;
    }
    // One slot per file, in listing order and sized once: the threads below fill distinct slots
    // without a lock, and the result keeps the file-name order whichever thread ends first.
    std::vector<Memoire::Entree> entrees(std::size_t(infos.size()));
    std::vector<std::size_t> aLire;
    for (qsizetype i = 0; i < infos.size(); ++i) {
        const QFileInfo& info = infos[i];
        const qint64 modifie = info.lastModified().toMSecsSinceEpoch();
        auto it = m.fichiers.constFind(info.fileName());
        if (it != m.fichiers.constEnd() && it->taille == info.size() && it->modifie == modifie) {
            entrees[std::size_t(i)] = *it;
        } else {
            // Size and time are those of the listing, taken before the file is read; the candidate
            // is filled in by the parallel pass.
            entrees[std::size_t(i)] = {info.size(), modifie, std::nullopt};
            aLire.push_back(std::size_t(i));
        }
    }
    // Files not seen before are parsed on two of the engine's threads when
    // there are 16 or more.
    engine::ParallelOptions deux;
    deux.maxThreads = 2;
    deux.minWorkPerThread = 8;
    engine::parallelForRows(int(aLire.size()), [&](int debut, int fin) {
        for (int k = debut; k < fin; ++k)
            entrees[aLire[std::size_t(k)]].candidat = candidatDe(infos[qsizetype(aLire[std::size_t(k)])]);
    }, deux);
    // Rebuilt from the current listing, so entries of deleted files disappear. Each candidate is
    // copied to the result before its entry is moved away.
    QHash<QString, Memoire::Entree> vus;
    QList<Candidat> candidats;
    for (qsizetype i = 0; i < infos.size(); ++i) {
        Memoire::Entree& e = entrees[std::size_t(i)];
        if (e.candidat) candidats.append(*e.candidat);
        vus.insert(infos[i].fileName(), std::move(e));
    }
    m.fichiers = std::move(vus);
    return candidats;
}

QString libelleIndisponible(const QString& nom, const QString& raison) {
    // The three-argument arg() replaces all markers in one pass, so a "%2" inside a profile name
    // stays as text.
    return trLibelleProfil("%1 (indisponible%2: %3)").arg(nom, QString(QChar(0x00a0)), raison);
}

QString libelleToujoursApplique(const QString& nom) { return trLibelleProfil("%1 (absent de vos profils, toujours appliqué)").arg(nom); }

}  // namespace

QString idProfilLookCanonique(const QString& id) {
    const std::string s = id.toStdString();
    // Built-in ids and store ids are already canonical and return at once; only what remains,
    // taken as a file path, is loaded.
    if (s.empty() || s == engine::looks::kIdArdelune || s == engine::looks::kIdArdeluneRgb ||
        engine::looks::ProfilLookStore::estId(s))
        return id;
    const auto donnees = engine::looks::acquire(s);
    // Two failed loads would compare equal, hence the test of `donnees` first: a path that cannot
    // be loaded keeps its id.
    if (donnees && donnees == engine::looks::acquire(engine::looks::kIdArdeluneRgb))
        return QString::fromLatin1(engine::looks::kIdArdeluneRgb);
    return id;
}

QString resoudreProfilLook(const QString& nom, const QString& empreinte) {
    const QList<Candidat> candidats = candidatsDuDossier();
    if (!empreinte.isEmpty()) {
        // Each criterion runs over all candidates before the next one starts, so an exact key in
        // the last file wins over a matching fingerprint in the first. With an empty fingerprint,
        // only the name counts.
        for (const Candidat& c : candidats)
            if (c.cle == empreinte) return c.cle;
        for (const Candidat& c : candidats)
            if (!c.empreinte.isEmpty() && c.empreinte.compare(empreinte, Qt::CaseInsensitive) == 0) return c.cle;
    }
    for (const Candidat& c : candidats)
        if (c.nom == nom) return c.cle;
    return QString();
}

void installerResolveurProfilsLook() {
    // Strings cross as UTF-8 both ways, and an empty result tells the converters that no profile
    // was found.
    presets::definirResolveurProfilLook([](const std::string& nom, const std::string& reference) {
        return resoudreProfilLook(QString::fromStdString(nom), QString::fromStdString(reference)).toStdString();
    });
}

QString libelleProfilLookHorsListe(const QString& id) {
    const std::string s = id.toStdString();
    if (engine::looks::ProfilLookStore::estId(s)) {
        const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
        std::string erreur;
        // A failed load does not return yet: the name is searched first, since a record can still
        // name a profile the store cannot give.
        const auto stocke = magasin.charger(s, &erreur);
        QString nom;
        const QFileInfoList fiches = QDir(dossierProfilsLook())
                                         .entryInfoList({QStringLiteral("*") + kSuffixeProvenance},
                                                        QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& info : fiches) {
            const auto texte = lireBorne(info.absoluteFilePath(), qint64(presets::kTailleMaxProvenanceRgb));
            if (!texte) continue;
            const QJsonObject fiche = QJsonDocument::fromJson(*texte).object();
            // Only the id text is compared here, as the record supplies just a display name; the
            // first match in file-name order ends the search.
            if (fiche.value(QStringLiteral("id")).toString() != id) continue;
            nom = fiche.value(QStringLiteral("nom")).toString();
            if (nom.isEmpty()) nom = info.fileName().chopped(kSuffixeProvenance.size());
            break;
        }
        if (nom.isEmpty() && stocke) nom = QString::fromStdString(stocke->nom);
        // Last resort after the record and the stored profile: the eight characters that follow
        // the id prefix.
        if (nom.isEmpty()) nom = trLibelleProfil("Profil RVB %1").arg(id.mid(int(std::strlen(engine::looks::kPrefixeIdLook)), 8));
        if (stocke) return libelleToujoursApplique(nom);
        // A load that fails without a message is worded as absence from the store; any other
        // reason is localised first.
        const QString raison = erreur.empty() ? trLibelleProfil("absent du magasin des profils")
                                              : QString::fromStdString(presets::localiserDiagnosticRgb(erreur));
        return libelleIndisponible(nom, raison);
    }
    const QFileInfo info(id);
    if (const auto texte = lireBorne(id, kTailleMaxLook)) {
        engine::looks::ProfilLookDonnees look;
        std::string erreur;
        if (engine::looks::lireJson(texte->toStdString(), &look, &erreur)) {
            const QString nom = look.nom.empty() ? info.completeBaseName() : QString::fromStdString(look.nom);
            return libelleToujoursApplique(nom);
        }
    }
    // Reached when the file cannot be read or parsed, so the name comes from the path:
    // "/x/Sepia.json" gives "Sepia". A path with no base name, such as "/x/.json", is shown in
    // full.
    QString nom = info.completeBaseName();
    if (nom.isEmpty()) nom = id;
    return libelleIndisponible(nom, info.exists() ? trLibelleProfil("fichier de profil illisible")
                                                  : trLibelleProfil("fichier retiré du dossier des profils"));
}

}  // namespace vantorel
