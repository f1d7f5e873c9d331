// Slideshow project files: any bytes as a project file. Reading either
// refuses with a message or gives a normal project, which is written and
// read back equal (from the second writing on: a lone surrogate escaped in
// a name is written once as a replacement character).

#include <cstdint>
#include <cstdlib>

#include "diaporama/diaporama_fichiers.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("minimal", R"({"version": 1})");
    vantorel::diaporama::DiaporamaProjet p;
    p.nom = QStringLiteral("Été");
    p.audio = QStringLiteral("/m/t.wav");
    p.entrees = {{42, 123456, QStringLiteral("/p/a.jpg"), QStringLiteral("a.jpg"), 5.5},
                 {-1, 0, QStringLiteral("/p/b.jpg"), QStringLiteral("b.jpg"), 2}};
    arl_fuzz::seed("complet", vantorel::diaporama::diaporamaTexte(p).toStdString());
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::diaporama;
    const QByteArray texte = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    DiaporamaProjet lu;
    QString erreur;
    if (!diaporamaLireTexte(texte, QStringLiteral("f.json"), &lu, &erreur)) {
        if (erreur.isEmpty()) std::abort();
        return 0;
    }
    DiaporamaProjet copie = lu;
    if (diaporamaNormaliser(copie)) std::abort();
    DiaporamaProjet relu, relu2;
    if (!diaporamaLireTexte(diaporamaTexte(lu), QStringLiteral("f.json"), &relu, &erreur)) std::abort();
    if (!diaporamaLireTexte(diaporamaTexte(relu), QStringLiteral("f.json"), &relu2, &erreur) || !(relu2 == relu))
        std::abort();
    return 0;
}
