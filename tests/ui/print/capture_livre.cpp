// The book editor on the camera JPEGs, saved as PNG in the classic and
// studio appearances: its cover with a title, an interior page of two cells
// one of which shows a photo gone from the catalogue, and the text panel.
// arl_capture_livre <out folder>.

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QLocale>
#include <QScrollArea>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QDeadlineTimer>
#include <QTest>


#include "print/livre_projet.h"
#include "ui/print/livre_apercu.h"
#include "ui/print/livre_dialog.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString sortie = QString::fromLocal8Bit(argv[1]);
    // Creates the folder and its missing parents; QPixmap::save would fail in a folder that does
    // not exist.
    QDir().mkpath(sortie);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QDir jpeg(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    QList<PhotoRecord> photos;
    qint64 id = 1;
    for (const QFileInfo& f : jpeg.entryInfoList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name)) {
        // The image is decoded for its pixel size, which the record has to carry along with the
        // path and file size.
        const QImage image(f.absoluteFilePath());
        PhotoRecord p;
        p.id = id++;
        p.file_path = SharedText(f.absoluteFilePath().toStdString());
        p.file_name = SharedText(f.fileName().toStdString());
        p.file_size = f.size();
        p.width = image.width();
        p.height = image.height();
        photos.append(p);
    }
    int code = 0;
    // A new dialog is built after each theme is set, so the second series starts from an unedited
    // book.
    for (const int th : {0, 1}) {
        theme::poserTheme(th);
        const QString nom = th == 0 ? QStringLiteral("classique") : QStringLiteral("studio");
        LivreDialog d;
        d.setContexte(QString(), photos);
        d.show();
        const QDeadlineTimer fin(120000);
        // The count is tested first because item(0) is null in an empty strip. Running out of time
        // is not an error here: the pictures are then taken without the thumbnail.
        while (!fin.hasExpired() && (d.bandePhotos->count() == 0 || d.bandePhotos->item(0)->icon().isNull()))
            QTest::qWait(20);
        d.ajouterTexte(print::Titre);
        d.editTexte->setPlainText(QStringLiteral("Voyage en Islande"));
        // The cells are written straight into the project, and `photo` is an index into
        // projet.photos. Choosing page 0, the cover, comes afterwards so that the dialog shows
        // them.
        d.projet.couverture.cellules[0].photo = 0;
        d.projet.couverture.cellules[1].photo = 1;
        d.choisirPage(0);
        code |= d.grab().save(sortie + QStringLiteral("/livre-couverture-%1.png").arg(nom)) ? 0 : 1;
        // Row 1 is the first interior page, which is projet.pages[0]: the cover holds row 0.
        d.choisirPage(1);
        d.appliquerGabaritNomme(QStringLiteral("Deux côte à côte"));
        // Id 999 and its path match no photo of the context, which makes this the missing photo.
        // The photos are resolved again right after, since the appended entry has no resolution
        // yet.
        d.projet.photos.append(print::LivrePhoto{999, 1, QStringLiteral("/ailleurs/Absente.jpg"), QStringLiteral("Absente.jpg")});
        d.photosResolues = print::livreResoudrePhotos(d.projet, d.photosContexte);
        d.projet.pages[0].cellules[0].photo = 2;
        // The appended photo is the last one, so its index is the size minus one.
        d.projet.pages[0].cellules[1].photo = int(d.projet.photos.size()) - 1;
        d.fournirVignettesApercu();
        d.choisirPage(1);
        d.ajouterTexte(print::Legende);
        d.editTexte->setPlainText(QStringLiteral("Le long de la côte"));
        code |= d.grab().save(sortie + QStringLiteral("/livre-page-%1.png").arg(nom)) ? 0 : 1;
        d.findChild<QScrollArea*>()->ensureWidgetVisible(d.spinHauteur);
        code |= d.grab().save(sortie + QStringLiteral("/livre-textes-%1.png").arg(nom)) ? 0 : 1;
    }
    return code;
}
