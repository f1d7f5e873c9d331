// The float operator cases of Debian's libonnx-testdata (conv, resize,
// depth-to-space, softmax, layer normalisation, gemm), run through the
// session facade against their reference outputs.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "ai/runtime/session.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

// Replays recorded operator cases through the session and compares the outputs with stored
// references. A tab-separated index names each case and its model and lists the tensor shapes,
// while a binary file per case holds the raw floats of those tensors in the same order. The cases
// are read first, then each one is loaded and run on the CPU. A count per operator family guards
// against an empty or truncated set passing unnoticed.
struct CasOnnx {
    std::string nom, modele;
    std::vector<TensorF32> entrees, sorties;
};

// Turns "2x3x4" into {2, 3, 4}; a lone "-" stands for a tensor without dimensions and gives an
// empty shape.
std::vector<int64_t> lireForme(const std::string& texte) {
    std::vector<int64_t> forme;
    if (texte == "-") return forme;
    std::istringstream in(texte);
    for (std::string d; std::getline(in, d, 'x');) forme.push_back(std::stoll(d));
    return forme;
}

std::vector<CasOnnx> lireCas() {
    const std::string dossier = essai::graphe("onnx-testdata");
    std::ifstream tsv(dossier + "/cas.tsv");
    std::vector<CasOnnx> cas;
    for (std::string ligne; std::getline(tsv, ligne);) {
        std::istringstream champs(ligne);
        CasOnnx c;
        std::getline(champs, c.nom, '\t');
        std::getline(champs, c.modele, '\t');
        std::ifstream bin(dossier + "/" + c.nom + ".bin", std::ios::binary);
        for (std::string f; std::getline(champs, f, '\t');) {
            // The first character of a field tells an input from an output and the second is
            // skipped, so the shape starts at index 2.
            TensorF32 t{lireForme(f.substr(2)), {}};
            t.valeurs.resize(static_cast<std::size_t>(t.nombreElements()));
            // The file has no header or padding: the position of a tensor follows from the sizes
            // of those before it, so the fields must be read in index order.
            bin.read(reinterpret_cast<char*>(t.valeurs.data()), std::streamsize(t.valeurs.size() * sizeof(float)));
            (f[0] == 'i' ? c.entrees : c.sorties).push_back(std::move(t));
        }
        // A missing or short binary file leaves the stream failed and the case is dropped rather
        // than compared with zeros.
        if (bin) cas.push_back(std::move(c));
    }
    return cas;
}

// Downsampling with aligned corners: ONNX 1.12 (Debian's) gives references
// that later ONNX releases redefined; ONNX Runtime 1.31 follows the later
// definition.
bool referenceRedefinie(const std::string& nom) {
    return nom == "test_resize_downsample_scales_cubic_align_corners" ||
           nom == "test_resize_downsample_scales_linear_align_corners";
}

TEST(OnnxTestdata, OperatorCasesMatchTheirReferences) {
    const std::vector<CasOnnx> cas = lireCas();
    std::map<std::string, int> parFamille;
    for (const CasOnnx& c : cas) {
        if (referenceRedefinie(c.nom)) continue;
        SCOPED_TRACE(c.nom);
        for (const char* famille :
             {"test_conv", "test_resize", "test_depthtospace", "test_softmax", "test_layer_normalization", "test_gemm"})
            if (c.nom.rfind(famille, 0) == 0) ++parFamille[famille];
        std::string erreur;
        auto s = Session::charger(c.modele, Backend::Cpu, &erreur, 1);
        ASSERT_TRUE(s) << erreur;
        std::vector<TensorF32> sorties;
        ASSERT_TRUE(s->executerMulti(c.entrees, &sorties, &erreur)) << erreur;
        ASSERT_EQ(sorties.size(), c.sorties.size());
        for (std::size_t k = 0; k < sorties.size(); ++k) {
            EXPECT_EQ(sorties[k].forme, c.sorties[k].forme);
            ASSERT_EQ(sorties[k].valeurs.size(), c.sorties[k].valeurs.size());
            for (std::size_t i = 0; i < sorties[k].valeurs.size(); ++i) {
                const float attendu = c.sorties[k].valeurs[i];
                // The tolerance is absolute near zero and relative for large values: a reference
                // of 100 allows about 0.0101.
                EXPECT_NEAR(sorties[k].valeurs[i], attendu, 1e-4f + 1e-4f * std::fabs(attendu)) << "sortie " << k << " @" << i;
            }
        }
    }
    for (const char* famille :
         {"test_conv", "test_resize", "test_depthtospace", "test_softmax", "test_layer_normalization", "test_gemm"})
        EXPECT_GE(parFamille[famille], 1) << famille << ": no case in libonnx-testdata";
}

}  // namespace
}  // namespace vantorel::ai
