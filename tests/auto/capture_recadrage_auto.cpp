// Screenshots of one photo in the develop view before and after an
// automatic 1:1 crop of its catalogue record (a batch of one photo, no face
// model: the frame follows the sharp area). Whole-screen grabs.
// Usage: arl_capture_recadrage_auto <folder> <photo>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

#include "auto/recadrage_auto_lot.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace capture_recadrage_auto {

// Runs the event loop until fini() holds or ms have passed.
bool attendre(const std::function<bool()>& fini, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return fini();
}

bool enregistrer(const QString& sortie) {
    const QPixmap image = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = image.save(sortie, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
    return ok;
}

// Shows the photo as the catalogue holds it now and grabs the screen once
// its render is on display.
bool montrer(const std::shared_ptr<vantorel::Catalog>& c, qint64 id, const QString& sortie) {
    vantorel::DevelopView vue;
    vue.resize(QGuiApplication::primaryScreen()->size());
    vue.move(0, 0);
    vue.show();
    vue.setCatalog(c);
    vue.setPhoto(*c->photoById(id));
    const bool pret =
        attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000);
    // The last render's fade on the canvas.
    attendre([] { return false; }, 1500);
    return pret && enregistrer(sortie);
}

}  // namespace capture_recadrage_auto

int main(int argc, char** argv) {
    using namespace capture_recadrage_auto;
    if (argc != 3) {
        std::fprintf(stderr, "usage : %s <dossier> <photo>\n", argv[0]);
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("recadrage-auto"));
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dossier);
    vantorel::theme::appliquerStyleApplication(&app, 0, false);
    vantorel::theme::rafraichirApparence(true);

    QTemporaryDir travail;
    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(travail.filePath("c.vtcat").toStdString());
    if (!c) return 1;
    vantorel::PhotoRecord r;
    r.file_path = argv[2];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[2])).fileName().toStdString();
    const auto id = c->addPhoto(r);
    if (!id) return 1;

    bool ok = montrer(c, *id, dossier + QStringLiteral("/avant.png"));

    vantorel::recadrageauto::Reglages carre;
    carre.format = vantorel::recadrageauto::Format::F1x1;
    vantorel::recadrageauto::RecadrageAutoLot lot(c, {*id}, carre);
    lot.executer();
    const auto& b = lot.bilan();
    std::fprintf(stderr, "recadrees %d, laissees %d, echecs %d ; %s\n", b.recadrees, b.laissees, b.echecs,
                 qPrintable(b.messageVisages));
    vantorel::engine::DevelopParams p;
    if (vantorel::engine::fromJson(c->photoById(*id)->develop_params.str(), &p, nullptr))
        std::fprintf(stderr, "cadre %.4f %.4f %.4f %.4f\n", p.geometry.cropLeft, p.geometry.cropTop,
                     p.geometry.cropRight, p.geometry.cropBottom);
    ok &= b.recadrees == 1 && montrer(c, *id, dossier + QStringLiteral("/apres.png"));
    return ok ? 0 : 1;
}
