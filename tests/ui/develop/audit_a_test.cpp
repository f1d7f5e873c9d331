// The scripted audit of the HSL mixer and curve sections: its standard-error
// lines in order, the settings it stored, and pictures only with a folder.

#include "tests/ui/develop/panneau_edition_support.h"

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
        ::testing::internal::CaptureStderr();
        vue->preuveAuditA();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ::testing::internal::GetCapturedStderr();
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

}  // namespace
}  // namespace vantorel
