/*
 * Drives the book dialog from code and checks the project it edits, the widgets that show it, its
 * files and its PDF export. A test usually constructs a dialog, lets brancher() record its
 * messages and answer its questions, then calls setContexte() with a catalogue path and photos
 * before acting. Two numberings run through the tests: page 0 is the cover and page k is
 * projet.pages[k - 1], while a cell's photo is an index into projet.photos, whose order can differ
 * from photosContexte. The cancellation tests use an image source that blocks until its token is
 * cancelled, which holds the export at a known point.
 */
#include "ui/print/livre_dialog.h"
#include "tests/support/application_essai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/attente_gtest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "print/livre_fichier.h"
#include "print/livre_gabarits.h"
#include "ui/print/livre_apercu.h"
#include "ui/print/options_impression.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// The path need not exist: the 4000 x 3000 size is simply declared. Tests that need a real load
// write their file with jpegUni().
PhotoRecord photoLivre(qint64 id, const QString& chemin, qint64 taille = 1000) {
    PhotoRecord p;
    p.id = id;
    p.file_path = SharedText(chemin.toStdString());
    p.file_name = SharedText(QFileInfo(chemin).fileName().toStdString());
    p.file_size = taille;
    p.width = 4000;
    p.height = 3000;
    return p;
}

// Ids and file names count from 1 while list positions count from 0: the photo at index 1 has id 2
// and is called photo-2.jpg.
QList<PhotoRecord> photosLivre(int n) {
    QList<PhotoRecord> l;
    for (int i = 0; i < n; ++i) l.append(photoLivre(i + 1, QStringLiteral("/nulle-part/photo-%1.jpg").arg(i + 1)));
    return l;
}

// Settings, faithful-preview cache and documents in scratch folders; the
// message boxes and questions recorded.
class LivreDialogTest : public ::testing::Test {
protected:
    // All of this is process-wide state, so it is set before a test constructs its dialog. The
    // scratch folder belongs to the fixture, which is new for each test; clearing the settings and
    // resetting the options and the theme keeps one test from influencing the next.
    void SetUp() override {
        arl_essai::application();
        ASSERT_TRUE(dossier.isValid());
        qputenv("ARL_CACHE_APERCUS", QDir(dossier.path()).filePath(QStringLiteral("cache")).toUtf8());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
        QSettings().clear();
        poserOptionsImpression({});
        // The expected texts contain French decimal commas, as in "1,20 mm", which come from this
        // locale.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        theme::poserTheme(0);
    }
    // The options are global, so a test that turned the demonstration on must not leave it to the
    // tests that follow.
    void TearDown() override { poserOptionsImpression({}); }
    // Replaces the modal boxes, which would block an unattended run. The callbacks capture the
    // fixture and read `reponse` at the time of the question, so a test can change its answer
    // between two calls.
    void brancher(LivreDialog& d) {
        d.montrerMessage = [this](const QString& t, bool critique) { messages.append({t, critique}); };
        d.poserQuestion = [this](const QString& t) {
            questions.append(t);
            return reponse;
        };
    }
    QString chemin(const QString& nom) const { return QDir(dossier.path()).filePath(nom); }
    QTemporaryDir dossier;
    QList<QPair<QString, bool>> messages;
    QStringList questions;
    // Questions are refused unless a test says otherwise.
    bool reponse = false;
};

QStringList textesListe(const QListWidget* l) {
    QStringList t;
    for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
    return t;
}

// Marks each interior page with a one-text title "p<k>".
void marquerPages(LivreDialog& d) {
    for (int k = 0; k < d.projet.pages.size(); ++k) {
        print::LivreTexte t;
        t.texte = QStringLiteral("p%1").arg(k + 1);
        d.projet.pages[k].textes = {t};
    }
}
// A page without text yields an empty string, which is how a blank page added by the dialog is
// told from a marked one.
QStringList marques(const LivreDialog& d) {
    QStringList m;
    for (const print::LivrePage& p : d.projet.pages) m << (p.textes.isEmpty() ? QString() : p.textes[0].texte);
    return m;
}

// Checks the values of an untouched book: 20 interior pages listed after the cover, with the cover
// selected.
TEST_F(LivreDialogTest, NewBookDefaults) {
    LivreDialog d;
    d.setContexte(QString(), photosLivre(2));
    EXPECT_EQ(d.editNom->text(), QStringLiteral("Livre sans titre"));
    EXPECT_EQ(d.comboFormat->currentText(), QStringLiteral("Carré 20 × 20 cm"));
    EXPECT_DOUBLE_EQ(d.spinFondPerdu->value(), 3);
    EXPECT_DOUBLE_EQ(d.spinMarge->value(), 5);
    EXPECT_DOUBLE_EQ(d.spinEpaisseur->value(), 0.12);
    EXPECT_EQ(d.comboResolution->currentText(), QStringLiteral("300 ppp"));
    EXPECT_TRUE(d.caseCouverturePlate->isChecked());
    EXPECT_TRUE(d.caseFondPerduCompris->isChecked());
    EXPECT_FALSE(d.caseTraitsCoupe->isChecked());
    EXPECT_TRUE(d.caseTraitsCoupe->isEnabled());
    QStringList attendu{QStringLiteral("Couverture")};
    for (int k = 1; k <= 20; ++k) attendu << QString::number(k);
    EXPECT_EQ(textesListe(d.listePages), attendu);
    EXPECT_EQ(d.listePages->currentRow(), 0);
    EXPECT_EQ(d.pageCourante(), 0);
    // Two pages share a sheet: 20 pages are 10 sheets, and 10 x 0.12 mm gives 1.20 mm.
    EXPECT_EQ(d.labelDos->text(), QStringLiteral("1,20 mm (10 feuilles)"));
    EXPECT_EQ(d.apercu->objectName(), QStringLiteral("livreApercu"));
    EXPECT_EQ(d.findChild<QListWidget*>(QStringLiteral("livreBandePhotos")), d.bandePhotos);
    EXPECT_NE(d.findChild<QPushButton*>(QStringLiteral("livreExporter")), nullptr);
}

