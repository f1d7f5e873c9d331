// The scripted audit of the HSL mixer and curve sections: its standard-error
// lines in order, the settings it stored, and pictures only with a folder.

#include "tests/ui/develop/panneau_edition_support.h"
#include "tests/ui/develop/preuves/audit_a.h"
#include "tests/ui/develop/attente_support.h"
#include "tests/ui/develop/environnement_support.h"
#include "ui/shell/widgets/preuve.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

class AuditA : public PanneauTest {
protected:
    std::string lancer() {
        vue->resize(1400, 900);
        vue->show();
        vue->onToolRailSelected(QStringLiteral("edit"));
        QCoreApplication::processEvents();
        arl_dev::CaptureErreur capture;
        preuveAuditA(*vue);
        // Its last lines read the catalogue 1.2 s after the clicks.
        arl_dev::attendre([&] { return capture.jusquIci().find("preuve A, catalogue courbes : ") != std::string::npos; }, 1600);
        return capture.texte();
    }
};

TEST_F(AuditA, PrintsItsLinesInOrderAndStoresWhatItDrove) {
    qunsetenv("ARL_PREUVE_AUDIT_A_DIR");
    const std::string sortie = lancer();
    const char* attendues[] = {"preuve A, HSL au depart : page ", "preuve A, clic sur ", "preuve A, HSL apres clic Teinte : page ",
                               "preuve A, HSL apres clic Luminance : page ", "preuve A, courbe apres clic R : ",
                               "preuve A, courbe apres retour Maitre : ", "preuve A, catalogue hsl rouge : hue=",
                               "preuve A, catalogue courbes : maitre "};
    size_t depuis = 0;
    for (const char* ligne : attendues) {
        const size_t ici = sortie.find(ligne, depuis);
        ASSERT_NE(ici, std::string::npos) << ligne << "\n" << sortie;
        depuis = ici;
    }
    EXPECT_EQ(sortie.find("widget absent"), std::string::npos) << sortie;
    // 5 saturation, 8 hue and 12 luminance steps on the red band; the red
    // curve took the clicked point; the catalogue holds both.
    EXPECT_NE(sortie.find("catalogue hsl rouge : hue=8 sat=5 lum=12 ; orange : hue=0 sat=0 lum=0"), std::string::npos)
        << sortie;
    EXPECT_NE(sortie.find("courbe apres clic R : 3 points sur le trace"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("catalogue courbes : maitre 0 points, rouge 3, vert 0, bleu 0"), std::string::npos) << sortie;
    EXPECT_EQ(stockes().red.size(), 3u);
    EXPECT_DOUBLE_EQ(stockes().hsl[0].hue, 8);
}

TEST_F(AuditA, PicturesOnlyWithAFolder) {
    QTemporaryDir dossier;
    qputenv("ARL_PREUVE_AUDIT_A_DIR", dossier.path().toLocal8Bit());
    lancer();
    qunsetenv("ARL_PREUVE_AUDIT_A_DIR");
    EXPECT_EQ(QDir(dossier.path()).entryList({QStringLiteral("courbe-*.png")}, QDir::Files),
              (QStringList{"courbe-maitre-apres.png", "courbe-maitre-avant.png", "courbe-r.png"}));
}

TEST_F(AuditA, AnArmedViewRunsItOnceItsBaseIsReady) {
    arl_dev::Env demande("ARL_PREUVE_AUDIT_A", "1");
    autoriserCrochetsEcriture(true);
    vue->resize(1400, 900);
    vue->show();
    brancherAuditA(*vue);
    ::testing::internal::CaptureStderr();
    Q_EMIT vue->basePrete();
    // What the audit drives lands in the catalogue: 8 hue steps on the red
    // band and the red curve's clicked point.
    const bool stocke = arl_dev::attendre(
        [&] {
            engine::DevelopParams p;
            return engine::fromJson(c->photoById(r.id)->develop_params.str(), &p, nullptr) && p.hsl[0].hue == 8 &&
                   p.red.size() == 3u;
        },
        10000);
    const std::string sortie = ::testing::internal::GetCapturedStderr();
    autoriserCrochetsEcriture(false);
    ASSERT_TRUE(stocke) << sortie;
    EXPECT_NE(sortie.find("preuve A, HSL au depart : page "), std::string::npos) << sortie;
}

}  // namespace
}  // namespace vantorel
