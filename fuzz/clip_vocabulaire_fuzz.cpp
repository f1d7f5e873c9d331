// The CLIP tokeniser's files come in the model package: any bytes as the
// vocabulary (before the first NUL byte) and the merges file (after it),
// loaded; the merges part read on its own; the whole input encoded as a
// description by an empty tokeniser and, when the files load, by theirs.
// An encoding always holds 2 to 77 ids, from 49406 to 49407.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ai/runtime/tokeniseur_clip.h"
#include "fuzz_support.h"

namespace {

void verifierIds(const std::vector<long long>& ids) {
    if (ids.size() < 2 || ids.size() > std::size_t(vantorel::ai::kContexteClip) ||
        ids.front() != vantorel::ai::kJetonDebutClip || ids.back() != vantorel::ai::kJetonFinClip)
        std::abort();
}

std::string vocabulaireSeed(int entrees) {
    std::string v = "{\"<|startoftext|>\": 49406, \"<|endoftext|>\": 49407";
    for (int i = 0; i < entrees; ++i) v += ", \"t" + std::to_string(i) + "</w>\": " + std::to_string(i);
    return v + "}";
}

}  // namespace

ARL_FUZZ_SEEDS({
    const std::string nul(1, '\0');
    arl_fuzz::seed("petit", vocabulaireSeed(4) + nul + "#version: 0.2\nt 0</w>\nt 1</w>\n\nr o\n");
    arl_fuzz::seed("valeurs", "{\"a\": 1.5, \"b\": [1, {\"c\": null}], \"c\": \"x\", \"d\": -3, \"e\": 18446744073709551615}" +
                                  nul + "h\na b\r\nc d\n");
    arl_fuzz::seed("accents", "{\"\\u00c3\\u00a9\": 7}" + nul + "#\n\xC3\x83 \xC2\xA9\n" +
                                  "\xC3\xA9glise, CHIEN's 2024 \xE2\x80\x83 e\xCC\x81t\xC3\xA9 !'s");
    arl_fuzz::seed("profond", std::string(300, '[') + nul + "\n");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string entree(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = entree.find('\0');
    const std::string vocab = entree.substr(0, nul);
    const std::string fusions = nul == std::string::npos ? std::string() : entree.substr(nul + 1);
    const auto dossier = arl_fuzz::scratchDir();
    if (!arl_fuzz::writeFile(dossier / "vocab.json", reinterpret_cast<const uint8_t*>(vocab.data()), vocab.size()) ||
        !arl_fuzz::writeFile(dossier / "merges.txt", reinterpret_cast<const uint8_t*>(fusions.data()), fusions.size()))
        return 0;
    std::string erreur;
    const auto t = vantorel::ai::TokeniseurClip::charger((dossier / "vocab.json").string(),
                                                          (dossier / "merges.txt").string(), &erreur);
    if (!t && erreur.empty()) std::abort();
    const auto rangs = vantorel::ai::TokeniseurClip::lireFusions(fusions);
    if (rangs.size() > std::size_t(vantorel::ai::kFusionsClip)) std::abort();
    const vantorel::ai::TokeniseurClip vide;
    verifierIds(vide.encoder(entree));
    vide.fusionner(entree);
    if (t) verifierIds(t->encoder(entree));
    return 0;
}