TEST_F(LivreDialogTest, DemonstrationPhotos) {
    struct Cas {
        int photos;
        bool demo;
        int attendu;
    };
    // An empty context brings six demonstration photos. With the option on, the photos given are
    // replaced by as many demonstration ones; with it off they are kept, and the count is 0.
    for (const Cas& c : {Cas{0, false, 6}, Cas{3, true, 3}, Cas{3, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.photos << c.demo);
        OptionsImpression o;
        o.livreDemo = c.demo;
        poserOptionsImpression(o);
        LivreDialog d;
        d.setContexte(QString(), photosLivre(c.photos));
        EXPECT_EQ(d.photosDemo, c.attendu);
        if (c.attendu == 0) continue;
        ASSERT_EQ(d.photosContexte.size(), c.attendu);
        ASSERT_EQ(d.bandePhotos->count(), c.attendu);
        for (int k = 0; k < c.attendu; ++k) {
            // Demonstration ids start at 90000, and the same ids must appear in the context and in
            // the book, in the same order.
            EXPECT_EQ(d.photosContexte[k].id, 90000 + k);
            EXPECT_EQ(QString::fromStdString(d.photosContexte[k].file_path),
                      QStringLiteral("/demonstration/Photo-%1.jpg").arg(k + 1));
            EXPECT_EQ(d.bandePhotos->item(k)->text(), QStringLiteral("Photo %1.jpg").arg(k + 1));
            EXPECT_EQ(d.projet.photos[k].id, 90000 + k);
        }
        EXPECT_EQ(d.apercu->photoThumbnails.size(), c.attendu);
        // The first two images differ in orientation, landscape then portrait, so the sizes also
        // show that the order is kept.
        EXPECT_EQ(d.apercu->photoThumbnails[0].size(), QSize(300, 200));
        EXPECT_EQ(d.apercu->photoThumbnails[1].size(), QSize(200, 300));
    }
}

TEST_F(LivreDialogTest, AddSheetGrowsTheSpineAndMovesTheFrontCover) {
    LivreDialog d;
    d.setContexte(QString(), {});
    // The edge of the front cover is measured before the sheet is added, because the wider spine
    // moves it.
    const double xPremiere = print::livreZonesCouverture(d.projet).premiere.left();
    QList<QRectF> avant;
    for (const print::FreeCell& c : d.projet.couverture.cellules) avant << c.rect;
    d.ajouterFeuille();
    // One sheet is two pages: 22 pages and the cover make 23 rows, and 11 x 0.12 mm gives 1.32 mm.
    EXPECT_EQ(d.projet.pages.size(), 22);
    EXPECT_EQ(d.listePages->count(), 23);
    EXPECT_EQ(d.labelDos->text(), QStringLiteral("1,32 mm (11 feuilles)"));
    ASSERT_EQ(d.projet.couverture.cellules.size(), avant.size());
    for (int i = 0; i < avant.size(); ++i) {
        // A cell belongs to the front cover when its centre is at or beyond the old edge. Those
        // cells move right by one sheet, 0.12 mm, and the cells on the back and the spine stay in
        // place.
        const bool devant = avant[i].x() + avant[i].width() / 2 >= xPremiere;
        EXPECT_NEAR(d.projet.couverture.cellules[i].rect.x(), avant[i].x() + (devant ? 0.12 : 0), 1e-9);
    }
}

// Deleting an interior page closes the gap and adds a blank page at the end, which keeps the book
// at 20 pages. The cover cannot be deleted.
TEST_F(LivreDialogTest, DeletingPagesKeepsTheCountAndTheCover) {
    LivreDialog d;
    d.setContexte(QString(), {});
    marquerPages(d);
    d.choisirPage(5);
    d.supprimerPageCourante();
    EXPECT_EQ(d.projet.pages.size(), 20);
    QStringList attendu;
    // The marks left are p1 to p4 and p6 to p20, followed by an empty string for the new page.
    for (int k = 1; k <= 20; ++k)
        if (k != 5) attendu << QStringLiteral("p%1").arg(k);
    attendu << QString();
    EXPECT_EQ(marques(d), attendu);
    // The selection moves to the page before the deleted one, so deleting page 1 further down ends
    // on the cover.
    EXPECT_EQ(d.pageCourante(), 4);
    d.choisirPage(0);
    // A copy, so that the comparison is with the cover as it was before the refused deletion.
    const print::LivrePage couverture = d.projet.couverture;
    d.supprimerPageCourante();
    EXPECT_EQ(d.labelStatut->text(), QStringLiteral("La couverture fait partie du livre\u00a0: elle ne se supprime pas."));
    EXPECT_EQ(d.projet.pages.size(), 20);
    EXPECT_TRUE(d.projet.couverture == couverture);
    d.choisirPage(1);
    d.supprimerPageCourante();
    EXPECT_EQ(d.pageCourante(), 0);
}

TEST_F(LivreDialogTest, MovingPagesWithButtonsAndDragAndDrop) {
    LivreDialog d;
    d.setContexte(QString(), {});
    marquerPages(d);
    d.choisirPage(3);
    d.monterPage();
    EXPECT_EQ(d.pageCourante(), 2);
    EXPECT_EQ(marques(d).mid(0, 3), (QStringList{"p1", "p3", "p2"}));
    // Page 20 is the last, so moving it down leaves the selection where it is.
    d.choisirPage(20);
    d.descendrePage();
    EXPECT_EQ(d.pageCourante(), 20);

    LivreDialog e;
    e.setContexte(QString(), {});
    marquerPages(e);
    e.choisirPage(7);
    // The destination is the row before which the moved one is inserted, the cover being row 0:
    // moving row 7 to 2 puts p7 between p1 and p2.
    ASSERT_TRUE(e.listePages->model()->moveRow(QModelIndex(), 7, QModelIndex(), 2));
    EXPECT_EQ(marques(e).mid(0, 8), (QStringList{"p1", "p7", "p2", "p3", "p4", "p5", "p6", "p8"}));
    EXPECT_EQ(e.pageCourante(), e.listePages->currentRow());
    // Above the cover: the book stays as it was.
    const QStringList avant = marques(e);
    ASSERT_TRUE(e.listePages->model()->moveRow(QModelIndex(), 4, QModelIndex(), 0));
    EXPECT_EQ(marques(e), avant);
    // The list accepted the move, so its rows must have been put back for the cover to be first
    // again.
    EXPECT_EQ(e.listePages->item(0)->text(), QStringLiteral("Couverture"));
}

TEST_F(LivreDialogTest, PageThumbnailSizes) {
    LivreDialog d;
    d.setContexte(QString(), {});
    // The square page fills 58 x 58; the landscape format keeps the width of 58 and gets a lower
    // thumbnail.
    EXPECT_EQ(d.vignettePage(1).size(), QSize(58, 58));
    d.changerFormat(QStringLiteral("a4-paysage"));
    EXPECT_EQ(d.vignettePage(1).size(), QSize(58, 44));
}

TEST_F(LivreDialogTest, AddedTextBoxesAndTheirLabels) {
    LivreDialog d;
    d.setContexte(QString(), {});
    d.choisirPage(1);
    d.ajouterTexte(print::Libre);
    print::LivreTexte t = d.texteCourant();
    // The box spans the page between its 5 mm margins, 200 - 2 x 5 = 190, and is centred in
    // height: 90 + 20 / 2 = 100.
    EXPECT_EQ(t.rect, QRectF(5, 90, 190, 20));
    EXPECT_DOUBLE_EQ(t.taille_pt, 14);
    EXPECT_EQ(t.align_h, 0);
    d.ajouterTexte(print::Titre);
    d.editTexte->setPlainText(QStringLiteral("Voyage en Islande"));
    EXPECT_EQ(d.projet.pages[0].textes[1].texte, QStringLiteral("Voyage en Islande"));
    // Rebuilds the panel so that the list label takes up the text typed above.
    d.rechargerPanneauTextes();
    // The number is the text's position on the page and not a count of titles: this is the first
    // title but the second text.
    EXPECT_EQ(d.comboTextes->itemText(1), QStringLiteral("Titre 2\u00a0: Voyage en Islande"));
    d.spinTaille->setValue(30);
    // The panel edits the selected text alone, so the first one keeps its 14 points.
    EXPECT_DOUBLE_EQ(d.projet.pages[0].textes[1].taille_pt, 30);
    EXPECT_DOUBLE_EQ(d.projet.pages[0].textes[0].taille_pt, 14);

    d.choisirPage(0);
    const int avant = int(d.projet.couverture.textes.size());
    d.ajouterTexte(print::Libre);
    ASSERT_EQ(d.projet.couverture.textes.size(), avant + 1);
    const QRectF r = d.projet.couverture.textes.last().rect;
    // On the flat cover a new text goes to the front: 200 mm of back cover, 1.2 mm of spine and
    // the 5 mm margin make 206.2.
    EXPECT_NEAR(r.x(), 206.2, 1e-9);
    // x is replaced by 0 because it was checked just above with a tolerance; the other values
    // match a box added to an interior page.
    EXPECT_EQ(QRectF(0, r.y(), r.width(), r.height()), QRectF(0, 90, 190, 20));
}

TEST_F(LivreDialogTest, FirstTitleLabelAndEmptyPanel) {
    LivreDialog d;
    d.setContexte(QString(), {});
    d.choisirPage(2);
    EXPECT_EQ(d.comboTextes->count(), 0);
    // With no text on the page there is nothing to edit, so the field is disabled and the colour
    // button says so.
    EXPECT_FALSE(d.editTexte->isEnabled());
    EXPECT_EQ(d.boutonCouleur->text(), QStringLiteral("Aucun texte choisi"));
    d.ajouterTexte(print::Titre);
    d.editTexte->setPlainText(QStringLiteral("  Voyage\n   en Islande  "));
    d.rechargerPanneauTextes();
    // The label is one line: surrounding spaces go, and the line break with its indentation
    // becomes a single space.
    EXPECT_EQ(d.comboTextes->itemText(0), QStringLiteral("Titre 1\u00a0: Voyage en Islande"));
}

TEST_F(LivreDialogTest, ThicknessAndFormatMoveTheFrontCover) {
    struct Cas {
        const char* nom;
        std::function<void(LivreDialog&)> agir;
        double decalage;
    };
    // The shift is what lies left of the front cover growing. Going from 0.12 to 0.2 mm over 10
    // sheets adds 0.8 mm of spine; a back cover of 210 mm in place of 200 adds 10 mm. Choosing the
    // current format again must move nothing.
    const Cas cas[] = {
        {"épaisseur", [](LivreDialog& d) { d.spinEpaisseur->setValue(0.2); }, 0.8},
        {"format", [](LivreDialog& d) { d.comboFormat->setCurrentIndex(d.comboFormat->findData("carre-21")); }, 10},
        {"même format", [](LivreDialog& d) { d.changerFormat(QStringLiteral("carre-20")); }, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        LivreDialog d;
        d.setContexte(QString(), {});
        d.ajouterTexte(print::Libre);  // on the front cover
        // Taken before the change, since the edge itself moves with the thickness and the format.
        const double xPremiere = print::livreZonesCouverture(d.projet).premiere.left();
        const print::LivrePage avant = d.projet.couverture;
        c.agir(d);
        for (int i = 0; i < avant.cellules.size(); ++i) {
            const QRectF a = avant.cellules[i].rect;
            const bool devant = a.x() + a.width() / 2 >= xPremiere;
            EXPECT_NEAR(d.projet.couverture.cellules[i].rect.x(), a.x() + (devant ? c.decalage : 0), 1e-9);
        }
        EXPECT_NEAR(d.projet.couverture.textes.last().rect.x(), avant.textes.last().rect.x() + c.decalage, 1e-9);
    }
}

TEST_F(LivreDialogTest, ColourButtonBorderFollowsTheTheme) {
    LivreDialog d;
    d.setContexte(QString(), {});
    d.ajouterTexte(print::Libre);
    // The button's style is computed when the panel is reloaded, so each change of theme is
    // followed by a reload before the check.
    theme::poserTheme(2);
    d.rechargerPanneauTextes();
    EXPECT_TRUE(d.boutonCouleur->styleSheet().contains(QStringLiteral("rgba(0, 0, 0, 0.161)")))
        << d.boutonCouleur->styleSheet().toStdString();
    EXPECT_TRUE(d.boutonCouleur->styleSheet().startsWith(QStringLiteral("color:#000000;")));
    theme::poserTheme(0);
    d.rechargerPanneauTextes();
    EXPECT_TRUE(d.boutonCouleur->styleSheet().contains(QStringLiteral("border:1px solid #888;")));
}

TEST_F(LivreDialogTest, TemplateAppliedByName) {
    LivreDialog d;
    d.setContexte(QString(), {});
    d.choisirPage(1);
    d.appliquerGabaritNomme(QStringLiteral("Deux côte à côte"));
    EXPECT_EQ(d.projet.pages[0].cellules.size(), 2);
    // An unknown template name must leave the page equal to this copy and raise no warning.
    const print::LivrePage avant = d.projet.pages[0];
    d.appliquerGabaritNomme(QStringLiteral("Pas un gabarit"));
    EXPECT_TRUE(d.projet.pages[0] == avant);
    EXPECT_EQ(d.labelStatut->text(), QStringLiteral("Aucun avertissement."));
}

TEST_F(LivreDialogTest, StripOfTheFirstSixtyPhotos) {
    LivreDialog d;
    d.setContexte(QString(), photosLivre(75));
    // The strip stops at 60 of the 75 photos, and each item keeps its index into the context in
    // UserRole.
    ASSERT_EQ(d.bandePhotos->count(), 60);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(d.bandePhotos->item(i)->data(Qt::UserRole).toInt(), i);
    const QModelIndex quatrieme = d.bandePhotos->model()->index(3, 0);
    std::unique_ptr<QMimeData> donnees(d.bandePhotos->model()->mimeData({quatrieme}));
    ASSERT_NE(donnees, nullptr);
    // A dragged item carries that index as decimal text, the same form deposerSurCellule() builds
    // by hand.
    EXPECT_EQ(donnees->data(QStringLiteral("application/x-ardelune-photo-index")), QByteArray("3"));
}

// Solid JPEG files for the strip's real loads.
PhotoRecord jpegUni(const QString& chemin, qint64 id, const QColor& couleur) {
    // Writes a real 96 x 64 file and returns a record whose byte and pixel sizes agree with it.
    // The save is checked with EXPECT because gtest's ASSERT macros need a function returning
    // void.
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(couleur);
    EXPECT_TRUE(image.save(chemin, "JPG", 95));
    PhotoRecord p = photoLivre(id, chemin, QFileInfo(chemin).size());
    p.width = 96;
    p.height = 64;
    return p;
}

TEST_F(LivreDialogTest, TwoQuickReloadsShowOnlyTheSecondLoad) {
    const PhotoRecord rouge = jpegUni(chemin(QStringLiteral("rouge.jpg")), 1, QColor(220, 20, 20));
    const PhotoRecord bleue = jpegUni(chemin(QStringLiteral("bleue.jpg")), 2, QColor(20, 20, 220));
    LivreDialog d;
    // The second context follows without the event loop running in between, so the red photo's
    // load may still be under way. Its late result must not end up in the blue photo's place.
    d.setContexte(QString(), {rouge});
    d.setContexte(QString(), {bleue});
    QTRY_VERIFY_WITH_TIMEOUT(!d.bandePhotos->item(0)->icon().isNull(), 20000);
    ASSERT_EQ(d.apercu->photoThumbnails.size(), 1);
    const QImage im = d.apercu->photoThumbnails[0];
    ASSERT_FALSE(im.isNull());
    const QColor c = im.pixelColor(im.width() / 2, im.height() / 2);
    // The margin of 60 allows for the colour error of JPEG compression while still telling the
    // blue photo from the red one.
    EXPECT_GT(c.blue(), c.red() + 60) << c.name().toStdString();
    EXPECT_LE(std::max(im.width(), im.height()), 600);
}

// Plays a drop on the centre of a cell with the events Qt sends in order: enter, move, drop.
// sendEvent() delivers each before returning, so the data can live on the stack. The index refers
// to the context's photos, and the result tells whether the drop was accepted.
bool deposerSurCellule(LivreApercu* vue, int cellule, int indexContexte) {
    const QRectF r = vue->toScreen(vue->freeLayout.pages[0].cells[cellule].rect);
    const QPoint pos = r.center().toPoint();
    QMimeData donnees;
    donnees.setData(QStringLiteral("application/x-ardelune-photo-index"), QByteArray::number(indexContexte));
    QDragEnterEvent entree(pos, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vue, &entree);
    QDragMoveEvent survol(pos, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vue, &survol);
    QDropEvent depot(QPointF(pos), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vue, &depot);
    return depot.isAccepted();
}

// The book is saved with its photos as [B, A] and reopened over the context [A, B, C], so that an
// index into one list means another photo in the other. A drop must translate the context index
// into the book's.
TEST_F(LivreDialogTest, DropAfterReopeningPlacesTheDraggedPhoto) {
    const PhotoRecord a = photoLivre(11, QStringLiteral("/nulle-part/A.jpg"));
    const PhotoRecord b = photoLivre(12, QStringLiteral("/nulle-part/B.jpg"));
    const PhotoRecord c = photoLivre(13, QStringLiteral("/nulle-part/C.jpg"));
    const QString fichier = chemin(QStringLiteral("ba.json"));
    {
        LivreDialog d;
        d.setContexte(QString(), {b, a});
        ASSERT_TRUE(d.enregistrerVers(fichier));
    }
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), {a, b, c});
    ASSERT_TRUE(d.ouvrirDepuis(fichier));
    d.show();
    d.choisirPage(1);
    d.appliquerGabaritNomme(QStringLiteral("Deux côte à côte"));
    ASSERT_EQ(d.apercu->freeLayout.pages[0].cells.size(), 2);
    // Context index 2 is C, which the book lacks: it is appended, making three photos.
    ASSERT_TRUE(deposerSurCellule(d.apercu, 0, 2));  // C, not in the book yet
    ASSERT_TRUE(deposerSurCellule(d.apercu, 1, 0));  // A, the book's second photo
    const QList<print::FreeCell>& cellules = d.projet.pages[0].cellules;
    ASSERT_EQ(d.projet.photos.size(), 3);
    EXPECT_EQ(d.projet.photos[cellules[0].photo].id, 13);
    // A has index 0 in the context but 1 in the book, and the cell must store the 1 without adding
    // A a second time.
    EXPECT_EQ(cellules[1].photo, 1);
    EXPECT_EQ(d.projet.photos[cellules[1].photo].id, 11);
    // The preview's images follow the book's photos [B, A, C].
    QImage ia(8, 8, QImage::Format_RGB32), ib(8, 8, QImage::Format_RGB32), ic(8, 8, QImage::Format_RGB32);
    ia.fill(Qt::red);
    ib.fill(Qt::green);
    ic.fill(Qt::blue);
    // The strip's images are in context order [A, B, C]; the preview must receive them in book
    // order, so ib comes first.
    d.imagesBande = {ia, ib, ic};
    d.fournirVignettesApercu();
    ASSERT_EQ(d.apercu->photoThumbnails.size(), 3);
    EXPECT_EQ(d.apercu->photoThumbnails[0], ib);
    EXPECT_EQ(d.apercu->photoThumbnails[1], ia);
    EXPECT_EQ(d.apercu->photoThumbnails[2], ic);
}

