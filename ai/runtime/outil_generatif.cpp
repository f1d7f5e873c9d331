#include "ai/runtime/outil_generatif.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>

#include "ai/model_catalogue.h"
#include "ai/runtime/session.h"

namespace vantorel::ai {

namespace {

using Horloge = std::chrono::steady_clock;

constexpr int kCote = kCoteGeneratif;
constexpr int kLatent = kCoteLatentGeneratif;
constexpr std::size_t kCellules = std::size_t(kLatent) * kLatent;            // 4,096
constexpr std::size_t kLatents = kCellules * kCanauxLatentsGeneratif;          // 16,384
constexpr std::size_t kPixels = std::size_t(kCote) * kCote;                    // 262,144

bool echecGeneratif(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

double depuis(Horloge::time_point t) { return std::chrono::duration<double>(Horloge::now() - t).count(); }

std::string messageNonInstalle(const std::string& detail) {
    return "Le modele « Retouche generative » n'est pas installe (" + detail +
           "). Il se telecharge une fois, depuis les preferences.";
}

std::string joindre(const std::vector<std::string>& noms) {
    std::string s;
    for (const std::string& n : noms) s += (s.empty() ? "" : ", ") + n;
    return s;
}

bool fichierNonVide(const std::string& chemin) {
    struct stat st {};
    return !chemin.empty() && ::stat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

struct GrapheContrat {
    const char* libelle;
    const char* manquant;
    std::vector<std::string> entrees, sorties;
};

const std::array<GrapheContrat, 3>& contrats() {
    static const std::array<GrapheContrat, 3> c{{
        {"encodeur VAE", "encodeur VAE manquant", {"image"}, {"mean", "std"}},
        {"denoiseur", "denoiseur manquant", {"latent_input", "timestep"}, {"noise_pred"}},
        {"decodeur VAE", "decodeur VAE manquant", {"latents"}, {"image"}},
    }};
    return c;
}

struct SessionsGeneratif {
    std::unique_ptr<Session> encodeur, denoiseur, decodeur;
};

// Opens the three graphs in order and checks their names against the fill's
// contract.
bool chargerSessionsGeneratif(const CheminsGeneratif& chemins, const ParametresGeneratif& p, SessionsGeneratif* s,
                              std::string* erreur, const CancelToken* annulation, RelevePhasesGeneratif* releve) {
    const std::array<const std::string*, 3> fichiers{&chemins.encodeur, &chemins.denoiseur, &chemins.decodeur};
    const std::array<std::unique_ptr<Session>*, 3> sorties{&s->encodeur, &s->denoiseur, &s->decodeur};
    for (std::size_t i = 0; i < 3; ++i)
        if (!fichierNonVide(*fichiers[i])) return echecGeneratif(erreur, messageNonInstalle(contrats()[i].manquant));
    for (std::size_t i = 0; i < 3; ++i) {
        const GrapheContrat& c = contrats()[i];
        if (cancelRequested(annulation)) return echecGeneratif(erreur, "traitement annule");
        const Horloge::time_point t = Horloge::now();
        std::string message;
        std::unique_ptr<Session> session = Session::charger(*fichiers[i], p.cpuSeulement ? Backend::Cpu : Backend::CoreMl,
                                                            &message, p.fils, p.mlProgram, false, p.unites);
        if (releve != nullptr) releve->chargement += depuis(t);
        if (!session)
            return echecGeneratif(erreur, "chargement du graphe « " + std::string(c.libelle) + " » impossible : " +
                                              message);
        if (session->nomsEntree() != c.entrees || session->nomsSortie() != c.sorties)
            return echecGeneratif(erreur, "le graphe « " + std::string(c.libelle) +
                                              " » ne repond pas au contrat de la retouche generative (entrees : " +
                                              joindre(session->nomsEntree()) + " ; sorties : " +
                                              joindre(session->nomsSortie()) + ") : la retouche est refusee");
        *sorties[i] = std::move(session);
    }
    if (releve != nullptr) {
        releve->backendEncodeur = s->encodeur->backendActif();
        releve->backendDenoiseur = s->denoiseur->backendActif();
        releve->backendDecodeur = s->decodeur->backendActif();
    }
    return true;
}

bool planCoherent(const PlanF32& p, int canaux) {
    return p.channels == canaux && p.width > 0 && p.height > 0 &&
           p.data.size() == std::size_t(p.width) * p.height * std::size_t(canaux);
}

// z = (mean + std * n) * 0.13025 with n the image's block of noise.
bool encoder(Session& session, const TensorF32& image, const float* bruit, std::vector<float>* z,
             std::string* erreur) {
    std::vector<TensorF32> sorties;
    std::string message;
    if (!session.executerMulti({image}, &sorties, &message))
        return echecGeneratif(erreur, "l'encodeur VAE a echoue : " + message);
    if (sorties.size() != 2 || sorties[0].valeurs.size() != kLatents || sorties[1].valeurs.size() != kLatents)
        return echecGeneratif(erreur, "l'encodeur VAE a rendu " + std::to_string(sorties.size()) +
                                          " sorties de tailles inattendues : la retouche est refusee");
    z->resize(kLatents);
    const float* m = sorties[0].valeurs.data();
    const float* e = sorties[1].valeurs.data();
    for (std::size_t i = 0; i < kLatents; ++i) (*z)[i] = (m[i] + e[i] * bruit[i]) * kEchelleLatentsGeneratif;
    return true;
}

// The source pixels of the 512 tile's row or column i when shrinking a
// window of `cote` pixels (at least one).
std::pair<int, int> blocReduction(int cote, int i) {
    const int64_t a = int64_t(cote) * i / kCote;
    const int64_t b = (int64_t(cote) * (i + 1) + kCote - 1) / kCote;
    const int64_t fin = std::min<int64_t>(std::max(b, a + 1) - 1, cote - 1);
    return {static_cast<int>(a), static_cast<int>(fin)};
}

}  // namespace

bool preparerSessionsGeneratif(const CheminsGeneratif& chemins, const ParametresGeneratif& parametres,
                               std::string* erreur, const CancelToken* annulation, RelevePhasesGeneratif* releve) {
    SessionsGeneratif s;
    return chargerSessionsGeneratif(chemins, parametres, &s, erreur, annulation, releve);
}

bool remplirPaveAvecModeles(const CheminsGeneratif& chemins, const ParametresGeneratif& p, const PlanF32& pave,
                            const PlanF32& masquePave, PlanF32* sortie, std::string* erreur,
                            const CancelToken* annulation, RelevePhasesGeneratif* releve) {
    if (sortie == nullptr) return echecGeneratif(erreur, "destination nulle");
    if (!planCoherent(pave, 3) || pave.width != kCote || pave.height != kCote)
        return echecGeneratif(erreur, "le pave doit etre un carre RGB de " + std::to_string(kCote) +
                                          " pixels de cote (recu " + std::to_string(pave.width) + " x " +
                                          std::to_string(pave.height) + " x " + std::to_string(pave.channels) + ")");
    if (!planCoherent(masquePave, 1) || masquePave.width != kCote || masquePave.height != kCote)
        return echecGeneratif(erreur, "le masque du pave doit etre un carre a un canal de " + std::to_string(kCote) +
                                          " pixels de cote");
    if (p.bruitImpose != nullptr && p.bruitImpose->size() != kValeursBruitGeneratif)
        return echecGeneratif(erreur, "bruit impose de " + std::to_string(p.bruitImpose->size()) + " valeurs, " +
                                          std::to_string(kValeursBruitGeneratif) + " attendues");
    if (p.pas < 1 || p.pas > 1000 || !(p.force > 0.0f) || p.force > 1.0f || !(p.guidage >= 0.0f))
        return echecGeneratif(erreur, "parametres de diffusion hors bornes");

    Horloge::time_point t = Horloge::now();
    std::vector<uint8_t> binaire(kPixels);
    std::size_t masques = 0;
    for (std::size_t i = 0; i < kPixels; ++i) {
        binaire[i] = masquePave.data[i] >= 0.5f;
        masques += binaire[i];
    }
    if (masques == 0) return echecGeneratif(erreur, "masque vide : aucun pixel a remplir");
    if (releve != nullptr) releve->partMasquee = static_cast<float>(double(masques) / double(kPixels));

    std::vector<float> bruitGenere;
    if (p.bruitImpose == nullptr) bruitGenere = bruitGeneratif(p.graine);
    const float* bruit = p.bruitImpose != nullptr ? p.bruitImpose->data() : bruitGenere.data();

    TensorF32 image, imageMasquee;
    image.forme = imageMasquee.forme = {1, 3, kCote, kCote};
    image.valeurs.resize(3 * kPixels);
    imageMasquee.valeurs.resize(3 * kPixels);
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < kPixels; ++i) {
            const float v = 2.0f * pave.data[i * 3 + c] - 1.0f;
            image.valeurs[c * kPixels + i] = v;
            imageMasquee.valeurs[c * kPixels + i] = binaire[i] ? 0.0f : v;
        }
    if (releve != nullptr) releve->preparation += depuis(t);

    SessionsGeneratif s;
    if (!chargerSessionsGeneratif(chemins, p, &s, erreur, annulation, releve)) return false;

    const std::vector<double> alphas = alphasCumulesGeneratif();
    int ecart = 0;
    const std::vector<int> pasDeTemps = pasDeTempsGeneratif(p.pas, p.force, &ecart);
    if (pasDeTemps.empty()) return echecGeneratif(erreur, "aucun pas de diffusion a executer");

    if (cancelRequested(annulation)) return echecGeneratif(erreur, "traitement annule");
    t = Horloge::now();
    std::vector<float> zI, zM;
    if (!encoder(*s.encodeur, image, bruit, &zI, erreur)) return false;
    if (cancelRequested(annulation)) return echecGeneratif(erreur, "traitement annule");
    if (!encoder(*s.encodeur, imageMasquee, bruit + kLatents, &zM, erreur)) return false;
    if (releve != nullptr) releve->encodage += depuis(t);
    TensorF32().valeurs.swap(image.valeurs);
    TensorF32().valeurs.swap(imageMasquee.valeurs);

    t = Horloge::now();
    std::vector<float> masqueLatent(kCellules);
    for (int r = 0; r < kLatent; ++r)
        for (int c = 0; c < kLatent; ++c)
            masqueLatent[std::size_t(r) * kLatent + c] = binaire[std::size_t(8 * r) * kCote + 8 * c] ? 1.0f : 0.0f;

    std::vector<float> x(kLatents);
    {
        const double at0 = alphas[static_cast<std::size_t>(pasDeTemps.front())];
        const double a = std::sqrt(at0), b = std::sqrt(1.0 - at0);
        const float* initial = bruit + 2 * kLatents;
        const float* decalage = bruit + 3 * kLatents;
        for (std::size_t c = 0; c < kCanauxLatentsGeneratif; ++c)
            for (std::size_t i = 0; i < kCellules; ++i) {
                const std::size_t k = c * kCellules + i;
                const double n = double(initial[k] + p.bruitDecalage * decalage[c]);
                x[k] = p.force < 1.0f ? static_cast<float>(a * double(zI[k]) + b * n) : static_cast<float>(n);
            }
    }

    // Two batch items of nine channels: x, the latent mask, the masked
    // image's latent; only x changes from step to step.
    std::vector<TensorF32> entrees(2);
    entrees[0].forme = {2, 9, kLatent, kLatent};
    entrees[0].valeurs.resize(2 * 9 * kCellules);
    entrees[1].forme = {1};
    entrees[1].valeurs.resize(1);
    for (std::size_t lot = 0; lot < 2; ++lot) {
        float* d = entrees[0].valeurs.data() + lot * 9 * kCellules;
        std::copy(masqueLatent.begin(), masqueLatent.end(), d + kLatents);
        std::copy(zM.begin(), zM.end(), d + kLatents + kCellules);
    }
    std::vector<TensorF32> predictions;
    for (int pasT : pasDeTemps) {
        if (cancelRequested(annulation)) return echecGeneratif(erreur, "traitement annule");
        for (std::size_t lot = 0; lot < 2; ++lot)
            std::copy(x.begin(), x.end(), entrees[0].valeurs.begin() + std::ptrdiff_t(lot * 9 * kCellules));
        entrees[1].valeurs[0] = static_cast<float>(pasT);
        const Horloge::time_point tp = Horloge::now();
        std::string message;
        if (!s.denoiseur->executerMulti(entrees, &predictions, &message))
            return echecGeneratif(erreur, "le denoiseur a echoue au pas " + std::to_string(pasT) + " : " + message);
        if (predictions.size() != 1 || predictions[0].valeurs.size() != 2 * kLatents)
            return echecGeneratif(erreur, "le denoiseur a rendu une sortie de taille inattendue au pas " +
                                              std::to_string(pasT) + " : la retouche est refusee");
        if (releve != nullptr)
            releve->msParPas.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - tp).count());
        if (p.progression != nullptr) p.progression->fetch_add(1);

