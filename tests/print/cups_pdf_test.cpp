// The whole road to a real CUPS queue: a cups-pdf printer added for the
// test, photos printed through QPrinter on it, the PDF that cups-pdf writes
// read back. Skipped, saying so, when CUPS is not running here.

#include "print/print_photos.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QPrinter>
#include <QPrinterInfo>

#include <chrono>
#include <thread>

#include <unistd.h>

#include "tests/print/print_test_support.h"

namespace vantorel::print {
namespace {

using namespace test;

// The PDFs cups-pdf may write: its output folders for this user and for
// anonymous jobs.
QStringList cupsPdfSorties() {
    QStringList fichiers;
    const QStringList dossiers = {QDir::homePath() + "/PDF", "/var/spool/cups-pdf"};
    for (const QString& d : dossiers) {
        QDirIterator it(d, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) fichiers << it.next();
    }
    return fichiers;
}

TEST(CupsPdf, PhotosPrintedThroughAQueue) {
    const QString lpstat = outil("lpstat"), lpadmin = outil("lpadmin");
    if (lpstat.isEmpty() || lpadmin.isEmpty()) GTEST_SKIP() << "skipped: the CUPS clients are not installed";
    if (!lancer(lpstat, {"-r"}).sortie.contains("is running")) GTEST_SKIP() << "skipped: CUPS is not running";
    const QString ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    if (!QFileInfo::exists(ppd)) GTEST_SKIP() << "skipped: printer-driver-cups-pdf is not installed";
    const QString jpeg = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Olympus_C-5050_PB180005.JPG");
    if (!QFileInfo::exists(jpeg)) GTEST_SKIP() << "test photo absent";

    const QString file = QString("ArdeluneEssai%1").arg(getpid());
    ASSERT_EQ(lancer(lpadmin, {"-p", file, "-E", "-v", "cups-pdf:/", "-P", ppd}).code, 0);
    struct Retrait {
        QString lpadmin, file;
        ~Retrait() { lancer(lpadmin, {"-x", file}); }
    } retrait{lpadmin, file};

    const QPrinterInfo info = QPrinterInfo::printerInfo(file);
    ASSERT_FALSE(info.isNull()) << "Qt does not see the queue";
    const QStringList avant = cupsPdfSorties();
    QPrinter imprimante(info, QPrinter::HighResolution);
    imprimante.setResolution(300);
    const QString titre = QString("essai-ardelune-%1").arg(getpid());
    imprimante.setDocName(titre);
    PrintSettings reglages;
    reglages.layout = TwoByTwo;
    reglages.title = "Tirage";
    reglages.captions = true;
    const PrintResult r = printPhotos(imprimante, {photoDe(jpeg, 1), photoDe(jpeg, 2)}, reglages, {}, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, 1);

    // The job leaves the queue and cups-pdf writes its file.
    QString sortie;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (sortie.isEmpty() && std::chrono::steady_clock::now() < limite) {
        for (const QString& f : cupsPdfSorties())
            if (!avant.contains(f) && f.contains(titre) && pagesPdf(f) == 1) sortie = f;
        if (sortie.isEmpty()) std::this_thread::yield();
    }
    ASSERT_FALSE(sortie.isEmpty()) << "cups-pdf wrote no PDF for the job";
    // cups-pdf prints through Ghostscript, whose fonts keep no text to
    // extract: the page is looked at instead. Two photos fill its top half.
    QTemporaryDir images;
    ASSERT_EQ(lancer(outil("pdftoppm"), {"-r", "20", "-png", sortie, images.filePath("page")}).code, 0);
    const QImage page(images.filePath("page-1.png"));
    ASSERT_FALSE(page.isNull());
    auto encree = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < page.width(); ++x) n += qGray(page.pixel(x, y)) < 200;
        return double(n) / double(page.width() * (y1 - y0));
    };
    EXPECT_GT(encree(page.height() / 10, page.height() / 2), 0.2);
    EXPECT_LT(encree(page.height() * 11 / 20, page.height()), 0.01);
    if (qEnvironmentVariableIsEmpty("IMPRESSION_GARDER_CUPS")) QFile::remove(sortie);
}

}  // namespace
}  // namespace vantorel::print
