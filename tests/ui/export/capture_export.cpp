// The export dialog as the user sees it, for proofs under Xvfb:
//   arl_capture_export <simple|multiple|dimension|filigrane> <classique|sombre> <png>
// simple: single export of two photos with the proof of the first; multiple:
// several versions with two recipes checked; dimension: the size section
// with the upscale model's note; filigrane: the watermark and frame section.
// Settings in a temporary folder, never the user's.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdio>

#include "ui/export/export_dialog.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

namespace {

// Unlike a made-up record, this one must point to a real file, because the dialog renders its
// proof from it.
PhotoRecord photoCapture(const char* relatif, int id) {
    PhotoRecord p;
    p.id = id;
    const QString chemin = QStringLiteral(ARL_TESTDATA_DIR "/") + QString::fromLatin1(relatif);
    p.file_path = chemin.toStdString();
    p.file_name = QFileInfo(chemin).fileName().toStdString();
    p.ext = QFileInfo(chemin).suffix().toLower().toStdString();
    return p;
}

// Runs the event loop until the condition holds or the time is up. It does not say which of the
// two happened, so a caller that cares must check for itself.
void attendreCapture(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fait() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The section is looked up by its object name and used unchecked, so the name must match the
// dialog's.
void ouvrir(ExportDialog& d, const char* section) {
    d.findChild<CollapsibleSection*>(QString::fromLatin1(section))->setExpanded(true);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    // The format and folder are set before any QSettings object exists, since Qt does not apply a
    // new path to objects already created. The temporary folder is declared before the application
    // and so is removed after it is gone.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    app.setApplicationName(QStringLiteral("export"));
    // QApplication takes its own options, such as -platform, out of the list, so four entries
    // means the program name and the three arguments.
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage : arl_capture_export <simple|multiple|dimension|filigrane> <classique|sombre> <png>\n");
        return 2;
    }
    const QString genre = args[1];
    theme::mac::releverSysteme();
    int numero = 0;
    // "classique" keeps theme 0 and leaves the session mode alone; another name is turned into a
    // mode, and the mode into a theme number.
    if (args[2] != QLatin1String("classique")) {
        theme::detail::gModeSession = theme::modeDepuisNom(args[2]);
        numero = theme::themeDuMode(theme::detail::gModeSession);
    }
    theme::appliquerStyleApplication(&app, numero, false);
    // A default QSettings finds its file through the organization and application names set above.
    // The value is written before the dialog is built, so that it is there to be read.
    QSettings().setValue(QStringLiteral("export/destinationDir"), QStringLiteral("/home/ana/Images/Exports"));

    // Set before the dialog is constructed, so that the limit already applies when it is laid out.
    ExportDialog::poserHauteurMaximale(1000);
    ExportDialog d(2, nullptr);
    const std::vector<PhotoRecord> photos = {photoCapture("jpeg/Nikon_D90_DSC_0010.JPG", 1),
                                             photoCapture("raw/colorchart.dng", 2)};
    if (genre == QLatin1String("simple")) {
        d.selectionnerRecette(1);
        ouvrir(d, "exportSectionFichier");
        ouvrir(d, "exportSectionEpreuve");
    } else if (genre == QLatin1String("multiple")) {
        d.findChild<QCheckBox*>(QStringLiteral("exportMultiple"))->setChecked(true);
        auto* liste = d.findChild<QListWidget*>(QStringLiteral("exportRecettes"));
        // Rows count from 0, so these are the third and fourth recipes.
        for (int i : {2, 3}) liste->item(i)->setCheckState(Qt::Checked);
        d.findChild<QCheckBox*>(QStringLiteral("overwriteCheck"))->setChecked(true);
        ouvrir(d, "exportSectionEmplacement");
        ouvrir(d, "exportSectionNommage");
    } else if (genre == QLatin1String("dimension")) {
        auto* mode = d.findChild<QComboBox*>(QStringLiteral("resizeModeCombo"));
        // The mode is found by its stored value, not by its position, so reordering the list does
        // not change the capture.
        mode->setCurrentIndex(mode->findData(1));
        ouvrir(d, "exportSectionDimension");
        ouvrir(d, "exportSectionNettete");
    } else if (genre == QLatin1String("filigrane")) {
        d.findChild<QLineEdit*>(QStringLiteral("watermarkText"))->setText(QString::fromUtf8("© 2026 Ana Lune"));
        d.findChild<QSpinBox*>(QStringLiteral("borderWidth"))->setValue(24);
        ouvrir(d, "exportSectionFiligrane");
        ouvrir(d, "exportSectionMetadonnees");
    } else {
        // An unknown kind is noticed only here, after the dialog is built but before it is shown
        // or anything is written.
        std::fprintf(stderr, "genre inconnu : %s\n", qPrintable(genre));
        return 2;
    }
    d.setProofPhoto(photos.front());
    d.setSelectionPhotos(photos);
    d.show();
    auto* image = d.findChild<QLabel*>(QStringLiteral("proofImageLabel"));
    // Only this kind shows the proof, so only it waits for the render, for up to two minutes. If
    // the proof does not come, the capture is still taken.
    if (genre == QLatin1String("simple")) attendreCapture([&] { return !image->pixmap().isNull(); }, 120000);
    // The condition is never true: this simply runs the event loop for 600 ms, so that pending
    // layout and painting are done before the grab.
    attendreCapture([] { return false; }, 600);
    const QImage capture = d.grab().toImage();
    // The image format follows from the extension of the path. An empty grab or a failed write
    // returns 1, apart from the 2 used for wrong arguments.
    if (capture.isNull() || !capture.save(args[3])) {
        std::fprintf(stderr, "capture impossible : %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
