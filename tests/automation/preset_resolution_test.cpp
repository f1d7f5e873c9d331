// Presets and recipes named by automation: files and names, and what each
// failure says.
#include <gtest/gtest.h>

#include <filesystem>

#include "automation/preset_resolution.h"
#include "engine/model/develop_json.h"
#include "presets/preset_store.h"
#include "tests/automation/automation_test_support.h"

namespace vantorel::controle {
namespace {

using namespace testautomation;

// A text ending in .json, in any case, is read as a file; anything else is looked up by name in
// the store folder. The two routes fail with different messages, which the cases below pin down.
TEST(ResoudrePreset, FilesAndNamesOfTheStore) {
    applicationAutomation();
    QTemporaryDir dossier;
    EXPECT_TRUE(estCheminJson("preset.JSON"));
    EXPECT_FALSE(estCheminJson("preset.json.bak"));

    engine::DevelopParams attendu;
    attendu.exposure = 0.75;
    const QString bon = dossier.filePath("bon.JSON");
    // The settings sit under "params" inside a wrapper object, so the output of toJson is spliced
    // in as a nested object and not as a quoted string.
    ecrireTexte(bon, QByteArray(R"({"name":"x","params":)") + QByteArray::fromStdString(engine::toJson(attendu)) + "}");
    engine::DevelopParams lu;
    QString message;
    // The store folder does not exist yet at this point: a preset given by path must resolve
    // without it.
    ASSERT_TRUE(resoudrePreset(bon, dossier.filePath("magasin"), &lu, &message)) << message.toStdString();
    EXPECT_DOUBLE_EQ(lu.exposure, 0.75);

    // Just the start of each message is compared, since what follows an opening parenthesis is the
    // detail of the failure. Truncated JSON and a "params" that is an array share one message,
    // while an object that the settings reader rejects gets its own.
    const struct {
        const char* nom;
        QByteArray contenu;  // null: no file
        QString debut;
    } echecs[] = {
        {"absent.json", QByteArray(), "Preset illisible\u00a0: %1 ("},
        {"tableau.json", R"({"params":[1,2]})", "Preset illisible\u00a0: %1 ne porte pas d'objet «\u00a0params\u00a0»."},
        {"casse.json", "{\"params\":", "Preset illisible\u00a0: %1 ne porte pas d'objet «\u00a0params\u00a0»."},
        {"refuse.json", R"({"params":{"version":"pas un nombre"}})", "Preset illisible\u00a0: réglages refusés dans %1 ("},
    };
    for (const auto& e : echecs) {
        const QString chemin = dossier.filePath(e.nom);
        if (!e.contenu.isNull()) ecrireTexte(chemin, e.contenu);
        engine::DevelopParams p;
        // Cleared so that the text of the previous case cannot satisfy this one.
        message.clear();
        EXPECT_FALSE(resoudrePreset(chemin, dossier.path(), &p, &message));
        EXPECT_TRUE(message.startsWith(e.debut.arg(chemin))) << message.toStdString();
    }

    // Names: exact, case included, in the store's order.
    const presets::PresetStore magasin{std::filesystem::path(dossier.filePath("magasin").toStdString())};
    // Two names differing in case alone, with contrasts of opposite sign, so the value read back
    // reveals which preset was picked.
    presets::LightroomPreset doux, Doux;
    doux.name = "doux";
    doux.params.contrast = -10;
    Doux.name = "Doux";
    Doux.params.contrast = 20;
    ASSERT_TRUE(magasin.save(doux));
    ASSERT_TRUE(magasin.save(Doux));
    engine::DevelopParams p;
    ASSERT_TRUE(resoudrePreset("Doux", dossier.filePath("magasin"), &p, &message)) << message.toStdString();
    EXPECT_DOUBLE_EQ(p.contrast, 20);
    ASSERT_TRUE(resoudrePreset("doux", dossier.filePath("magasin"), &p, &message));
    EXPECT_DOUBLE_EQ(p.contrast, -10);
    // There is no fallback to a near match: a third spelling is refused although two presets
    // differ from it by case alone.
    EXPECT_FALSE(resoudrePreset("DOUX", dossier.filePath("magasin"), &p, &message));
    EXPECT_EQ(message, QStringLiteral("Preset introuvable : « DOUX » n'est pas dans le magasin (%1).")
                           .arg(dossier.filePath("magasin")));
}

TEST(TrouverRecette, StoredDefaultAndFileRecipes) {
    applicationAutomation();
    // The recipe list is kept in the settings, outside this test, so a leftover list would hide
    // the built-in defaults checked first.
    QSettings().remove("export/recipes");
    exporter::ExportRecipe r;
    QString message;
    // No name means the first recipe of the current list; the same call returns "Carré" once the
    // stored list holds that one alone.
    ASSERT_TRUE(trouverRecette("", &r, &message));
    EXPECT_EQ(r.name, "JPEG pleine résolution");
    // Unlike preset names, recipe names match whatever their case, and the recipe comes back with
    // its own spelling.
    ASSERT_TRUE(trouverRecette("jpeg 2048 PX (WEB)", &r, &message));
    EXPECT_EQ(r.name, "JPEG 2048 px (web)");
    EXPECT_FALSE(trouverRecette("Carré", &r, &message));
    EXPECT_EQ(message, "Recette introuvable : « Carré ». Recettes connues : « JPEG pleine résolution », « JPEG 2048 px "
                       "(web) », « TIFF 16 bits (archive) ».");

    // The stored list replaces the defaults.
    exporter::ExportRecipe carre;
    carre.name = "Carré";
    carre.settings.format = exporter::ExportSettings::Png;
    QSettings().setValue("export/recipes", exporter::recipesToJson({carre}));
    ASSERT_TRUE(trouverRecette("", &r, &message));
    EXPECT_EQ(r.name, "Carré");
    EXPECT_FALSE(trouverRecette("JPEG pleine résolution", &r, &message));
    // Removed again so the stored list does not outlive this test.
    QSettings().remove("export/recipes");

    QTemporaryDir dossier;
    const QString trois = dossier.filePath("trois.json");
    // Copies that differ by name alone: a file holding several recipes yields its first one.
    exporter::ExportRecipe a = carre, b = carre, c = carre;
    a.name = "premiere";
    b.name = "deuxieme";
    c.name = "troisieme";
    ecrireTexte(trois, exporter::recipesToJson({a, b, c}).toUtf8());
    ASSERT_TRUE(trouverRecette(trois, &r, &message));
    EXPECT_EQ(r.name, "premiere");
    // The mixed-case extension must still select the file route; otherwise the failure would speak
    // of an unknown name instead of an unreadable recipe.
    const QString vide = dossier.filePath("vide.Json");
    ecrireTexte(vide, "[]");
    EXPECT_FALSE(trouverRecette(vide, &r, &message));
    EXPECT_EQ(message, QStringLiteral("Recette illisible : %1 ne porte aucune recette.").arg(vide));
    EXPECT_FALSE(trouverRecette(dossier.filePath("absente.json"), &r, &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Recette illisible : %1 (").arg(dossier.filePath("absente.json"))));
}

}  // namespace
}  // namespace vantorel::controle