TEST_F(LivreDialogTest, ProjectSavedAndReopenedWithEveryField) {
    LivreDialog d;
    brancher(d);
    // The project folder derives from the catalogue path, Cat.vtcat giving Cat.livres next to it.
    // The test does not create the catalogue itself.
    d.setContexte(chemin(QStringLiteral("Cat.vtcat")), photosLivre(3));
    d.editNom->setText(QStringLiteral("Voyage"));
    d.comboFormat->setCurrentIndex(d.comboFormat->findData("a4-portrait"));
    d.spinFondPerdu->setValue(5);
    d.spinMarge->setValue(7.5);
    d.spinEpaisseur->setValue(0.3);
    d.caseCouverturePlate->setChecked(false);
    d.caseTraitsCoupe->setChecked(true);
    // Entry 2 is the 600 ppp one, as the reopened dialog confirms through the entry's data.
    d.comboResolution->setCurrentIndex(2);
    d.ajouterFeuille();
    d.choisirPage(2);
    d.ajouterTexte(print::Titre);
    d.enregistrer();
    const QString attendu = chemin(QStringLiteral("Cat.livres/Voyage.json"));
    EXPECT_TRUE(QFileInfo::exists(attendu));
    EXPECT_EQ(d.labelStatut->text(), QStringLiteral("Projet enregistré dans\u00a0: ") + attendu);
    // No file had that name, so nothing was asked.
    EXPECT_TRUE(questions.isEmpty());
    // The book reopened below is compared with a normalised copy, so differences that normalising
    // removes do not count.
    print::LivreProjet sauve = d.projet;
    print::livreNormaliser(sauve);

    LivreDialog e;
    e.setContexte(chemin(QStringLiteral("Cat.vtcat")), photosLivre(3));
    ASSERT_TRUE(e.ouvrirDepuis(attendu));
    EXPECT_TRUE(e.projet == sauve);
    EXPECT_EQ(e.editNom->text(), QStringLiteral("Voyage"));
    EXPECT_EQ(e.comboResolution->currentData().toInt(), 600);
    EXPECT_FALSE(e.caseCouverturePlate->isChecked());
    EXPECT_EQ(e.pageCourante(), 0);
    // The added sheet was saved: 22 pages and the cover.
    EXPECT_EQ(e.listePages->count(), 23);
}

