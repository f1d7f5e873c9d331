// The window's switches read from a given environment: defaults when unset,
// the exact texts that turn them on, and the numbers they carry.
#include "ui/shell/options_fenetre.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vantorel {
namespace {

// Feeds made-up environments to the option reader and checks the record that comes back: the
// defaults when a variable is absent, how each text becomes a flag, a number or a list, and the
// record kept for the whole process. The first two tests go through lireOptions, which gives
// lireOptionsFenetre a lookup over a map, so the real environment is neither read nor changed by
// that lookup. An absent key gives a null pointer and a key set to "" gives an empty string, a
// difference several cases depend on. The last test replaces the shared process record and puts
// the earlier one back.
OptionsFenetre lireOptions(const std::map<std::string, std::string>& env) {
    // The pointer handed back points into the map's own string and the lookup holds env by
    // reference, so both are good only while the caller's map lives; for lireOptions({}) that is
    // the end of the full expression.
    return lireOptionsFenetre([&env](const char* nom) -> const char* {
        const auto it = env.find(nom);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(OptionsFenetre, UnsetSwitchesKeepTheirDefaults) {
    const OptionsFenetre o = lireOptions({});
    EXPECT_FALSE(o.crochetsBibliotheque());
    EXPECT_EQ(o.nombreEtiquettes, QStringLiteral("6"));
    EXPECT_FALSE(o.noteBarre.has_value());
    // No value means that the variable is absent. A size that is not a number reads as 0 ("grand"
    // below), whereas a note that is not a number stays without a value ("trois").
    EXPECT_FALSE(o.tailleVignette.has_value());
    EXPECT_FALSE(o.preuveMenus);
    EXPECT_FALSE(o.masqueMiseAuPoint);
    EXPECT_EQ(o.mesuresTheme, 0);
    EXPECT_TRUE(o.importSousDossiers);
    EXPECT_TRUE(o.importRangerParDate);
    EXPECT_TRUE(o.importMotsCles.isEmpty());
    EXPECT_TRUE(o.reglagesDeveloppement.isEmpty());
    EXPECT_TRUE(o.modeleIdentitePersonnes.isEmpty());
    // The same 1200 comes back below for 0, for 60001 and for a text, while " 150 " is taken as
    // 150, its spaces ignored.
    EXPECT_EQ(o.attenteRetourEdition, 1200);
}

TEST(OptionsFenetre, EachSwitchReadsAsTheWindowUsesIt) {
    struct Cas {
        std::map<std::string, std::string> env;
        std::function<bool(const OptionsFenetre&)> attendu;
        const char* nom;
    } cas[] = {
        {{{"ARL_ESPACE", "develop"}}, [](const OptionsFenetre& o) { return o.crochetsBibliotheque(); }, "any hook"},
        {{{"ARL_OPEN_GALLERIES", "1"}}, [](const OptionsFenetre& o) { return o.crochetsBibliotheque(); }, "galleries"},
        {{{"ARL_SET_LABEL", ""}}, [](const OptionsFenetre& o) { return !o.crochetsBibliotheque(); }, "empty hook"},
        {{{"ARL_SET_LABEL_COUNT", ""}}, [](const OptionsFenetre& o) { return o.nombreEtiquettes.isEmpty(); }, "count"},
        {{{"ARL_BARRE_NOTE", "0x3"}}, [](const OptionsFenetre& o) { return o.noteBarre == 3; }, "note hex"},
        {{{"ARL_BARRE_NOTE", "trois"}}, [](const OptionsFenetre& o) { return !o.noteBarre; }, "note text"},
        {{{"ARL_TAILLE_VIGNETTE", "grand"}}, [](const OptionsFenetre& o) { return o.tailleVignette == 0; }, "size"},
        {{{"ARL_TAILLE_VIGNETTE", "240"}}, [](const OptionsFenetre& o) { return o.tailleVignette == 240; }, "size 240"},
        {{{"ARL_PREUVE_MENUS", ""}}, [](const OptionsFenetre& o) { return o.preuveMenus; }, "menus set"},
        {{{"ARL_FOCUS_MASK", "oui"}}, [](const OptionsFenetre& o) { return !o.masqueMiseAuPoint; }, "mask oui"},
        {{{"ARL_FOCUS_MASK", "1"}}, [](const OptionsFenetre& o) { return o.masqueMiseAuPoint; }, "mask 1"},
        {{{"ARL_MESURE_THEME", " 2 "}}, [](const OptionsFenetre& o) { return o.mesuresTheme == 2; }, "measure"},
        {{{"ARL_MESURE_THEME", "-1"}}, [](const OptionsFenetre& o) { return o.mesuresTheme == 0; }, "measure -1"},
        {{{"ARL_IMPORT_RECURSIVE", "0"}, {"ARL_IMPORT_ORGANIZE", "00"}},
         [](const OptionsFenetre& o) { return !o.importSousDossiers && o.importRangerParDate; }, "import flags"},
        {{{"ARL_IMPORT_KEYWORDS", "mer,, ciel "}},
         [](const OptionsFenetre& o) { return o.importMotsCles == QStringList{"mer", " ciel "}; }, "keywords"},
        {{{"ARL_DEVELOP_JSON", "/tmp/r\xC3\xA9.json"}},
         [](const OptionsFenetre& o) { return o.reglagesDeveloppement == QByteArray("/tmp/r\xC3\xA9.json"); }, "json"},
        {{{"ARL_PERSONNES_MODELE", "/m/sface.onnx"}},
         [](const OptionsFenetre& o) { return o.modeleIdentitePersonnes == QStringLiteral("/m/sface.onnx"); },
         "identity model"},
        {{{"ARL_EDITION_RETOUR_MS", " 150 "}}, [](const OptionsFenetre& o) { return o.attenteRetourEdition == 150; },
         "edit return"},
        {{{"ARL_EDITION_RETOUR_MS", "0"}}, [](const OptionsFenetre& o) { return o.attenteRetourEdition == 1200; },
         "edit return 0"},
        {{{"ARL_EDITION_RETOUR_MS", "60001"}},
         [](const OptionsFenetre& o) { return o.attenteRetourEdition == 1200; }, "edit return too long"},
        {{{"ARL_EDITION_RETOUR_MS", "vite"}}, [](const OptionsFenetre& o) { return o.attenteRetourEdition == 1200; },
         "edit return text"},
    };
    for (const Cas& c : cas) EXPECT_TRUE(c.attendu(lireOptions(c.env))) << c.nom;
}

TEST(OptionsFenetre, TheProcessRecordIsTheOneLastSet) {
    // The record belongs to the process, so the test keeps the one it found and sets it again at
    // the end; tests run later in the same program would otherwise see "develop".
    const OptionsFenetre avant = optionsFenetre();
    OptionsFenetre o;
    o.espace = QStringLiteral("develop");
    poserOptionsFenetre(o);
    EXPECT_EQ(optionsFenetre().espace, QStringLiteral("develop"));
    poserOptionsFenetre(avant);
    EXPECT_EQ(optionsFenetre().espace, avant.espace);
}

} // namespace
} // namespace vantorel
