#include "ai/runtime/outil_detourage.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/empreintes.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "ai/segmenteur_semantique.h"
#include "engine/model/file_access.h"

namespace vantorel::ai {

namespace {

using json = nlohmann::json;

constexpr int kCoteTravail = 2048;
// The largest contract file read.
constexpr std::size_t kTailleConfigMax = std::size_t(1) << 20;

bool arrete(const ArretDetourage* arret) { return arret && arret->demande.load(std::memory_order_acquire); }

void noter(std::string* erreur, std::string message) {
    if (erreur) *erreur = std::move(message);
}

// A contract field of the wrong JSON type.
struct ChampMalforme {};

const std::string& texte(const json& v) {
    if (!v.is_string()) throw ChampMalforme{};
    return v.get_ref<const std::string&>();
}

// An array of numbers (else the field is malformed).
const json::array_t& nombres(const json& v) {
    if (!v.is_array()) throw ChampMalforme{};
    for (const json& e : v)
        if (!e.is_number()) throw ChampMalforme{};
    return v.get_ref<const json::array_t&>();
}

// A shape [1, c, S, S] with 1 <= S <= the largest side; 0 otherwise.
int32_t coteDeForme(const json& v, int64_t canaux) {
    const json::array_t& f = nombres(v);
    if (f.size() != 4) return 0;
    int64_t d[4];
    for (int k = 0; k < 4; ++k) {
        if (!f[std::size_t(k)].is_number_integer()) return 0;
        d[k] = f[std::size_t(k)].is_number_unsigned()
                   ? int64_t(std::min<uint64_t>(f[std::size_t(k)].get<uint64_t>(), uint64_t(INT64_MAX)))
                   : f[std::size_t(k)].get<int64_t>();
    }
    if (d[0] != 1 || d[1] != canaux || d[2] != d[3] || d[2] < 1 || d[2] > kTailleEntreeDetourageMax) return 0;
    return int32_t(d[2]);
}

}  // namespace

bool lireContratDetourage(const std::string& cheminConfig, ContratDetourage* contrat, std::string* erreur) {
    const std::string prefixe = "config.json du modèle de détourage : ";
    ContratDetourage c;
    // Opened once without blocking: what is no regular file (absent, a
    // folder, a FIFO or a device) gives the defaults at once; past the bound
    // it is refused.
    std::string octets;
    const engine::LectureFichier lu = engine::lireFichierRegulier(cheminConfig, kTailleConfigMax, octets);
    if (lu == engine::LectureFichier::illisible) {
        if (contrat) *contrat = c;
        return true;
    }
    if (lu != engine::LectureFichier::ok) {
        noter(erreur, prefixe + "illisible");
        return false;
    }
    const json doc = json::parse(octets, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        noter(erreur, prefixe + "illisible");
        return false;
    }
    try {
        if (auto e = doc.find("input"); e != doc.end() && e->is_object()) {
            if (auto n = e->find("name"); n != e->end()) c.nomEntree = texte(*n);
            if (auto f = e->find("shape"); f != e->end()) {
                const int32_t S = coteDeForme(*f, 3);
                if (S < 1) {
                    noter(erreur, prefixe + "forme d'entrée inattendue");
                    return false;
                }
                c.tailleEntree = S;
            }
            for (const char* cle : {"mean", "std"}) {
                auto v = e->find(cle);
                if (v == e->end()) continue;
                const json::array_t& a = nombres(*v);
                if (a.size() != 3) {
                    noter(erreur, prefixe + cle + " attend trois valeurs");
                    return false;
                }
                std::array<float, 3>& dst = std::string(cle) == "mean" ? c.moyenne : c.ecartType;
                for (std::size_t k = 0; k < 3; ++k) dst[k] = a[k].get<float>();
            }
            for (float s : c.ecartType)
                if (!(s > 0)) {
                    noter(erreur, prefixe + "écart type nul ou négatif");
                    return false;
                }
        }
        if (auto s = doc.find("output"); s != doc.end() && s->is_object()) {
            if (auto n = s->find("name"); n != s->end()) c.nomSortie = texte(*n);
            if (auto f = s->find("shape"); f != s->end() && coteDeForme(*f, 1) != c.tailleEntree) {
                noter(erreur, prefixe + "forme de sortie inattendue");
                return false;
            }
            if (auto v = s->find("values"); v != s->end()) {
                const std::string& nature = texte(*v);
                if (nature == "probability")
                    c.sortieProbabilite = true;
                else if (nature == "logits")
                    c.sortieProbabilite = false;
                else {
                    noter(erreur, prefixe + "nature de sortie inconnue « " + nature + " »");
                    return false;
                }
            }
        }
    } catch (const ChampMalforme&) {
        noter(erreur, prefixe + "champ malformé");
        return false;
    } catch (const json::exception&) {
        noter(erreur, prefixe + "champ malformé");
        return false;
    }
    if (contrat) *contrat = std::move(c);
    return true;
}

bool contratDuModele(const std::string& cheminGraphe, ContratDetourage* contrat, std::string* erreur) {
    return lireContratDetourage((std::filesystem::path(cheminGraphe).parent_path() / "config.json").string(), contrat,
                                erreur);
}

DetoureurOnnx::DetoureurOnnx(std::unique_ptr<Session> session, ContratDetourage contrat, std::size_t indiceSortie)
    : session_(std::move(session)), contrat_(std::move(contrat)), indiceSortie_(indiceSortie) {}

DetoureurOnnx::~DetoureurOnnx() = default;

std::unique_ptr<DetoureurOnnx> DetoureurOnnx::creer(const ModelStore& store, bool fin, std::string* erreur,
                                                    Backend backend) {
    const ModelId id = modeleDetourageAUtiliser(store, fin);
    if (!store.present(id)) {
        noter(erreur, messageModeleDetourageAbsent());
        return nullptr;
    }
    const std::string chemin = store.chemin(id);
    const std::string reference = empreinteOnnxDetourage(id);
    if (chemin.empty() || reference.size() != 64 || empreinteMemorisee(chemin) != reference) {
        noter(erreur, "Le modèle de détourage est refusé (empreinte inattendue pour " + chemin + "). Réinstallez-le.");
        return nullptr;
    }
    std::unique_ptr<DetoureurOnnx> d = chargerSansEmpreinte(chemin, backend, erreur);
    if (d) d->modele_ = id;
    return d;
}

std::unique_ptr<DetoureurOnnx> DetoureurOnnx::creer(const ModelStore& store, std::string* erreur, Backend backend) {
    return creer(store, detourageFinPrefere(), erreur, backend);
}

std::unique_ptr<DetoureurOnnx> DetoureurOnnx::chargerSansEmpreinte(const std::string& cheminGraphe, Backend backend,
                                                                   std::string* erreur) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(cheminGraphe, ec)) {
        noter(erreur, messageModeleDetourageAbsent());
        return nullptr;
    }
    ContratDetourage contrat;
    if (!contratDuModele(cheminGraphe, &contrat, erreur)) return nullptr;
    std::string message;
    std::unique_ptr<Session> session = Session::charger(cheminGraphe, backend, &message, 0, false, false, "ALL", {});
    if (!session) {
        noter(erreur, "chargement du modèle de détourage : " + message);
        return nullptr;
    }
    const std::vector<std::string>& sorties = session->nomsSortie();
    if (session->nomsEntree().size() != 1 || sorties.empty()) {
        noter(erreur, "graphe du modèle de détourage inattendu");
        return nullptr;
    }
    std::size_t indice = sorties.size();
    for (std::size_t k = 0; k < sorties.size(); ++k)
        if (sorties[k] == contrat.nomSortie) {
            indice = k;
            break;
        }
    if (indice == sorties.size()) {
        if (sorties.size() != 1) {
            noter(erreur, "graphe du modèle de détourage inattendu (sortie « " + contrat.nomSortie + " » absente)");
            return nullptr;
        }
        indice = 0;
    }
    return std::unique_ptr<DetoureurOnnx>(new DetoureurOnnx(std::move(session), std::move(contrat), indice));
}