TEST_F(LivreDialogTest, ReopenedProjectNamesItsMissingPhotos) {
    const QString fichier = chemin(QStringLiteral("l.json"));
    {
        LivreDialog d;
        d.setContexte(QString(), photosLivre(2));
        ASSERT_TRUE(d.enregistrerVers(fichier));
    }
    LivreDialog d;
    // The context now lacks photo-2, which the saved book still lists; the status must give its
    // name and path.
    d.setContexte(QString(), photosLivre(1));
    ASSERT_TRUE(d.ouvrirDepuis(fichier));
    EXPECT_EQ(d.labelStatut->text(), QStringLiteral("Projet rouvert. Photos introuvables dans le catalogue\u00a0: "
                                                    "photo-2.jpg (/nulle-part/photo-2.jpg)"));
    LivreDialog e;
    e.setContexte(QString(), photosLivre(2));
    ASSERT_TRUE(e.ouvrirDepuis(fichier));
    EXPECT_FALSE(e.labelStatut->text().startsWith(QStringLiteral("Projet rouvert")));
    // A file that cannot be read returns false and leaves the open book in place with its two
    // photos.
    EXPECT_FALSE(e.ouvrirDepuis(chemin(QStringLiteral("absent.json"))));
    EXPECT_TRUE(e.projet.photos.size() == 2);
}

