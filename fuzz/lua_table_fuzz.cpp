// Lightroom's Lua settings texts: any bytes through the parser (never run),
// the XMP packet and the develop-settings translation. A table or a message
// with its position; the packet is the same with or without notes; the mask
// containers' trees come back from the packet unchanged.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "import/lightroom/develop_translation.h"
#include "import/lightroom/lrcat_reader.h"
#include "import/lightroom/lua_table.h"
#include "import/lightroom/lua_to_xmp.h"
#include "presets/camera_raw_tree.h"

// Parses the input once as a Lua table and uses that outcome as the reference for the rest. The
// packet conversion must succeed or fail with it and give the same message. Only a parsed text
// goes on to the comparison of packets, the round trip of each mask container and the translation
// into develop settings. The seeds mix hand-written tables with texts read from a test catalogue,
// which are simply left out when it cannot be opened.
ARL_FUZZ_SEEDS({
    arl_fuzz::seed("reglages",
                   "s = { Exposure2012 = 0.50, ConvertToGrayscale = false, WhiteBalance = \"As Shot\", "
                   "ToneCurvePV2012 = { 0, 0, 64, 60, 255, 255 }, ToneCurve = { 0, 0, 255, 255 }, RedEyeInfo = {  },"
                   " Look = { Name = 'Adobe \"Color\"', Amount = 0.5, Parameters = { ConvertToGrayscale = true, "
                   "Saturation = -100 } }, [1] = 2, -- note\n HasCrop = true, CropLeft = 0.1, CropRight = 0.7 }");
    arl_fuzz::seed("masques",
                   "s = { GradientBasedCorrections = { { What = \"Correction\", CorrectionAmount = 1.5, "
                   "LocalExposure2012 = 0.25, LocalDehaze = 0.3, CorrectionMasks = { { What = \"Mask/Gradient\", "
                   "ZeroX = 0.5, ZeroY = 1, FullX = 0.5, FullY = 0 }, { What = \"Mask/RangeMask\", MaskBlendMode = 2,"
                   " CorrectionRangeMask = { Type = 2, LumRange = \"0.1 0.3 0.7 0.8\" } } } } },"
                   " PaintBasedCorrections = { { What = 'Correction', CorrectionMasks = { { What = 'Mask/Paint', "
                   "Dabs = { 'd 0.5 0.5', 'd 0.6 0.6' }, MaskValue = 0 } }, LocalTemperature = 0.2 } } }");
    arl_fuzz::seed("chaines", "{ 'l\\'a\\65\\0659', [==[a]]b]==], [[\nx]], [\"k\"] = 0x1p4, -inf, 1e999, nil, true }");
    // The real catalogue's develop texts and history steps.
    if (auto r = vantorel::lrcat::LrcatReader::openImmutableCopy(
            (std::filesystem::path(ARL_TESTDATA_DIR) / "catalogs" / "lrcat5_test_catalog_1.lrcat").string(), nullptr)) {
        for (const auto& [id, texte] : r->readDevelopSettings()) arl_fuzz::seed("reel_" + std::to_string(id), texte);
        int n = 0;
        for (const auto& e : r->readHistory()) arl_fuzz::seed("historique_" + std::to_string(++n), e.text);
    }
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::lrcat;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    LuaValue v;
    std::string erreur;
    const bool ok = parseLua(texte, &v, &erreur);
    if (ok) {
        // Success means a table at the root: a bare number or string accepted as the whole text
        // would abort here.
        if (!erreur.empty() || v.kind != LuaKind::Table) std::abort();
    } else {
        const std::string prefixe = "table Lua illisible : ";
        // Searched from the end, so the same words earlier in the message cannot be taken for the
        // position.
        const std::size_t p = erreur.rfind(" (position ");
        if (erreur.rfind(prefixe, 0) != 0 || p == std::string::npos || erreur.back() != ')') std::abort();
        // The searched text is 11 characters long, so the digits start at p + 11 and strtoull
        // stops at the closing parenthesis. A position equal to size is valid: it is the end of
        // the text.
        if (std::strtoull(erreur.c_str() + p + 11, nullptr, 10) > size) std::abort();
    }

    std::vector<std::string> notes;
    std::string erreurPaquet;
    const std::string paquet = luaDevelopToXmp(texte, &notes, &erreurPaquet);
    // An empty packet is the sign of failure, so a parsed table must give some text, even when it
    // has no fields.
    if (ok != !paquet.empty() || erreurPaquet != erreur) std::abort();
    if (!ok) return 0;
    // Three routes must give identical bytes: with notes, without notes, and from the table
    // already parsed above.
    if (paquet != luaDevelopToXmp(texte, nullptr, nullptr) || paquet != luaTableToXmp(v, nullptr)) std::abort();
    for (const auto& [cle, valeur] : v.fields) {
        // Empty tables and values that are not tables are skipped, so the round trip covers only
        // containers with content.
        if (!estConteneurMasques(cle) || valeur.kind != LuaKind::Table || (valeur.items.empty() && valeur.fields.empty()))
            continue;
        const NoeudCrs arbre = noeudDepuisLua(valeur);
        NoeudCrs relu;
        std::string raison;
        if (noeudDepuisXmp(noeudVersXmp(cle, arbre), &relu, &raison)) {
            // A difference explained in raison is accepted as it is. A silent one must come from
            // trimming, so a second round trip has to reproduce the first reading exactly.
            if (!(relu == arbre) && raison.empty()) {
                // Leaves are trimmed when read: the tree read again is stable.
                NoeudCrs encore;
                if (!noeudDepuisXmp(noeudVersXmp(cle, relu), &encore, nullptr) || !(encore == relu)) std::abort();
            }
        } else if (raison != "XMP de masques illisible : structure trop profonde") {
            std::abort();
        }
    }
    vantorel::presets::PhotoContext contexte;
    // Orientation and the last argument below come from the input's length, so a given input
    // always replays the same way. A size of 20 gives orientation 2 and a last argument of 8; the
    // ranges are 0 to 8 and -1 to 9.
    contexte.orientation = int(size % 9);
    contexte.aspectRatio = 1.5;
    contexte.forPhoto = true;
    const DevelopTranslation t = translateDevelopSettings(texte, &contexte, nullptr, int(size % 11) - 1);
    if (t.ok != t.error.empty()) std::abort();
    return 0;
}
