// A contact sheet of the thumbnails the loader makes for a folder of photos
// (the shared test material by default): each photo's rendered thumbnail
// with its quick preview (embedded or read straight) in the corner, else the
// quick preview alone, else its failure, in one PNG to look at.
//   arl_planche_vignettes [folder] [out.png]

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

#include "ui/library/thumbnail_loader.h"

namespace {

// One entry per photo. Its index in the sorted list is also the id given to the loader, so each
// signal handler finds its entry directly. Only a final thumbnail or a failure sets fini; a quick
// preview or a refusal reason fills its field and leaves the entry pending.
struct Case {
    QString chemin;
    QImage vignette;
    QImage apercu;
    int echec = 0;
    QString raison;
    bool fini = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QGuiApplication, which picks its platform plugin when constructed.
    // With offscreen the tool needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dossier = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ARL_TESTDATA_DIR);
    const QString sortie = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("planche-vignettes.png");
    const QStringList extensions = {"jpg", "jpeg", "heic", "png", "tif", "tiff", "dng", "crw", "cr2", "cr3",
                                    "nef", "arw", "raf", "rw2", "orf", "pef", "kdc", "mrw", "iiq", "x3f", "gpr"};
    std::vector<Case> cases;
    QDirIterator it(dossier, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The suffix is lowered first, so IMG.JPG matches "jpg". Anything below a folder named
        // hostile is left out.
        if (extensions.contains(QFileInfo(f).suffix().toLower()) && !f.contains(QStringLiteral("/hostile/")))
            cases.push_back(Case{f, QImage(), QImage(), 0, QString(), false});
    }
    // QDirIterator promises no order, so sorting keeps the sheet stable between runs. It must
    // happen before the requests: from then on indices serve as ids, and the list must not be
    // reordered or resized.
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.chemin < b.chemin; });
    if (cases.empty()) {
        std::fprintf(stderr, "aucune photo sous %s\n", qPrintable(dossier));
        return 1;
    }

    constexpr int kTaille = 240;
    // A new temporary directory for each run, removed at exit. Declared before the loader, it is
    // destroyed after it.
    QTemporaryDir cache;
    vantorel::ThumbnailLoader chargeur(nullptr, 3, cache.path());
    QObject::connect(&chargeur, &vantorel::ThumbnailLoader::thumbnailReadyVersionnee,
                     [&](qint64 id, const QImage& image, quint64 hash, quint64, int) {
                         // The top bit of the hash marks a provisional image. It is dropped
                         // without setting fini, so the wait goes on for the final one.
                         if (hash >> 63) return;  // provisional
                         cases[size_t(id)].vignette = image;
                         cases[size_t(id)].fini = true;
                     });
    QObject::connect(&chargeur, &vantorel::ThumbnailLoader::apercuRapide,
                     [&](qint64 id, const QImage& image, quint64, bool) { cases[size_t(id)].apercu = image; });
    QObject::connect(&chargeur, &vantorel::ThumbnailLoader::echecVignette, [&](qint64 id, int etat) {
        cases[size_t(id)].echec = etat;
        cases[size_t(id)].fini = true;
    });
    QObject::connect(&chargeur, &vantorel::ThumbnailLoader::renduRefuse,
                     [&](qint64 id, const QString& raison) { cases[size_t(id)].raison = raison; });
    QElapsedTimer chrono;
    chrono.start();
    for (size_t i = 0; i < cases.size(); ++i) {
        chargeur.demanderApercuRapide(qint64(i), cases[i].chemin, kTaille, 0, false);
        chargeur.request(qint64(i), cases[i].chemin, kTaille, QStringLiteral("{}"), nullptr);
    }
    // Signals queued for this thread are delivered only while events are processed, hence the
    // pumping. The wait ends once all entries are finished or after 120 seconds; a timeout is no
    // error, and the sheet is drawn with what has arrived.
    while (chrono.elapsed() < 120000 &&
           !std::all_of(cases.begin(), cases.end(), [](const Case& c) { return c.fini; }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One last pass for events still queued when the loop stopped, such as a preview behind the
    // last final result.
    QCoreApplication::processEvents();

    constexpr int kColonnes = 5, kCase = 270, kLegende = 44;
    // Rounds up so a partly filled row still gets its space: 11 photos give (11 + 4) / 5 = 3 rows.
    const int lignes = int(cases.size() + kColonnes - 1) / kColonnes;
    QImage planche(kColonnes * kCase, lignes * (kCase + kLegende), QImage::Format_RGB32);
    planche.fill(QColor(38, 38, 40));
    QPainter p(&planche);
    QFont police = p.font();
    police.setPixelSize(11);
    p.setFont(police);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Fills row by row: photo 7 is in column 2 of row 1, so x = 540 and y = 314.
        const int x = int(i % kColonnes) * kCase, y = int(i / kColonnes) * (kCase + kLegende);
        const QRect cadre(x + 15, y + 15, kTaille, kTaille);
        p.fillRect(cadre, QColor(52, 52, 56));
        const QImage& montree = !c.vignette.isNull() ? c.vignette : c.apercu;
        QString etat;
        if (!c.vignette.isNull())
            etat = QStringLiteral("vignette %1 x %2").arg(c.vignette.width()).arg(c.vignette.height());
        else if (!c.apercu.isNull())
            etat = QStringLiteral("aperçu intégré seul, échec %1").arg(c.echec);
        else
            etat = c.fini ? QStringLiteral("échec %1").arg(c.echec) : QStringLiteral("sans réponse");
        if (!montree.isNull()) {
            // Fits the longer side to the frame and also enlarges small images: 120 x 80 becomes
            // 240 x 160, then gets centred.
            const QSize s = montree.size().scaled(cadre.size(), Qt::KeepAspectRatio);
            p.drawImage(QRect(cadre.center().x() - s.width() / 2, cadre.center().y() - s.height() / 2, s.width(),
                              s.height()),
                        montree);
        }
        // The quick preview in the corner, to compare with the rendered thumbnail.
        if (!c.vignette.isNull() && !c.apercu.isNull()) {
            const QSize s = c.apercu.size().scaled(QSize(80, 80), Qt::KeepAspectRatio);
            const QRect coin(cadre.right() - s.width() - 2, cadre.bottom() - s.height() - 2, s.width(), s.height());
            // A pale border of 2 pixels sets the preview off from the thumbnail beneath it.
            p.fillRect(coin.adjusted(-2, -2, 2, 2), QColor(240, 240, 240));
            p.drawImage(coin, c.apercu);
        }
        p.setPen(QColor(225, 225, 225));
        const QString nom = QDir(dossier).relativeFilePath(c.chemin);
        // Eliding in the middle keeps both the leading folder and the end of the file name
        // readable.
        p.drawText(QRect(x + 8, y + kCase - 10, kCase - 16, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(nom, Qt::ElideMiddle, kCase - 16));
        // Green depends on the rendered thumbnail alone; a photo showing only its quick preview is
        // still captioned in orange.
        p.setPen(c.vignette.isNull() ? QColor(235, 150, 120) : QColor(150, 200, 150));
        // A refusal reason replaces the state text, even when a thumbnail is present.
        p.drawText(QRect(x + 8, y + kCase + 6, kCase - 16, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(c.raison.isEmpty() ? etat : c.raison, Qt::ElideRight, kCase - 16));
    }
    // The painter must release the image before it is saved.
    p.end();
    // Only an empty folder or a failed write gives exit code 1. Photos that failed show on the
    // sheet and still end in 0.
    if (!planche.save(sortie, "PNG")) return 1;
    std::printf("%zu photos en %lld ms -> %s\n", cases.size(), chrono.elapsed(), qPrintable(sortie));
    return 0;
}
