/*
 * Keeps a model store's folder in order: a text journal, a marker file, an installation lock, and
 * the removal or restoration of model folders. Temporary names end in a suffix from suffixeUnique,
 * and estResteTemporaire recognises that form again when nettoyerRestes looks for what an
 * interrupted installation left. Model folders are deleted through supprimerDossierDeModele, which
 * checks the path and writes the outcome to the journal. RetourArriere may hand its deletions to
 * background threads; they are held in one shared list, which nettoyerRestes waits for before it
 * scans the store.
 */
#include "ai/journal_magasin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <ctime>
#include <thread>
#include <vector>

namespace vantorel::ai {

namespace fs = std::filesystem;

std::string heureLocale() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char tampon[32];
    const size_t n = std::strftime(tampon, sizeof tampon, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(tampon, n);
}

namespace {

bool racineEcrivable(const ModelStore& magasin) {
    std::error_code ec;
    // The error_code overload makes an unreadable or absent root count as false instead of
    // throwing.
    return racineDeMagasinAcceptable(magasin.racine()) && fs::is_directory(magasin.racine(), ec);
}

}  // namespace

// Journalling is best effort: a failure is silent, so callers can log at any point without
// handling errors. The root is not created when it is absent.
void journaliserMagasin(const ModelStore& magasin, const std::string& texte) {
    if (!racineEcrivable(magasin)) return;
    std::FILE* f = std::fopen((fs::path(magasin.racine()) / kFichierJournalMagasin).c_str(), "ab");
    if (!f) return;
    // The line is built whole and written in append mode by one call, which keeps entries from
    // several processes from being mixed piece by piece.
    const std::string ligne = heureLocale() + "  pid " + std::to_string(::getpid()) + "  " + texte + "\n";
    std::fwrite(ligne.data(), 1, ligne.size(), f);
    std::fclose(f);
}

void poserTemoinMagasin(const ModelStore& magasin) {
    const fs::path chemin = fs::path(magasin.racine()) / kFichierTemoinMagasin;
    struct stat st {};
    // An existing marker is left untouched, so notes the user added to it are kept. lstat also
    // counts a dangling link as present.
    if (::lstat(chemin.c_str(), &st) == 0) return;
    std::FILE* f = std::fopen(chemin.c_str(), "wb");
    if (!f) return;
    const std::string texte =
        "Temoin du magasin de modeles Ardelune Studio -- cree le " + heureLocale() +
        ".\n"
        "Absent ou dossier vide sans que vous l'ayez efface vous-meme : notez ici la date, l'heure et ce qui "
        "tournait.\n"
        "Ne pas supprimer : sans effet sur l'installation ni le fonctionnement des modeles.\n";
    std::fwrite(texte.data(), 1, texte.size(), f);
    std::fclose(f);
}

VerrouInstallation::~VerrouInstallation() { liberer(); }

// May be called repeatedly, since a descriptor of -1 means nothing is held. The name is removed
// while the lock is still held; closing first would let another process lock the file just before
// its name disappears.
void VerrouInstallation::liberer() {
    if (descripteur < 0) return;
    ::unlink(chemin.c_str());
    ::close(descripteur);
    descripteur = -1;
}

std::string lireContenuVerrou(int descripteur) {
    if (::lseek(descripteur, 0, SEEK_SET) < 0) return {};
    std::string texte;
    char bloc[256];
    // Reading stops once 1024 bytes are reached, so with blocks of 256 the text stays below 1280
    // bytes even if the file is huge.
    while (texte.size() <= 1023) {
        const ssize_t n = ::read(descripteur, bloc, sizeof bloc);
        if (n <= 0) break;
        texte.append(bloc, static_cast<size_t>(n));
    }
    while (!texte.empty() && (texte.back() == '\n' || texte.back() == ' ')) texte.pop_back();
    // Puts the record on one line for messages: "pid 12\ndebut X\n" becomes "pid 12,debut X", the
    // final newline having been trimmed first.
    std::replace(texte.begin(), texte.end(), '\n', ',');
    return texte;
}

// Tries the lock without blocking and sleeps 20 ms between tries, so that annuler can be polled.
// verrou must not already hold a lock, because its path and descriptor are overwritten.
IssueVerrou prendreVerrou(VerrouInstallation& verrou, const std::string& chemin,
                          const std::function<void(const std::string&)>& attente,
                          const std::function<bool()>& annuler) {
    verrou.chemin = chemin;
    for (;;) {
        // Never through a symbolic link: the file is truncated once held.
        const int d = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (d < 0) return IssueVerrou::Refuse;
        if (::flock(d, LOCK_EX | LOCK_NB) == 0) {
            struct stat ouvert {}, nomme {};
            // The lock belongs to the open file, not to its name. If the path now names another
            // file, a second process could lock that one at the same time, so device and inode
            // must match.
            if (::fstat(d, &ouvert) != 0 || ::lstat(chemin.c_str(), &nomme) != 0 || !S_ISREG(nomme.st_mode) ||
                ouvert.st_dev != nomme.st_dev || ouvert.st_ino != nomme.st_ino) {
                // Released and removed by its holder between our open and lock.
                ::close(d);
                continue;
            }
            // Read before truncation. liberer deletes the file, so text found here was left by a
            // holder that ended without releasing.
            verrou.contenuPrecedent = lireContenuVerrou(d);
            const std::string texte = "pid " + std::to_string(::getpid()) + "\ndebut " + heureLocale() + "\n";
            // The text only informs other processes. The lock itself comes from flock, so a failed
            // write does not undo it.
            if (::ftruncate(d, 0) == 0 && ::lseek(d, 0, SEEK_SET) == 0) {
                [[maybe_unused]] const ssize_t n = ::write(d, texte.data(), texte.size());
            }
            verrou.descripteur = d;
            return IssueVerrou::Acquis;
        }
        // Saved at once, because later calls may change errno.
        const int e = errno;
        if (e != EWOULDBLOCK && e != EINTR) {
            ::close(d);
            return IssueVerrou::Refuse;
        }
        // aAttendu limits the callback to the first busy try, so the user is told of the wait
        // once, with the holder's text. That text may be empty if the holder has not written it
        // yet.
        if (!verrou.aAttendu) {
            verrou.aAttendu = true;
            if (attente) attente(lireContenuVerrou(d));
        }
        ::close(d);
        if (annuler && annuler()) return IssueVerrou::Annule;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The process number separates processes, and the counter separates two calls made by one process
// within the same microsecond. The three numbers joined by dashes are the form estResteTemporaire
// expects.
std::string suffixeUnique() {
    static std::atomic<unsigned long long> compteur{0};
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return std::to_string(::getpid()) + "-" + std::to_string(static_cast<unsigned long long>(us) * 1000ULL) + "-" +
           std::to_string(compteur.fetch_add(1) + 1);
}

// With the prefix "m.part-", "m.part-12-34000-1" matches. "m.part-12-34000" fails for lack of a
// third number, and "m.part-12-34000-1x" fails because text remains after it.
bool estResteTemporaire(const std::string& nom, const std::string& prefixe) {
    if (nom.size() <= prefixe.size() || nom.compare(0, prefixe.size(), prefixe) != 0) return false;
    size_t i = prefixe.size();
    for (int groupe = 0; groupe < 3; ++groupe) {
        const size_t debut = i;
        while (i < nom.size() && nom[i] >= '0' && nom[i] <= '9') ++i;
        if (i == debut) return false;
        if (groupe < 2) {
            if (i >= nom.size() || nom[i] != '-') return false;
            ++i;
        }
    }
    return i == nom.size();
}

bool supprimerDossierDeModele(const ModelStore& magasin, const fs::path& dossier, std::error_code* erreur) {
    const fs::path normal = dossier.lexically_normal();
    fs::path sansFin = normal;
    // A path ending in a slash has an empty file name after normalisation, so "/r/m/" is reduced
    // to "/r/m" before the name is checked.
    if (!sansFin.has_filename() && sansFin.has_parent_path()) sansFin = sansFin.parent_path();
    const std::string nom = sansFin.filename().string();
    // Only a direct child of the canonical root is accepted. With root "/r", "/r/a/b" is refused
    // because its parent is "/r/a", and "/r/m/.." because it normalises to the root itself.
    const bool accepte = racineDeMagasinAcceptable(magasin.racine()) && !nom.empty() && nom != "." && nom != ".." &&
                         sansFin.parent_path() == fs::path(formeCanoniqueDeRacine(magasin.racine()));
    if (!accepte) {
        journaliserMagasin(magasin, "REFUS de supprimer « " + normal.string() +
                                        " » : ce n'est pas le dossier d'un seul modele");
        if (erreur) *erreur = std::error_code(EPERM, std::generic_category());
        return false;
    }
    std::error_code ec;
    // A folder that does not exist gives 0 entries and no error, so the method returns true. A
    // symbolic link is removed without touching its target.
    const std::uintmax_t n = fs::remove_all(sansFin, ec);
    journaliserMagasin(magasin, "suppression du dossier de modele « " + nom + " » : " +
                                    (ec ? ec.message() : std::to_string(n) + " entrees"));
    if (erreur) *erreur = ec;
    return !ec;
}

namespace {

// The deferred removals' threads, joined by attendreSuppressionsDifferees
// and at exit.
struct SuppressionsDifferees {
    std::mutex verrou;
    std::vector<std::thread> fils;
    void attendre() {
        std::vector<std::thread> enCours;
        {
            std::lock_guard<std::mutex> g(verrou);
            // The list is taken under the mutex but joined outside it, so another thread can add a
            // removal while this one waits.
            enCours.swap(fils);
        }
        for (std::thread& f : enCours) f.join();
    }
    // Destroying a std::thread that has not been joined ends the program, so the last removals are
    // awaited at exit.
    ~SuppressionsDifferees() { attendre(); }
};

SuppressionsDifferees& suppressionsDifferees() {
    static SuppressionsDifferees s;
    return s;
}

void supprimerRestes(const ModelStore& magasin, const fs::path& preparation, const fs::path& paquetTemporaire) {
    std::error_code ec;
    // symlink_status sees a dangling link as existing, and the test avoids a journal entry for a
    // folder that was not there.
    if (!preparation.empty() && fs::exists(fs::symlink_status(preparation, ec)))
        supprimerDossierDeModele(magasin, preparation);
    if (!paquetTemporaire.empty()) fs::remove(paquetTemporaire, ec);
}

}  // namespace

void attendreSuppressionsDifferees() { suppressionsDifferees().attendre(); }

void nettoyerRestes(const ModelStore& magasin, const fs::path& dossier, const std::string& paquet) {
    // A deferred removal may still be deleting names that the scan below would find.
    attendreSuppressionsDifferees();
    const std::string nomDossier = dossier.filename().string();
    const std::string prefixePrecedent = nomDossier + ".precedent-";
    const std::string prefixePreparation = nomDossier + ".part-";
    const std::string prefixePaquet = paquet + ".part-";
    std::vector<fs::path> precedents, temporaires;
    std::error_code ec;
    // Paths are collected first and acted on after the loop, so the directory is not changed while
    // it is being read.
    for (fs::directory_iterator it(magasin.racine(), ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (estResteTemporaire(nom, prefixePrecedent)) precedents.push_back(it->path());
        else if (estResteTemporaire(nom, prefixePreparation) || estResteTemporaire(nom, prefixePaquet))
            temporaires.push_back(it->path());
    }
    std::sort(precedents.begin(), precedents.end());
    // A set-aside version with no current folder means that a replacement stopped halfway, so the
    // first one in name order is moved back. It leaves the list even when the rename fails, which
    // keeps the loop below from deleting it.
    if (!precedents.empty() && !fs::exists(dossier, ec)) {
        std::error_code er;
        fs::rename(precedents.front(), dossier, er);
        journaliserMagasin(magasin, "restauration de « " + precedents.front().filename().string() + " » en « " +
                                        nomDossier + " » : " + (er ? er.message() : std::string("faite")));
        precedents.erase(precedents.begin());
    }
    for (const fs::path& p : precedents) supprimerDossierDeModele(magasin, p);
    for (const fs::path& p : temporaires) {
        std::error_code e;
        // The link itself is examined, so a link to a folder takes the other branch and only the
        // link is removed.
        if (fs::is_directory(fs::symlink_status(p, e))) {
            supprimerDossierDeModele(magasin, p);
        } else {
            fs::remove(p, e);
            journaliserMagasin(magasin, "suppression du telechargement interrompu « " + p.filename().string() + " »");
        }
    }
}

// Returns false only when putting the previous version back fails; having nothing to restore
// counts as success. Failures to delete leftovers do not change the result.
bool RetourArriere::restaurerVersionPrecedente() {
    if (!arme || !magasin) return true;
    bool ok = true;
    std::error_code ec;
    // Once engage is set the new version stays, and only the temporary leftovers are cleaned up.
    if (!engage && !precedent.empty() && fs::exists(fs::symlink_status(precedent, ec))) {
        // A rename cannot replace a folder that still has contents, so the new version is deleted
        // first.
        if (fs::exists(fs::symlink_status(dossier, ec))) supprimerDossierDeModele(*magasin, dossier);
        std::error_code er;
        fs::rename(precedent, dossier, er);
        journaliserMagasin(*magasin, "restauration de la version precedente de « " + cle + " » : " +
                                         (er ? er.message() : std::string("faite")));
        ok = !er;
    }
    if (differerSuppressions) {
        SuppressionsDifferees& s = suppressionsDifferees();
        std::lock_guard<std::mutex> g(s.verrou);
        try {
            // The thread works on its own copies, since this object may be gone before it runs.
            s.fils.emplace_back(
                [m = *magasin, p = preparation, t = paquetTemporaire] { supprimerRestes(m, p, t); });
            // Cleared only after the thread has started, so a second call does not remove the same
            // paths, while a failed start still finds them below.
            preparation.clear();
            paquetTemporaire.clear();
            return ok;
        } catch (const std::system_error&) {
            // No thread to spare: removed here instead.
        }
    }
    supprimerRestes(*magasin, preparation, paquetTemporaire);
    return ok;
}

}  // namespace vantorel::ai
