/*
 * Matches catalogue photos whose file is gone with files under a chosen folder by content
 * fingerprint, and computes fingerprints that are missing. chercher narrows in stages so that few
 * files are read: missing photos give wanted suffix-and-size keys, the folder walk keeps the files
 * that fit one, and those alone are fingerprinted. It leaves the catalogue as it is; appliquer
 * then stores the new paths it found. For filling, cheminsSansEmpreinte lists, lireEmpreintes
 * reads in batches, and remplirEmpreintesManquantes joins the two with storage. Searching and
 * filling share one process-wide read observer and poll the caller's cancel flag between files,
 * not during a read.
 */
#include "metadata/retrouver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog.h"
#include "catalog/quick_fingerprint.h"
#include "metadata/formulation_comptes.h"

namespace vantorel::retrouver {

namespace {

// The process-wide read observer and its lock, made on first use.
std::mutex& retrouverVerrouObservateur() {
    static std::mutex verrou;
    return verrou;
}

// The reference is to be used only while retrouverVerrouObservateur() is held, as both the read
// path and the setter do.
std::function<void(const QString&)>& retrouverObservateur() {
    static std::function<void(const QString&)> observateur;
    return observateur;
}

// Every file read for a fingerprint passes here: the observer sees its path,
// then the file is read (outside the lock) as its bytes name it.
std::string retrouverEmpreinte(const std::string& chemin) {
    {
        // The observer runs with this lock held, so it must neither replace the observer nor start
        // another fingerprint read: the mutex is not recursive.
        std::lock_guard verrou(retrouverVerrouObservateur());
        if (const auto& observateur = retrouverObservateur())
            observateur(QString::fromUtf8(chemin.data(), qsizetype(chemin.size())));
    }
    return catalog_empreinte::empreinteRapide(chemin);
}

// st_blocks counts units of 512 bytes, so the test compares allocated space with the file's
// length. A 4096-byte file with 8 blocks gives 4096 < 4096, hence on disk; the same file with 0
// blocks is off disk. An empty file never counts as off disk.
bool retrouverHorsDisqueStat(const struct stat& st) {
    return st.st_size > 0 && std::int64_t(st.st_blocks) * 512 < std::int64_t(st.st_size);
}

// A failed stat answers false, so callers go on to the fingerprint read and drop the file only if
// that returns nothing.
bool retrouverHorsDisqueOctets(const std::string& chemin) {
    struct stat st {};
    return ::stat(chemin.c_str(), &st) == 0 && retrouverHorsDisqueStat(st);
}

// A null flag means the work cannot be cancelled. Relaxed order is enough because the flag
// publishes no other data to this code.
bool retrouverAnnulee(const std::atomic<bool>* annuler) {
    return annuler != nullptr && annuler->load(std::memory_order_relaxed);
}

// Lower case: bytes for ASCII, Unicode rules (QString::toLower) otherwise.
std::string retrouverMinuscules(std::string_view s) {
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}

// The part of a file name after its last dot; empty without a dot.
std::string_view retrouverSuffixe(std::string_view nom) {
    // "a.tar.gz" gives "gz" and "photo." gives an empty suffix. The result is a view into the
    // argument and must not outlive it.
    const std::size_t point = nom.rfind('.');
    return point == std::string_view::npos ? std::string_view() : nom.substr(point + 1);
}

// For "jpg" and 2048 the key is "jpg|2048". The suffix must already be in lower case, since wanted
// keys and walked files are compared byte for byte.
std::string retrouverCle(std::string_view extensionMinuscule, std::int64_t taille) {
    std::string cle(extensionMinuscule);
    cle += '|';
    cle += std::to_string(taille);
    return cle;
}

// QDir::cleanPath on bytes: no empty, "." or resolvable ".." component, no
// trailing separator.
std::string retrouverNettoyer(const std::string& chemin) {
    const bool absolu = !chemin.empty() && chemin.front() == '/';
    std::vector<std::string_view> parties;
    std::string_view reste(chemin);
    while (!reste.empty()) {
        const std::size_t barre = reste.find('/');
        const std::string_view partie = reste.substr(0, barre);
        reste = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
        if (partie.empty() || partie == ".") continue;
        if (partie == "..") {
            // A ".." removes the component before it, unless that is itself a ".." that was kept:
            // "/a/b/../c" becomes "/a/c", while "../../x" stays whole. At the root it is dropped,
            // so "/../x" becomes "/x". The work is on text alone; links are not resolved.
            if (!parties.empty() && parties.back() != "..") {
                parties.pop_back();
                continue;
            }
            if (absolu) continue;
        }
        parties.push_back(partie);
    }
    std::string out = absolu ? "/" : "";
    for (std::size_t i = 0; i < parties.size(); ++i) {
        if (i > 0) out += '/';
        out += parties[i];
    }
    // Reached by an empty path or a relative one that cancels out, such as "a/.."; an absolute
    // path keeps at least its "/".
    if (out.empty()) out = ".";
    return out;
}

// "/p/IMG_1.CR3" gives "IMG_1". Without a slash lastIndexOf returns -1, so mid(0) keeps the whole
// name.
QString retrouverNomDeBase(const QString& chemin) {
    const QString nom = chemin.mid(chemin.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? nom : nom.left(point);
}

}  // namespace

int Recherche::doublons() const {
    return int(std::count_if(correspondances.begin(), correspondances.end(),
                             [](const Correspondance& c) { return c.copiesIdentiques >= 2; }));
}

// When the search ends without being cancelled, manquantes equals sansEmpreinte plus introuvables
// plus the number of matches; the early returns for an unusable folder keep this sum too. A
// cancelled search returns at once with annulee set and whatever counts it had reached.
Recherche chercher(const std::vector<EmpreinteContenuEntree>& photos, const QString& dossier,
                   const std::atomic<bool>* annuler, const std::function<bool(const QString&)>& existe) {
    Recherche r;
    std::unordered_set<std::string> enUsage;
    std::vector<const EmpreinteContenuEntree*> voulues;
    std::unordered_set<std::string> clesVoulues;
    std::unordered_set<std::string> extensionsVoulues;
    for (const EmpreinteContenuEntree& e : photos) {
        if (retrouverAnnulee(annuler)) {
            r.annulee = true;
            return r;
        }
        bool present;
        // A supplied existe replaces the disk test entirely, empty paths included. Otherwise an
        // empty path or any stat failure counts as missing, and a link counts as present when its
        // target can be reached.
        if (existe) {
            present = existe(QString::fromUtf8(e.file_path.data(), qsizetype(e.file_path.size())));
        } else {
            struct stat st {};
            present = !e.file_path.empty() && ::stat(e.file_path.c_str(), &st) == 0;
        }
        if (present) {
            // Remembers files that present photos already use, so the walk does not offer them to
            // another photo. Cleaning gives them the same spelling as the walk's paths, which are
            // compared as bytes.
            enUsage.insert(retrouverNettoyer(e.file_path));
            continue;
        }
        ++r.manquantes;
        // Such a photo cannot be matched by content, so it is counted here and not among
        // introuvables.
        if (!catalog_empreinte::estEmpreinteRapide(e.unique_hash)) {
            ++r.sansEmpreinte;
            continue;
        }
        // Points into the caller's vector, which stays unchanged for the whole call.
        voulues.push_back(&e);
        std::string extension = e.ext;
        // Without a stored suffix, one is taken from the file name, or from the path when the name
        // is empty. Folders are cut off first, so "/a.b/photo" gives no suffix instead of
        // "b/photo".
        if (extension.empty()) {
            const std::string& nom = e.file_name.empty() ? e.file_path : e.file_name;
            const std::size_t barre = nom.rfind('/');
            extension = std::string(retrouverSuffixe(barre == std::string::npos ? std::string_view(nom)
                                                                                 : std::string_view(nom).substr(barre + 1)));
        }
        extension = retrouverMinuscules(extension);
        // The key has to be built before the next statement moves the suffix away.
        clesVoulues.insert(retrouverCle(extension, e.file_size));
        extensionsVoulues.insert(std::move(extension));
    }

    // The folder as bytes, absolute and cleaned, like the paths joined to it.
    std::string racine = dossier.toStdString();
    struct stat stRacine {};
    // With nothing to look for or no usable folder, every wanted photo is reported as not found.
    // stat follows links, so the chosen folder may itself be a link, unlike the folders met below
    // it.
    if (voulues.empty() || racine.empty() || ::stat(racine.c_str(), &stRacine) != 0 || !S_ISDIR(stRacine.st_mode)) {
        r.introuvables = int(voulues.size());
        return r;
    }
    if (racine.front() != '/') {
        char courant[PATH_MAX];
        if (::getcwd(courant, sizeof courant) == nullptr) {
            r.introuvables = int(voulues.size());
            return r;
        }
        racine = std::string(courant) + "/" + racine;
    }
    racine = retrouverNettoyer(racine);

    // The walk: regular files that are not hidden, in folders that are
    // neither hidden nor links. Only a file whose suffix some missing photo
    // has is sized; only one whose key is wanted becomes a candidate.
    std::vector<std::string> candidats;
    // An explicit stack replaces recursion: each folder is closed before its subfolders are
    // opened, so one directory stream is open at a time whatever the depth.
    std::vector<std::string> pile{racine};
    while (!pile.empty()) {
        const std::string courant = std::move(pile.back());
        pile.pop_back();
        if (retrouverAnnulee(annuler)) {
            r.annulee = true;
            return r;
        }
        DIR* d = ::opendir(courant.c_str());
        if (d == nullptr) continue;  // unreadable or vanished folder
        const int fd = ::dirfd(d);
        // The root already ends with its separator; adding another would give "//x", which would
        // not equal the cleaned paths in enUsage.
        const std::string prefixe = courant == "/" ? courant : courant + "/";
        while (const dirent* e = ::readdir(d)) {
            const std::string_view nom(e->d_name);
            if (nom.empty() || nom.front() == '.') continue;  // hidden, "." and ".."
            unsigned char type = e->d_type;
            struct stat st {};
            bool mesure = false;
            // Some file systems report no entry type. The entry is then examined without following
            // links, so a link stays DT_UNKNOWN and is skipped below; mesure records that st is
            // already filled.
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
                mesure = true;
            }
            if (type == DT_DIR) {
                pile.push_back(prefixe + e->d_name);
                continue;
            }
            if (type != DT_REG) continue;  // links, FIFOs, sockets, devices
            if (retrouverAnnulee(annuler)) {
                ::closedir(d);
                r.annulee = true;
                return r;
            }
            ++r.fichiersExamines;
            const std::string extension = retrouverMinuscules(retrouverSuffixe(nom));
            if (extensionsVoulues.count(extension) == 0) continue;
            // The entry may have changed since readdir named it, so its type is checked again
            // along with its size.
            if (!mesure && (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))) continue;
            if (clesVoulues.count(retrouverCle(extension, st.st_size)) == 0) continue;
            std::string chemin = prefixe + e->d_name;
            if (enUsage.count(chemin) != 0) continue;
            // A name that is not UTF-8 could not be stored back as it is.
            if (QString::fromUtf8(chemin.data(), qsizetype(chemin.size())).toStdString() != chemin) continue;
            candidats.push_back(std::move(chemin));
        }
        ::closedir(d);
    }

