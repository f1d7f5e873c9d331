/*
 * Decides whether a model supplied with the program can be used, by comparing SHA-256 digests with
 * the catalogue and with a folder's manifest. paquetEmbarque handles package files and
 * modeleIntegre unpacked folders; both return a state with a path, and a refusal adds a message
 * and is logged once. As hashing reads the whole file, digests are remembered under a key built
 * from path, size and modification time: in memory, and also in a cache file for the larger files
 * hashed by empreinteMemorisee. The process-wide memos each have their own mutex.
 */
#include "ai/empreintes.h"
#include "ai/options_ia.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "ai/model_catalogue.h"
#include "engine/model/file_access.h"

namespace vantorel::ai {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBloc = 1u << 20;
// Digests of files smaller than this stay in memory only; they are quick to hash again in the next
// run.
constexpr off_t kTailleMemoDisque = 1048576;
// The largest digest memo read and appended to, and the largest manifest read.
constexpr std::size_t kMemoOctetsMax = std::size_t(16) << 20;
constexpr std::size_t kManifesteOctetsMax = std::size_t(1) << 20;

void empreintesErreur(std::string* erreur, const std::string& m) {
    if (erreur != nullptr) *erreur = m;
}

std::string hex(const unsigned char* o, unsigned n) {
    static const char* k = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (unsigned i = 0; i < n; ++i) {
        s[2 * i] = k[o[i] >> 4];
        s[2 * i + 1] = k[o[i] & 15];
    }
    return s;
}

// The key changes when the file is moved, resized or rewritten with a new time, so an old digest
// is simply no longer found. A 2048-byte file gives "/m/a.onnx", tab, "2048", tab, then seconds, a
// dot and nanoseconds.
std::string cleDepuisStat(const std::string& chemin, const struct stat& st) {
    return chemin + "\t" + std::to_string(static_cast<long long>(st.st_size)) + "\t" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec));
}

// The digest memo.
struct Memo {
    std::mutex m;
    bool charge = false;
    std::string fichier;  // "" when there is no cache folder
    std::map<std::string, std::string> parCle;
};
Memo& memo() {
    static Memo m;
    return m;
}

// Under memo().m.
void chargerMemo(Memo& me) {
    // The cache folder is looked up on each call, since the option or the environment may change
    // it. A different folder drops the digests in memory and reads that folder's file; the same
    // one returns at once.
    const std::string dossier = dossierCacheModeles();
    const std::string fichier = dossier.empty() ? std::string() : (fs::path(dossier) / "empreintes.tsv").string();
    if (me.charge && me.fichier == fichier) return;
    me.charge = true;
    me.fichier = fichier;
    me.parCle.clear();
    if (fichier.empty()) return;
    // A regular file within its bound, never waited on: anything else is no memo.
    std::string texte;
    if (engine::lireFichierRegulier(fichier, kMemoOctetsMax, texte) != engine::LectureFichier::ok) return;
    std::istringstream in(texte);
    std::string ligne;
    while (std::getline(in, ligne)) {
        // A line is a digest of 64 characters, a tab, then the key, which contains tabs itself:
        // only the first tab is tested. Other lines are skipped, and the last line for a key wins.
        if (ligne.find('\t') != 64) continue;
        me.parCle[ligne.substr(65)] = ligne.substr(0, 64);
    }
}

// Gives a digest only if it is already known for the file's current size and time; empty
// otherwise, without reading the file's content.
std::string memoSansHacher(const std::string& chemin) {
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    Memo& me = memo();
    std::lock_guard<std::mutex> l(me.m);
    chargerMemo(me);
    auto it = me.parCle.find(cleDepuisStat(chemin, st));
    return it == me.parCle.end() ? std::string() : it->second;
}

// The folder of the program's resources, "<program folder>/../share/ardelune-studio".
const std::string& dossierRessources() {
    static const std::string d = [] {
        char tampon[PATH_MAX];
        if (::realpath("/proc/self/exe", tampon) == nullptr) return std::string();
        // Two levels up from the executable: "/opt/a/bin/prog" gives
        // "/opt/a/share/ardelune-studio".
        const fs::path exe(tampon);
        return (exe.parent_path().parent_path() / "share" / "ardelune-studio").string();
    }();
    return d;
}

const std::string& modelesEmbarquesParDefaut() {
    static const std::string d = dossierRessources().empty() ? std::string()
                                                              : (fs::path(dossierRessources()) / "modeles").string();
    return d;
}

