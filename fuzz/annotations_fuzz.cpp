// Annotation layers as the catalogue may hold them: any text read as a
// layer. A layer read is within its bounds, reads back the same from its
// stored form, and paints on a worker's picture; a refused one leaves the
// layer empty.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QString>

#include "fuzz_support.h"
#include "ui/develop/tools/annotations/annotation_layer.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("trois", R"({"strokes":[{"couleur":0,"epaisseur":1,"points":[[0.5,0.5],[0.6,0.7],[1,0]]},)"
                            R"({"couleur":9,"epaisseur":-1,"points":[[0.25,0.75]]},{"points":[[1,2,3],"x"]}],"v":1})");
    arl_fuzz::seed("version", R"({"strokes":[],"v":2})");
    arl_fuzz::seed("vide", "{}");
    // The hostile layer of 20,000 strokes, cut to its first strokes.
    const std::string hostile = arl_fuzz::readFile(std::filesystem::path(ARL_TESTDATA_DIR) / "hostile" /
                                                   "annotations_20k_strokes.json");
    if (hostile.size() > 4096) {
        const std::size_t fin = hostile.find("]}, {", 4000);
        if (fin != std::string::npos) arl_fuzz::seed("hostile_debut", hostile.substr(0, fin + 2) + "]}");
    }
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    vantorel::AnnotationLayer calque;
    QString erreur;
    bool horsLimites = false;
    if (!calque.fromJson(texte, &erreur, &horsLimites)) {
        if (!calque.strokes.isEmpty() || erreur.isEmpty()) std::abort();
        return 0;
    }
    if (calque.strokes.size() > vantorel::AnnotationLayer::kTraitsMax ||
        calque.pointCount() > vantorel::AnnotationLayer::kPointsMax)
        std::abort();
    vantorel::AnnotationLayer relu;
    if (!relu.fromJson(calque.toJson(), &erreur) || relu.toJson() != calque.toJson()) std::abort();
    if (!calque.construireRendu(QSize(48, 32), 1.0, nullptr)) std::abort();
    return 0;
}
