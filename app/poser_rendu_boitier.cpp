/*
 * Works in two phases on one catalogue file. The first checks that the file is free, opens it
 * read-only and builds in memory one change per photo still to be moved, writing nothing. The
 * second, entered when no photo was refused, closes the reader, repeats the scan for openers,
 * compares the file's identity with the one taken at the start and hands the whole list to the
 * catalogue store. The helpers supply the /proc scan, the identity, the JSON edit and the disk
 * sync. Progress goes to one stream and refusals to the other.
 */
#include "app/poser_rendu_boitier.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/format_c.h"
#include "catalog/catalog.h"
#include "catalog/catalog_lock.h"
#include "catalog/photo_filter.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_store.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/camera_preparation.h"
#include "engine/ops/camera/camera_rendering_validation.h"

namespace vantorel::demarrage {

namespace {

constexpr const char* kBasculeLibelleHistorique = "Rendu boîtier Tramevoile";
// PF_KTHREAD of the process flags (the ninth field of /proc/<pid>/stat).
constexpr unsigned long kBasculeFilNoyau = 0x00200000UL;

// Converts to the local 8-bit encoding; the std::string overload below writes its bytes unchanged.
void basculeMessage(std::ostream& flux, const QString& texte) {
    const QByteArray octets = texte.toLocal8Bit();
    flux.write(octets.constData(), octets.size());
    flux << '\n';
    flux.flush();
}

void basculeMessage(std::ostream& flux, const std::string& texte) {
    flux << texte << '\n';
    flux.flush();
}

// The file's identity between the first check and the write.
struct IdentiteCatalogue {
    dev_t device = 0;
    ino_t inode = 0;
    // Tested once by the caller, which wants exactly 1; basculeMemeFichier does not compare it.
    nlink_t liens = 0;
    off_t taille = 0;
    struct timespec modification {};
};

// Follows symbolic links, so the caller passes a canonical path. The output is filled only on
// success, for a regular file.
bool basculeIdentite(const std::string& chemin, IdentiteCatalogue* identite) {
    struct ::stat etat {};
    if (::stat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode)) return false;
    identite->device = etat.st_dev;
    identite->inode = etat.st_ino;
    identite->liens = etat.st_nlink;
    identite->taille = etat.st_size;
    identite->modification = etat.st_mtim;
    return true;
}

// Device and inode catch a file replaced under the same name; size and modification time, to the
// nanosecond, catch one rewritten in place.
bool basculeMemeFichier(const IdentiteCatalogue& a, const IdentiteCatalogue& b) {
    return a.device == b.device && a.inode == b.inode && a.taille == b.taille &&
           a.modification.tv_sec == b.modification.tv_sec && a.modification.tv_nsec == b.modification.tv_nsec;
}

// A journal beside the catalogue that holds data.
bool basculeJournalNonVide(const std::string& chemin) {
    // A missing journal counts as empty, as does one of zero length.
    struct ::stat etat {};
    return ::stat(chemin.c_str(), &etat) == 0 && etat.st_size > 0;
}

// True for a kernel thread, which holds no files.
bool basculeFilNoyau(const std::string& pid) {
    // An unreadable or malformed stat line gives false, so the caller then treats the process as
    // one it could not inspect.
    std::ifstream flux("/proc/" + pid + "/stat");
    std::string texte;
    if (!std::getline(flux, texte)) return false;
    // The command name, in parentheses, may hold spaces: fields count after its end.
    const std::size_t fin = texte.rfind(')');
    if (fin == std::string::npos) return false;
    std::istringstream champs(texte.substr(fin + 1));
    std::string champ;
    unsigned long drapeaux = 0;
    // What follows the parenthesis starts at field 3, the state, hence the start at 3: the seventh
    // word read is field 9, the flags. If the line ends sooner, the flags stay 0 and the answer is
    // false.
    for (int i = 3; i <= 9 && champs >> champ; ++i)
        if (i == 9) drapeaux = std::strtoul(champ.c_str(), nullptr, 10);
    return (drapeaux & kBasculeFilNoyau) != 0;
}

// A match ends the scan at once with tenues; inconnues is only remembered, since a later process
// may still prove to hold the file.
enum class Ouvertures { libres, tenues, inconnues };

// Every descriptor of every other process, compared with the three paths.
Ouvertures basculeParcourirProc(const std::vector<std::string>& cibles) {
    // Compares link text, not inodes: /proc shows resolved absolute paths, so the targets must be
    // canonical or an open file would go unnoticed.
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return Ouvertures::inconnues;
    const std::unique_ptr<DIR, int (*)(DIR*)> fermerProc(proc, ::closedir);
    const std::string moi = std::to_string(::getpid());
    Ouvertures bilan = Ouvertures::libres;
    while (const dirent* entree = ::readdir(proc)) {
        const std::string pid = entree->d_name;
        // Only all-digit names are processes. This process is skipped, so its own connections
        // never count as foreign.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == moi) continue;
        const std::string dossierFd = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(dossierFd.c_str());
        if (fds == nullptr) {
            if (errno == ENOENT || errno == ESRCH) continue;  // ended meanwhile
            // Reading another user's descriptors is refused without privilege. Kernel threads are
            // exempt, otherwise an unprivileged run would end in inconnues because of them.
            if ((errno == EACCES || errno == EPERM) && basculeFilNoyau(pid)) continue;
            bilan = Ouvertures::inconnues;
            continue;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> fermerFds(fds, ::closedir);
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            char cible[4096];
            // readlinkat adds no terminating zero, so the string below is built from the returned
            // length.
            const ssize_t n = ::readlinkat(::dirfd(fds), fd->d_name, cible, sizeof cible - 1);
            if (n <= 0) continue;  // closed meanwhile
            const std::string lien(cible, std::size_t(n));
            for (const std::string& c : cibles)
                if (lien == c) return Ouvertures::tenues;
        }
    }
    return bilan;
}

// The new develop text: the stored one with "renderVersion" 13 and the new
// "cameraProfile", every other member as stored, compact with sorted keys.
bool basculeNouveauTexte(const std::string& stocke, const engine::DevelopParams& reglages, std::string* texte) {
    // A photo with no stored settings starts from an empty object. Parsing without exceptions
    // turns bad text into a discarded value, which the test below rejects.
    nlohmann::json racine = nlohmann::json::parse(stocke.empty() ? std::string("{}") : stocke, nullptr, false);
    const nlohmann::json nouveaux = nlohmann::json::parse(engine::toJson(reglages), nullptr, false);
    if (racine.is_discarded() || !racine.is_object() || nouveaux.is_discarded() || !nouveaux.is_object() ||
        !nouveaux.contains("cameraProfile"))
        return false;
    // Only these two members change: {"a":1,"renderVersion":12} becomes a, cameraProfile and
    // renderVersion 13, with a still 1. Members that DevelopParams does not know survive because
    // the stored text is the base, not the output of toJson.
    racine["renderVersion"] = 13;
    racine["cameraProfile"] = nouveaux["cameraProfile"];
    *texte = racine.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return true;
}

// The backup's file and folder synced to the disk.
bool basculeSynchroniser(const std::string& chemin) {
    // Syncing the file alone does not guarantee that its name survives a crash; the parent folder
    // holds the directory entry and needs its own fsync.
    for (const std::string& c : {chemin, std::filesystem::path(chemin).parent_path().string()}) {
        const int fd = ::open(c.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        const bool ok = ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// The writer's lock is consulted only when the scan found nothing and could read every process. An
// incomplete scan yields 5 unless a match was found first, which yields 4.
int controlerOuverturesCatalogue(const std::string& cheminCanonique, std::ostream& erreurs) {
    const Ouvertures o = basculeParcourirProc({cheminCanonique, cheminCanonique + "-wal", cheminCanonique + "-shm"});
    if (o == Ouvertures::tenues || (o == Ouvertures::libres && detail::catalogWriterAlive(cheminCanonique))) {
        basculeMessage(erreurs, QStringLiteral("Catalogue ouvert par un autre processus, bascule refusée."));
        return 4;
    }
    if (o == Ouvertures::inconnues) {
        basculeMessage(erreurs, QStringLiteral("Contrôle des ouvertures du catalogue impossible."));
        return 5;
    }
    return 0;
}

int runPoserRenduBoitier(const QString& catalogue, bool essai) {
    return runPoserRenduBoitier(catalogue, essai, std::cout, std::cerr);
}

// The steps depend on their order: the path is made canonical before the scan, the identity is
// taken before the catalogue is read, and nothing is written until every photo has been prepared.
int runPoserRenduBoitier(const QString& catalogue, bool essai, std::ostream& sortie, std::ostream& erreurs) {
    const std::string argument = QFile::encodeName(catalogue).toStdString();
    struct ::stat lien {};
    // lstat examines the name itself, so a symbolic link is refused here even when it leads to a
    // regular file.
    if (argument.empty() || ::lstat(argument.c_str(), &lien) != 0 || !S_ISREG(lien.st_mode)) {
        basculeMessage(erreurs, QStringLiteral("Le catalogue doit être un fichier existant, sans alias symbolique."));
        return 2;
    }
    std::error_code ec;
    // Resolves links in the parent folders, giving the form that the /proc scan compares.
    const std::string chemin = std::filesystem::canonical(argument, ec).string();
    IdentiteCatalogue identite;
    // With a second hard link, another process could hold the same inode under a different path,
    // which the comparison by name would miss.
    if (ec || !basculeIdentite(chemin, &identite) || identite.liens != 1) {
        basculeMessage(erreurs, QStringLiteral("Identité du catalogue non vérifiée ou lien dur\u00a0: bascule refusée."));
        return 2;
    }
    if (const int code = controlerOuverturesCatalogue(chemin, erreurs); code != 0) return code;
    // Covers both SQLite modes: "-wal" for write-ahead logging, "-journal" for a rollback journal.
    // Either may hold changes absent from the main file.
    if (basculeJournalNonVide(chemin + "-wal") || basculeJournalNonVide(chemin + "-journal")) {
        basculeMessage(erreurs,
                       QStringLiteral("Journal SQLite non vide\u00a0: une copie consolidée est nécessaire avant la bascule."));
        return 4;
    }

    std::string erreurOuverture;
    std::unique_ptr<Catalog> lecture = Catalog::openReadOnly(chemin, &erreurOuverture);
    if (!lecture || !lecture->checkIntegrity()) {
        basculeMessage(erreurs, QStringLiteral("Catalogue illisible\u00a0: %1").arg(QString::fromStdString(erreurOuverture)));
        return 2;
    }

    const std::vector<PhotoRecord> photos = lecture->listPhotos(PhotoFilter{});
    const char* libelle = essai ? "PRÉVUE" : "PRÉPARATION";
    int dejaV13 = 0, refus = 0;
    std::vector<Catalog::DevelopImportChange> changements;
    const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
    for (const PhotoRecord& photo : photos) {
        const long long id = photo.id;
        engine::DevelopParams reglages;
        // A refusal moves on to the next photo rather than stopping, so one run reports every
        // refused photo.
        if (!engine::fromCatalogJson(photo.develop_params, &reglages, nullptr)) {
            ecrireC(erreurs, "Photo %lld : réglages illisibles\n", id);
            ++refus;
            continue;
        }
        // Version 13 alone is not enough: a photo at 13 whose camera profile fails validation
        // continues below and is prepared again.
        if (reglages.renderVersion == 13 && engine::ops::validerRenduBoitier(reglages.cameraProfile, nullptr)) {
            ++dejaV13;
            continue;
        }
        const std::string original = photo.file_path;
        struct ::stat etatOriginal {};
        // The original must be present because the preparation reads the camera rendering from it;
        // a nonzero curve mode is refused as well.
        if (::stat(original.c_str(), &etatOriginal) != 0 || !S_ISREG(etatOriginal.st_mode) ||
            !RawDecoder::isRawFile(original) || reglages.renderCurveMode != 0) {
            ecrireC(erreurs, "Photo %lld : original absent, non RAW ou courbe incompatible\n", id);
            ++refus;
            continue;
        }
        ecrireC(sortie, "%s %lld : %s (%s)\n", libelle, id, photo.file_name.str().c_str(),
                photo.camera_model.str().c_str());
        // A dry run leaves the photo here, so its refusals come only from the checks above; those
        // of the profile, look and JSON steps appear in a real run.
        if (essai) continue;
        std::string message;
        if (!engine::ops::poserRenduBoitier(&reglages, original, &message)) {
            ecrireC(erreurs, "Photo %lld : %s\n", id, message.c_str());
            ++refus;
            continue;
        }
        // Prepared with the new settings, since a creative look accepted before the switch may not
        // be usable with version 13.
        const engine::looks::LookPrepare look = engine::looks::preparerLook(reglages, magasin, nullptr, {});
        if (!look.estUtilisable()) {
            ecrireC(erreurs, "Photo %lld : profil créatif incompatible avec v13 : %s\n", id, look.erreurCourante().c_str());
            ++refus;
            continue;
        }
        std::string texte;
        if (!basculeNouveauTexte(photo.develop_params, reglages, &texte)) {
            ecrireC(erreurs, "Photo %lld : réglages illisibles\n", id);
            ++refus;
            continue;
        }
        // Size and modification time recorded here are the reference for verifyOriginal below.
        struct ::stat avant {};
        if (::stat(original.c_str(), &avant) != 0) {
            ecrireC(erreurs, "Photo %lld : original absent, non RAW ou courbe incompatible\n", id);
            ++refus;
            continue;
        }
        Catalog::DevelopImportChange changement;
        changement.photo = photo;
        changement.params = std::move(texte);
        changement.label = kBasculeLibelleHistorique;
        // Captures by value because the closure outlives this iteration. It answers false if the
        // original has vanished, is no longer a regular file, or differs in size or modification
        // time.
        changement.verifyOriginal = [original, taille = avant.st_size, mtime = avant.st_mtim] {
            struct ::stat maintenant {};
            return ::stat(original.c_str(), &maintenant) == 0 && S_ISREG(maintenant.st_mode) &&
                   maintenant.st_size == taille && maintenant.st_mtim.tv_sec == mtime.tv_sec &&
                   maintenant.st_mtim.tv_nsec == mtime.tv_nsec;
        };
        changements.push_back(std::move(changement));
    }
    ecrireC(sortie, "BILAN : %zu photos, %d déjà en v13, %d refus%s\n", photos.size(), dejaV13, refus,
            essai ? ", essai sans écriture du catalogue" : "");
    // All or nothing: with 10 photos and 1 refusal the result is 3 and the 9 prepared changes are
    // dropped. A dry run with refusals also returns 3; an empty list without refusals returns 0.
    if (essai || refus > 0 || changements.empty()) return refus > 0 ? 3 : 0;

    // The read-only connection is closed before the writer opens. The scan is repeated because
    // another process may have opened the catalogue during the preparation.
    lecture.reset();
    if (const int code = controlerOuverturesCatalogue(chemin, erreurs); code != 0) return code;
    // Compares with the identity taken before the first scan. It is called on both sides of the
    // opening for writing, so a file swapped around that moment is noticed.
    const auto inchange = [&] {
        IdentiteCatalogue maintenant;
        return basculeIdentite(chemin, &maintenant) && basculeMemeFichier(identite, maintenant);
    };
    if (!inchange()) {
        basculeMessage(erreurs, QStringLiteral("Le catalogue a changé pendant la préparation."));
        return 4;
    }
    std::string erreurEcriture;
    std::unique_ptr<Catalog> ecriture = Catalog::openExistingForImport(chemin, true, &erreurEcriture, true);
    if (!ecriture) {
        basculeMessage(erreurs, erreurEcriture);
        return 5;
    }
    // The file opened is the one checked: the store keeps checking its own
    // identity up to the commit.
    if (!inchange()) {
        basculeMessage(erreurs, QStringLiteral("Le catalogue a changé pendant la préparation."));
        return 4;
    }
    // The kept WAL is emptied once checkpointed at the close: a journal left
    // holding pages would refuse every later switch.
    if (!ecriture->exec("PRAGMA journal_size_limit=0", &erreurEcriture)) {
        basculeMessage(erreurs, erreurEcriture);
        return 5;
    }

    // The backup sits beside the catalogue. A UTC time to the millisecond plus a random identifier
    // keeps two runs from sharing a name.
    const std::string sauvegarde =
        chemin + ".avant-rendu-boitier-" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzzZ")).toStdString() + "-" +
        QUuid::createUuid().toString(QUuid::Id128).toStdString();
    // Photo count from the read-only pass, which the backup has to match.
    const std::size_t listees = photos.size();
    const Catalog::DevelopImportResult resultat = ecriture->applyDevelopImport(
        changements, sauvegarde, {},
        [&sortie](int faites, int total) { ecrireC(sortie, "ÉCRITURE : %d/%d\n", faites, total); },
        [listees](const std::string& copie, const std::vector<Catalog::DevelopState>&, std::string* erreur) {
            // The copy is accepted only once it is on disk, opens read-only, passes the integrity
            // check and lists the expected number of photos. Returning false reports it as
            // unusable.
            if (!basculeSynchroniser(copie)) {
                if (erreur) *erreur = "sauvegarde non synchronisée sur le disque";
                return false;
            }
            std::unique_ptr<Catalog> verif = Catalog::openReadOnly(copie, erreur);
            return verif && verif->checkIntegrity() && verif->listPhotos(PhotoFilter{}).size() == listees;
        });
    // Printed before the outcome is tested, so the backup path and the number of applied changes
    // appear on failure too.
    ecrireC(sortie, "SAUVEGARDE : %s\n", sauvegarde.c_str());
    ecrireC(sortie, "BASCULE : %zu posées, %d déjà en v13\n", resultat.appliedIds.size(), dejaV13);
    if (resultat.ok) return 0;
    basculeMessage(erreurs, resultat.error);
    return 5;
}

}  // namespace vantorel::demarrage