        const double at = alphas[static_cast<std::size_t>(pasT)];
        const double aprec = pasT - ecart < 0 ? 1.0 : alphas[static_cast<std::size_t>(pasT - ecart)];
        const double rt = std::sqrt(at), rt1 = std::sqrt(1.0 - at);
        const double rp = std::sqrt(aprec), rp1 = std::sqrt(1.0 - aprec);
        const float* e0 = predictions[0].valeurs.data();
        const float* e1 = e0 + kLatents;
        bool fini = true;
        for (std::size_t i = 0; i < kLatents; ++i) {
            const float eps = e0[i] + p.guidage * (e1[i] - e0[i]);
            const float v = static_cast<float>(rp * (double(x[i]) - rt1 * eps) / rt + rp1 * eps);
            fini &= std::isfinite(v);
            x[i] = v;
        }
        if (!fini)
            return echecGeneratif(erreur, "le denoiseur a produit une valeur non finie au pas " +
                                              std::to_string(pasT) + " : la retouche est refusee");
    }
    if (releve != nullptr) {
        releve->pasExecutes = static_cast<int>(pasDeTemps.size());
        releve->debruitage += depuis(t);
    }

    if (cancelRequested(annulation)) return echecGeneratif(erreur, "traitement annule");
    t = Horloge::now();
    TensorF32 latents;
    latents.forme = {1, kCanauxLatentsGeneratif, kLatent, kLatent};
    latents.valeurs = std::move(x);
    std::vector<TensorF32> decode;
    {
        std::string message;
        if (!s.decodeur->executerMulti({latents}, &decode, &message))
            return echecGeneratif(erreur, "le decodeur VAE a echoue : " + message);
    }
    if (decode.size() != 1 || decode[0].valeurs.size() != 3 * kPixels)
        return echecGeneratif(erreur, "le decodeur VAE a rendu une sortie de taille inattendue : la retouche est refusee");
    PlanF32 resultat;
    resultat.width = resultat.height = kCote;
    resultat.channels = 3;
    resultat.data.resize(3 * kPixels);
    bool fini = true;
    for (std::size_t c = 0; c < 3; ++c) {
        const float* src = decode[0].valeurs.data() + c * kPixels;
        for (std::size_t i = 0; i < kPixels; ++i) {
            const float v = src[i];
            fini &= std::isfinite(v);
            resultat.data[i * 3 + c] = std::clamp(v, 0.0f, 1.0f);
        }
    }
    if (!fini) return echecGeneratif(erreur, "le decodeur VAE a produit une valeur non finie : la retouche est refusee");
    if (releve != nullptr) releve->decodage += depuis(t);

