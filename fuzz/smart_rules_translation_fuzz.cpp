// Lightroom smart-collection rules: any bytes through the parser and the
// translation. A compact JSON text in byte order of member names, or the
// reasons; what compiles is left to the catalogue, which never fails on it
// but for nesting deeper than it takes.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "catalog/smart_rules.h"
#include "fuzz_support.h"
#include "import/lightroom/lrcat_reader.h"
#include "import/lightroom/smart_rules_translation.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("couleur", "s = {\n\t{\n\t\tcriteria = \"labelColor\",\n\t\toperation = \"==\",\n\t\tvalue = 1,\n\t},"
                              "\n\tcombine = \"intersect\",\n}\n");
    arl_fuzz::seed("tout",
                   "s = { { criteria = 'rating', operation = 'in', value = 2, value2 = 4 }, { { criteria = 'keywords', "
                   "operation = 'any', value = 'chat chien' }, { criteria = 'camera', operation = 'words', value = "
                   "'Canon R5' }, combine = 'union' }, { criteria = 'captureTime', operation = '>', value = "
                   "'2023-12-31' }, { criteria = 'pick', operation = '==', value = 1 }, { criteria = 'labelText', "
                   "operation = '!=', value = 'Rouge' }, { criteria = 'lens', operation = 'beginsWith', value = 'EF' "
                   "}, combine = 'intersect' }");
    arl_fuzz::seed("refus", "s = { { criteria = 'captureTime', operation = 'inLast', value = 1, value_units = "
                            "'months' }, { criteria = 'folder' }, combine = 'exclude' }");
    // The real catalogue's six smart collections.
    if (auto r = vantorel::lrcat::LrcatReader::openImmutableCopy(
            (std::filesystem::path(ARL_TESTDATA_DIR) / "catalogs" / "lrcat5_test_catalog_1.lrcat").string(), nullptr))
        for (const auto& c : r->readCollections())
            if (!c.smartRules.empty()) arl_fuzz::seed("reel_" + std::to_string(c.id), c.smartRules);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string texte(reinterpret_cast<const char*>(data), size);
    const vantorel::lrcat::SmartRulesTranslation t = vantorel::lrcat::translateSmartRules(texte);
    if (t.ok == t.json.empty()) std::abort();
    if (!t.ok) {
        if (t.unsupported.empty()) std::abort();
        return 0;
    }
    if (!t.unsupported.empty()) std::abort();
    const nlohmann::json j = nlohmann::json::parse(t.json, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.dump() != t.json) std::abort();
    std::string erreur;
    if (!vantorel::compileSmartRules(t.json, &erreur) && erreur.find("imbriqués trop profonds") == std::string::npos)
        std::abort();
    return 0;
}
