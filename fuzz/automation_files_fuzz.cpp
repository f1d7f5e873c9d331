// Preset and recipe files named on the command line: any bytes as a ".json"
// preset file and as a ".json" recipe file. A found preset or recipe comes
// with no message, a refusal with one.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QString>

#include "automation/preset_resolution.h"
#include "engine/model/develop_json.h"
#include "export/export_settings.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    vantorel::engine::DevelopParams p;
    p.exposure = 0.4;
    arl_fuzz::seed("preset", "{\"name\":\"Doux\",\"params\":" + vantorel::engine::toJson(p) + "}");
    arl_fuzz::seed("params_tableau", R"({"params":[1,2,3]})");
    vantorel::exporter::ExportRecipe r;
    r.name = "Web";
    r.subfolder = "Web";
    r.settings.suffix = "-web";
    arl_fuzz::seed("recette", vantorel::exporter::recipesToJson({r}).toStdString());
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path fichier = arl_fuzz::scratchDir() / "entree.json";
    arl_fuzz::writeFile(fichier, data, size);
    const QString chemin = QString::fromStdString(fichier.string());
    QString message;
    vantorel::engine::DevelopParams p;
    if (vantorel::controle::resoudrePreset(chemin, QString(), &p, &message) != message.isEmpty()) std::abort();
    message.clear();
    vantorel::exporter::ExportRecipe r;
    const bool trouvee = vantorel::controle::trouverRecette(chemin, &r, &message);
    if (trouvee != message.isEmpty() || (trouvee && r.name.isEmpty())) std::abort();
    return 0;
}