    if (p.fondre) {
        t = Horloge::now();
        std::vector<float> doux(kPixels);
        for (std::size_t i = 0; i < kPixels; ++i) doux[i] = binaire[i] ? 1.0f : 0.0f;
        flouterMasque(&doux, kCote, kCote, p.flou);
        PlanF32 fondu = pave;
        for (std::size_t i = 0; i < kPixels; ++i) {
            const float sv = doux[i];
            if (sv <= 0.0f) continue;
            for (std::size_t c = 0; c < 3; ++c)
                fondu.data[i * 3 + c] = resultat.data[i * 3 + c] * sv + (1.0f - sv) * pave.data[i * 3 + c];
        }
        resultat = std::move(fondu);
        if (releve != nullptr) releve->composition += depuis(t);
    }
    *sortie = std::move(resultat);
    return true;
}

bool remplirAvecModeles(const CheminsGeneratif& chemins, const ParametresGeneratif& parametres, const PlanF32& image,
                        const PlanF32& masque, PlanF32* sortie, std::string* erreur, const CancelToken* annulation,
                        RelevePhasesGeneratif* releve) {
    if (sortie == nullptr) return echecGeneratif(erreur, "destination nulle");
    if (!planCoherent(image, 3)) return echecGeneratif(erreur, "image source incoherente (RGB attendu)");
    if (!planCoherent(masque, 1) || masque.width != image.width || masque.height != image.height)
        return echecGeneratif(erreur, "le masque doit avoir un canal et les dimensions de l'image");
    FenetreGeneratif f;
    if (!fenetreDuMasque(masque, parametres, &f, erreur)) return false;

    Horloge::time_point t = Horloge::now();
    const int cote = f.cote;
    const std::size_t n = std::size_t(cote) * cote;
    PlanF32 fenetre;
    fenetre.width = fenetre.height = cote;
    fenetre.channels = 3;
    fenetre.data.resize(3 * n);
    std::vector<uint8_t> binaire(n);
    for (int y = 0; y < cote; ++y) {
        const std::size_t ligne = std::size_t(f.y + y) * image.width + f.x;
        std::copy_n(image.data.begin() + std::ptrdiff_t(ligne * 3), 3 * cote,
                    fenetre.data.begin() + std::ptrdiff_t(std::size_t(y) * cote * 3));
        for (int x = 0; x < cote; ++x) binaire[std::size_t(y) * cote + x] = masque.data[ligne + x] >= 0.5f;
    }
    PlanF32 pave;
    reechantillonnerLanczos(fenetre, kCote, kCote, &pave);
    for (float& v : pave.data) v = std::clamp(v, 0.0f, 1.0f);

    PlanF32 masquePave;
    masquePave.width = masquePave.height = kCote;
    masquePave.channels = 1;
    masquePave.data.assign(kPixels, 0.0f);
    if (cote < kCote) {
        // Enlarging: the binary mask sampled bilinearly at the tile's centres.
        const double q = double(cote) / kCote;
        std::vector<int> i0(kCote), i1(kCote);
        std::vector<double> fr(kCote);
        for (int i = 0; i < kCote; ++i) {
            const double u = std::clamp((i + 0.5) * q - 0.5, 0.0, double(cote - 1));
            i0[i] = static_cast<int>(std::floor(u));
            i1[i] = std::min(i0[i] + 1, cote - 1);
            fr[i] = u - i0[i];
        }
        for (int y = 0; y < kCote; ++y)
            for (int x = 0; x < kCote; ++x) {
                const auto m = [&](int r, int c) { return double(binaire[std::size_t(r) * cote + c]); };
                const double haut = m(i0[y], i0[x]) * (1 - fr[x]) + m(i0[y], i1[x]) * fr[x];
                const double bas = m(i1[y], i0[x]) * (1 - fr[x]) + m(i1[y], i1[x]) * fr[x];
                masquePave.data[std::size_t(y) * kCote + x] = haut * (1 - fr[y]) + bas * fr[y] >= 0.5 ? 1.0f : 0.0f;
            }
    } else {
        // Shrinking or equal: set when any window pixel of the block is.
        for (int y = 0; y < kCote; ++y) {
            const auto [ya, yb] = blocReduction(cote, y);
            for (int x = 0; x < kCote; ++x) {
                const auto [xa, xb] = blocReduction(cote, x);
                bool un = false;
                for (int r = ya; r <= yb && !un; ++r)
                    for (int c = xa; c <= xb && !un; ++c) un = binaire[std::size_t(r) * cote + c] != 0;
                masquePave.data[std::size_t(y) * kCote + x] = un ? 1.0f : 0.0f;
            }
        }
    }
    if (releve != nullptr) {
        releve->preparation += depuis(t);
        releve->fenetreX = f.x;
        releve->fenetreY = f.y;
        releve->fenetreCote = cote;
    }

    ParametresGeneratif sansFondu = parametres;
    sansFondu.fondre = false;
    PlanF32 rempli;
    if (!remplirPaveAvecModeles(chemins, sansFondu, pave, masquePave, &rempli, erreur, annulation, releve))
        return false;
    if (cancelRequested(annulation)) return echecGeneratif(erreur, "traitement annule");

    t = Horloge::now();
    PlanF32 retour;
    reechantillonnerLanczos(rempli, cote, cote, &retour);
    for (float& v : retour.data) v = std::clamp(v, 0.0f, 1.0f);
    std::vector<float> doux(n);
    for (std::size_t i = 0; i < n; ++i) doux[i] = binaire[i] ? 1.0f : 0.0f;
    flouterMasque(&doux, cote, cote, parametres.flou * float(cote) / float(kCote));
    PlanF32 resultat = image;
    for (int y = 0; y < cote; ++y)
        for (int x = 0; x < cote; ++x) {
            const float s = doux[std::size_t(y) * cote + x];
            if (s <= 0.0f) continue;
            float* d = resultat.data.data() + (std::size_t(f.y + y) * image.width + f.x + x) * 3;
            const float* r = retour.data.data() + (std::size_t(y) * cote + x) * 3;
            for (int c = 0; c < 3; ++c) d[c] = r[c] * s + (1.0f - s) * d[c];
        }
    if (releve != nullptr) releve->composition += depuis(t);
    *sortie = std::move(resultat);
    return true;
}

