// Print templates: any bytes as a template file in a template folder, read
// by loadUserTemplates; a template read is saved to a second folder and must
// read back equal, and fitting it to a paper gives as many cells.

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz_support.h"
#include "print/free_layout.h"

ARL_FUZZ_SEEDS({
    for (const vantorel::print::FreeTemplate& t : vantorel::print::builtInTemplates())
        arl_fuzz::seed(t.nom.toStdString(),
                       QJsonDocument(vantorel::print::templateToJson(t)).toJson(QJsonDocument::Indented).toStdString());
    arl_fuzz::seed("sans-marge", R"({"version": 1, "nom": "x", "page_largeur_mm": 100, "page_hauteur_mm": 150,
                                    "cellules": [{"x": -5, "y": 1e300, "largeur": 3, "hauteur": 1e-300, "ajustement": "adapter"}]})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    using namespace vantorel::print;
    const fs::path lu = arl_fuzz::scratchDir() / "in", ecrit = arl_fuzz::scratchDir() / "out";
    std::error_code ec;
    fs::remove_all(lu, ec);
    fs::remove_all(ecrit, ec);
    fs::create_directories(lu, ec);
    arl_fuzz::writeFile(lu / "g.json", data, size);

    int refuses = -1;
    const QList<FreeTemplate> lus = loadUserTemplates(QString::fromStdString(lu.string()), &refuses);
    if (lus.size() + refuses != 1) std::abort();  // one template, or one refusal
    for (const FreeTemplate& t : lus) {
        if (t.nom.trimmed() != t.nom || t.nom.isEmpty() || t.cellules.isEmpty() || t.builtIn) std::abort();
        PrintSettings s;
        if (applyTemplate(t, s).cells.size() != t.cellules.size()) std::abort();
        QString erreur;
        if (!saveUserTemplate(t, QString::fromStdString(ecrit.string()), &erreur)) {
            // Names too long for the file system are the only refusal here.
            if (templateFileName(t.nom).toUtf8().size() <= 255) std::abort();
            continue;
        }
        int r2 = -1;
        const QList<FreeTemplate> relus = loadUserTemplates(QString::fromStdString(ecrit.string()), &r2);
        if (relus.size() != 1 || r2 != 0) std::abort();
        const FreeTemplate& u = relus[0];
        if (u.nom != t.nom || u.page_largeur_mm != t.page_largeur_mm || u.page_hauteur_mm != t.page_hauteur_mm ||
            u.marge_mm != t.marge_mm || u.cellules.size() != t.cellules.size())
            std::abort();
        for (int i = 0; i < u.cellules.size(); ++i)
            if (u.cellules[i].rect != t.cellules[i].rect || u.cellules[i].ajustement != t.cellules[i].ajustement)
                std::abort();
    }
    return 0;
}
