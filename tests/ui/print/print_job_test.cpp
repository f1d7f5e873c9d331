/*
 * Runs print jobs to PDF through PrintDialog and checks the messages given, the file left on disk
 * and the settings stored. The fixture installs lambdas in the dialog's showMessage and askPdfPath
 * hooks, so a test sets reponsePdf, clicks a button and reads the outcome from messages. An
 * accepted click returns while the job is still running, and its end reaches the dialog through
 * the event loop. Tests therefore spin that loop with QTRY_VERIFY_WITH_TIMEOUT, or hold it back
 * when the order of two events matters. Everything written goes to a temporary directory owned by
 * the fixture.
 */
#include "ui/print/print_dialog.h"
#include "tests/support/application_essai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/attente_gtest.h"
#include "tests/support/jpegs_reduits.h"

#include <chrono>
#include <thread>

#include "ui/print/options_impression.h"
#include "ui/print/print_layout_preview.h"

namespace vantorel {
namespace {

// The first name also serves as the probe in SetUp that decides whether the test photos are
// present.
const char* const kPhotos[] = {"Nikon_D90_DSC_0010.JPG", "Olympus_C-5050_PB180005.JPG",
                               "Pentax_xist_DL_IMGP6675.JPG"};

// The camera JPEGs, or their reduced copies for a job whose length does not matter.
QList<PhotoRecord> vraiesPhotos(int n, bool reduites = false) {
    QList<PhotoRecord> liste;
    for (int i = 0; i < n; ++i) {
        PhotoRecord p;
        p.id = i + 1;
        // The three files are reused in turn: with n = 4, the fourth record has id 4 but the path
        // of the first photo.
        QString chemin = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + QLatin1String(kPhotos[i % 3]);
        if (reduites) chemin = testsupport::jpegReduit(chemin);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_FALSE(chemin.isEmpty());
        p.file_path = SharedText(chemin.toStdString());
        p.file_name = SharedText(QFileInfo(chemin).fileName().toStdString());
        p.ext = SharedText("jpg");
        liste.append(p);
    }
    return liste;
}

// pdfinfo's value of one field, empty when absent or without the tool.
QString champPdf(const QString& chemin, const QString& champ) {
    const QString outil = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (outil.isEmpty()) return {};
    QProcess p;
    p.start(outil, {chemin});
    // A tool that fails to start or runs past 30 s gives the same empty answer as a missing field.
    if (!p.waitForFinished(30000)) return {};
    // The colon is part of the match, so "Page" cannot match a "Pages:" line. For "Pages:   2" the
    // cut at 5 + 1 leaves the padding and the value, and trimming gives "2". The cut counts
    // characters of the name but bytes of the line, so field names must be ASCII.
    for (const QByteArray& ligne : p.readAllStandardOutput().split('\n'))
        if (ligne.startsWith(champ.toUtf8() + ':')) return QString::fromUtf8(ligne.mid(champ.size() + 1).trimmed());
    return {};
}

// One call of showMessage, kept in the order received.
struct MessageVu {
    QString texte;
    bool avertissement = false;
};

class TravailImpression : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets need a QApplication, so this comes before the dialog is built.
        arl_essai::application();
        // A skip in SetUp also skips the test body, so no test runs with d still null.
        if (!QFileInfo::exists(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + QLatin1String(kPhotos[0])))
            GTEST_SKIP() << "photos de test absentes";
        ASSERT_TRUE(dossier.isValid());
        // A default-constructed QSettings now reads and writes an INI file under dossier. Both
        // calls must come before the first such object is made. With a new directory for each
        // test, a check that a key is absent cannot be upset by an earlier test.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
        QSettings().clear();
        poserOptionsImpression({});
        d = std::make_unique<PrintDialog>();
        // With this entry chosen, printButton also produces a PDF and no test needs a real
        // printer.
        d->printerCombo->setCurrentIndex(d->printerCombo->count() - 1);  // "PDF (fichier)"
        d->dpiCombo->setCurrentIndex(0);
        d->showMessage = [this](const QString& texte, bool avertissement) { messages.append({texte, avertissement}); };
        // The answer is read at the time of the call, so a test may set reponsePdf at any moment
        // before its click. An empty answer stands for a cancelled prompt.
        d->askPdfPath = [this](const QString& propose) {
            propose_ = propose;
            return reponsePdf;
        };
    }
    // Declared before d, hence destroyed after it: the directory outlives the dialog that writes
    // into it.
    QTemporaryDir dossier;
    std::unique_ptr<PrintDialog> d;
    QList<MessageVu> messages;
    QString reponsePdf;
    QString propose_;
};