const std::string& modelesIntegresParDefaut() {
    // Computed at the first call and kept for the whole run, so a folder created later is not
    // noticed.
    static const std::string d = [] {
        if (dossierRessources().empty()) return std::string();
        const fs::path p = fs::path(dossierRessources()) / "models";
        std::error_code ec;
        return fs::is_directory(p, ec) ? p.string() : std::string();
    }();
    return d;
}

// Digests of the package files, and the keys whose refusal has already been logged.
struct MemoPaquets {
    std::mutex m;
    std::map<std::string, std::string> parCle;
    std::set<std::string> signales;
};
MemoPaquets& memoPaquets() {
    static MemoPaquets m;
    return m;
}

struct MemoManifestes {
    std::mutex m;
    std::map<std::string, ManifesteIntegre> parCle;
    std::set<std::string> signales;
};
MemoManifestes& memoManifestes() {
    static MemoManifestes m;
    return m;
}

// The parsed manifest is kept until its size or time changes, even when it is unusable. The mutex
// is held during the read, so concurrent callers wait for one parse instead of repeating it.
ManifesteIntegre manifesteDuDossier(const fs::path& dossier) {
    const std::string chemin = (dossier / "EMPREINTES.txt").string();
    MemoManifestes& mm = memoManifestes();
    std::lock_guard<std::mutex> l(mm.m);
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0) return {};
    const std::string cle = cleDepuisStat(chemin, st);
    if (auto it = mm.parCle.find(cle); it != mm.parCle.end()) return it->second;
    ManifesteIntegre m;
    std::string texte;
    if (engine::lireFichierRegulier(chemin, kManifesteOctetsMax, texte) == engine::LectureFichier::ok)
        m = lireManifesteIntegre(texte);
    mm.parCle[cle] = m;
    return m;
}

// Builds the refusal, and logs the reason only the first time a path is refused. It locks the
// manifest memo itself, so it must not be called with that mutex held.
FichierFourni refuserIntegre(const std::string& chemin, const std::string& raison) {
    FichierFourni f;
    f.etat = EtatFourni::Endommage;
    f.chemin = chemin;
    f.message = "Un modèle fourni avec l'application est endommagé\u00a0: il est ignoré. Réinstallez l'application.";
    MemoManifestes& mm = memoManifestes();
    bool premier = false;
    {
        std::lock_guard<std::mutex> l(mm.m);
        premier = mm.signales.insert(chemin).second;
    }
    if (premier) std::fprintf(stderr, "Ardelune : modele integre IGNORE (%s) : %s\n", raison.c_str(), chemin.c_str());
    return f;
}

// Only a plain file name is accepted, so that joining it to the folder cannot lead outside it.
bool nomDePaquetUtilisable(const std::string& p) {
    return !p.empty() && p.find('/') == std::string::npos && p.find('\\') == std::string::npos && p != "." &&
           p != "..";
}

}  // namespace

std::string sha256DuFichier(const std::string& chemin, std::string* erreur) {
    return sha256DuFichier(chemin, erreur, {});
}

std::string sha256DuFichier(const std::string& chemin, std::string* erreur, const std::function<bool()>& arreter) {
    // A regular file only, opened without waiting on a FIFO or a device.
    engine::FichierRegulier ouvert = engine::ouvrirFichierRegulier(chemin, UINT64_MAX);
    std::FILE* f = ouvert.ouvert() ? ::fdopen(ouvert.descripteur(), "rb") : nullptr;
    if (f == nullptr) {
        empreintesErreur(erreur, "fichier illisible : " + chemin);
        return {};
    }
    // The stream now owns the descriptor and fclose will close it; ouvert must give it up or it
    // would be closed twice.
    ouvert.liberer();
    // One block per thread, allocated at its first hash and reused by later ones.
    thread_local std::unique_ptr<unsigned char[]> tampon;
    if (!tampon) tampon.reset(new unsigned char[kBloc]);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    bool arrete = false;
    while (ok) {
        // The stop is polled before each block, so a request waits for at most one read of 1 MiB.
        if (arreter && arreter()) {
            arrete = true;
            break;
        }
        const std::size_t n = std::fread(tampon.get(), 1, kBloc, f);
        if (n > 0) ok = EVP_DigestUpdate(ctx.get(), tampon.get(), n) == 1;
        // A short read means end of file or an error, told apart by ferror below. A file of 2.5
        // MiB takes three reads; one of exactly 2 MiB also takes three, the last one empty.
        if (n < kBloc) break;
    }
    const bool erreurLecture = std::ferror(f) != 0;
    std::fclose(f);
    if (arrete) {
        empreintesErreur(erreur, "lecture interrompue : " + chemin);
        return {};
    }
    unsigned char octets[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!ok || erreurLecture || EVP_DigestFinal_ex(ctx.get(), octets, &n) != 1 || n != 32) {
        empreintesErreur(erreur, "erreur de lecture : " + chemin);
        return {};
    }
    return hex(octets, n);
}

