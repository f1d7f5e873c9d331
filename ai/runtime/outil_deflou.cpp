#include "ai/runtime/outil_deflou.h"
#include "ai/options_ia.h"

#include <onnxruntime_c_api.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "ai/avancement_deflou.h"
#include "ai/model_store.h"
#include "ai/onnx_reecriture.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"

namespace vantorel::ai {

namespace fs = std::filesystem;

namespace {

// Temporary files of a derivation: ".deflou-tmp-<pid>-<n>-<derived name>"
// plus a suffix. The dot keeps them out of the sweep of old derived graphs,
// so a process never removes the files another one is writing.
constexpr const char* kPrefixeTemporaire = ".deflou-tmp-";

struct EtatDerivation {
    std::mutex verrou;
    std::set<std::string> echouees;  // never cleared while the process lives
    std::set<std::string> ouvertes;  // derived graphs seen to open
};

EtatDerivation& etatDerivation() {
    static EtatDerivation* e = new EtatDerivation;
    return *e;
}

bool echecDeflou(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

void retirer(const std::string& chemin) {
    std::error_code ec;
    fs::remove(chemin, ec);
}

// The leftovers of a derivation whose process is gone.
bool temporaireAbandonne(const std::string& nom) {
    if (nom.rfind(kPrefixeTemporaire, 0) != 0) return false;
    const char* p = nom.c_str() + std::strlen(kPrefixeTemporaire);
    char* fin = nullptr;
    const long pid = std::strtol(p, &fin, 10);
    if (fin == p || *fin != '-' || pid <= 0) return false;
    return pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool ouvreAvecParametresAccelere(const std::string& chemin, std::string* message) {
    const ParametresRestauration p = parametresDeflou();
    return Session::charger(chemin, p.cpuSeulement ? Backend::Cpu : Backend::CoreMl, message, p.fils, p.mlProgram,
                            p.rapide, p.unites, p.graphe) != nullptr;
}

}  // namespace

ParametresRestauration parametresDeflouProcesseur() {
    ParametresRestauration p;
    parametresDuCatalogue(kModeleDeflou, &p);
    p.cpuSeulement = true;
    p.conserverMoyenne = true;
    p.fils = 0;
    return p;
}

ParametresRestauration parametresDeflou() {
    ParametresRestauration p;
    parametresDuCatalogue(kModeleDeflou, &p);
    p.cpuSeulement = false;
    p.conserverMoyenne = true;
    p.fils = 0;
    p.mlProgram = true;
    p.unites = "CPUAndGPU";
    p.graphe.dimensionsLibres = {{"batch_size", 1}, {"height", p.cote}, {"width", p.cote}};
    p.graphe.sansQdq = true;
    return p;
}

std::string cheminModeleDeflouAccelere(const std::string& source) {
    const std::string cache = dossierCacheModeles();
    if (cache.empty() || source.empty()) return {};
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return {};
    const int64_t ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return (fs::path(cache) / "derives" /
            ("deflou-" + std::to_string(st.st_size) + "-" + std::to_string(ns) + "-global-fp16.onnx"))
        .string();
}

bool preparerModeleDeflouAccelere(const std::string& source, std::string* chemin, std::string* erreur) {
    EtatDerivation& e = etatDerivation();
    std::lock_guard<std::mutex> l(e.verrou);
    const std::string derive = cheminModeleDeflouAccelere(source);
    if (chemin != nullptr) *chemin = derive;
    if (derive.empty()) return echecDeflou(erreur, "pas de dossier de cache pour le graphe accelere");
    if (e.echouees.count(derive) != 0) return echecDeflou(erreur, "derivation deja tentee sans succes");
    std::error_code ec;
    if (fs::is_regular_file(derive, ec)) {
        if (e.ouvertes.count(derive) != 0) return true;
        // Left by an earlier run: served only once it opens.
        std::string message;
        if (ouvreAvecParametresAccelere(derive, &message)) {
            e.ouvertes.insert(derive);
            return true;
        }
        e.echouees.insert(derive);
        retirer(derive);
        return echecDeflou(erreur, "le graphe accelere ne s'ouvre pas : " + message);
    }

    const fs::path dossier = fs::path(derive).parent_path();
    fs::create_directories(dossier, ec);
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if ((nom.rfind("deflou-", 0) == 0 && it->path() != fs::path(derive)) || temporaireAbandonne(nom)) {
            std::error_code ignore;
            fs::remove(it->path(), ignore);
        }
    }

    static std::atomic<unsigned> compteur{0};
    const std::string base = (dossier / (kPrefixeTemporaire + std::to_string(::getpid()) + "-" +
                                         std::to_string(compteur.fetch_add(1)) + "-" +
                                         fs::path(derive).filename().string()))
                                 .string();
    const std::string intermediaire = base + ".global";
    const std::string temporaire = base + ".fp16";
    std::string message;
    bool ok = deriverGrapheMoyennesGlobales(source, intermediaire, &message) &&
              deriverOnnxFp16(intermediaire, temporaire, &message);
    retirer(intermediaire);
    if (ok && !grapheOuvrableSurCpu(temporaire, &message)) {
        message = "le graphe accelere ne s'ouvre pas : " + message;
        ok = false;
    }
    if (ok && std::rename(temporaire.c_str(), derive.c_str()) != 0) {
        message = std::string("renommage impossible : ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        retirer(temporaire);
        e.echouees.insert(derive);
        return echecDeflou(erreur, message);
    }
    e.ouvertes.insert(derive);
    return true;
}

bool fournisseurCoreMlDisponible() {
    if (!socleDisponible()) return false;
    static const bool present = [] {
        const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
        if (api == nullptr) return false;
        char** noms = nullptr;
        int n = 0;
        if (OrtStatus* s = api->GetAvailableProviders(&noms, &n); s != nullptr) {
            api->ReleaseStatus(s);
            return false;
        }
        bool trouve = false;
        for (int i = 0; i < n; ++i) trouve |= std::strcmp(noms[i], "CoreMLExecutionProvider") == 0;
        if (OrtStatus* s = api->ReleaseAvailableProviders(noms, n); s != nullptr) api->ReleaseStatus(s);
        return trouve;
    }();
    return present;
}

std::string cheminModeleDeflouServi(const ModelStore& store, ParametresRestauration* parametres) {
    const std::string source = cheminModeleDeflou(store);
    if (source.empty()) return {};
    const std::string choix = lireOptionsIA().deflouProcesseur.value_or(std::string());
    // Without a CoreML provider the derived graph gains nothing on the
    // processor; "0" asks for it all the same.
    const bool essayer = choix != "1" && (choix == "0" || fournisseurCoreMlDisponible());
    std::string derive;
    if (essayer && preparerModeleDeflouAccelere(source, &derive, nullptr)) {
        if (parametres != nullptr) *parametres = parametresDeflou();
        return derive;
    }
    if (parametres != nullptr) *parametres = parametresDeflouProcesseur();
    return source;
}

bool executerDeflou(const ModelStore& store, const PlanF32& source, PlanF32* destination, std::string* erreur,
                    const CancelToken* annulation) {
    ParametresRestauration p;
    const std::string graphe = cheminModeleDeflouServi(store, &p);
    if (graphe.empty()) return echecDeflou(erreur, messageModeleDeflouAbsent());
    p.tuiles = &tuilesDeflou();
    const bool ok = restaurerAvecModele(graphe, p, source, destination, erreur, annulation, nullptr);
    tuilesDeflou().effacer();
    return ok;
}

}  // namespace vantorel::ai