TEST_F(LivreDialogTest, SavingUnderANameOfTheSameFileAsksFirst) {
    const QString catalogue = chemin(QStringLiteral("Cat.vtcat"));
    LivreDialog d;
    brancher(d);
    d.setContexte(catalogue, photosLivre(1));
    // The slash cannot be part of a file name and becomes a dash, which gives a-b.json. The colon
    // of "a:b" below becomes the same dash, so two different names meet in one file.
    d.editNom->setText(QStringLiteral("a/b"));
    d.enregistrer();
    const QString fichier = chemin(QStringLiteral("Cat.livres/a-b.json"));
    ASSERT_TRUE(QFileInfo::exists(fichier));
    d.enregistrer();  // its own file: no question
    EXPECT_TRUE(questions.isEmpty());

    LivreDialog e;
    brancher(e);
    e.setContexte(catalogue, photosLivre(1));
    e.editNom->setText(QStringLiteral("a:b"));
    // Refusing must leave the first book in the file and the second one without a path of its own;
    // accepting then overwrites the file.
    reponse = false;
    e.enregistrer();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Un autre livre porte ce nom de fichier\u00a0: le remplacer\u00a0?"));
    print::LivreProjet lu;
    ASSERT_TRUE(print::livreOuvrir(fichier, &lu, nullptr));
    EXPECT_EQ(lu.nom, QStringLiteral("a/b"));
    EXPECT_TRUE(e.cheminProjet.isEmpty());
    reponse = true;
    e.enregistrer();
    ASSERT_TRUE(print::livreOuvrir(fichier, &lu, nullptr));
    EXPECT_EQ(lu.nom, QStringLiteral("a:b"));
}