std::string cleDeFichier(const std::string& chemin) {
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0) return {};
    return cleDepuisStat(chemin, st);
}

// The lock is released while hashing, so a long file does not block the other lookups. Two threads
// may then hash the same file, but only the one whose emplace succeeds adds a line to the cache
// file.
std::string empreinteMemorisee(const std::string& chemin, std::string* erreur) {
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        empreintesErreur(erreur, "fichier illisible : " + chemin);
        return {};
    }
    // Taken before hashing: if the file is rewritten meanwhile, its new size or time gives another
    // key, and this digest is not found for it.
    const std::string cle = cleDepuisStat(chemin, st);
    Memo& me = memo();
    {
        std::lock_guard<std::mutex> l(me.m);
        chargerMemo(me);
        if (auto it = me.parCle.find(cle); it != me.parCle.end()) return it->second;
    }
    std::string digest = sha256DuFichier(chemin, erreur);
    if (digest.size() == 64) {
        std::lock_guard<std::mutex> l(me.m);
        // Checked again, because the cache folder may have changed while the lock was released.
        chargerMemo(me);
        if (me.parCle.emplace(cle, digest).second && !me.fichier.empty() && st.st_size >= kTailleMemoDisque) {
            std::error_code ec;
            fs::create_directories(fs::path(me.fichier).parent_path(), ec);
            // Appended to a regular file only: a FIFO without a reader is never waited on.
            const int out =
                ::open(me.fichier.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
            struct stat so {};
            if (out >= 0 && ::fstat(out, &so) == 0 && S_ISREG(so.st_mode) && so.st_size < off_t(kMemoOctetsMax)) {
                const std::string ligne = digest + "\t" + cle + "\n";
                // The line goes out in a single append. The disk memo is only a shortcut: if the
                // write fails, the digest is still returned and kept in memory.
                [[maybe_unused]] const ssize_t ecrits = ::write(out, ligne.data(), ligne.size());
            }
            if (out >= 0) ::close(out);
        }
    }
    return digest;
}

// Reads a "paquet " line carrying the package digest, and one line per file: 64 digest characters,
// two spaces, the name. Other lines are ignored, and a last line without a newline is still read.
ManifesteIntegre lireManifesteIntegre(const std::string& texte) {
    ManifesteIntegre m;
    std::size_t debut = 0;
    bool fichierLu = false;
    while (debut < texte.size()) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(debut, fin - debut);
        debut = fin + 1;
        if (ligne.compare(0, 7, "paquet ") == 0) {
            m.paquet = ligne.substr(7);
        } else if (ligne.size() >= 67 && ligne[64] == ' ' && ligne[65] == ' ') {
            m.fichiers[ligne.substr(66)] = ligne.substr(0, 64);
            fichierLu = true;
        }
    }
    // Both parts are required: the package digest ties the folder to the catalogue, the file lines
    // give the digests to compare.
    m.valide = !m.paquet.empty() && fichierLu;
    return m;
}

std::string dossierModelesEmbarques() {
    if (auto v = lireOptionsIA().modelesEmbarques) return *v;
    return modelesEmbarquesParDefaut();
}

std::string dossierModelesIntegres() {
    if (auto v = lireOptionsIA().modelesIntegres) return *v;
    return modelesIntegresParDefaut();
}

