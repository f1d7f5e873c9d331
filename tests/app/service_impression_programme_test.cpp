// The program's printing service: Planche-contact PDF… of the camera JPEGs of
// the test material through the printing library.
#include "app/service_impression_programme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

using namespace vantorel;

TEST(ServiceImpressionProgramme, TheContactSheetOfTheCameraJpegsIsAOnePagePdf) {
    static int argc = 1;
    static char nom[] = "vt_app_tests";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QGuiApplication(argc, argv);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) GTEST_SKIP() << "pas d'application graphique";
    const QDir jpegs(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    QList<PhotoRecord> photos;
    std::int64_t id = 1;
    for (const QFileInfo& f : jpegs.entryInfoList({QStringLiteral("*.JPG"), QStringLiteral("*.jpg")}, QDir::Files)) {
        PhotoRecord p;
        p.id = id++;
        p.file_path = f.absoluteFilePath().toStdString();
        p.file_name = f.fileName().toStdString();
        photos << p;
    }
    if (photos.size() < 2) GTEST_SKIP() << "photos JPEG absentes de " << jpegs.path().toStdString();
    QTemporaryDir dossier;
    ReglagesPlancheContact r;
    r.titre = QStringLiteral("Essai");
    r.dossier = dossier.filePath(QStringLiteral("planches"));
    r.nomFichier = QStringLiteral("planche-contact.pdf");
    const ResultatPlancheContact res = serviceImpressionProgramme()->genererPlancheContact(photos, r);
    ASSERT_TRUE(res.reussi) << res.erreur.toStdString();
    EXPECT_EQ(res.pages, 1);
    EXPECT_EQ(res.cheminPdf, r.dossier + QStringLiteral("/planche-contact.pdf"));
    QFile pdf(res.cheminPdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    // Every camera file's name is printed under its preview, long ones
    // elided in their middle.
    QProcess texte;
    texte.start(QStringLiteral("pdftotext"), {res.cheminPdf, QStringLiteral("-")});
    if (!texte.waitForFinished(30000) || texte.exitCode() != 0) GTEST_SKIP() << "pdftotext absent";
    const QString lu = QString::fromUtf8(texte.readAllStandardOutput());
    for (const PhotoRecord& p : photos) {
        const QString nom = QString::fromStdString(p.file_name.str());
        EXPECT_TRUE(lu.contains(nom.left(10)) && lu.contains(nom.right(8))) << p.file_name.str() << "\n" << lu.toStdString();
    }
}