    std::unordered_map<std::string, std::vector<std::string>> parEmpreinte;
    for (const std::string& chemin : candidats) {
        if (retrouverAnnulee(annuler)) {
            r.annulee = true;
            return r;
        }
        // Reading a file whose content is not held locally could make the system fetch it, so it
        // is counted and left unread.
        if (retrouverHorsDisqueOctets(chemin)) {
            ++r.nuage;
            continue;
        }
        std::string empreinte = retrouverEmpreinte(chemin);
        // Identical copies gather under one fingerprint; a file that gave none cannot match and is
        // dropped.
        if (!empreinte.empty()) parEmpreinte[std::move(empreinte)].push_back(chemin);
    }

    // Photos sharing a fingerprint choose in order of id, so the result does not depend on the
    // order of the caller's list.
    std::stable_sort(voulues.begin(), voulues.end(),
                     [](const EmpreinteContenuEntree* a, const EmpreinteContenuEntree* b) { return a->id < b->id; });
    // Files already given away; a file goes to at most one photo. If photos 3 and 7 share a
    // fingerprint with two copies, photo 3 sees two free files and photo 7 the remaining one, so
    // doublons() counts one photo.
    std::unordered_set<std::string> choisis;
    for (const EmpreinteContenuEntree* e : voulues) {
        std::vector<const std::string*> libres;
        if (const auto it = parEmpreinte.find(e->unique_hash); it != parEmpreinte.end())
            for (const std::string& chemin : it->second)
                if (choisis.count(chemin) == 0) libres.push_back(&chemin);
        if (libres.empty()) {
            ++r.introuvables;
            continue;
        }
        const QString ancien = QString::fromUtf8(e->file_path.data(), qsizetype(e->file_path.size()));
        const QString ancienNom = retrouverNomDeBase(ancien);
        QString meilleur = QString::fromUtf8(libres.front()->data(), qsizetype(libres.front()->size()));
        std::size_t indexMeilleur = 0;
        // Only the base names are compared, without folder or suffix: "IMG_1 (1)" is at distance 4
        // from "IMG_1".
        int distanceMeilleure = distanceNoms(retrouverNomDeBase(meilleur), ancienNom);
        for (std::size_t i = 1; i < libres.size(); ++i) {
            const QString autre = QString::fromUtf8(libres[i]->data(), qsizetype(libres[i]->size()));
            const int distance = distanceNoms(retrouverNomDeBase(autre), ancienNom);
            // At equal distance the shorter path wins, then the one that sorts first. This makes
            // the choice independent of the order in which folders were read.
            if (distance < distanceMeilleure ||
                (distance == distanceMeilleure &&
                 (autre.size() < meilleur.size() || (autre.size() == meilleur.size() && autre < meilleur)))) {
                meilleur = autre;
                indexMeilleur = i;
                distanceMeilleure = distance;
            }
        }
        choisis.insert(*libres[indexMeilleur]);
        r.correspondances.push_back(Correspondance{e->id, ancien, meilleur, int(libres.size())});
    }
    return r;
}

