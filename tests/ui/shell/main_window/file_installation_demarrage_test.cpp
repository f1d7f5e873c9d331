// The automatic model installation once the window is up: started two
// seconds later when the welcome screen is not offered.
#include "tests/ui/shell/main_window/lots_support.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>

#include "ai/installation/service_installation.h"

namespace vantorel {
namespace {

TEST(FileInstallationDemarrage, TheQueueStartsTwoSecondsAfterTheWindowWithoutTheWelcome) {
    lots_test::Fenetre w(1);
    qunsetenv("ARL_ACCUEIL");  // offscreen: the welcome screen is not offered
    qputenv("ARL_INSTALLATION_MODELES", "1");
    QSettings().setValue(ServiceInstallation::kClePaquetsChoisis, QStringList{QStringLiteral("denoise-nafnet.dtmodel")});
    ServiceInstallation* file = ServiceInstallation::instance();
    // Nothing is fetched here.
    file->remplacerInstallateur(
        [](ai::ModelId, const ai::ModelStore&, const ai::ProgressionInstallation&, const std::function<bool()>&) {
            ai::RapportInstallation r;
            r.etat = ai::EtatInstallation::SourceIndisponible;
            r.message = "aucune source dans ce test";
            return r;
        });
    QSignalSpy debut(file, &ServiceInstallation::avancement);
    QSignalSpy fin(file, &ServiceInstallation::terminee);
    QElapsedTimer t;
    t.start();
    w.f.proposerAccueil();
    EXPECT_FALSE(file->enCours());
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_GE(t.elapsed(), 1900) << "after the window has settled";
    EXPECT_FALSE(debut.isEmpty());
    qunsetenv("ARL_INSTALLATION_MODELES");
    QSettings().remove(ServiceInstallation::kClePaquetsChoisis);
}

}  // namespace
}  // namespace vantorel