// Stands in for the loading of photos in an export: the same plain image whatever the photo or the
// size asked for, so no file has to exist.
print::SourceImageImpression sourceUnie() {
    return [](const PhotoRecord&, int, QString*, const CancelToken*) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        return image;
    };
}

TEST_F(LivreDialogTest, SynchronousPdfExportOfTwentyOnePages) {
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), {});
    // The empty context filled the book with demonstration photos; placing one makes the export
    // call the image source.
    d.projet.couverture.cellules[0].photo = 0;
    d.setSourceImages(sourceUnie());
    const QString pdf = chemin(QStringLiteral("livre.pdf"));
    ASSERT_TRUE(d.exporterPdfVers(pdf)) << d.dernierExport().message.toStdString();
    // The flat cover is one page, followed by the 20 interior ones.
    EXPECT_EQ(d.dernierExport().pages, 21);
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
}

TEST_F(LivreDialogTest, CancelledBackgroundExportLeavesNoFile) {
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), {});
    // Without a placed photo the source might not be called, and the wait for `demandee` below
    // would run out.
    d.projet.couverture.cellules[0].photo = 0;
    // Atomic because the export sets it from its own thread while the test reads it.
    std::atomic<bool> demandee{false};
    d.setSourceImages([&demandee](const PhotoRecord&, int, QString*, const CancelToken* jeton) {
        demandee = true;
        // Holds the export until it is cancelled (bounded, so a fault fails the test).
        QDeadlineTimer fin(20000);
        while (!cancelRequested(jeton) && !fin.hasExpired()) QThread::yieldCurrentThread();
        return QImage();
    });
    const QString pdf = chemin(QStringLiteral("annule.pdf"));
    QElapsedTimer montre;
    montre.start();
    d.lancerExportPdf(pdf);
    const qint64 retour = montre.elapsed();
    std::printf("lancerExportPdf returned in %lld ms\n", static_cast<long long>(retour));
    // The image source blocks until cancelled, so a quick return shows that the work is done in
    // the background.
    EXPECT_LT(retour, 50);
    EXPECT_TRUE(d.exportEnCours());
    auto* progression = d.findChild<QProgressDialog*>(QStringLiteral("livreProgressionExport"));
    ASSERT_NE(progression, nullptr);
    // Waits until the export is inside the source, so that the cancellation comes in the middle of
    // an image.
    QTRY_VERIFY(demandee.load());
    QPushButton* annuler = nullptr;
    // The button is found by its property, and its visible text is then checked separately.
    for (QPushButton* b : progression->findChildren<QPushButton*>())
        if (b->property("arAnnuler").toBool()) annuler = b;
    ASSERT_NE(annuler, nullptr);
    EXPECT_EQ(annuler->text(), QStringLiteral("Annuler"));
    d.lancerExportPdf(pdf);  // while one runs: nothing
    EXPECT_TRUE(progression->isVisible());
    annuler->click();  // no event processed before the checks below
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_EQ(progression->labelText(), QStringLiteral("Annulation en cours…"));
    EXPECT_TRUE(progression->isVisible());  // up until the export ends
    // The event loop has to run for the end of the export to reach the dialog. A cancellation the
    // user asked for ends with the status line alone: no message box and no partial PDF.
    QTRY_VERIFY_WITH_TIMEOUT(!d.exportEnCours(), 20000);
    EXPECT_EQ(d.labelStatut->text(), QStringLiteral("Export annulé."));
    EXPECT_FALSE(d.dernierExport().ok);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(LivreDialogTest, BackgroundExportReportsItsPages) {
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), {});
    d.setSourceImages(sourceUnie());
    const QString pdf = chemin(QStringLiteral("fond.pdf"));
    d.lancerExportPdf(pdf);
    // Waiting for the end with the event loop running also lets the final message arrive; it must
    // be the single one and not critical.
    QTRY_VERIFY_WITH_TIMEOUT(!d.exportEnCours(), 30000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].second);
    EXPECT_TRUE(messages[0].first.startsWith(QStringLiteral("PDF de 21 pages exporté dans\u00a0: ") + pdf));
    EXPECT_EQ(d.findChild<QProgressDialog*>(QStringLiteral("livreProgressionExport")), nullptr);
}

