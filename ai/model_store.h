#pragma once
// The AI model store: a value naming the folder where models are installed,
// the place of every file of a model under it, and the rules for an
// acceptable root.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantorel::ai {

// A model of the catalogue (model_catalogue.h), 0 to 18: 0 is the denoise
// model, 1 and 2 the x2 and x4 upscale models, 12 and 13 the CLIP image and
// text models of the visual-similarity search, 16 the deblur model.
using ModelId = int32_t;
inline constexpr ModelId kModeleDebruitage = 0;
inline constexpr ModelId kModeleAgrandissement2x = 1;
inline constexpr ModelId kModeleAgrandissement4x = 2;
inline constexpr ModelId kModeleClipImage = 12;
inline constexpr ModelId kModeleClipTexte = 13;
inline constexpr ModelId kModeleDeflou = 16;

class ModelStore {
public:
    // $XDG_DATA_HOME (else ~/.local/share) joined with
    // "Ardelune/Ardelune Studio/Models"; empty without either.
    static std::string racineParDefaut();

    explicit ModelStore(std::string root) : root_(std::move(root)) {}
    const std::string& racine() const { return root_; }

    // Whether chemin can serve the model: an integrated model (not hashed),
    // the served path in the store, or a valid package provided with the
    // program not yet failed to extract; also when an installed tool factory
    // says so. Never reads a graph's bytes.
    bool present(ModelId id) const;
    // The graph to open, in this order: the integrated model (hashed through
    // the memo), ARL_MODELE_NAFNET for the denoise model, the derived graph,
    // the installed graph; a package provided with the program is extracted
    // first when the store has no graph. Empty for an unknown model.
    std::string chemin(ModelId id) const;
    // The ids for which present is false, in order, duplicates kept.
    std::vector<ModelId> manquants(const std::vector<ModelId>& ids) const;
    // Makes the derived half-precision graph ready (true when there is none to
    // make): derived under a process-wide lock into ".part-<pid>", checked
    // against its reference digest and opened once, then renamed into place.
    bool preparer(ModelId id, std::string* erreur = nullptr) const;
    // Checks the stored package file against its reference digest.
    bool verifierPaquet(ModelId id, std::string* erreur = nullptr) const;

    // "<root>/<package stem>/<graph file>": the installed graph. Empty for an
    // unknown model or an empty root.
    std::string cheminAmont(ModelId id) const;
    // "<root>/<package stem>/<derived file>"; also empty for a model without
    // a derived graph.
    std::string cheminDerive(ModelId id) const;
    // "<root>/<package file>".
    std::string cheminPaquet(ModelId id) const;

private:
    std::string root_;
};

// The lexically normal form of a root; a trailing separator is dropped, so
// /a/b/ and /a/b have one form.
std::string formeCanoniqueDeRacine(const std::string& racine);
// A root the store may extract into, install into or remove from: not empty,
// no "." or ".." component as written, absolute, and not "/" itself.
bool racineDeMagasinAcceptable(const std::string& racine);
// The folder of the model package `nom` under an acceptable root: the
// canonical root joined with the package's stem; empty when the root is not
// acceptable or the name could reach outside it.
std::string dossierDeModele(const std::string& racine, const std::string& nom);

// Packages provided with the application whose extraction into a root
// already failed in this process: the store then neither retries them nor
// reports their models present. Any thread.
bool extractionDejaEchouee(const std::string& racine, const std::string& paquet);
void noterExtractionEchouee(const std::string& racine, const std::string& paquet);
void oublierExtractionEchouee(const std::string& racine, const std::string& paquet);

// Extraction of a package provided with the program into a store, as the
// package installer does it: true on success, else false with its message
// (empty after a stop request). Without one installed nothing is extracted
// and chemin reports it. Any thread; null removes it.
using ExtracteurPaquetEmbarque = std::function<bool(const ModelStore&, ModelId, std::string*)>;
void installerExtracteurPaquetEmbarque(ExtracteurPaquetEmbarque extracteur);

// Opens a freshly derived graph once (on the CPU) before preparer serves it:
// false with the reason when it does not load. Without one installed the
// digest check alone decides. Any thread; null removes it.
using VerificateurGraphe = std::function<bool(const std::string&, std::string*)>;
void installerVerificateurGraphe(VerificateurGraphe verificateur);

}  // namespace vantorel::ai