TEST_F(TravailImpression, PdfEcritRapporteEtFerme) {
    d->setPhotos(vraiesPhotos(2, true));
    // Given without an extension: the file is expected below as tirage.pdf.
    reponsePdf = dossier.filePath(QStringLiteral("tirage"));
    // The spy must be connected before the click to catch the first reports.
    QSignalSpy progres(d.get(), &PrintDialog::printProgress);
    d->printButton->click();
    // Still set when the click returns, which shows that the job did not finish inside the click.
    ASSERT_NE(d->progressDialog, nullptr);
    EXPECT_FALSE(d->printButton->isEnabled());
    EXPECT_TRUE(propose_.endsWith(QStringLiteral("impression.pdf")));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    const QString chemin = dossier.filePath(QStringLiteral("tirage.pdf"));
    EXPECT_FALSE(messages[0].avertissement) << messages[0].texte.toStdString();
    EXPECT_EQ(messages[0].texte, QStringLiteral("PDF écrit\u00a0: 2 pages.\n") + QDir::toNativeSeparators(chemin));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->progressDialog, nullptr);
    EXPECT_TRUE(d->printButton->isEnabled());
    EXPECT_GE(progres.size(), 2);
    ASSERT_TRUE(QFileInfo(chemin).isFile());
    // pdfinfo is optional on the test machine; without it the metadata checks are left out and the
    // test still counts.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        EXPECT_EQ(champPdf(chemin, QStringLiteral("Creator")), QStringLiteral("Ardelune Studio"));
        EXPECT_EQ(champPdf(chemin, QStringLiteral("Title")), QStringLiteral("Ardelune Studio"));
        EXPECT_EQ(champPdf(chemin, QStringLiteral("Pages")), QStringLiteral("2"));
    }
    // The settings of the job became the last-used ones; the printer is not stored.
    EXPECT_TRUE(QSettings().contains(QStringLiteral("printdirect/paper")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("printdirect/printer")));
}

// On a modal progress dialog already shown, setting its value runs the
// pending events: the job's end can arrive there and let the dialog go
// before the report has finished writing to it.
TEST_F(TravailImpression, LaFinDuTravailArriveeDansUnProgresNeLaissePasDeFenetreMorte) {
    // Full-size photos make the job last longer, so that its progress dialog has time to show.
    d->setPhotos(vraiesPhotos(2));
    reponsePdf = dossier.filePath(QStringLiteral("tirage"));
    d->printButton->click();
    ASSERT_NE(d->progressDialog, nullptr);
    // The wait also ends when the dialog is gone, which means that the job finished first and
    // there is nothing left to test.
    QTRY_VERIFY_WITH_TIMEOUT(d->progressDialog == nullptr || d->progressDialog->isVisible(), 10000);
    if (d->progressDialog == nullptr) GTEST_SKIP() << "the job ended before its progress dialog showed";
    // What the end handler does to the dialog, queued as it is.
    QMetaObject::invokeMethod(
        d.get(),
        [this] {
            // The real end of the job may have been handled first, leaving nothing to release.
            if (d->progressDialog == nullptr) return;
            // Deferred deletion keeps the object alive for the calls still on the stack, while the
            // pointer is cleared at once.
            d->progressDialog->deleteLater();
            d->progressDialog = nullptr;
        },
        Qt::QueuedConnection);
    // No event loop runs in this test between the queueing and the next check, so a null pointer
    // there proves that the lambda ran inside this emission.
    emit d->printProgress(1, 7, QStringLiteral("rapport"));
    EXPECT_EQ(d->progressDialog, nullptr);
    // The real job still has to end and report, with progressDialog already null.
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
}

TEST_F(TravailImpression, RefusSansRienAImprimer) {
    d->printButton->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].texte,
              QStringLiteral("Aucune photo à imprimer. Sélectionnez des photos puis relancez l'impression."));
    EXPECT_EQ(d->progressDialog, nullptr);

    d->setPhotos(vraiesPhotos(1));
    d->selectLayoutMode(print::Free);
    print::FreeLayout vide = d->preview->freeLayout;
    // The first cell of each page names photo 7 although the job has one photo, and the others
    // hold -1. An index past the list must count as an empty cell.
    for (print::FreePage& page : vide.pages)
        for (int i = 0; i < page.cells.size(); ++i) page.cells[i].photo = i == 0 ? 7 : -1;
    d->preview->setFreeLayout(vide);
    d->pdfButton->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].texte, QStringLiteral("Aucune photo n'est placée dans les cellules. Glissez des photos sur "
                                                "l'aperçu ou utilisez «\u00a0Photos dans l'ordre\u00a0»."));
    EXPECT_EQ(d->progressDialog, nullptr);
    // A refused job must not replace the last-used settings.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("printdirect/paper")));
}

TEST_F(TravailImpression, CheminAnnuleNeStockeRien) {
    d->setPhotos(vraiesPhotos(1));
    reponsePdf.clear();
    d->pdfButton->click();
    EXPECT_EQ(d->progressDialog, nullptr);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("printdirect/paper")));
    EXPECT_TRUE(d->pdfButton->isEnabled());
}

