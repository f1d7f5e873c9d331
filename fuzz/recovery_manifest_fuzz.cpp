// A recovery manifest and the develop settings it carries, as any bytes: the
// reference walks and the external closure's validation against an empty set
// folder. Never crashes; every refusal is an exception.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "import/lightroom/external_closure.h"
#include "import/lightroom/look_recovery.h"
#include "import/lightroom/recovery_files.h"

namespace {

const std::filesystem::path& fuzzEnsembleVide() {
    static const std::filesystem::path chemin = [] {
        std::string modele = (std::filesystem::temp_directory_path() / "arl-fuzz-ensemble-XXXXXX").string();
        if (!::mkdtemp(modele.data())) std::abort();
        return std::filesystem::path(modele);
    }();
    return chemin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string texte(reinterpret_cast<const char*>(data), size);
    using namespace vantorel;
    Catalog::DevelopState etat;
    etat.kind = "current";
    etat.rowId = 1;
    etat.photoId = 1;
    etat.params = texte;
    for (const bool fermeture : {false, true}) {
        try {
            std::vector<std::string> gardes;
            lrcat::collectStateReferences({etat}, nullptr, fermeture, fermeture ? nullptr : &gardes);
        } catch (const std::exception&) {
        }
    }
    try {
        lrcat::collectExternalReferences({etat}, false);
    } catch (const std::exception&) {
    }
    try {
        const nlohmann::json manifeste = lrcat::parseRecoveryJson(texte);
        lrcat::ExternalClosure sortie;
        lrcat::validateExternalClosure(manifeste, {etat}, fuzzEnsembleVide(), &sortie);
    } catch (const std::exception&) {
    }
    return 0;
}