// An absent or empty file leaves the default state with no message, whereas a present file with an
// unexpected digest is reported as damaged.
FichierFourni paquetEmbarque(const ModelInfo& info) {
    FichierFourni r;
    const std::string d = dossierModelesEmbarques();
    if (d.empty() || !nomDePaquetUtilisable(info.paquet)) return r;
    r.chemin = (fs::path(d) / info.paquet).string();
    struct stat st {};
    if (::stat(r.chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return r;
    // The expected digest is part of the key, so a catalogue entry with another digest has its own
    // result and its own single log line.
    const std::string cle = r.chemin + "\n" + std::to_string(static_cast<long long>(st.st_size)) + "\n" +
                            std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
                            std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)) + "\n" + info.empreintePaquet;
    MemoPaquets& mp = memoPaquets();
    std::string digest;
    bool connu = false;
    {
        std::lock_guard<std::mutex> l(mp.m);
        if (auto it = mp.parCle.find(cle); it != mp.parCle.end()) {
            digest = it->second;
            connu = true;
        }
    }
    if (!connu) {
        // A failed read gives an empty digest, which is remembered too and refused below.
        digest = sha256DuFichier(r.chemin, nullptr);
        std::lock_guard<std::mutex> l(mp.m);
        mp.parCle.emplace(cle, digest);
    }
    if (!info.empreintePaquet.empty() && info.empreintePaquet == digest) {
        r.etat = EtatFourni::Valide;
        return r;
    }
    r.etat = EtatFourni::Endommage;
    r.message =
        "Un modèle fourni avec l'application est endommagé (empreinte inattendue)\u00a0: il est ignoré et ne sera "
        "pas chargé. Réinstallez l'application.";
    bool premier = false;
    {
        std::lock_guard<std::mutex> l(mp.m);
        premier = mp.signales.insert(cle).second;
    }
    if (premier)
        std::fprintf(stderr,
                     "Ardelune : paquet fourni avec l'application IGNORE, empreinte inattendue : %s (attendue %s, "
                     "relevee %s)\n",
                     r.chemin.c_str(), info.empreintePaquet.empty() ? "aucune" : info.empreintePaquet.c_str(),
                     digest.empty() ? "illisible" : digest.c_str());
    return r;
}

FichierFourni paquetEmbarque(ModelId id) {
    const ModelInfo* info = infoDuModele(id);
    return info == nullptr ? FichierFourni{} : paquetEmbarque(*info);
}

bool fourniAvecLApplication(ModelId id) { return paquetEmbarque(id).etat == EtatFourni::Valide; }

// The folder's manifest must name the catalogue's package before its file digests are used. A
// missing folder gives the default state; once the folder exists, a failed check gives a refusal.
FichierFourni modeleIntegre(const ModelInfo& info, bool verifier) {
    FichierFourni r;
    const std::string d = dossierModelesIntegres();
    if (d.empty() || info.paquet.empty() || info.paquet.find('/') != std::string::npos || info.paquet == "." ||
        info.paquet == "..")
        return r;
    // The folder is named after the package without its last extension: "a.zip" is looked up as
    // "a".
    const fs::path f = fs::path(d) / fs::path(info.paquet).stem();
    std::error_code ec;
    if (!fs::is_directory(f, ec)) return r;
    const ManifesteIntegre m = manifesteDuDossier(f);
    r.chemin = (f / info.fichier).string();
    if (!m.valide) return refuserIntegre(r.chemin, "manifeste absent ou illisible");
    if (info.empreintePaquet.empty() || info.empreintePaquet != m.paquet)
        return refuserIntegre(r.chemin, "manifeste d'un autre paquet que celui du catalogue");
    std::string n = info.fichier;
    // The derived file is preferred when the manifest and the catalogue agree on its digest and it
    // exists with some content; otherwise the ordinary file is kept.
    if (!info.fichierDerive.empty()) {
        auto it = m.fichiers.find(info.fichierDerive);
        struct stat st {};
        const std::string derive = (f / info.fichierDerive).string();
        if (it != m.fichiers.end() && !info.empreinteDerivee.empty() && it->second == info.empreinteDerivee &&
            ::stat(derive.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            n = info.fichierDerive;
    }
    r.chemin = (f / n).string();
    auto attendu = m.fichiers.find(n);
    if (attendu == m.fichiers.end()) return refuserIntegre(r.chemin, "fichier absent du manifeste");
    struct stat st {};
    if (::stat(r.chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1)
        return refuserIntegre(r.chemin, "fichier manquant");
    // With verifier an unknown digest is computed, which may read the whole model. Without it only
    // a remembered digest is compared, so the query stays quick.
    const std::string digest = verifier ? empreinteMemorisee(r.chemin, nullptr) : memoSansHacher(r.chemin);
    if (!digest.empty() && digest != attendu->second)
        return refuserIntegre(r.chemin, "empreinte inattendue " + digest + ", attendue " + attendu->second);
    r.etat = EtatFourni::Valide;
    return r;
}

FichierFourni modeleIntegre(ModelId id, bool verifier) {
    const ModelInfo* info = infoDuModele(id);
    return info == nullptr ? FichierFourni{} : modeleIntegre(*info, verifier);
}

// Asks without hashing, so it can be called where reading a whole model would take too long.
bool integreALApplication(ModelId id) { return modeleIntegre(id, false).etat == EtatFourni::Valide; }

}  // namespace vantorel::ai
