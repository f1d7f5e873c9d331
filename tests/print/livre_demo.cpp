// Writes a photo book to a PDF as the book editor exports it: the default
// 20-page "carre-20" book, the first two photos on the back and front
// covers under a title, then the pages alternating a full-bleed photo and
// two photos side by side, photos in turn, 3 mm of bleed with crop marks:
//   build/tests/print/arl_livre_demo sortie.pdf photo1.jpg photo2.jpg ...
// or, to measure, a 40-page book of one full-bleed 3000 x 2000 generated
// image per page at 300 dpi (time spent in the source and in the read-back
// printed):
//   build/tests/print/arl_livre_demo --mesure sortie.pdf
// or, to time the read-back check of any PDF:
//   build/tests/print/arl_livre_demo --relire fichier.pdf
// Then, to look at it: pdftoppm -r 40 -png sortie.pdf page

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "print/livre_gabarits.h"
#include "print/livre_pdf.h"
#include "tests/support/chemin_construction.h"

using namespace vantorel::print;

namespace {

// A 3000 x 2000 picture with texture, so that compression has work to do.
QImage imageMesure(int graine) {
    QImage image(3000, 2000, QImage::Format_RGB32);
    quint32 x = 2463534242u + quint32(graine);
    for (int y = 0; y < image.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int i = 0; i < image.width(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            ligne[i] = qRgb((i / 12 + graine * 30) & 255, (y / 8) & 255, int(x & 63) + 96);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--relire")) {
        QElapsedTimer t;
        t.start();
        LivreRelecturePdf lu;
        if (!livreRelirePdf(arguments[2], &lu)) return 1;
        std::printf("%d pages, %lld boxes, %lld ms, %lld bytes\n", lu.pages, qlonglong(lu.boites.size()),
                    t.elapsed(), QFileInfo(arguments[2]).size());
        return 0;
    }
    const bool mesure = arguments.size() > 1 && arguments[1] == QLatin1String("--mesure");
    if (mesure) arguments.removeAt(1);
    if (arguments.size() < (mesure ? 2 : 3)) {
        std::fprintf(stderr, "usage: arl_livre_demo sortie.pdf photo...\n       arl_livre_demo --mesure sortie.pdf\n");
        return 2;
    }
    QFontDatabase::addApplicationFont(vantorel::testsupport::cheminConstruitQt(ARL_POLICE_PRODUIT));

    LivreProjet p = livreNouveau(QStringLiteral("Livre sans titre"), QStringLiteral("carre-20"), mesure ? 40 : 20);
    QList<vantorel::PhotoRecord> photos;
    if (mesure) {
        for (int i = 0; i < 40; ++i) {
            vantorel::PhotoRecord r;
            r.id = i + 1;
            r.file_name = QStringLiteral("mesure-%1.png").arg(i + 1).toStdString();
            photos << r;
            p.photos << LivrePhoto{r.id, 0, {}, QString::fromStdString(r.file_name.str())};
        }
    } else {
        for (int i = 2; i < arguments.size(); ++i) {
            const QFileInfo info(arguments[i]);
            vantorel::PhotoRecord r;
            r.id = i - 1;
            r.file_path = info.absoluteFilePath().toStdString();
            r.file_name = info.fileName().toStdString();
            r.file_size = info.size();
            photos << r;
            p.photos << LivrePhoto{r.id, r.file_size, info.absoluteFilePath(), info.fileName()};
        }
        p.traits_de_coupe = true;
        p.couverture.cellules[0].photo = 0;
        p.couverture.cellules[1].photo = int(std::min<qsizetype>(1, photos.size() - 1));
        p.couverture.textes[0].texte = QStringLiteral("Ardelune Studio");
        p.couverture.textes[0].couleur = Qt::white;
    }
    const QList<LivreGabarit> gabarits = livreGabarits(p);
    const LivreGabarit& plein = gabarits[gabarits.size() - 4];
    const LivreGabarit& deux = gabarits[gabarits.size() - 3];
    int suivante = mesure ? 0 : 2;
    for (int n = 1; n <= p.pages.size(); ++n) {
        livreAppliquerGabarit(p, n, mesure || n % 2 == 1 ? plein : deux);
        for (FreeCell& c : p.pages[n - 1].cellules) c.photo = suivante++ % int(photos.size());
    }
    if (!mesure) p.pages[1].cellules[0].caption = QStringLiteral("Une légende sous la photo");

    qint64 rendu = 0;
    SourceImageImpression source;
    if (mesure)
        source = [&](const vantorel::PhotoRecord& r, int, QString*, const vantorel::CancelToken*) {
            QElapsedTimer t;
            t.start();
            QImage image = imageMesure(int(r.id));
            rendu += t.elapsed();
            return image;
        };
    QElapsedTimer total;
    total.start();
    const LivreResultatPdf r = livreExporterPdf(arguments[1], p, photos, {}, nullptr, source);
    const qint64 ecoule = total.elapsed();
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return 1;
    }
    if (!r.avertissements.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(r.avertissements));
    std::printf("%d pages: %s\n%s\n", r.pages, qPrintable(arguments[1]), qPrintable(r.tailles.join('\n')));
    if (mesure) {
        QElapsedTimer t;
        t.start();
        LivreRelecturePdf lu;
        livreRelirePdf(arguments[1], &lu);
        const qint64 relecture = t.elapsed();
        std::printf("total %lld ms, source %lld ms, read-back %lld ms (%lld bytes)\n", ecoule, rendu, relecture,
                    QFileInfo(arguments[1]).size());
    }
    return 0;
}