// Edit distance ignoring case, counted in UTF-16 units: insertion, deletion and substitution cost
// 1 each. "IMG_12" and "img_21" are at distance 2, since a swap of neighbours has no cheaper step.
// Two rows suffice because each row depends only on the one before it.
int distanceNoms(const QString& a, const QString& b) {
    const QString x = a.toLower();
    const QString y = b.toLower();
    std::vector<int> precedente(std::size_t(y.size()) + 1), courante(std::size_t(y.size()) + 1);
    // Row zero: building the first j characters from an empty name takes j insertions.
    for (std::size_t j = 0; j < precedente.size(); ++j) precedente[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        courante[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int substitution = precedente[std::size_t(j - 1)] + (x[i - 1] == y[j - 1] ? 0 : 1);
            courante[std::size_t(j)] =
                std::min({precedente[std::size_t(j)] + 1, courante[std::size_t(j - 1)] + 1, substitution});
        }
        // The finished row becomes precedente, which is why the result is read from there; with an
        // empty first name the loop does not run and the answer is the other name's length.
        std::swap(precedente, courante);
    }
    return precedente[std::size_t(y.size())];
}

bool horsDisque(const QString& chemin) { return retrouverHorsDisqueOctets(chemin.toStdString()); }

int appliquer(Catalog& catalogue, const Recherche& recherche, std::string* erreur) {
    // A cancelled search gives 0 and leaves both the catalogue and erreur untouched, whereas -1
    // reports that the catalogue call failed.
    if (recherche.annulee) return 0;
    std::vector<std::pair<std::int64_t, std::string>> rattachements;
    rattachements.reserve(recherche.correspondances.size());
    // Converting back to bytes restores the exact file name, because the walk dropped names that
    // do not survive the round trip through QString.
    for (const Correspondance& c : recherche.correspondances) rattachements.emplace_back(c.id, c.nouveauChemin.toStdString());
    int rattaches = 0;
    if (!catalogue.rattacherOriginaux(rattachements, &rattaches, erreur)) return -1;
    return rattaches;
}

