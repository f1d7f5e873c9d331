/*
 * Builds a temporary model store from two fixture graphs and registers their digests, so that a
 * selector can be created from it as from a real one. A test makes the store first, then calls
 * outil() on it. The digests are set through free functions, not kept in the object, so the store
 * created last decides them.
 */
#pragma once
// A model store holding the selector's fixture graphs, their digests set as
// the references for the life of the object.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/empreintes.h"
#include "ai/runtime/outil_selection.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai::essai {

inline PlanF32 planUni(int w, int h, float r, float g, float b) {
    PlanF32 p{w, h, 3, {}};
    p.data.resize(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < p.data.size(); i += 3) p.data[i] = r, p.data[i + 1] = g, p.data[i + 2] = b;
    return p;
}

// Must outlive the creation of a selector, since its end forgets the digests.
class MagasinSelection {
public:
    explicit MagasinSelection(const std::string& encodeur = "selection_encodeur.onnx")
        : dossier_("selection"), integres_("ARL_MODELES_INTEGRES", ""), embarques_("ARL_MODELES_EMBARQUES", ""),
          cache_("ARL_CACHE_MODELES", (dossier_ / "cache").c_str()) {
        essai::copierGraphe(encodeur, cheminEncodeur());
        essai::copierGraphe("selection_decodeur.onnx", cheminDecodeur());
        // Hashed after both copies, from the files as the loader will find them.
        poserEmpreintesSelection({sha256DuFichier(cheminEncodeur()), sha256DuFichier(cheminDecodeur())});
    }
    ~MagasinSelection() { oublierEmpreintesSelection(); }
    ModelStore store() const { return ModelStore(dossier_ / "store"); }
    std::string cheminEncodeur() const { return store().cheminAmont(3); }
    std::string cheminDecodeur() const { return store().cheminAmont(4); }

private:
    // Declared first because the initialiser of cache_ uses its path.
    DossierTemporaire dossier_;
    Environnement integres_, embarques_, cache_;
};

inline std::unique_ptr<SegmenteurOnnx> outil(const MagasinSelection& m) {
    std::string erreur;
    auto s = SegmenteurOnnx::creer(m.store(), &erreur);
    EXPECT_TRUE(s) << erreur;
    return s;
}

}  // namespace vantorel::ai::essai
