// The program's printing service: Planche-contact PDF… of the camera JPEGs of
// the test material through the printing library, and the print dialog.
#include "app/service_impression_programme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "print/print_settings.h"
#include "ui/print/print_dialog.h"

using namespace vantorel;

TEST(ServiceImpressionProgramme, TheContactSheetOfTheCameraJpegsIsAOnePagePdf) {
    static int argc = 1;
    static char nom[] = "vt_app_tests";
    static char* argv[] = {nom, nullptr};
    // An application object made earlier in the process is reused, since Qt allows one at a time.
    // If that one has no graphics, the next line skips the test.
    if (QCoreApplication::instance() == nullptr) new QGuiApplication(argc, argv);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) GTEST_SKIP() << "pas d'application graphique";
    const QDir jpegs(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    QList<PhotoRecord> photos;
    std::int64_t id = 1;
    // The name filter ignores case by default and lists a file once even when both patterns match
    // it, so no photo is doubled.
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
    // filePath only builds the name, so this subfolder does not exist yet and the service has to
    // create it.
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
    // The dash sends the extracted text to standard output. Without the tool the rest is skipped,
    // but the checks on the page count and the file header have already run.
    texte.start(QStringLiteral("pdftotext"), {res.cheminPdf, QStringLiteral("-")});
    if (!texte.waitForFinished(30000) || texte.exitCode() != 0) GTEST_SKIP() << "pdftotext absent";
    const QString lu = QString::fromUtf8(texte.readAllStandardOutput());
    for (const PhotoRecord& p : photos) {
        const QString nom = QString::fromStdString(p.file_name.str());
        // Names cut in the middle keep their two ends, so the first 10 and last 8 characters are
        // looked for apart. For DSC_0001_holiday.JPG these are "DSC_0001_h" and "iday.JPG".
        EXPECT_TRUE(lu.contains(nom.left(10)) && lu.contains(nom.right(8))) << p.file_name.str() << "\n" << lu.toStdString();
    }
}

// The window's print command opens the print dialog on its photos, in the
// free layout when asked.
TEST(ServiceImpressionProgramme, TheWindowsPrintCommandOpensThePrintDialog) {
    static int argc = 1;
    static char nom[] = "vt_app_tests";
    static char* argv[] = {nom, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The dialog is a widget and needs a full QApplication. If the process already has another
    // kind of application object, the next line skips the test.
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) GTEST_SKIP() << "pas d'application à widgets";
    QTemporaryDir reglages;
    // Done before the dialog is opened, since these calls affect only QSettings objects made
    // later. The dialog then works on the temporary folder and not on the user's own settings.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QList<PhotoRecord> photos;
    for (int i = 0; i < 2; ++i) {
        PhotoRecord p;
        p.id = i + 1;
        p.file_path = QStringLiteral("/nulle-part/%1.jpg").arg(i).toStdString();
        photos << p;
    }
    for (const bool libre : {false, true}) {
        bool vu = false;
        int nPhotos = -1;
        // Starts at the opposite of the expected value, so the last check fails if the dialog was
        // not seen.
        bool modeLibre = !libre;
        QTimer sonde;
        // After 20 seconds some other modal widget in the way is closed, so that ouvrirImpression
        // can return and the test fails on vu instead of hanging.
        const QDeadlineTimer fin(20000);
        // Polls for the modal dialog, then closes it.
        QObject::connect(&sonde, &QTimer::timeout, [&] {
            auto* d = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) {
                QWidget* autre = QApplication::activeModalWidget();
                if (fin.hasExpired() && autre != nullptr) autre->close();
                return;
            }
            vu = true;
            // Read before reject, which ends the modal call and with it the time in which the
            // dialog can be relied on.
            nPhotos = int(d->photos.size());
            modeLibre = d->freeModeSelected();
            d->reject();
        });
        // Started before the call below, which blocks until the dialog is closed. The timer is
        // local to the loop, so each layout gets its own probe and deadline.
        sonde.start(5);
        serviceImpressionProgramme()->ouvrirImpression(nullptr, photos, libre);
        EXPECT_TRUE(vu);
        EXPECT_EQ(nPhotos, 2);
        EXPECT_EQ(modeLibre, libre);
    }
}
