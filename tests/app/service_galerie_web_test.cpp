// The window's web-gallery service over the gallery job: the job's options
// travel in the configuration, its steps and its one end reach the window's
// callbacks; options it cannot read end at once.
#include "app/service_galerie_web_programme.h"
#include "publish/job/gallery_job.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace vantorel {
namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char nom[] = "vt_app_tests";
    static char* argv[] = {nom, nullptr};
    // Set before the application object is built, since the platform plugin is chosen in its
    // constructor. A platform already given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = QCoreApplication::instance() == nullptr ? new QGuiApplication(argc, argv) : nullptr;
    (void)app;
    return *static_cast<QGuiApplication*>(QCoreApplication::instance());
}

TEST(ServiceGalerieWeb, RunsTheJobAndEndsOnce) {
    application();
    // Sorted by name, so the same two photos are taken on each run.
    const QStringList jpegs =
        QDir(QStringLiteral(ARL_TESTDATA_DIR "/jpeg")).entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    if (jpegs.size() < 2) GTEST_SKIP() << "the camera JPEGs of the test data are missing";
    QList<PhotoRecord> photos;
    for (int i = 0; i < 2; ++i) {
        PhotoRecord p;
        p.id = i + 1;
        const QString path = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + jpegs.at(i);
        p.file_path = QFile::encodeName(path).toStdString();
        p.file_name = jpegs.at(i).toStdString();
        p.ext = "jpg";
        photos << p;
    }
    QTemporaryDir dir;
    GalleryJob::Options o;
    o.config.title = QStringLiteral("Essai");
    o.largeEdge = 400;
    o.localDir = dir.path();
    OptionsGaleriePubliee options;
    options.titre = o.config.title;
    // The job's options are handed over whole here. The next test leaves this field unset and gets
    // an immediate failure.
    options.configuration = o;

    const std::shared_ptr<ServiceGalerieWeb> service = serviceGalerieWebProgramme();
    // The wait below yields without running an event loop, so the callbacks have to come from
    // another thread. The mutex guards phases and fin, which both threads use.
    std::mutex m;
    QStringList phases;
    std::atomic<int> fins{0};
    FinGalerieWeb fin;
    service->demarrer(photos, options,
                      [&](const QString& phase, int, int) {
                          const std::lock_guard<std::mutex> l(m);
                          // Repeated reports of one phase fold into one entry: Rendu, Rendu,
                          // Écriture leaves two, so the final comparison does not depend on how
                          // many steps a phase reports.
                          if (phases.isEmpty() || phases.back() != phase) phases << phase;
                      },
                      [&](const FinGalerieWeb& f) {
                          {
                              const std::lock_guard<std::mutex> l(m);
                              fin = f;
                          }
                          // Raised after fin is stored, so the waiting thread finds a complete
                          // result as soon as it sees a count above zero.
                          ++fins;
                      });
    EXPECT_TRUE(service->enCours());
    // The deadline turns a job that does not end into a failed count instead of an endless wait.
    // The steady clock is not moved by changes of the system time.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (fins.load() == 0 && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
    ASSERT_EQ(fins.load(), 1);
    const std::lock_guard<std::mutex> l(m);
    EXPECT_TRUE(fin.ok);
    // The gallery goes into a subfolder named after the title: "Essai" gives "essai" under
    // localDir.
    EXPECT_EQ(fin.dossier, dir.path() + QStringLiteral("/essai"));
    EXPECT_TRUE(QFileInfo::exists(fin.dossier + QStringLiteral("/index.html")));
    EXPECT_EQ(phases, (QStringList{QStringLiteral("Rendu"), QStringLiteral("Écriture")}));
}

TEST(ServiceGalerieWeb, OptionsWithoutTheJobsEndAtOnce) {
    const std::shared_ptr<ServiceGalerieWeb> service = serviceGalerieWebProgramme();
    // A plain counter is enough because the end is expected before demarrer returns: nothing waits
    // between that call and the check. The phase callback is left empty on purpose, as there is no
    // step to report.
    int fins = 0;
    FinGalerieWeb fin;
    service->demarrer({}, OptionsGaleriePubliee{}, {}, [&](const FinGalerieWeb& f) {
        fin = f;
        ++fins;
    });
    EXPECT_EQ(fins, 1);
    EXPECT_FALSE(fin.ok);
    EXPECT_EQ(fin.erreurs.size(), 1);
    EXPECT_FALSE(service->enCours());
}

}  // namespace
}  // namespace vantorel
