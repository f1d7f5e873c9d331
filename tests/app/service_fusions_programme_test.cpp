// The program's merges behind the window's services: the merge dialog run
// modally and read back once accepted, and a merge written as a DNG that
// the merge engine decodes again.
#include "app/service_fusions_programme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "merge/dng_fusion.h"
#include "merge/run_merge.h"
#include "ui/merge/merge_dialog.h"
#include "ui/shell/service_fusions.h"

namespace vantorel {
namespace service_fusions_programme_test {

namespace fs = std::filesystem;

// Returns early when a QApplication already exists, so each test can call this first. The platform
// variable is set only if it is empty, and before the constructor, because Qt reads it while the
// application object is built.
void application() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and outlast this call.
    static int argc = 1;
    static char nom[] = "vt_app_tests";
    static char* argv[] = {nom, nullptr};
    new QApplication(argc, argv);
}

// Ids, names and paths agree and count from 1: photos(2, "/p") gives /p/1.dng and /p/2.dng. No
// file is written.
QList<PhotoRecord> photos(int n, const std::string& dossier) {
    QList<PhotoRecord> liste;
    for (int i = 1; i <= n; ++i) {
        PhotoRecord p;
        p.id = i;
        p.file_name = std::to_string(i) + ".dng";
        p.file_path = dossier + "/" + std::to_string(i) + ".dng";
        liste << p;
    }
    return liste;
}

// Acts on the merge dialog once it runs modally (polled on the event loop).
void quandLeDialogueTourne(std::function<void(MergeDialog*)> agir) {
    // Must be called before the service, since choisirFusion does not return while its dialog is
    // open. Ticks that find no active modal MergeDialog do nothing, and the next one looks again 5
    // ms later.
    auto* minuteur = new QTimer;
    minuteur->setInterval(5);
    QObject::connect(minuteur, &QTimer::timeout, minuteur, [minuteur, agir] {
        auto* d = qobject_cast<MergeDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        // Stopped before agir so that no further tick can act a second time. deleteLater, not
        // delete, because the timer is still emitting the signal that runs this lambda.
        minuteur->stop();
        minuteur->deleteLater();
        agir(d);
    });
    minuteur->start();
}

TEST(ServiceFusionsProgramme, TheDialogsChoiceIsTheMergeRequest) {
    application();
    const std::shared_ptr<ServiceFusions> service = serviceFusionsProgramme();
    ASSERT_TRUE(service);
    quandLeDialogueTourne([](MergeDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("fusionMode"))->setCurrentIndex(2);
        d->findChild<QSpinBox*>(QStringLiteral("fusionPoses"))->setValue(2);
        d->findChild<QPushButton*>(QStringLiteral("fusionFusionner"))->click();
    });
    // Opened in Panorama while the scheduled action picks another mode, so the HdrPanorama read
    // below can come only from the dialog.
    const std::optional<ChoixFusion> choix = service->choisirFusion(photos(5, "/p"), ModeFusion::Panorama, nullptr);
    ASSERT_TRUE(choix.has_value());
    EXPECT_EQ(ModeFusion::HdrPanorama, choix->mode);
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // request type fails the next assertion.
    const auto* demande = std::any_cast<merge::MergeRequest>(&choix->demande);
    ASSERT_NE(nullptr, demande);
    EXPECT_FALSE(demande->preview);
    // Two exposures per group over five photos: 1 and 2, then 3 and 4, and the last photo is kept
    // in a group of its own.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"/p/1.dng", "/p/2.dng"}, {"/p/3.dng", "/p/4.dng"}, {"/p/5.dng"}}),
              demande->groups);

    quandLeDialogueTourne([](MergeDialog* d) { d->reject(); });
    EXPECT_FALSE(service->choisirFusion(photos(2, "/p"), ModeFusion::Hdr, nullptr).has_value());
}

TEST(ServiceFusionsProgramme, AnHdrMergeIsWrittenAndDecodesAgain) {
    application();
    // mkdtemp writes the folder's final name over the X characters, so it needs this modifiable
    // string and not a temporary.
    std::string modele = (fs::temp_directory_path() / "service-fusions-XXXXXX").string();
    const fs::path dossier = ::mkdtemp(modele.data());
    const int w = 240, h = 160;
    const float poses[3] = {0.25f, 1.0f, 4.0f};
    for (int k = 0; k < 3; ++k) {
        merge::MergeImage e;
        e.width = w;
        e.height = h;
        e.pixels.resize(std::size_t(w) * h * 3);
        // Each file holds the same scene times its exposure, cut at 1. The scene is a ramp from
        // 0.01 to under 0.81 times a wave between 0.2 and 1, so the 0.25 exposure stays under 0.21
        // while the 4.0 one clips wherever the scene passes 0.25.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x)
                e.pixels[std::size_t(y) * w * 3 + x] =
                    std::min(1.0f, poses[k] * (0.01f + 0.8f * float(x) / float(w * 3)) *
                                       (0.6f + 0.4f * float(std::sin(0.2 * y + 0.05 * x))));
        ASSERT_TRUE(merge::writeLinearFloatDng((dossier / (std::to_string(k + 1) + ".dng")).string(), e, {}, nullptr));
    }
    ChoixFusion choix;
    merge::MergeRequest demande;
    for (int k = 1; k <= 3; ++k) demande.paths.push_back((dossier / (std::to_string(k) + ".dng")).string());
    // The request is copied into the choice here, so its paths have to be filled in before this
    // line.
    choix.demande = demande;
    const std::string sortie = (dossier / "1-HDR.dng").string();
    std::string erreur;
    ASSERT_TRUE(serviceFusionsProgramme()->fusionner(choix, sortie, &erreur)) << erreur;
    const std::optional<merge::DecodedExposure> relu = merge::decodeSource(sortie, false, &erreur);
    ASSERT_TRUE(relu.has_value()) << erreur;
    EXPECT_EQ(w, relu->image.width);
    EXPECT_EQ(h, relu->image.height);

    // A default choice carries no request, which fusionner refuses with a message. The other
    // output name keeps this call away from the merged file.
    ChoixFusion vide;
    EXPECT_FALSE(serviceFusionsProgramme()->fusionner(vide, sortie + ".x", &erreur));
    EXPECT_EQ("demande de fusion invalide", erreur);
    std::error_code ec;
    fs::remove_all(dossier, ec);
}

}  // namespace service_fusions_programme_test
}  // namespace vantorel
