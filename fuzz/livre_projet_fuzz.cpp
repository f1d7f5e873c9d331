// Photo book project files: any bytes as a project file, read by
// livreOuvrir. A project read is normal; saved and read again twice, the
// second reading equals the first (the first save may drop what the format
// does not carry: a colour's alpha, the low bits of ids past 2^53).

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz_support.h"
#include "print/livre_fichier.h"

ARL_FUZZ_SEEDS({
    using namespace vantorel::print;
    LivreProjet p = livreNouveau(QStringLiteral("Été"), QStringLiteral("carre-20"), 4);
    p.photos = {{12, 3400, QStringLiteral("/photos/a.jpg"), QStringLiteral("a.jpg")}};
    p.couverture.cellules[0].photo = 0;
    p.couverture.cellules[0].caption = QStringLiteral("Légende");
    p.couverture.textes[0].texte = QStringLiteral("Titre");
    arl_fuzz::seed("nouveau", livreVersJson(p).toStdString());
    arl_fuzz::seed("minimal", R"({"version": 1})");
    arl_fuzz::seed("genres", R"({"version": 1, "dpi": 600.5, "photos": [3, {"id": 1e300}], "pages": [{"cellules":
        [{"photo": 0, "ajustement": "adapter", "x": -1e308}], "textes": [{"couleur": "#80ff0000", "role": "titre"}]}]})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    using namespace vantorel::print;
    const fs::path dossier = arl_fuzz::scratchDir() / "livres";
    std::error_code ec;
    fs::remove_all(dossier, ec);
    fs::create_directories(dossier, ec);
    const QString entree = QString::fromStdString((dossier / "in.json").string());
    const QString sortie = QString::fromStdString((dossier / "out.json").string());
    arl_fuzz::writeFile(dossier / "in.json", data, size);

    LivreProjet lu;
    QString erreur;
    if (!livreOuvrir(entree, &lu, &erreur)) {
        if (erreur.isEmpty()) std::abort();
        return 0;
    }
    LivreProjet copie = lu;
    if (livreNormaliser(copie) || lu.pages.isEmpty() || lu.pages.size() % 2 != 0) std::abort();
    LivreProjet premier, second;
    if (!livreEnregistrer(lu, sortie, &erreur) || !livreOuvrir(sortie, &premier, &erreur)) std::abort();
    if (!livreEnregistrer(premier, sortie, &erreur) || !livreOuvrir(sortie, &second, &erreur)) std::abort();
    if (!(premier == second)) std::abort();
    return 0;
}