QString messageBilan(int parChemin, int parContenu, int doublons, int sansEmpreinte, int restantes, int nuage) {
    const char* const contexte = "vantorel::ReconnectDialog";
    // The French texts are the look-up keys in this context, so rewording one here detaches it
    // from its existing translations.
    auto tr = [contexte](const char* texte) { return QCoreApplication::translate(contexte, texte); };
    const int total = parChemin + parContenu;
    QString message;
    if (total == 0) {
        message = tr("Aucune photo retrouvée.");
    } else if (parContenu != 0 && total == 1) {
        message = tr("1 photo retrouvée par son contenu.");
    } else if (parContenu != 0) {
        // The choice between "son" and "leur" follows parContenu, not the total: 2 by path and 1
        // by content give a total of 3 but the singular ending.
        message = tr(parContenu == 1 ? "%1 %2, dont %3 par son contenu." : "%1 %2, dont %3 par leur contenu.")
                      .arg(compteEtNom(total, QStringLiteral("photo")),
                           accorderAdjectif(total, QString::fromUtf8("retrouvée")), QString::number(parContenu));
    } else {
        message = tr("%1 %2.").arg(compteEtNom(total, QStringLiteral("photo")),
                                   accorderAdjectif(total, QString::fromUtf8("retrouvée")));
    }
    // A zero count adds neither sentence nor space. The singular texts hold no %1, so arg is
    // applied to the plural alone.
    auto ajouter = [&](int n, const char* un, const char* plusieurs) {
        if (n == 0) return;
        message += QLatin1Char(' ');
        message += n == 1 ? tr(un) : tr(plusieurs).arg(n);
    };
    ajouter(doublons,
            "Pour 1 photo, plusieurs copies identiques existaient, la plus proche par le nom a été retenue.",
            "Pour %1 photos, plusieurs copies identiques existaient, la plus proche par le nom a été retenue.");
    ajouter(sansEmpreinte, "1 photo sans empreinte de contenu ne peut se retrouver que par son chemin.",
            "%1 photos sans empreinte de contenu ne peuvent se retrouver que par leur chemin.");
    ajouter(nuage, "1 fichier du nuage sans copie locale n'a pas été comparé.",
            "%1 fichiers du nuage sans copie locale n'ont pas été comparés.");
    ajouter(restantes, "1 photo reste introuvable.", "%1 photos restent introuvables.");
    return message;
}

