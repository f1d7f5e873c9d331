/*
 * Turns a model id and a store root into the paths of that model's files, and picks the one to
 * open. chemin and present walk the same sources: the integrated model, then the file under the
 * root, then a package provided with the program that can still be extracted. The extractor and
 * the graph checker are hooks installed by other code and kept in one locked object for the
 * process. A failed extraction is noted per root and package and is not tried again until the note
 * is erased. preparer writes the derived graph, which later calls of chemin prefer to the
 * installed one.
 */
#include "ai/model_store.h"
#include "ai/options_ia.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/onnx_reecriture.h"
#include "ai/reserve_modeles.h"

namespace vantorel::ai {

namespace fs = std::filesystem;

namespace {

// The package's stem names the folder, so records that share a package share a folder: root /m,
// package p.dtmodel and file g.onnx give /m/p/g.onnx.
std::string sousDossier(const std::string& racine, const ModelInfo& info, const std::string& fichier) {
    return (fs::path(racine) / fs::path(info.paquet).stem() / fichier).string();
}

std::mutex& verrouExtractions() {
    static std::mutex m;
    return m;
}

// To be touched only with verrouExtractions held, as the three public functions at the end of the
// file do.
std::set<std::string>& extractionsEchouees() {
    static std::set<std::string> s;
    return s;
}

// The canonical root makes /a/b/ and /a/b one entry; the newline keeps root and package apart in
// the joined key.
std::string cleExtraction(const std::string& racine, const std::string& paquet) {
    return formeCanoniqueDeRacine(racine) + "\n" + paquet;
}

// A zero-byte file does not count as an installed graph. stat follows symbolic links, so a link to
// a regular file passes.
bool fichierNonVide(const std::string& p) {
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool fichierRegulier(const std::string& p) {
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ARL_MODELE_NAFNET for the denoise model, when it names a regular file.
std::string remplacementNafnet(ModelId id) {
    if (id != kModeleDebruitage) return {};
    const std::string v = lireOptionsIA().modeleNafnet;
    // A value that names no regular file is dropped without a message, and the model falls back to
    // the usual sources.
    return !v.empty() && fichierRegulier(v) ? v : std::string();
}

// Always false, so a failing method can report and leave in one return statement; a null erreur
// drops the message.
bool magasinEchec(std::string* erreur, const std::string& m) {
    if (erreur != nullptr) *erreur = m;
    return false;
}

// Serialises preparer across all stores and models of the process: the part file's name differs by
// process only, so two threads deriving one model would write the same file.
std::mutex& verrouDerivation() {
    static std::mutex m;
    return m;
}

// The installed hooks and the lock that guards them. Users copy a hook under m and call the copy
// after releasing it.
struct Crochets {
    std::mutex m;
    ExtracteurPaquetEmbarque extracteur;
    VerificateurGraphe verificateur;
};
Crochets& crochets() {
    static Crochets c;
    return c;
}

}  // namespace

// Takes effect for later calls; a chemin already past its copy keeps the hook it took.
void installerExtracteurPaquetEmbarque(ExtracteurPaquetEmbarque extracteur) {
    std::lock_guard<std::mutex> l(crochets().m);
    crochets().extracteur = std::move(extracteur);
}

void installerVerificateurGraphe(VerificateurGraphe verificateur) {
    std::lock_guard<std::mutex> l(crochets().m);
    crochets().verificateur = std::move(verificateur);
}

namespace {

// Gives a path by preference without promising that the file exists. The derived graph is chosen
// only once it is on disk and not empty, which is how the work of preparer takes effect; otherwise
// the installed graph's path comes back, empty when the root is empty.
std::string cheminServi(const ModelStore& store, const ModelInfo& info) {
    if (std::string n = remplacementNafnet(info.id); !n.empty()) return n;
    if (!info.fichierDerive.empty())
        if (std::string d = store.cheminDerive(info.id); fichierNonVide(d)) return d;
    return store.cheminAmont(info.id);
}

// chemin and present share this test, so present stops counting on a provided package as soon as
// chemin has noted its extraction as failed.
bool extractionPossible(const ModelStore& store, const ModelInfo& info) {
    return racineDeMagasinAcceptable(store.racine()) && paquetEmbarque(info).etat == EtatFourni::Valide &&
           !extractionDejaEchouee(store.racine(), info.paquet);
}

}  // namespace

// A non-empty result does not prove that the file exists: when nothing is installed and nothing
// could be extracted, the expected path is returned and the caller learns of it on opening.
std::string ModelStore::chemin(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr) return {};
    // A usable NAFNet replacement has to win over the integrated model, so that lookup is skipped
    // when there is one.
    if (remplacementNafnet(id).empty())
        if (FichierFourni f = modeleIntegre(*info, true); f.etat == EtatFourni::Valide) return f.chemin;
    const std::string p = cheminServi(*this, *info);
    if (fichierNonVide(p)) return p;
    if (extractionPossible(*this, *info)) {
        // The hook is copied and then called without the lock: an extraction can last, and a hook
        // that installed another one would block on this non-recursive mutex.
        ExtracteurPaquetEmbarque extracteur;
        {
            std::lock_guard<std::mutex> l(crochets().m);
            extracteur = crochets().extracteur;
        }
        std::string message;
        const bool ok = extracteur ? extracteur(ModelStore(*this), id, &message) : false;
        if (!extracteur) message = "aucun installateur de modeles dans ce programme";
        if (ok) return cheminServi(*this, *info);
        // Without this note each later call for a model of the package would repeat the extraction
        // and the message. A missing extractor and a stop request are noted as failures too.
        noterExtractionEchouee(root_, info->paquet);
        std::fprintf(stderr,
                     "Ardelune : le paquet fourni avec l'application \u00ab %s \u00bb n'a pas pu etre extrait dans %s "
                     ": %s\n",
                     info->paquet.c_str(), root_.c_str(), message.empty() ? "arret demande" : message.c_str());
    }
    return p;
}

bool ModelStore::present(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr) return false;
    if (modeleIntegre(*info, false).etat == EtatFourni::Valide) return true;
    const std::string p = cheminServi(*this, *info);
    if (fichierNonVide(p)) return true;
    // A package counts as present before it is unpacked; chemin does the unpacking on demand.
    if (!p.empty() && extractionPossible(*this, *info)) return true;
    return fabriqueOutilsIA().present(*this, id);
}

std::vector<ModelId> ModelStore::manquants(const std::vector<ModelId>& ids) const {
    std::vector<ModelId> r;
    for (ModelId id : ids)
        if (!present(id)) r.push_back(id);
    return r;
}

// Builds the file at cheminDerive from the one at cheminAmont. It has nothing to do for a record
// without a derived file, a NAFNet replacement, an integrated model or a derived file already
// there. The installed graph must be on disk first, as no package is extracted here.
bool ModelStore::preparer(ModelId id, std::string* erreur) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr) return magasinEchec(erreur, "modele inconnu du catalogue");
    if (info->fichierDerive.empty()) return true;
    const bool nafnet = !remplacementNafnet(id).empty();
    if (nafnet) return true;
    if (modeleIntegre(*info, false).etat == EtatFourni::Valide) return true;
    const std::string d = cheminDerive(id), a = cheminAmont(id);
    if (d.empty() || a.empty()) return magasinEchec(erreur, "dossier des modeles inconnu");
    if (fichierNonVide(d)) return true;
    if (!fichierNonVide(a)) return magasinEchec(erreur, "le modele \u00ab " + info->titre + " \u00bb n'est pas installe");
    // Without a digest to compare with, the result could not be accepted, so the conversion is not
    // even started.
    if (info->empreinteDerivee.empty())
        return magasinEchec(erreur, "aucune empreinte de reference pour la variante derivee de \u00ab " + info->titre + " \u00bb");
    std::lock_guard<std::mutex> verrou(verrouDerivation());
    // Second look, now under the lock: another thread may have finished the same derivation while
    // this one waited.
    if (fichierNonVide(d)) return true;
    // The part file sits beside its destination, so the rename stays within one folder; the
    // process id keeps two processes from sharing it.
    const std::string t = d + ".part-" + std::to_string(static_cast<long long>(::getpid()));
    std::error_code ec;
    std::string message;
    if (!deriverOnnxFp16(a, t, &message)) {
        fs::remove(t, ec);
        return magasinEchec(erreur, message);
    }
    const std::string digest = sha256DuFichier(t, nullptr);
    // An unreadable part file gives an empty digest, which cannot match because the reference was
    // found non-empty above.
    if (digest != info->empreinteDerivee) {
        fs::remove(t, ec);
        return magasinEchec(erreur, "la variante derivee de \u00ab " + info->titre +
                                 " \u00bb n'a pas l'empreinte attendue (relevee " +
                                 (digest.empty() ? std::string("illisible") : digest) + ") : elle n'est pas servie");
    }
    VerificateurGraphe verificateur;
    {
        std::lock_guard<std::mutex> l(crochets().m);
        verificateur = crochets().verificateur;
    }
    // The graph is opened while it still has its temporary name, so cheminServi cannot pick one
    // that fails to load.
    if (verificateur && !verificateur(t, &message)) {
        fs::remove(t, ec);
        return magasinEchec(erreur, "la variante derivee de \u00ab " + info->titre + " \u00bb ne s'ouvre pas (" + message +
                                 ") : elle n'est pas servie");
    }
    // The rename puts the finished file in place in one step, so other threads see either no
    // derived graph or a complete one.
    if (std::rename(t.c_str(), d.c_str()) != 0) {
        fs::remove(t, ec);
        return magasinEchec(erreur, "impossible d'ecrire " + d);
    }
    return true;
}

