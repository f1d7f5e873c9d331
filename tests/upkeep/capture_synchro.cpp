// Screenshot of the window's status line after a sync between two
// catalogues on one folder, on a real X server: catalogue A rates a photo
// and syncs through the program's engine; catalogue B (the same photos,
// kept elsewhere) syncs and shows the rating. Each catalogue stands for a
// machine of its own: its own data folder, so its own identity. Prints the
// status lines.
//   arl_capture_synchro <folder> <png>
#include "app/service_synchro_programme.h"
#include "catalog/catalog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Joins the text of each label named statusMessage, anywhere in the window; empty when there is
// none. Callers search the result for a phrase, so the separator does no harm.
QString ligneEtat(vantorel::MainWindow& f) {
    QStringList textes;
    for (QLabel* l : f.findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("statusMessage")) textes << l->text();
    return textes.join(QLatin1Char('|'));
}

// Runs the event loop until the condition holds. The condition is tested before the clock, so one
// that already holds succeeds even with a limit of 0; a slow event handler can overrun the limit.
bool attendre(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fait()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Both catalogues get the same names, sizes (4000 to 4002) and capture times; only the folder
// differs, so the sync cannot match the photos by path. No image files are written at those paths.
bool faireCatalogue(const QString& chemin, const QString& dossierPhotos) {
    std::string erreur;
    auto cat = vantorel::Catalog::open(chemin.toStdString(), &erreur);
    if (!cat) return false;
    for (int i = 0; i < 3; ++i) {
        vantorel::PhotoRecord r;
        r.file_name = "IMG_" + std::to_string(i) + ".jpg";
        r.file_path = dossierPhotos.toStdString() + "/" + r.file_name.str();
        r.file_size = 4000 + i;
        r.captured_at = "2024-05-01T10:00:0" + std::to_string(i);
        if (!cat->addPhoto(r, &erreur)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: arl_capture_synchro <dossier> <png>\n");
        return 2;
    }
    const QString racine = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(racine + QStringLiteral("/partage"));
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    // The organisation name decides which file QSettings opens, so these values are written after
    // it is set, and before a window is built.
    QSettings().setValue(QStringLiteral("sync/dossier"), racine + QStringLiteral("/partage"));
    QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    const QString a = racine + QStringLiteral("/a.vtcat"), b = racine + QStringLiteral("/b.vtcat");
    if (!faireCatalogue(a, racine + QStringLiteral("/photos-a")) || !faireCatalogue(b, racine + QStringLiteral("/photos-b")))
        return 1;
    {
        // The rating given on machine A.
        std::string erreur;
        auto cat = vantorel::Catalog::open(a.toStdString(), &erreur);
        // The list is not empty, as three photos were just added. The final check looks at
        // IMG_0.jpg, so that photo must come first in this listing. The block's end releases the
        // catalogue before the window opens it.
        if (!cat || !cat->setRating(cat->listPhotos({}).front().id, 4)) return 1;
    }
    vantorel::Services services;
    services.synchro = vantorel::serviceSynchroProgramme();
    const QString fini = QStringLiteral("Synchronisation terminée");
    {
        // Set before the window exists, so that all it looks up in the data folder belongs to
        // machine A. The window is gone before the variable changes for machine B.
        qputenv("XDG_DATA_HOME", QFile::encodeName(racine + QStringLiteral("/machine-a")));
        vantorel::MainWindow f(services);
        f.setGeometry(0, 0, 1400, 900);
        f.show();
        if (!f.openCatalogPath(a)) return 1;
        f.espaceSynchro().syncCatalog();
        if (!attendre([&] { return ligneEtat(f).contains(fini); }, 30000)) return 1;
        std::printf("A : %s\n", ligneEtat(f).toUtf8().constData());
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(racine + QStringLiteral("/machine-b")));
    vantorel::MainWindow f(services);
    f.setGeometry(0, 0, 1400, 900);
    f.show();
    if (!f.openCatalogPath(b)) return 1;
    f.espaceSynchro().syncCatalog();
    if (!attendre([&] { return ligneEtat(f).contains(fini); }, 30000)) return 1;
    std::printf("B : %s\n", ligneEtat(f).toUtf8().constData());
    // Keeps the event loop turning for 1.5 s more, so that pending paints reach the screen before
    // it is grabbed.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Grabs the screen and not the widget: the area matches the geometry given above, and anything
    // lying over the window would appear too.
    const QPixmap image = f.screen()->grabWindow(0, 0, 0, 1400, 900);
    std::string erreur;
    auto lu = vantorel::Catalog::open(b.toStdString(), &erreur);
    // Stays at -1 when the photo is not found, which then fails the test for 4 below.
    int note = -1;
    for (const auto& p : lu->listPhotos({}))
        if (p.file_name.str() == "IMG_0.jpg") note = p.rating;
    std::printf("note de IMG_0.jpg dans B : %d\n", note);
    // Exit status 0 needs both the saved picture and the rating of 4 that came across from A.
    return image.save(QString::fromLocal8Bit(argv[2])) && note == 4 ? 0 : 1;
}