bool DetoureurOnnx::detourer(const PlanF32& image, MasqueDetourage* masque, const ArretDetourage* arret,
                             std::atomic<int>* progression, std::string* erreur) {
    if (erreur) erreur->clear();
    if (!masque) {
        noter(erreur, "sortie nulle");
        return false;
    }
    *masque = MasqueDetourage{};
    if (image.width < 1 || image.height < 1 || image.channels != 3 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * 3) {
        noter(erreur, "image incohérente (RGB attendu)");
        return false;
    }
    if (progression) progression->store(1, std::memory_order_release);
    // A photo that already fits is its own working image.
    PlanF32 reduite;
    if (std::max(image.width, image.height) > kCoteTravail) reduite = reduireAuGrandCote(image, kCoteTravail);
    const PlanF32& travail = reduite.data.empty() ? image : reduite;

    const int S = contrat_.tailleEntree;
    TensorF32 entree;
    entree.forme = {1, 3, S, S};
    entree.valeurs = entreeDetourage(travail, contrat_);
    if (arrete(arret)) return false;

    if (progression) progression->store(2, std::memory_order_release);
    const auto t0 = std::chrono::steady_clock::now();
    TensorF32 sortie;
    std::string message;
    bool ok;
    if (session_->nomsSortie().size() == 1) {
        ok = session_->executer(entree, &sortie, &message);
    } else {
        std::vector<TensorF32> entrees, sorties;
        entrees.push_back(std::move(entree));
        ok = session_->executerMulti(entrees, &sorties, &message);
        if (ok && indiceSortie_ < sorties.size()) sortie = std::move(sorties[indiceSortie_]);
    }
    if (!ok) {
        if (!arrete(arret)) noter(erreur, "inférence du modèle de détourage : " + message);
        return false;
    }
    masque->dureeMs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()) /
        1e6;
    masque->backend = session_->backendActif();
    if (arrete(arret)) return false;
    if (sortie.valeurs.size() != std::size_t(S) * std::size_t(S)) {
        noter(erreur, "sortie du modèle de détourage inattendue");
        return false;
    }

    if (progression) progression->store(3, std::memory_order_release);
    PlanF32 matte = matteALaTaille(sortie.valeurs.data(), S, travail.width, travail.height, contrat_.sortieProbabilite);
    // A value the graph could not compute (NaN) is background: left in, the
    // refinement's running sums would carry it along whole rows and columns.
    for (float& v : matte.data)
        if (std::isnan(v)) v = 0.0f;
    const int rayon = std::max(2, std::max(travail.width, travail.height) / 256);
    if (!affinerBordsGuide(travail, &matte, rayon, 0.001f, arret)) return false;
    masque->partSujet = partAuDessusDeMoitie(matte);
    masque->plan = std::move(matte);
    return true;
}

// The matting tool of the program's factory.
std::shared_ptr<Detoureur> FabriqueOutilsOnnx::detoureur(const ModelStore& store, std::string* erreur,
                                                         const std::atomic<bool>* annule,
                                                         std::atomic<bool>* chargementEnCours) {
    if (annule && annule->load(std::memory_order_acquire)) {
        noter(erreur, "chargement du modèle abandonné");
        return nullptr;
    }
    if (chargementEnCours) chargementEnCours->store(true);
    std::shared_ptr<Detoureur> d = DetoureurOnnx::creer(store, erreur);
    if (chargementEnCours) chargementEnCours->store(false);
    return d;
}

}  // namespace vantorel::ai