// A record without a reference digest fails here: having nothing to compare with is an error, not
// a pass.
bool ModelStore::verifierPaquet(ModelId id, std::string* erreur) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr) return magasinEchec(erreur, "modele inconnu du catalogue");
    const std::string p = cheminPaquet(id);
    if (!fichierRegulier(p)) return magasinEchec(erreur, "paquet absent : " + p);
    if (info->empreintePaquet.empty())
        return magasinEchec(erreur, "aucune empreinte de reference pour \u00ab " + info->cle + " \u00bb : authenticite non verifiable");
    std::string message;
    const std::string digest = sha256DuFichier(p, &message);
    if (digest.empty()) return magasinEchec(erreur, message);
    if (digest != info->empreintePaquet)
        return magasinEchec(erreur, "empreinte inattendue pour \u00ab " + info->cle + " \u00bb : attendue " +
                                 info->empreintePaquet + ", relevee " + digest);
    return true;
}

// A variable set to an empty string counts as unset. The folder is only named, not created.
std::string ModelStore::racineParDefaut() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] != '\0')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = fs::path(home) / ".local" / "share";
    else
        return {};
    return (base / "Ardelune" / "Ardelune Studio" / "Models").string();
}

std::string ModelStore::cheminAmont(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr || root_.empty()) return {};
    return sousDossier(root_, *info, info->fichier);
}

