#include "presets/c_numbers.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <limits>
#include <thread>

#include "presets/xmp_text.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

// Switches the whole process to a French locale (decimal comma) for one test:
// the installed fr_FR.UTF-8, else one compiled into a scratch folder with
// localedef when the locale sources are there.
class LocaleFrancaise {
public:
    LocaleFrancaise() {
        if (std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
            actif_ = true;
            return;
        }
        if (std::system("command -v localedef >/dev/null 2>&1") != 0) return;
        const std::string cible = (dossier_.chemin() / "fr_FR.UTF-8").string();
        const std::string commande = "localedef -i fr_FR -f UTF-8 '" + cible + "' >/dev/null 2>&1";
        if (std::system(commande.c_str()) != 0 && !std::filesystem::exists(cible + "/LC_NUMERIC")) return;
        ::setenv("LOCPATH", dossier_.chemin().c_str(), 1);
        actif_ = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    }
    ~LocaleFrancaise() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    bool actif() const { return actif_; }

private:
    testsupport::DossierTemporaire dossier_;
    bool actif_ = false;
};

TEST(CNumbers, ReadAndWriteWithAPointWhateverTheLocale) {
    const LocaleFrancaise fr;
    if (!fr.actif()) GTEST_SKIP() << "no French locale here (locales package without fr_FR)";
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "%g", 1.5);
    ASSERT_STREQ(tampon, "1,5");  // the locale is really in force

    errno = 1234;
    char* fin = nullptr;
    const char* texte = "  -12.75e1, 3";
    EXPECT_EQ(lireDoubleC(texte, &fin), -127.5);
    EXPECT_EQ(fin, texte + 10);
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(lireDoubleC("1e999", nullptr), std::numeric_limits<double>::infinity());
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(formaterNombreC("%g", 1.5), "1.5");
    EXPECT_EQ(formaterNombreC("%.10g", 1e3), "1000");
    EXPECT_EQ(formaterNombreC("%.10g", 0.1 + 0.2), "0.3");
    EXPECT_EQ(formaterNombreC("%.17g", 0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(formaterNombreC("%.300f", 1).size(), 302u);
    std::snprintf(tampon, sizeof tampon, "%g", 2.5);
    EXPECT_STREQ(tampon, "2,5");  // the caller's thread keeps its locale

    EXPECT_EQ(lirePointsCourbe("<rdf:li>1.5, 2.25</rdf:li>", "rdf"), (std::vector<engine::CurvePoint>{{1.5, 2.25}}));
    std::string t = " 0.5 ";
    double v = 0;
    EXPECT_TRUE(lireNombreRogne(t, &v));
    EXPECT_EQ(v, 0.5);

    // Many threads at once, the locale objects made on first use by any of them.
    std::vector<std::thread> fils;
    std::atomic<int> fautes{0};
    for (int f = 0; f < 8; ++f)
        fils.emplace_back([&fautes, f] {
            for (int i = 0; i < 200; ++i) {
                const double x = f + i / 8.0;
                char* bout = nullptr;
                const std::string s = formaterNombreC("%.10g", x);
                if (lireDoubleC(s.c_str(), &bout) != x || *bout != '\0') ++fautes;
            }
        });
    for (std::thread& t2 : fils) t2.join();
    EXPECT_EQ(fautes.load(), 0);
}

}  // namespace
}  // namespace vantorel::presets
