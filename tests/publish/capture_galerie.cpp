// The window's web-gallery job card while a run renders the camera JPEGs of
// the test material, on a real X server: the program's services, with the
// wizard's choice made by a service that fills the options (watermark, zip,
// originals, a local folder). Prints the gallery folder once the run ended.
//   arl_capture_galerie <work folder> <card.png>
#include "app/startup.h"
#include "catalog/catalog.h"
#include "publish/job/gallery_job.h"
#include "tests/support/capture_support.h"
#include "ui/library/library_model.h"
#include "ui/shell/main_window.h"
#include "ui/shell/service_galerie_web.h"
#include "ui/shell/services.h"
#include "ui/shell/widgets/pile_travaux.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QFileInfo>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <memory>
#include <mutex>

using namespace vantorel;

namespace {

// The program's service, with fixed options instead of the wizard; the
// phase reached and the end kept for the capture.
class ServiceRempli final : public ServiceGalerieWeb {
public:
    ServiceRempli(std::shared_ptr<ServiceGalerieWeb> reel, GalleryJob::Options options)
        : reel_(std::move(reel)), options_(std::move(options)) {}
    std::optional<OptionsGaleriePubliee> choisirOptions(const QList<PhotoRecord>&, Catalog* catalogue, QWidget*) override {
        OptionsGaleriePubliee o;
        options_.catalog = catalogue;
        o.titre = options_.config.title;
        o.slug = options_.config.slug;
        o.grandCote = options_.largeEdge;
        o.configuration = options_;
        return o;
    }
    void demarrer(const QList<PhotoRecord>& photos, const OptionsGaleriePubliee& options, Progression progression,
                  Fin fin) override {
        reel_->demarrer(photos, options,
                        [this, progression](const QString& phase, int fait, int total) {
                            {
                                const std::lock_guard<std::mutex> g(m_);
                                phase_ = phase;
                                fait_ = fait;
                            }
                            if (progression) progression(phase, fait, total);
                        },
                        [this, fin](const FinGalerieWeb& f) {
                            {
                                const std::lock_guard<std::mutex> g(m_);
                                fin_ = f;
                                fini_ = true;
                            }
                            if (fin) fin(f);
                        });
    }
    void annuler() override { reel_->annuler(); }
    bool enCours() const override { return reel_->enCours(); }
    bool atteint(const QString& phase, int fait) {
        const std::lock_guard<std::mutex> g(m_);
        return phase_ == phase && fait_ >= fait;
    }
    std::optional<FinGalerieWeb> fin() {
        const std::lock_guard<std::mutex> g(m_);
        return fini_ ? std::optional<FinGalerieWeb>(fin_) : std::nullopt;
    }

private:
    std::shared_ptr<ServiceGalerieWeb> reel_;
    GalleryJob::Options options_;
    std::mutex m_;
    QString phase_;
    int fait_ = 0;
    bool fini_ = false;
    FinGalerieWeb fin_;
};

// Runs the event loop until `etat` holds; false at the deadline.
template <typename F>
bool attendre(F&& etat, int secondes) {
    const QDeadlineTimer limite(secondes * 1000);
    while (!etat()) {
        if (limite.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    if (!arl_capture::preparer(argc, 3, "arl_capture_galerie <work folder> <card.png>", reglages)) return 2;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    const QDir travail(QString::fromLocal8Bit(argv[1]));
    const QString sortie = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(travail.path());

    const QString chemin = travail.filePath(QStringLiteral("galerie.arl"));
    QFile::remove(chemin);
    int photos = 0;
    {
        std::unique_ptr<Catalog> c = Catalog::open(chemin.toStdString());
        if (!c) return 1;
        for (const QFileInfo& f : QDir(QStringLiteral(ARL_TESTDATA_DIR "/jpeg")).entryInfoList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name)) {
            PhotoRecord p;
            p.file_path = QFile::encodeName(f.absoluteFilePath()).toStdString();
            p.file_name = f.fileName().toStdString();
            p.ext = "jpg";
            p.develop_params = std::string("{}");
            photos += c->addPhoto(p).has_value() ? 1 : 0;
        }
    }

    GalleryJob::Options o;
    o.config.title = QStringLiteral("Mariage Léa");
    o.config.downloadMode = 2;
    o.config.zipAll = true;
    o.config.watermarkEnabled = true;
    o.config.watermarkText = QStringLiteral("ÉPREUVE");
    o.config.watermarkSize = 60;
    o.config.watermarkOpacity = 80;
    o.largeEdge = 2048;
    o.localDir = travail.filePath(QStringLiteral("galeries"));
    Services services = demarrage::servicesDuProgramme();
    auto service = std::make_shared<ServiceRempli>(services.galerieWeb, o);
    services.galerieWeb = service;

    MainWindow f(services);
    f.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 40, -40, -40));
    f.appliquerApparence();
    f.show();
    if (!f.openCatalogPath(chemin)) return 1;
    if (!attendre([&] { return f.modele() != nullptr && f.modele()->rowCount() == photos; }, 60)) {
        std::fprintf(stderr, "the grid did not list the %d photos\n", photos);
        return 1;
    }
    QAction* entree = nullptr;
    for (QAction* a : f.menuBar()->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Galerie web…")) entree = a;
    if (entree == nullptr || !entree->isEnabled()) return 1;
    entree->trigger();
    // Once the first photo is rendered, the gallery job's card opened and
    // shown, past its fade.
    if (!attendre([&] { return service->atteint(QStringLiteral("Rendu"), 1); }, 300)) return 1;
    const QList<PileTravaux*> piles = f.findChildren<PileTravaux*>();
    if (piles.isEmpty()) return 1;
    PileTravaux* pile = piles.front();
    pile->ouvrirInterne(3, true);
    if (!attendre([&] { return pile->ouvert() == 3 && pile->carte() != nullptr && pile->carte()->isVisible(); }, 10))
        return 1;
    QElapsedTimer fondu;
    fondu.start();
    attendre([&] { return fondu.elapsed() > 400; }, 5);
    const QPixmap image = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = image.save(sortie, "PNG");
    std::printf("%s %s\n", ok ? "capture" : "ECHEC", qPrintable(sortie));
    if (!attendre([&] { return service->fin().has_value(); }, 600)) return 1;
    const FinGalerieWeb fin = *service->fin();
    std::printf("fin %s, dossier %s\n", fin.ok ? "ok" : "en échec", qPrintable(fin.dossier));
    for (const QString& e : fin.erreurs) std::printf("  %s\n", qPrintable(e));
    return ok && fin.ok ? 0 : 1;
}