// Closing and destroying the dialog must stop the running export and wait for it, as the export
// still uses what the dialog gave it.
TEST_F(LivreDialogTest, ClosingDuringAnExportCancelsAndWaits) {
    // Allocated on the heap so that its destruction can be placed inside the timed part.
    auto* d = new LivreDialog;
    brancher(*d);
    d->setContexte(QString(), {});
    d->projet.couverture.cellules[0].photo = 0;
    // The source shares ownership of the flag, so it stays valid for whichever of the test and the
    // export ends last.
    auto vu = std::make_shared<std::atomic<bool>>(false);
    d->setSourceImages([vu](const PhotoRecord&, int, QString*, const CancelToken* jeton) {
        *vu = true;
        QDeadlineTimer fin(20000);
        while (!cancelRequested(jeton) && !fin.hasExpired()) QThread::yieldCurrentThread();
        return QImage();
    });
    const QString pdf = chemin(QStringLiteral("ferme.pdf"));
    d->lancerExportPdf(pdf);
    QTRY_VERIFY(vu->load());
    QElapsedTimer montre;
    montre.start();
    d->reject();
    delete d;
    // The source gives up by itself after 20 s, so finishing within 15 s shows that the
    // cancellation reached it.
    EXPECT_LT(montre.elapsed(), 15000);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

// Sorts its own copy and takes the middle value, so one slow run on a busy machine does not
// distort the figure. The list must not be empty; 15 values give the one at index 7.
qint64 medianeUs(QList<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Figures (printed); the bounds are three times the targets, for a shared machine.
TEST_F(LivreDialogTest, FiguresPreviewRepaintThumbnailsAndStrip) {
    LivreApercu vue;
    vue.resize(1200, 780);
    print::LivreProjet projet = print::livreNouveau(QStringLiteral("Livre"), QStringLiteral("carre-20"), 20);
    print::PrintSettings s;
    s.paper = QPageSize(QSizeF(200, 200), QPageSize::Millimeter, QStringLiteral("livre"), QPageSize::ExactMatch);
    s.margin = 5;
    s.layout = print::Free;
    vue.setSettings(s);
    print::LivrePage page;
    QList<QImage> images;
    QList<int> ppp;
    for (int i = 0; i < 20; ++i) {
        // Five columns and four rows inside the 5 mm margins: photo 7 is in column 2 of row 1, at
        // x = 5 + 2 x 38 = 81 and y = 5 + 48 = 53.
        page.cellules.append(
            print::FreeCell{QRectF(5 + (i % 5) * 38, 5 + (i / 5) * 48, 36, 46), i, print::Fill, QString()});
        QImage im(600, 400, QImage::Format_RGB32);
        im.fill(QColor::fromHsv(i * 17, 200, 200));
        images.append(im);
        // Runs from 120 to 215 and reaches 150 at photo 6, so the repaint includes both warning
        // badges and plain ones.
        ppp.append(120 + i * 5);
    }
    print::FreeLayout l;
    l.pages.append(print::FreePage{page.cellules});
    vue.setFreeLayout(l);
    vue.setPhotoThumbnails(images);
    vue.setPageLivre(projet, false, page);
    vue.setMesures(ppp, QList<bool>(20, true), QList<QString>(20, QStringLiteral("p.jpg")));
    QImage cible(vue.size(), QImage::Format_ARGB32_Premultiplied);
    vue.render(&cible);  // scales the thumbnails once
    QList<qint64> repeints;
    for (int k = 0; k < 15; ++k) {
        QElapsedTimer t;
        t.start();
        vue.render(&cible);
        repeints.append(t.nsecsElapsed() / 1000);
    }
    const qint64 repeint = medianeUs(repeints);

    LivreDialog d;
    d.setContexte(QString(), {});
    // Five cells on each interior page give the thumbnails real work before the list is timed.
    for (int k = 1; k <= 20; ++k) {
        d.choisirPage(k);
        d.appliquerGabaritNomme(QStringLiteral("Mosaïque de cinq"));
    }
    QList<qint64> listes;
    for (int k = 0; k < 7; ++k) {
        QElapsedTimer t;
        t.start();
        d.reconstruireListePages();
        listes.append(t.nsecsElapsed() / 1000);
    }
    const qint64 liste = medianeUs(listes);

    QList<PhotoRecord> photos;
    // Sixty is the length of the strip, so item 59 is the last to wait for.
    for (int i = 0; i < 60; ++i)
        photos.append(jpegUni(chemin(QStringLiteral("b%1.jpg").arg(i)), 100 + i, QColor::fromHsv(i * 6, 200, 200)));
    LivreDialog bande;
    bande.setContexte(QString(), photos);  // fills the faithful-preview cache
    QTRY_VERIFY_WITH_TIMEOUT(!bande.bandePhotos->item(59)->icon().isNull(), 120000);
    QElapsedTimer sonde;
    qint64 ecartMax = 0, dernier = 0;
    QTimer minuterie;
    minuterie.setTimerType(Qt::PreciseTimer);
    // The timer ticks every 5 ms on the interface thread. A late tick means that something held
    // the thread, so the longest interval between two ticks is the longest freeze seen.
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        const qint64 m = sonde.elapsed();
        ecartMax = std::max(ecartMax, m - dernier);
        dernier = m;
    });
    sonde.start();
    minuterie.start(5);
    bande.rechargerBande();
    // The reload clears the icons at once; without that, the wait below would be satisfied by the
    // icons of the first load.
    EXPECT_TRUE(bande.bandePhotos->item(0)->icon().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!bande.bandePhotos->item(59)->icon().isNull(), 30000);
    const qint64 chargement = sonde.elapsed();
    minuterie.stop();

    std::printf("repaint of 20 cells at 1200 x 780: %.2f ms; 21 page thumbnails and list: %.2f ms; "
                "strip of 60 cached photos: %lld ms, longest interface gap %lld ms\n",
                repeint / 1000.0, liste / 1000.0, static_cast<long long>(chargement),
                static_cast<long long>(ecartMax));
    // The first two limits are in microseconds, 30 and 60 ms; the last two are in milliseconds.
    EXPECT_LT(repeint, 30000);
    EXPECT_LT(liste, 60000);
    EXPECT_LT(chargement, 9000);
    EXPECT_LT(ecartMax, 48);
}

TEST_F(LivreDialogTest, ExportAsksFirstWhenTheCheckFindsSomething) {
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), photosLivre(1));
    // Id 77 is not in the context, so the photo at book index 1 counts as missing once it is
    // resolved again.
    d.projet.photos.append(print::LivrePhoto{77, 5, QStringLiteral("/ailleurs/x.jpg"), QStringLiteral("x.jpg")});
    d.projet.couverture.cellules[0].photo = 1;  // a photo gone from the catalogue
    d.photosResolues = print::livreResoudrePhotos(d.projet, d.photosContexte);
    QStringList fichiers;
    // Records the proposed path and answers with an empty one, which cancels: the test sees
    // whether the chooser was reached without starting an export.
    d.choisirFichier = [&](bool, const QString&, const QString& propose, const QString&) {
        fichiers << propose;
        return QString();
    };
    reponse = false;
    d.exporter();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Contrôles avant export\u00a0:\n\n")));
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("\n\nExporter quand même\u00a0?")));
    // A refusal stops before a file is asked for.
    EXPECT_TRUE(fichiers.isEmpty());
    reponse = true;
    d.exporter();
    ASSERT_EQ(fichiers.size(), 1);
    EXPECT_TRUE(fichiers[0].endsWith(QStringLiteral("/Livre sans titre.pdf")));
    EXPECT_FALSE(d.exportEnCours());
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

