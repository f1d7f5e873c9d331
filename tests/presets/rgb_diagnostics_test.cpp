/*
 * Checks that French refusals of the RGB Look readers come out in English once the catalogue is
 * installed, and unchanged without it. The fixture installs a Qt translator for one test and
 * removes it afterwards, so the results depend on state shared by the whole process. Fixture tests
 * go from bare catalogue texts to messages with a variable part, then to refusals made by the
 * readers themselves, and to calls from several threads.
 */
#include "presets/rgb_diagnostics.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <filesystem>
#include <thread>
#include <vector>

#include "presets/rgb_look_texts.h"
#include "presets/nested_rgb_look.h"
#include "presets/rgb_profile.h"
#include "presets/rgb_provenance.h"
#include "tests/presets/foreign_look_fixtures.h"
#include "tests/support/chemin_construction.h"

namespace vantorel::presets {
namespace {

using namespace lookfix;

// Named because a no-break space looks like an ordinary one in the source, and the cases below
// depend on which of the two precedes the colon.
const std::string kNbspDiag = "\u00a0";

// The translation lookup needs an application object; one for the process.
void applicationDiag() {
    // QCoreApplication refers to argc and argv for as long as it lives, so they are static. The
    // object is never deleted, and a second call finds it and creates nothing.
    static int argc = 1;
    static char nom[] = "vt_presets_tests";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// The interface in English: the program's built catalogue installed.
class DiagnosticsAnglais : public testing::Test {
protected:
    void SetUp() override {
#ifndef ARL_CATALOGUE_ANGLAIS
        // A skip in SetUp keeps the test body from running, but TearDown still runs and then asks
        // to remove a translator that was never installed.
        GTEST_SKIP() << "the English catalogue is not built in this configuration";
#else
        const std::string catalogue = vantorel::testsupport::cheminConstruit(ARL_CATALOGUE_ANGLAIS);
        if (!std::filesystem::is_regular_file(catalogue)) GTEST_SKIP() << "English catalogue absent: " << catalogue;
        applicationDiag();
        ASSERT_TRUE(traducteur.load(QString::fromStdString(catalogue)));
        ASSERT_TRUE(QCoreApplication::installTranslator(&traducteur));
#endif
    }
    void TearDown() override { QCoreApplication::removeTranslator(&traducteur); }
    // Qt stores the pointer without taking ownership. As a member the translator outlives the test
    // body, and its removal in TearDown keeps English out of the French test in the same process.
    QTranslator traducteur;
};

TEST_F(DiagnosticsAnglais, EveryCatalogueTextHasItsEnglish) {
    std::size_t n = 0;
    for (const char* texte : textesRgbLook()) {
        SCOPED_TRACE(texte);
        // translate returns the source text when it finds no entry, so a missing translation shows
        // up as equality with the French, which the second check rejects.
        const QString anglais = QCoreApplication::translate("RgbLook", texte);
        EXPECT_FALSE(anglais.isEmpty());
        EXPECT_NE(anglais.toStdString(), texte);
        ++n;
    }
    // A loop over an empty or shortened list would pass almost unnoticed; this floor makes such a
    // loss fail.
    EXPECT_GE(n, 140u);
}

TEST_F(DiagnosticsAnglais, ShapesAndWholeTexts) {
    struct Case {
        std::string francais, anglais;
    };
    // The variable part may move: in "Look/Parameters/RGBTable invalide" it comes first, in the
    // English it comes last. It may also be empty, as after the slash in the second case. A text
    // that matches neither a shape nor a catalogue entry comes back as given, and so does the
    // empty string.
    const Case cases[] = {
        {"Look/Parameters/Exposure2012 hors limites", "Look/Parameters/Exposure2012 is out of bounds"},
        {"Look/Parameters/ hors limites", "Look/Parameters/ is out of bounds"},
        {"Look/Parameters/Clarity2012 n'est pas un nombre fini", "Look/Parameters/Clarity2012 is not a finite number"},
        {"Look/Parameters/Texture actif ou inconnu, non pris en charge",
         "Look/Parameters/Texture is active or unknown and unsupported"},
        {"Look/Parameters/RGBTable invalide", "Invalid Look/Parameters/RGBTable"},
        {"Look/Parameters/ConvertToGrayscale actif non pris en charge",
         "Active Look/Parameters/ConvertToGrayscale is not supported"},
        {"Look/Parameters absent", "Missing Look/Parameters"},
        {"Propriété Lightroom extérieure non prise en charge" + kNbspDiag + ": PointColors",
         "Unsupported outer Lightroom property: PointColors"},
        {"Valeur numérique Lightroom invalide" + kNbspDiag + ": CropLeft/CropRight",
         "Invalid Lightroom numeric value: CropLeft/CropRight"},
        {"Création exclusive impossible" + kNbspDiag + ": /tmp/a", "Cannot create exclusively: /tmp/a"},
        {"Banc expérimental hors de sa copie vérifiée" + kNbspDiag + ": ",
         "Experimental bench outside its verified copy: "},
        {"Réglage interne du profil non pris en charge : Sharpness", "Unsupported internal profile setting: Sharpness"},
        {"Étalonnage interne du profil non pris en charge : RedHue",
         "Unsupported internal profile calibration: RedHue"},
        // The variable part goes in untranslated, even when it looks like a marker.
        {"Réglage interne du profil non pris en charge : %2 %1", "Unsupported internal profile setting: %2 %1"},
        // An ordinary space where the producer writes a no-break one: no shape.
        {"Propriété Lightroom extérieure non prise en charge : Foo",
         "Propriété Lightroom extérieure non prise en charge : Foo"},
        // A no-break space where the producer writes an ordinary one: no shape.
        {"Réglage interne du profil non pris en charge" + kNbspDiag + ": Sharpness",
         "Réglage interne du profil non pris en charge" + kNbspDiag + ": Sharpness"},
        {"Look HSV non qualifié" + kNbspDiag + ": seul le profil livré « Ardelune profile » est reconnu",
         "Unqualified HSV Look: only the bundled \u201cArdelune profile\u201d is recognized"},
        {"Fiche de provenance RGB différente du profil stocké",
         "The RGB provenance record differs from the stored profile"},
        {"Magasin Look immuable absent ou inaccessible", "Immutable Look store missing or inaccessible"},
        {"Un texte que le catalogue ignore", "Un texte que le catalogue ignore"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.francais);
        EXPECT_EQ(localiserDiagnosticRgb(c.francais), c.anglais);
    }
}

// Takes the messages from the functions that write them, so a producer whose wording or spacing
// drifts from the expected shapes fails here even when the hand-written cases still pass.
TEST_F(DiagnosticsAnglais, RefusalsOfTheReadersComeBackInEnglish) {
    const TableRgbFix t = tableRgbFix();
    std::string erreur;
    EXPECT_FALSE(extraireLookRgbImbrique(photoFix(ressourceFix(t), lookRgbFix(t) + "<crs:Foo/>"), nullptr, &erreur));
    EXPECT_EQ(localiserDiagnosticRgb(erreur), "Unsupported outer Lightroom property: Foo");
    EXPECT_FALSE(convertirProfilRgbCameraRaw(profilFix(t, "crs:Sharpness=\"41\""), nullptr, &erreur));
    EXPECT_EQ(localiserDiagnosticRgb(erreur), "Unsupported internal profile setting: Sharpness");
    EXPECT_FALSE(convertirProfilRgbCameraRaw(profilFix(t, "crs:Exposure2012=\"0\""), nullptr, &erreur));
    EXPECT_EQ(localiserDiagnosticRgb(erreur), "Look/Parameters/Exposure2012 is active or unknown and unsupported");
    EXPECT_FALSE(convertirProfilRgbCameraRaw(profilFix(t, "crs:LookTable=\"AB\""), nullptr, &erreur));
    EXPECT_EQ(localiserDiagnosticRgb(erreur), "Missing RGB Look or unqualified HSV/RGB combination");
    EXPECT_FALSE(verifierProvenanceRgb("{}", engine::looks::ProfilLookDonnees{}, nullptr, &erreur));
    EXPECT_EQ(localiserDiagnosticRgb(erreur), "Invalid RGB provenance record");
    for (const DocumentHostileFix& h : documentsHostilesFix()) {
        EXPECT_FALSE(convertirProfilRgbCameraRaw(h.texte, nullptr, &erreur));
        // The exact English is not fixed for these documents; the text only has to change, which
        // an untranslated refusal would not do.
        EXPECT_NE(localiserDiagnosticRgb(erreur), erreur);
    }
}

TEST_F(DiagnosticsAnglais, AnyThread) {
    const std::string diagnostic = "Look/Parameters/Exposure2012 hors limites";
    std::vector<std::thread> fils;
    // Sized before the threads start, since they reach it by reference: each writes only its own
    // element, so no lock is needed and no reallocation can move a slot during a write.
    std::vector<std::string> resultats(4);
    for (std::size_t i = 0; i < resultats.size(); ++i)
        fils.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) resultats[i] = localiserDiagnosticRgb(diagnostic);
        });
    // The results may be read only after every join, and destroying a thread that is still
    // joinable would terminate the program.
    for (std::thread& f : fils) f.join();
    for (const std::string& r : resultats) EXPECT_EQ(r, "Look/Parameters/Exposure2012 is out of bounds");
}

// The French interface installs no catalogue for this context: every
// diagnostic comes back as it was written.
TEST(DiagnosticsFrancais, TextsComeBackUnchanged) {
    applicationDiag();
    for (const char* texte : textesRgbLook()) EXPECT_EQ(localiserDiagnosticRgb(texte), texte);
    const std::string formes[] = {"Look/Parameters/Exposure2012 hors limites",
                                  "Réglage interne du profil non pris en charge : Sharpness",
                                  "Propriété Lightroom extérieure non prise en charge" + kNbspDiag + ": Foo"};
    for (const std::string& d : formes)
        EXPECT_EQ(localiserDiagnosticRgb(d), d);
}

}  // namespace
}  // namespace vantorel::presets