// An empty function removes the observer, since reads test it before calling. Taking the lock also
// waits for a call in progress, so the old observer is no longer running on return.
void poserObservateurLectures(std::function<void(const QString&)> observateur) {
    std::lock_guard verrou(retrouverVerrouObservateur());
    retrouverObservateur() = std::move(observateur);
}

std::vector<PhotoChemin> cheminsSansEmpreinte(Catalog& catalogue) {
    std::vector<PhotoChemin> out;
    // Only an empty fingerprint counts as missing here; any other stored value is left alone.
    // Photos without a path are skipped because there is nothing to read.
    for (EmpreinteContenuEntree& e : catalogue.empreintesContenu())
        if (e.unique_hash.empty() && !e.file_path.empty()) out.emplace_back(e.id, std::move(e.file_path));
    return out;
}

// Returns the fingerprints computed, which may exceed those delivered. With 120 readable files and
// batches of 50 the receiver gets 50, 50 and 20; cancelled after 110, it has received 100 while
// the result is 110.
int lireEmpreintes(const std::vector<PhotoChemin>& chemins, const std::atomic<bool>* annuler,
                   const std::function<void(std::vector<PhotoChemin>)>& receveur, std::size_t taille, int* nuage) {
    // Sizes 0 and 1 both mean one fingerprint per batch.
    const std::size_t parLot = taille <= 1 ? 1 : taille;
    std::vector<PhotoChemin> lot;
    int calculees = 0;
    for (const auto& [id, chemin] : chemins) {
        if (retrouverAnnulee(annuler)) break;
        if (retrouverHorsDisqueOctets(chemin)) {
            // Added to the caller's counter, which is not reset here.
            if (nuage) ++*nuage;
            continue;
        }
        std::string empreinte = retrouverEmpreinte(chemin);
        if (empreinte.empty()) continue;
        lot.emplace_back(id, std::move(empreinte));
        ++calculees;
        if (lot.size() >= parLot) {
            if (receveur) receveur(std::move(lot));
            // Starts a fresh batch after the move, and also discards the full one when there is no
            // receiver.
            lot = {};
        }
    }
    // The last, partial batch is withheld after a cancellation, so a stopped run hands over
    // nothing more.
    if (!lot.empty() && receveur && !retrouverAnnulee(annuler)) receveur(std::move(lot));
    return calculees;
}

int remplirEmpreintesManquantes(Catalog& catalogue, const std::atomic<bool>* annuler, int* nuage) {
    int stockees = 0;
    lireEmpreintes(
        cheminsSansEmpreinte(catalogue), annuler,
        [&](std::vector<PhotoChemin> lot) {
            std::vector<std::pair<std::int64_t, std::string>> paires(lot.begin(), lot.end());
            // Only batches the catalogue accepted are counted; after a refused one the reading
            // goes on. Batches stored before a cancellation stay stored.
            if (catalogue.setEmpreintesContenu(paires)) stockees += int(paires.size());
        },
        50, nuage);
    return stockees;
}

}  // namespace vantorel::retrouver
