// A screenshot of the slideshow editor opened on the camera JPEGs of the
// test material, with its previews rendered by the print render, and the
// slideshow exported as a video beside it (optionally with a soundtrack):
//   arl_capture_diaporama <folder> [soundtrack]
// writes <folder>/editeur.png and <folder>/diaporama.mp4.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <cstdio>

#include "tests/support/capture_support.h"
#include "ui/diaporama/diaporama_dialog.h"
#include "ui/shell/widgets/attente_ronde.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTemporaryDir reglages;
    // A wrong command line or a failed preparation returns 2, a failed export returns 1.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: arl_capture_diaporama <folder> [soundtrack]\n");
        return 2;
    }
    if (!arl_capture::preparer(2, 2, "arl_capture_diaporama <folder> [soundtrack]", reglages)) return 2;
    const QString sortie = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(sortie);

    QList<vantorel::PhotoRecord> photos;
    const QDir jpeg(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    std::int64_t id = 0;
    // Sorting by name gives the same views and the same ids, counted from 1, on every run over the
    // same folder.
    for (const QFileInfo& f : jpeg.entryInfoList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name)) {
        vantorel::PhotoRecord r;
        r.id = ++id;
        r.file_path = f.absoluteFilePath().toStdString();
        r.file_name = f.fileName().toStdString();
        r.ext = f.suffix().toLower().toStdString();
        r.file_size = f.size();
        photos.append(r);
    }
    vantorel::DiaporamaDialog d;
    d.setContexte(QStringLiteral("/Photos/Démonstration.vtcat"), photos);
    if (argc == 3) d.choisirAudio(QString::fromLocal8Bit(argv[2]));
    // Rows count from 0, so this is the second view and the "next" preview is the third photo.
    d.choisirVue(1);
    d.show();
    auto* attente = d.findChild<vantorel::AttenteRonde*>(QStringLiteral("diaporamaAttenteApercu"));
    auto* suivant = d.findChild<QLabel*>(QStringLiteral("diaporamaApercuSuivant"));
    // The previews count as ready once the waiting ring is hidden and the next view's pixel at
    // (124, 69) is not black. The third photo must therefore exist and not be black there, or the
    // wait lasts the full minute.
    const auto pret = [&] {
        const QPixmap p = suivant->pixmap();
        return !attente->isVisible() && !p.isNull() && (p.toImage().pixel(124, 69) & 0xFFFFFF) != 0;
    };
    QDeadlineTimer echeance(60000);
    while (!pret() && !echeance.hasExpired()) QTest::qWait(20);
    // A timeout is reported but does not stop the run: the screenshot is taken as it stands and
    // the export still follows.
    if (!pret()) std::fprintf(stderr, "previews not ready\n");
    d.grab().save(QDir(sortie).filePath(QStringLiteral("editeur.png")));

    const QString video = QDir(sortie).filePath(QStringLiteral("diaporama.mp4"));
    const bool ok = d.exporterVideoVers(video);
    // On success the export's checks are printed one per line, on failure its message.
    std::printf("%s\n", (ok ? d.dernierExport().controles.join(QLatin1Char('\n')) : d.dernierExport().message).toUtf8().constData());
    return ok ? 0 : 1;
}
