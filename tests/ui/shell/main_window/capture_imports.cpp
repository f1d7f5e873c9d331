// Screenshot of an import on a real X server, driven by a scripted worker:
// "carte" shows the running import's job card with its counts and its error
// banner; "fermeture" the question asked when the
// window closes during the import.
//   arl_capture_imports <catalogue> <carte|fermeture> <png> [mode]
#include "catalog/catalog.h"
#include "ui/library/library_model.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/service_import.h"
#include "ui/shell/services.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/pile_travaux.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

// Shared between main and the scripted worker: while it is false, run() stays parked after its
// reports; once true, run() goes on to finished. main lowers it again before the second import,
// which would otherwise end at once. It is atomic so that a worker thread can poll it while the
// GUI thread writes it.
std::atomic<bool> gLibere{false};

// 240 files: reports its counts and a few problems, then waits.
class TravailleurCapture : public vantorel::ImportWorker {
public:
    // The base class gets a null first argument and default options because run() reads neither.
    explicit TravailleurCapture(bool erreurs) : ImportWorker(nullptr, vantorel::ImportOptions{}), erreurs_(erreurs) {}
    void run() override {
        emit progress(0, 240);
        // The figures agree with each other: 87 + 12 = 99, the progress reported next out of 240.
        // The third count is 4 when problems are asked for, one for each message sent below.
        emit comptesValides(87, 12, erreurs_ ? 4 : 0);
        emit progress(99, 240);
        if (erreurs_)
            emit importErrors({QStringLiteral("DSC_0412.NEF : lecture impossible (fichier tronqué)"),
                               QStringLiteral("DSC_0413.NEF : somme SHA-256 différente après copie"),
                               QStringLiteral("IMG_2231.CR3 : format non pris en charge"),
                               QStringLiteral("IMG_2232.CR3 : format non pris en charge")});
        while (!gLibere.load() && !annulationDemandee.load()) QThread::msleep(5);
        // Reached after a release and after a cancellation alike, with the same counts. The loop
        // above looks at both flags about every 5 ms.
        emit finished(87, 12, 240);
    }

private:
    bool erreurs_;
};

class ImportCapture : public vantorel::ServiceImport {
public:
    int runs = 0;
    vantorel::ImportWorker* creerTravailleur(std::shared_ptr<vantorel::Catalog>, const vantorel::ImportOptions&) override {
        // The post-increment makes only the second worker report problems: the first call compares
        // 0 with 1, the second 1 with 1, a third would compare 2 with 1.
        return new TravailleurCapture(runs++ == 1);
    }
    vantorel::ReglagesNouveauxImports reglagesNouveauxImports() override { return {}; }
    bool demander(QWidget*, const std::shared_ptr<vantorel::Catalog>&, vantorel::ImportRequest*) override { return false; }
};

void patienter(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: arl_capture_imports <catalogue> <carte|fermeture> <png> [mode]\n");
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    if (argc == 5)
        vantorel::theme::enregistrerModeApparence(vantorel::theme::modeDepuisNom(QString::fromLocal8Bit(argv[4])));
    vantorel::Services services;
    services.import = std::make_shared<ImportCapture>();
    const QString png = QString::fromLocal8Bit(argv[3]);
    auto* f = new vantorel::MainWindow(services);
    f->setGeometry(0, 0, 1400, 900);
    f->appliquerApparence();
    f->show();
    if (!f->openCatalogPath(QString::fromLocal8Bit(argv[1]))) return 1;
    patienter(3000);

    // A first run ends; a second one reports problems and runs on.
    vantorel::ImportOptions o;
    o.sourceFolder = QStringLiteral("/media/carte/DCIM");
    f->espaceImports().runImport(o);
    patienter(600);
    // The parked worker sees the flag at its next poll. The 600 ms that follow leave it time to
    // finish before the flag drops; lowered too early, the release could be missed.
    gLibere = true;
    patienter(600);
    gLibere = false;
    o.sourceFolder = QStringLiteral("/media/carte/DCIM/101NIKON");
    f->espaceImports().runImport(o);
    patienter(800);
    const auto saisir = [&] { return f->screen()->grabWindow(0, 0, 0, 1400, 900).save(png); };
    bool ecrite = false;
    if (QString::fromLocal8Bit(argv[2]) == QLatin1String("fermeture")) {
        // Armed before close(), because the question runs its own event loop and close() returns
        // only once it is answered. Closing the box from here hands control back.
        QTimer::singleShot(800, [&] {
            ecrite = saisir();
            if (QWidget* boite = QApplication::activeModalWidget()) boite->close();
        });
        f->close();
    } else {
        if (vantorel::PileTravaux* pile = f->pileDesTravaux()) pile->ouvrirInterne(1, true);
        patienter(800);
        ecrite = saisir();
    }
    // Lets the second worker leave its loop, and its last signals be handled, before the window is
    // deleted.
    gLibere = true;
    patienter(300);
    delete f;
    return ecrite ? 0 : 1;
}