TEST_F(TravailImpression, EchapAnnuleSansFichier) {
    d->setPhotos(vraiesPhotos(3));
    reponsePdf = dossier.filePath(QStringLiteral("annule.PDF"));
    d->pdfButton->click();
    QProgressDialog* progression = d->progressDialog;
    ASSERT_NE(progression, nullptr);
    QPushButton* annuler = nullptr;
    // The button is recognised by its arAnnuler property, which does not depend on its text.
    for (QPushButton* b : progression->findChildren<QPushButton*>())
        if (b->property("arAnnuler").toBool()) annuler = b;
    ASSERT_NE(annuler, nullptr);
    QTest::keyClick(progression, Qt::Key_Escape);
    // Escape asks for the cancellation but must not close the dialog, which stays until the work
    // has stopped.
    EXPECT_TRUE(progression->isVisible());
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_EQ(progression->labelText(), QStringLiteral("Annulation en cours…"));
    // A second request while it runs starts nothing.
    d->printButton->click();
    EXPECT_EQ(d->progressDialog, progression);
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    EXPECT_TRUE(messages[0].avertissement);
    EXPECT_TRUE(messages[0].texte == QStringLiteral("Export annulé.") ||
                messages[0].texte == QStringLiteral("Impression annulée."))
        << messages[0].texte.toStdString();
    EXPECT_FALSE(QFileInfo::exists(reponsePdf));
    // Hidden files are listed too, so a partial PDF left under a dotted name would also fail the
    // test.
    EXPECT_TRUE(QDir(dossier.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")},
                                               QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(TravailImpression, LeBoutonAnnulerGardeLaProgressionJusquALaFin) {
    d->setPhotos(vraiesPhotos(3));
    reponsePdf = dossier.filePath(QStringLiteral("bouton.pdf"));
    d->pdfButton->click();
    QProgressDialog* progression = d->progressDialog;
    ASSERT_NE(progression, nullptr);
    QPushButton* annuler = nullptr;
    for (QPushButton* b : progression->findChildren<QPushButton*>())
        if (b->property("arAnnuler").toBool()) annuler = b;
    ASSERT_NE(annuler, nullptr);
    // The progress shows from the event loop (its minimum duration, 0 ms, on a timer).
    const QPointer<QProgressDialog> garde(progression);
    QTRY_VERIFY_WITH_TIMEOUT(garde.isNull() || progression->isVisible(), 60000);
    if (garde.isNull()) GTEST_SKIP() << "the job ended before its progress showed";
    annuler->click();
    // Lets a hide queued by the click take effect before visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(progression->isVisible()) << "the progress stays until the work ends";
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_EQ(progression->labelText(), QStringLiteral("Annulation en cours…"));
    bool resteVisible = true;
    // Visibility is sampled every 5 ms until a message arrives, the dialog is deleted or arTermine
    // is set. Past that point hiding is legitimate and is not counted.
    while (messages.isEmpty() && !garde.isNull() && !garde->property("arTermine").toBool()) {
        resteVisible = resteVisible && garde->isVisible();
        QTest::qWait(5);
    }
    EXPECT_TRUE(resteVisible) << "hidden before the work ended";
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    EXPECT_FALSE(QFileInfo::exists(reponsePdf));
}

// A PDF committed at its destination is reported written even when the
// photos change before the interface hears of its end.
TEST_F(TravailImpression, PdfPublieRapporteMalgreUnChangementApres) {
    d->setPhotos(vraiesPhotos(1, true));
    reponsePdf = dossier.filePath(QStringLiteral("publie.pdf"));
    d->pdfButton->click();
    ASSERT_NE(d->progressDialog, nullptr);
    // Without running the event loop: the end cannot be delivered before the change.
    const QDeadlineTimer fin(60000);
    while (!QFileInfo::exists(reponsePdf) && !fin.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(QFileInfo::exists(reponsePdf));
    // The file is already in place but its end is still undelivered. The message must describe the
    // finished job, 1 page, and not the two photos set here.
    d->setPhotos(vraiesPhotos(2));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    EXPECT_FALSE(messages[0].avertissement) << messages[0].texte.toStdString();
    EXPECT_TRUE(messages[0].texte.startsWith(QStringLiteral("PDF écrit\u00a0: 1 page.\n")))
        << messages[0].texte.toStdString();
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// A cancelled job whose photos changed ends without a message.
TEST_F(TravailImpression, TravailPerimeSansMessage) {
    d->setPhotos(vraiesPhotos(3));
    reponsePdf = dossier.filePath(QStringLiteral("perime.pdf"));
    d->pdfButton->click();
    ASSERT_NE(d->progressDialog, nullptr);
    d->setPhotos(vraiesPhotos(1));
    // No message is expected, so the release of the progress dialog is what marks the end of the
    // job.
    QTRY_VERIFY_WITH_TIMEOUT(d->progressDialog == nullptr, 60000);
    EXPECT_TRUE(d->pdfButton->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).texte.toStdString();
    EXPECT_FALSE(QFileInfo::exists(reponsePdf));
}

}  // namespace
}  // namespace vantorel
