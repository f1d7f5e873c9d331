// Plug-in manifests: any bytes as a "plugin.json" file, read by the file
// reader and, when they parse, checked again as the hello's manifest. A valid
// manifest has its required fields; an invalid one is empty with a message.

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <QJsonDocument>
#include <QString>

#include "fuzz_support.h"
#include "plugin/manifest.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("valide", R"({"nom":"Copie","version":"1.0","entree":"run.sh","apiVersion":1,)"
                             R"("permissions":["reseau"],"pointsExtension":["export-post"]})");
    arl_fuzz::seed("api_fraction", R"({"nom":"a","version":"1","entree":"r","apiVersion":1.5,"permissions":[],)"
                                   R"("pointsExtension":["metadonnees"]})");
    arl_fuzz::seed("tableau", "[1,2]");
    arl_fuzz::seed("remontee", R"({"nom":"a","version":"1","entree":"../r","apiVersion":1})");
})

namespace {

void verifier(const vantorel::plugin::Manifest& m) {
    if (m.valid != m.error.isEmpty()) std::abort();
    if (m.valid && (m.name.trimmed().isEmpty() || m.entry.contains(QLatin1String("..")) ||
                    m.extensionPoints.isEmpty() || m.apiVersion != vantorel::plugin::kApiVersion))
        std::abort();
    if (!m.valid && (!m.name.isEmpty() || !m.permissions.isEmpty() || !m.extensionPoints.isEmpty())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path fichier = arl_fuzz::scratchDir() / "plugin.json";
    arl_fuzz::writeFile(fichier, data, size);
    verifier(vantorel::plugin::Manifest::fromFile(QString::fromStdString(fichier.string())));
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (d.isObject()) verifier(vantorel::plugin::Manifest::fromJson(d.object()));
    return 0;
}
