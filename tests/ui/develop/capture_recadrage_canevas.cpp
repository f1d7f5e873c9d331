// Screenshots of the crop frame on a real photo under an X server: an inside
// drag held (the image following the pointer under the fixed frame), a
// corner drag held at 16:9, the straightening ruler being drawn, and the
// result of the automatic straightening. Whole-screen grabs.
// Usage: arl_capture_recadrage_canevas <folder> <photo>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

bool attendre(const std::function<bool()>& fini, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return fini();
}

void laisser(int ms) { attendre([] { return false; }, ms); }

bool enregistrer(const QString& sortie) {
    const QPixmap image = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = image.save(sortie, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
    return ok;
}

void souris(QWidget* w, QEvent::Type type, QPointF pos) {
    const Qt::MouseButtons boutons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton bouton = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), bouton, boutons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press at a, moves to b in steps, held.
void tirer(QWidget* w, QPointF a, QPointF b) {
    souris(w, QEvent::MouseButtonPress, a);
    for (int i = 1; i <= 8; ++i) {
        souris(w, QEvent::MouseMove, a + (b - a) * (i / 8.0));
        laisser(15);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage : %s <dossier> <photo> [<marque> <boîtier> <objectif>]\n", argv[0]);
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("recadrage"));
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dossier);
    vantorel::theme::appliquerStyleApplication(&app, 0, false);
    vantorel::theme::rafraichirApparence(true);

    QTemporaryDir travail;
    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(travail.filePath("c.vtcat").toStdString());
    vantorel::PhotoRecord r;
    r.file_path = argv[2];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[2])).fileName().toStdString();
    // The camera and lens the import would read from the file, for the optics line.
    if (argc == 6) {
        r.camera_make = argv[3];
        r.camera_model = argv[4];
        r.lens = argv[5];
    }
    const auto id = c->addPhoto(r);
    if (!id) return 1;

    vantorel::DevelopView vue;
    vue.resize(QGuiApplication::primaryScreen()->size());
    vue.move(0, 0);
    vue.show();
    vue.setCatalog(c);
    vue.setPhoto(*c->photoById(*id));
    attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000);
    laisser(800);
    vue.onToolRailSelected(QStringLiteral("crop"));
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 60000);
    laisser(1500);
    bool ok = true;
    const QString prefixe = dossier + QLatin1Char('/');

    // A frame inside the photo, then the image dragged 120 px right and 40 px up under it.
    auto& g = vue.outil<vantorel::OutilRecadrage>().brouillon();
    g.cropLeft = 0.25;
    g.cropTop = 0.2;
    g.cropRight = 0.75;
    g.cropBottom = 0.8;
    vue.outil<vantorel::OutilRecadrage>().validerGesteGeometrie(QStringLiteral("Recadrage"));
    vue.update();
    laisser(300);
    const QPointF centre = vue.outil<vantorel::OutilRecadrage>().cropRectOnScreen().center();
    tirer(&vue, centre, centre + QPointF(120, -40));
    laisser(400);
    ok &= enregistrer(prefixe + QStringLiteral("glisser-interieur.png"));
    souris(&vue, QEvent::MouseButtonRelease, centre + QPointF(120, -40));
    laisser(300);

    // "16:9", then the bottom-right corner pulled in, held.
    vue.outil<vantorel::OutilRecadrage>().page().comboRapport->setCurrentIndex(3);
    emit vue.outil<vantorel::OutilRecadrage>().page().comboRapport->activated(3);
    laisser(300);
    const QPointF coin = vue.outil<vantorel::OutilRecadrage>().cropRectOnScreen().bottomRight();
    tirer(&vue, coin, coin - QPointF(260, 60));
    laisser(400);
    ok &= enregistrer(prefixe + QStringLiteral("coin-16-9.png"));
    souris(&vue, QEvent::MouseButtonRelease, coin - QPointF(260, 60));
    laisser(300);

    // The ruler along a line, held before its release.
    vue.outil<vantorel::OutilRecadrage>().page().boutonRedresser->click();
    const QRectF f = vue.outil<vantorel::OutilRecadrage>().cropRectOnScreen();
    const QPointF a(f.left() + 40, f.center().y() + 30), b(f.right() - 40, f.center().y() - 20);
    tirer(&vue, a, b);
    laisser(400);
    ok &= enregistrer(prefixe + QStringLiteral("regle.png"));
    souris(&vue, QEvent::MouseButtonRelease, b);
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 60000);
    laisser(2500);
    ok &= enregistrer(prefixe + QStringLiteral("regle-appliquee.png"));

    // "Auto" straightening on the page.
    if (auto* bouton = vue.findChild<QPushButton*>(QStringLiteral("cropDesinclinerAuto"))) {
        bouton->click();
        attendre([&] { return bouton->isEnabled(); }, 60000);
        attendre([&] { return !vue.scheduler().apercuEnCours(); }, 60000);
        laisser(2500);
        ok &= enregistrer(prefixe + QStringLiteral("desincliner.png"));
    }

    // The optics line under the lens corrections, once its lookup has answered.
    if (argc == 6) {
        vue.onToolRailSelected(QStringLiteral("edit"));
        if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QStringLiteral("section-edition-optique")))
            s->setExpanded(true);
        laisser(2500);
        if (QLabel* ligne = vue.panneauEdition().optique.infoOptique)
            std::fprintf(stderr, "optique : %s\n", qPrintable(ligne->text()));
        ok &= enregistrer(prefixe + QStringLiteral("optique.png"));
    }
    return ok ? 0 : 1;
}
