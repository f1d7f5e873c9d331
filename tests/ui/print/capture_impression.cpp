// The print dialog on the camera JPEGs in each layout (1 photo per page,
// 2 x 2, contact sheet, free) and its progress dialog during a PDF job, saved
// as PNG: arl_capture_impression <out folder>. Run under a display (Xvfb)
// for the whole-screen picture of the progress.

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "ui/print/options_impression.h"
#include "ui/print/print_dialog.h"
#include "ui/print/print_layout_preview.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/theme.h"
#include "tests/support/attente_evenements.h"

using namespace vantorel;

namespace {

// Runs the event loop until the state holds or the deadline passes.
bool attendre(const std::function<bool()>& etat, int ms) {
    // The state is tested before the clock, so a state that already holds returns at once without
    // running the event loop. The last call after the loop decides the result, so a state reached
    // during the final 10 ms wait still counts.
    const QDeadlineTimer fin(ms);
    while (!etat() && !fin.hasExpired()) QTest::qWait(10);
    return etat();
}

}  // namespace

// Returns 2 without an output folder and 1 when the set-up or a wait the pictures depend on fails.
// A view that is late or a PNG that cannot be written sets `code` to 1 and the remaining pictures
// are still taken.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString sortie = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir brouillon;
    if (!brouillon.isValid()) return 1;
    // The settings go to the scratch folder before the dialog is constructed, so the user's own
    // print settings neither shape the pictures nor get changed.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, brouillon.path());
    theme::poserTheme(1);

    const QDir dossier(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    QList<PhotoRecord> photos;
    const QStringList noms = dossier.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    if (noms.isEmpty()) return 1;
    for (int i = 0; i < 8; ++i) {
        // The modulo repeats the files when the folder holds fewer than eight: with three, photo 3
        // takes file 0 again. The ids still run from 1 to 8 without duplicates.
        const QString chemin = dossier.filePath(noms[i % noms.size()]);
        PhotoRecord p;
        p.id = i + 1;
        p.file_path = SharedText(chemin.toStdString());
        p.file_name = SharedText(noms[i % noms.size()].toStdString());
        p.ext = SharedText("jpg");
        photos.append(p);
    }

    int code = 0;
    PrintDialog d;
    d.printerCombo->setCurrentIndex(d.printerCombo->count() - 1);  // "PDF (fichier)"
    d.dpiCombo->setCurrentIndex(0);
    d.resize(1100, 820);
    d.setPhotos(photos);
    d.show();
    if (!QTest::qWaitForWindowExposed(&d)) return 1;
    struct Vue {
        print::PageLayoutMode mode;
        const char* nom;
        int images;
    };
    // `images` is the thumbnail count that marks a layout as loaded: 1, 4, then 8 because there
    // are only eight photos. The free layout leaves it unused and waits on its strip.
    for (const Vue& v : {Vue{print::OnePerPage, "une-par-page", 1}, Vue{print::TwoByTwo, "deux-par-deux", 4},
                         Vue{print::ContactSheet, "planche-contact", 8}, Vue{print::Free, "libre", 0}}) {
        d.selectLayoutMode(v.mode);
        bool pret = false;
        if (v.mode == print::Free) {
            d.applyTemplateNamed(QStringLiteral("Une grande et deux petites"));
            // The count is tested first, because item(7) would be null in a shorter strip.
            pret = attendre([&] { return d.freeStrip->count() == 8 && !d.freeStrip->item(7)->icon().isNull(); },
                            120000);
        } else {
            pret = attendre([&] { return d.preview->thumbnails.size() == v.images && d.previewWait->isHidden(); },
                            120000);
        }
        if (!pret) code = 1;
        if (!d.grab().save(sortie + QStringLiteral("/dialogue-%1.png").arg(QLatin1String(v.nom)))) code = 1;
    }

    // The progress of a PDF job of the eight photos, one per page.
    d.selectLayoutMode(print::OnePerPage);
    attendre([&] { return d.previewWait->isHidden(); }, 120000);
    QString fin;
    // The job's closing message lands in `fin`; its being non-empty is how the end of the job is
    // recognised further down.
    d.showMessage = [&fin](const QString& texte, bool) { fin = texte; };
    d.askPdfPath = [&brouillon](const QString&) { return QDir(brouillon.path()).filePath(QStringLiteral("epreuve.pdf")); };
    d.pdfButton->click();
    QProgressDialog* progression = d.progressDialog;
    if (progression == nullptr) return 1;
    // The dialog pointer is tested before `progression` is read, since a finished job leaves it
    // null. A job that ends before its value reaches 2 has no progress left to picture, hence the
    // exit with 1.
    if (!attendre([&] { return d.progressDialog == nullptr || progression->value() >= 2; }, 120000) ||
        d.progressDialog == nullptr)
        return 1;
    attendre([&] { return progression->isVisible(); }, 5000);
    if (!progression->grab().save(sortie + QStringLiteral("/progression.png"))) code = 1;
    if (QScreen* ecran = QGuiApplication::primaryScreen())
        if (!ecran->grabWindow(0).save(sortie + QStringLiteral("/progression-ecran.png"))) code = 1;
    if (!attendre([&] { return !fin.isEmpty(); }, 300000)) code = 1;
    std::printf("%s\n", qPrintable(fin));
    return code;
}