std::string ModelStore::cheminDerive(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr || root_.empty() || info->fichierDerive.empty()) return {};
    return sousDossier(root_, *info, info->fichierDerive);
}

std::string ModelStore::cheminPaquet(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr || root_.empty()) return {};
    return (fs::path(root_) / info->paquet).string();
}

// Works on the text alone, without reading the disk or resolving links. Normalising keeps a
// trailing separator as an empty last component, so /a/b/ is replaced by its parent path /a/b,
// while / stays as it is.
std::string formeCanoniqueDeRacine(const std::string& racine) {
    fs::path p = fs::path(racine).lexically_normal();
    if (p.filename().empty() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p.string();
}

bool racineDeMagasinAcceptable(const std::string& racine) {
    if (racine.empty()) return false;
    // Tested on the path as written, because normalising would hide the component: /a/../b would
    // become /b.
    for (const fs::path& c : fs::path(racine))
        if (c == "." || c == "..") return false;
    const fs::path canon(formeCanoniqueDeRacine(racine));
    return canon.has_root_directory() && canon != canon.root_path();
}

std::string dossierDeModele(const std::string& racine, const std::string& nom) {
    if (!racineDeMagasinAcceptable(racine)) return {};
    if (nom.empty() || nom.find('/') != std::string::npos || nom.find('\\') != std::string::npos) return {};
    const fs::path stem = fs::path(nom).stem();
    if (stem.empty() || stem == "." || stem == "..") return {};
    const fs::path canon(formeCanoniqueDeRacine(racine));
    const fs::path candidat = (canon / stem).lexically_normal();
    // The result must be a direct child of the canonical root: root /m/ and name p.dtmodel give
    // /m/p.
    return candidat.parent_path() == canon ? candidat.string() : std::string();
}

bool extractionDejaEchouee(const std::string& racine, const std::string& paquet) {
    std::lock_guard<std::mutex> l(verrouExtractions());
    return extractionsEchouees().count(cleExtraction(racine, paquet)) != 0;
}

void noterExtractionEchouee(const std::string& racine, const std::string& paquet) {
    std::lock_guard<std::mutex> l(verrouExtractions());
    extractionsEchouees().insert(cleExtraction(racine, paquet));
}

// Lets the next chemin try the package again; erasing a pair that was not noted does nothing.
void oublierExtractionEchouee(const std::string& racine, const std::string& paquet) {
    std::lock_guard<std::mutex> l(verrouExtractions());
    extractionsEchouees().erase(cleExtraction(racine, paquet));
}

}  // namespace vantorel::ai
