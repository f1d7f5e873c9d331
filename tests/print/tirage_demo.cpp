// Prints photo files 2 x 2 per A4 page at 300 dpi, with a title and the
// file names, to a PDF published as the print job publishes it:
//   build/tests/print/arl_tirage_demo sortie.pdf photo1.jpg photo2.jpg ...
// or as the window's contact sheet (5 x 6, titled, captioned, 12 mm):
//   build/tests/print/arl_tirage_demo --planche dossier photo1.jpg ...
// or as a free layout of the three built-in templates on three A4 pages,
// photos in reading order, captioned:
//   build/tests/print/arl_tirage_demo --libre sortie.pdf photo1.jpg ...
// Then, to look at it: pdftoppm -r 40 -png sortie.pdf page

#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>

#include <cstdio>

#include "print/contact_sheet.h"
#include "print/free_print.h"
#include "print/print_photos.h"
#include "print/ressources_impression.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool planche = arguments.size() > 1 && arguments[1] == QLatin1String("--planche");
    if (planche) arguments.removeAt(1);
    const bool libre = arguments.size() > 1 && arguments[1] == QLatin1String("--libre");
    if (libre) arguments.removeAt(1);
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: arl_tirage_demo sortie.pdf photo...\n");
        return 2;
    }
    QList<vantorel::PhotoRecord> photos;
    for (int i = 2; i < arguments.size(); ++i) {
        vantorel::PhotoRecord p;
        p.id = i - 1;
        p.file_path = QFileInfo(arguments[i]).absoluteFilePath().toStdString();
        p.file_name = QFileInfo(arguments[i]).fileName().toStdString();
        photos << p;
    }
    if (planche) {
        vantorel::print::ContactSheetSettings feuille;
        feuille.title = QStringLiteral("Ardelune Studio");
        feuille.outputDir = arguments[1];
        feuille.fileName = QStringLiteral("planche-contact.pdf");
        const vantorel::print::ContactSheetResult r = vantorel::print::generateContactSheet(photos, feuille, nullptr);
        std::printf("%s\n", qPrintable(r.ok ? QString("%1 pages: %2").arg(r.pages).arg(r.path) : r.error));
        return r.ok ? 0 : 1;
    }
    vantorel::print::PrintSettings reglages;
    reglages.layout = libre ? vantorel::print::Free : vantorel::print::TwoByTwo;
    reglages.title = QStringLiteral("Tirage");
    reglages.captions = true;
    reglages.sharpen = 50;
    vantorel::print::FreeLayout disposition;
    for (const vantorel::print::FreeTemplate& t : vantorel::print::builtInTemplates())
        disposition.pages << vantorel::print::applyTemplate(t, reglages);
    vantorel::print::assignInOrder(disposition, int(photos.size()));
    vantorel::print::RessourcesImpression ressources;
    QString erreur;
    if (!ressources.preparer(photos, &erreur)) {
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
        return 1;
    }
    int pages = 0;
    const bool ok = vantorel::print::publierPdfProtege(
        arguments[1], ressources,
        [&](const QString& chemin, QString* e) {
            QPdfWriter w(chemin);
            w.setResolution(reglages.dpi);
            w.setCreator(QStringLiteral("Ardelune Studio"));
            const vantorel::print::PrintResult r =
                libre ? vantorel::print::printFreeLayout(w, disposition, photos, reglages, {}, nullptr)
                      : vantorel::print::printPhotos(w, photos, reglages, {}, nullptr);
            if (!r.ok) *e = r.error;
            if (!r.warning.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(r.warning));
            pages = r.pages;
            return r.ok;
        },
        &erreur, nullptr);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
        return 1;
    }
    std::printf("%d pages: %s\n", pages, qPrintable(arguments[1]));
    return 0;
}
