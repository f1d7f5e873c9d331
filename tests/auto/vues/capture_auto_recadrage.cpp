// The automatic crop's settings, the photo picker and the review by mood as
// the user sees them, for proofs under Xvfb:
//   arl_capture_auto_recadrage <reglages|selecteur|ambiances> <png>
// Settings in a temporary folder, never the user's; the review reads the
// test photos.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include "auto/vues/relecture_ambiances.h"
#include "auto/vues/reglages_recadrage_widget.h"
#include "auto/vues/selecteur_photos.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/style_demarrage.h"

using namespace vantorel;

// Builds the widget named by the first argument, shows it, lets it settle and saves a grab of it
// to the path in the second. Each branch leaves its widget in one shared pointer, so the closing
// lines serve all three views. A word other than reglages or selecteur leads to the review. The
// exit code is 2 for missing arguments, 1 when the review's analysis does not end in time or the
// picture cannot be saved, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: arl_capture_auto_recadrage <reglages|selecteur|ambiances> <png>\n");
        return 2;
    }
    const QString vue = QString::fromUtf8(argv[1]);
    QTemporaryDir reglages;
    // Test mode and the settings path come before the application and the widgets, since QSettings
    // objects built earlier would not follow the new path.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    theme::appliquerStyleApplication(&app, 1, true);

    // Declared after the application, so the widget is destroyed before it, as Qt requires.
    std::unique_ptr<QWidget> w;
    if (vue == QLatin1String("reglages")) {
        recadrageauto::Reglages r;
        r.format = recadrageauto::Format::Perso;
        auto* reglagesWidget = new ReglagesRecadrageWidget(r, nullptr);
        reglagesWidget->resize(360, 560);
        w.reset(reglagesWidget);
        w->show();
        for (auto* s : w->findChildren<CollapsibleSection*>()) {
            s->setExpandedSansPersister(true);
            s->poserContenuImmediatement();
        }
    } else if (vue == QLatin1String("selecteur")) {
        w.reset(AutoSelecteurPhotos::demo());
        w->show();
        if (auto* f = w->findChild<QPushButton*>(QStringLiteral("autoSelecteurFiltres"))) f->setChecked(true);
    } else {
        const QDir jpeg(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
        std::vector<PhotoRecord> photos;
        qint64 id = 1;
        for (const QString& n : jpeg.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name)) {
            PhotoRecord p;
            p.id = id++;
            p.file_path = SharedText(jpeg.absoluteFilePath(n).toStdString());
            photos.push_back(p);
        }
        PhotoRecord dng;
        // The loop leaves id one past the last JPEG: after three JPEGs numbered 1 to 3, the DNG
        // gets 4.
        dng.id = id;
        dng.file_path = SharedText(ARL_TESTDATA_DIR "/raw/colorchart.dng");
        photos.push_back(dng);
        w = std::make_unique<RelectureAutoDialog>(photos, nullptr);
        w->show();
        // Polls while running the event loop; an unset property reads as false, so the wait goes
        // on.
        if (!QTest::qWaitFor([&] { return w->property("analyseTerminee").toBool(); }, 120000)) return 1;
        auto* image = w->findChild<QWidget*>(QStringLiteral("autoAmbianceImage"));
        QTest::qWaitFor([&] { return image->property("imagePrete").toBool(); }, 60000);
    }
    QCoreApplication::processEvents();
    return w->grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
}
