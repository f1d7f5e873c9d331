// The messages of RGB-look diagnostics: texts with a variable part are
// translated by their shape, the others as a whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <map>
#include <string>

#include "presets/rgb_diagnostics.h"

namespace vantorel::presets {
namespace {

// An English catalogue of a few "RgbLook" texts, the templates among them.
class CatalogueAnglais : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* contexte, const char* texte, const char*, int) const override {
        if (std::string(contexte) != "RgbLook") return {};
        static const std::map<std::string, const char*> kTextes = {
            {"Look/Parameters/%1 hors limites", "Look/Parameters/%1 is out of bounds"},
            {"Look/Parameters/%1 n'est pas un nombre fini", "Look/Parameters/%1 is not a finite number"},
            {"Valeur numérique Lightroom invalide\u00a0: %1", "Invalid Lightroom numeric value: %1"},
            {"Réglage interne du profil non pris en charge : %1", "Unsupported internal profile setting: %1"},
            {"Ressource RGBTable absente", "Missing RGBTable resource"},
        };
        const auto it = kTextes.find(texte);
        return it == kTextes.end() ? QString() : QString::fromUtf8(it->second);
    }
};

QCoreApplication& applicationDiagnostics() {
    static int argc = 1;
    static char nom[] = "vt_presets_tests";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() != nullptr
                                       ? QCoreApplication::instance()
                                       : new QCoreApplication(argc, argv);
    return *app;
}

TEST(LocaliserDiagnosticRgb, ShapesAndWholeTexts) {
    applicationDiagnostics();
    const struct {
        std::string diagnostic;
        std::string francais;  // no catalogue: the text itself
        std::string anglais;
    } cas[] = {
        {"Look/Parameters/Exposure2012 hors limites", "Look/Parameters/Exposure2012 hors limites",
         "Look/Parameters/Exposure2012 is out of bounds"},
        // The variable part may be empty.
        {"Look/Parameters/ hors limites", "Look/Parameters/ hors limites", "Look/Parameters/ is out of bounds"},
        {"Look/Parameters/Contrast2012 n'est pas un nombre fini", "Look/Parameters/Contrast2012 n'est pas un nombre fini",
         "Look/Parameters/Contrast2012 is not a finite number"},
        // No suffix shape: looked up whole, unchanged without an entry.
        {"Look/Parameters/RGBTable invalide", "Look/Parameters/RGBTable invalide", "Look/Parameters/RGBTable invalide"},
        {"Look/Parameters absent", "Look/Parameters absent", "Look/Parameters absent"},
        {"Valeur numérique Lightroom invalide\u00a0: Exposure=abc", "Valeur numérique Lightroom invalide\u00a0: Exposure=abc",
         "Invalid Lightroom numeric value: Exposure=abc"},
        // The producer writes a no-break space there: an ordinary one is another text.
        {"Valeur numérique Lightroom invalide : x", "Valeur numérique Lightroom invalide : x",
         "Valeur numérique Lightroom invalide : x"},
        {"Réglage interne du profil non pris en charge : Clarity", "Réglage interne du profil non pris en charge : Clarity",
         "Unsupported internal profile setting: Clarity"},
        {"Ressource RGBTable absente", "Ressource RGBTable absente", "Missing RGBTable resource"},
        // A variable part holding a place marker stays as it is.
        {"Look/Parameters/%2 hors limites", "Look/Parameters/%2 hors limites", "Look/Parameters/%2 is out of bounds"},
        {"", "", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(localiserDiagnosticRgb(c.diagnostic), c.francais) << c.diagnostic;
    CatalogueAnglais anglais;
    ASSERT_TRUE(QCoreApplication::installTranslator(&anglais));
    for (const auto& c : cas) EXPECT_EQ(localiserDiagnosticRgb(c.diagnostic), c.anglais) << c.diagnostic;
    QCoreApplication::removeTranslator(&anglais);
}

}  // namespace
}  // namespace vantorel::presets