TEST_F(LivreDialogTest, ConstructedByTypeShowsTheUntitledBookWithoutPhotos) {
    // Builds the dialog by its meta-object, which works because the constructor is invokable. The
    // returned QObject is owned by the caller.
    std::unique_ptr<QObject> objet(LivreDialog::staticMetaObject.newInstance(Q_ARG(QWidget*, nullptr)));
    auto* d = qobject_cast<LivreDialog*>(objet.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->editNom->text(), QStringLiteral("Livre sans titre"));
    // Demonstration photos come with setContexte(), which is not called here, so the lists stay
    // empty while the 20 pages and the cover are present.
    EXPECT_TRUE(d->photosContexte.isEmpty());
    EXPECT_EQ(d->bandePhotos->count(), 0);
    EXPECT_EQ(d->listePages->count(), 21);
}

TEST_F(LivreDialogTest, OpeningThroughTheFileChooser) {
    const QString fichier = chemin(QStringLiteral("o.json"));
    {
        LivreDialog d;
        d.setContexte(QString(), photosLivre(1));
        d.editNom->setText(QStringLiteral("Ouvert"));
        ASSERT_TRUE(d.enregistrerVers(fichier));
    }
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), photosLivre(1));
    // Captured by reference: the three calls below see a cancelled choice, a valid file, then an
    // absent one.
    QString reponseFichier;
    QStringList demandes;
    d.choisirFichier = [&](bool enregistrer, const QString& titre, const QString& dossierPropose, const QString& filtre) {
        EXPECT_FALSE(enregistrer);
        demandes << titre << dossierPropose << filtre;
        return reponseFichier;
    };
    d.ouvrir();  // cancelled
    EXPECT_EQ(d.editNom->text(), QStringLiteral("Livre sans titre"));
    ASSERT_EQ(demandes.size(), 3);
    EXPECT_EQ(demandes[0], QStringLiteral("Ouvrir un projet de livre"));
    // Without a catalogue path the proposed folder is a general one named "livres".
    EXPECT_TRUE(demandes[1].endsWith(QStringLiteral("/livres")));
    EXPECT_EQ(demandes[2], QStringLiteral("Livres Ardelune (*.json)"));
    reponseFichier = fichier;
    d.ouvrir();
    EXPECT_EQ(d.editNom->text(), QStringLiteral("Ouvert"));
    reponseFichier = chemin(QStringLiteral("absent.json"));
    d.ouvrir();
    // The cancelled choice and the successful opening said nothing; the failure gives one critical
    // message and keeps the open book.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].second);
    EXPECT_EQ(d.editNom->text(), QStringLiteral("Ouvert"));
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

// The pages being exported no longer match the book once it changes, so a progress report that
// arrives afterwards cancels the export.
TEST_F(LivreDialogTest, ProgressAfterTheBookChangedCancelsTheExport) {
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), {});
    d.projet.couverture.cellules[0].photo = 0;
    d.projet.couverture.cellules[1].photo = 1;
    // The first photo comes at once (its report follows); the second waits to be cancelled.
    auto appels = std::make_shared<std::atomic<int>>(0);
    d.setSourceImages([appels](const PhotoRecord&, int, QString*, const CancelToken* jeton) {
        // The increment is atomic, so exactly one call sees 0 and returns an image even if several
        // threads ask.
        if ((*appels)++ == 0) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::gray);
            return image;
        }
        QDeadlineTimer fin(20000);
        while (!cancelRequested(jeton) && !fin.hasExpired()) QThread::yieldCurrentThread();
        return QImage();
    });
    const QString pdf = chemin(QStringLiteral("perime.pdf"));
    d.lancerExportPdf(pdf);
    // No event is processed between the two calls, so the change is in place before the dialog
    // handles a report.
    d.rechargerApercu();  // the book changed before any report arrived
    QTRY_VERIFY_WITH_TIMEOUT(!d.exportEnCours(), 20000);
    // Nobody pressed the button, yet the end is the same as for a cancellation by hand: status
    // line, no file, no message.
    EXPECT_EQ(d.labelStatut->text(), QStringLiteral("Export annulé."));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

TEST_F(LivreDialogTest, EscapeInTheProgressDialogCancelsLikeTheButton) {
    LivreDialog d;
    brancher(d);
    d.setContexte(QString(), {});
    d.projet.couverture.cellules[0].photo = 0;
    auto demandee = std::make_shared<std::atomic<bool>>(false);
    d.setSourceImages([demandee](const PhotoRecord&, int, QString*, const CancelToken* jeton) {
        *demandee = true;
        QDeadlineTimer fin(20000);
        while (!cancelRequested(jeton) && !fin.hasExpired()) QThread::yieldCurrentThread();
        return QImage();
    });
    const QString pdf = chemin(QStringLiteral("echap.pdf"));
    d.lancerExportPdf(pdf);
    auto* progression = d.findChild<QProgressDialog*>(QStringLiteral("livreProgressionExport"));
    ASSERT_NE(progression, nullptr);
    QTRY_VERIFY(demandee->load());
    progression->reject();  // what Escape and the close button do
    // QDialog::reject() would normally hide the window; it has to stay until the export has really
    // ended, with its label showing that the cancellation is under way.
    EXPECT_TRUE(progression->isVisible());
    EXPECT_EQ(progression->labelText(), QStringLiteral("Annulation en cours…"));
    QTRY_VERIFY_WITH_TIMEOUT(!d.exportEnCours(), 20000);
    EXPECT_EQ(d.labelStatut->text(), QStringLiteral("Export annulé."));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

}  // namespace
}  // namespace vantorel
