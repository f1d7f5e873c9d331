#pragma once
// Generative fill, the part that needs no model: its parameters and where
// the catalogue completes them, the three graphs' paths, the square window a
// mask is filled in, the diffusion's timesteps, noise schedule and noise, the
// resampling and mask softening around the tile, and the phase report. The
// model runs are in ai/runtime/outil_generatif.h.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_store.h"
#include "ai/tenseur.h"

namespace vantorel::ai {

// The VAE encoder, the denoiser and the VAE decoder of the catalogue.
inline constexpr ModelId kModeleGeneratifEncodeur = 5;
inline constexpr ModelId kModeleGeneratifDenoiseur = 6;
inline constexpr ModelId kModeleGeneratifDecodeur = 7;

struct ParametresGeneratif {
    int pas = 20;                 // steps of the full schedule, 1 to 1000
    float force = 0.99f;          // share of the schedule run, in (0, 1]
    float guidage = 2.5f;         // guidance scale, at least 0
    float bruitDecalage = 0.0357f;  // weight of the per-channel offset noise
    uint32_t graine = 0;          // seed of the noise generator
    float marge = 0.6f;           // window margin per side, share of the mask's larger side
    int coteMinimal = 128;        // least window side in pixels
    float flou = 3.0f;            // sigma, tile pixels, of the blending mask's softening
    bool fondre = true;           // blend the result into the tile
    bool cpuSeulement = false;
    bool mlProgram = true;
    std::string unites = "ALL";
    int fils = 0;                 // intra-operation threads (0: the runtime chooses)
    const std::vector<float>* bruitImpose = nullptr;  // 49,156 values instead of the generator
    std::atomic<int>* progression = nullptr;           // +1 after each denoising step
};

// Copies the denoiser's catalogue settings (CPU only, ML program, compute
// units); false and nothing changed for a null pointer or a missing entry.
bool parametresGeneratifDuCatalogue(ParametresGeneratif* parametres);

struct CheminsGeneratif {
    std::string encodeur;
    std::string denoiseur;
    std::string decodeur;
};

CheminsGeneratif cheminsGeneratifDuMagasin(const ModelStore& store);
// The store's missing models among the three, in order.
std::vector<ModelId> modelesGeneratifManquants(const ModelStore& store);

// The square window, in image pixels.
struct FenetreGeneratif {
    int x = 0;
    int y = 0;
    int cote = 0;
};

// The window around the mask's pixels at or above 0.5, with the parameters'
// margin and least side, inside the image; false with a message when there is
// no window record, the mask is not one channel, is empty or cannot fit.
bool fenetreDuMasque(const PlanF32& masque, const ParametresGeneratif& parametres, FenetreGeneratif* fenetre,
                     std::string* erreur);

// The timesteps to run, descending; the spacing through `ecart` when given.
std::vector<int> pasDeTempsGeneratif(int pas, float force, int* ecart);

// The tile the diffusion runs on, its latent side and the latent scaling.
inline constexpr int kCoteGeneratif = 512;
inline constexpr int kCoteLatentGeneratif = 64;
inline constexpr int kCanauxLatentsGeneratif = 4;
inline constexpr float kEchelleLatentsGeneratif = 0.13025f;
// The noise of one fill: image latent, masked image latent, initial latent
// (16,384 each) and the four channels' offsets.
inline constexpr std::size_t kValeursBruitGeneratif = 3 * 16384 + 4;

// The cumulative products of (1 - beta) of the 1,000-step schedule, beta
// running from 0.00085 to 0.012 on a square-root scale; in double.
std::vector<double> alphasCumulesGeneratif();

// The fill's 49,156 normal values from the seed: MT19937 and Box-Muller in
// double, two draws per pair.
std::vector<float> bruitGeneratif(uint32_t graine);

// Lanczos-3 resampling of the source to largeur x hauteur (same channels),
// horizontal then vertical, taps cut at the edges and renormalised. An
// incoherent source or a size below 1 gives zeros of the asked size.
void reechantillonnerLanczos(const PlanF32& source, int largeur, int hauteur, PlanF32* dest);

// Softens a largeur x hauteur float mask in place: separable Gaussian of
// sigma (nothing when sigma <= 0), edges clamped, values below 2^-10 to 0.
void flouterMasque(std::vector<float>* masque, int largeur, int hauteur, float sigma);

// What a fill measured, in seconds (each accumulated), the denoiser's runs in
// milliseconds, the window and the tile's masked share. The caller zeroes it.
struct RelevePhasesGeneratif {
    double chargement = 0;
    double preparation = 0;
    double encodage = 0;
    double debruitage = 0;
    double decodage = 0;
    double composition = 0;
    std::vector<double> msParPas;
    int pasExecutes = 0;
    Backend backendEncodeur = Backend::Cpu;  // what each session actually uses
    Backend backendDenoiseur = Backend::Cpu;
    Backend backendDecodeur = Backend::Cpu;
    int fenetreX = 0;
    int fenetreY = 0;
    int fenetreCote = 0;
    float partMasquee = 0;
};

}  // namespace vantorel::ai