bool remplir(const ModelStore& store, const PlanF32& image, const PlanF32& masque, PlanF32* sortie,
             std::string* erreur, const CancelToken* annulation, RelevePhasesGeneratif* releve) {
    return remplir(store, 0, nullptr, image, masque, sortie, erreur, annulation, releve);
}

namespace {

// The store's missing graphs named in the message, or the catalogue's
// missing entry; true when the three graphs can be opened.
bool magasinGeneratifComplet(const ModelStore& store, std::string* erreur) {
    const std::vector<ModelId> manquants = modelesGeneratifManquants(store);
    if (!manquants.empty()) {
        std::vector<std::string> fichiers;
        for (ModelId id : manquants) {
            const ModelInfo* info = infoDuModele(id);
            fichiers.push_back(info != nullptr ? info->fichier : "?");
        }
        return echecGeneratif(erreur, messageNonInstalle("fichiers manquants : " + joindre(fichiers)));
    }
    if (infoDuModele(kModeleGeneratifDenoiseur) == nullptr)
        return echecGeneratif(erreur, "la retouche generative n'est pas au catalogue des modeles");
    return true;
}

}  // namespace

bool remplir(const ModelStore& store, uint32_t graine, std::atomic<int>* progression, const PlanF32& image,
             const PlanF32& masque, PlanF32* sortie, std::string* erreur, const CancelToken* annulation,
             RelevePhasesGeneratif* releve) {
    if (!magasinGeneratifComplet(store, erreur)) return false;
    ParametresGeneratif p;
    parametresGeneratifDuCatalogue(&p);
    p.graine = graine;
    p.progression = progression;
    return remplirAvecModeles(cheminsGeneratifDuMagasin(store), p, image, masque, sortie, erreur, annulation, releve);
}

bool preparerSessionsGeneratif(const ModelStore& store, std::string* erreur, const CancelToken* annulation) {
    if (!magasinGeneratifComplet(store, erreur)) return false;
    ParametresGeneratif p;
    parametresGeneratifDuCatalogue(&p);
    RelevePhasesGeneratif releve;
    return preparerSessionsGeneratif(cheminsGeneratifDuMagasin(store), p, erreur, annulation, &releve);
}

}  // namespace vantorel::ai
