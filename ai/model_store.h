#pragma once
// The AI model store: a value naming the folder where models are installed,
// the place of every file of a model under it, and the rules for an
// acceptable root.

#include <cstdint>
#include <string>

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

    // True when the installed runner (image_tools.h) or the installed tool
    // factory (reserve_modeles.h) can use the model from this store.
    bool present(ModelId id) const;
    // The graph to open: the installed graph (cheminAmont).
    std::string chemin(ModelId id) const;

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

}  // namespace vantorel::ai
