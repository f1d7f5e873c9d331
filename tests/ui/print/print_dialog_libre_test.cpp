// The print dialog's free layout panel: pages and cells, templates applied,
// saved and deleted, the selected cell's caption and fit, alignment, the
// check text and its colours, and the free-mode thumbnails.
#include "ui/print/print_dialog.h"
#include "tests/support/application_essai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/attente_gtest.h"

#include <atomic>
#include <mutex>

#include "print/free_layout.h"
#include "ui/print/options_impression.h"
#include "ui/print/print_layout_preview.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// Photo i gets id i + 1, while cells refer to photos by their zero-based position in this list, so
// the photo with id 4 is number 3 in a cell. Width and height stay at their defaults; a test about
// resolution has to fill them in itself.
QList<PhotoRecord> photosLibres(int n) {
    QList<PhotoRecord> liste;
    for (int i = 0; i < n; ++i) {
        PhotoRecord p;
        p.id = 1 + i;
        p.file_path = SharedText(QStringLiteral("/nulle-part/libre-%1.jpg").arg(i).toStdString());
        p.file_name = SharedText(QStringLiteral("libre-%1.jpg").arg(i).toStdString());
        liste.append(p);
    }
    return liste;
}

// Position and size are in millimetres on the page. The photo is an index into the dialog's list,
// with -1 for an empty cell. Caption and fit keep their defaults unless the test sets them.
print::FreeCell celluleLibre(double x, double y, double w, double h, int photo) {
    print::FreeCell c;
    c.rect = QRectF(x, y, w, h);
    c.photo = photo;
    return c;
}

// Runs each test with settings and templates under a temporary folder, and puts the print options
// and the theme back to known values, since both are shared by the whole process.
class PanneauLibre : public ::testing::Test {
protected:
    void SetUp() override {
        arl_essai::application();
        ASSERT_TRUE(dossier.isValid());
        // The default format and the path have to be set before any QSettings is built, because
        // existing objects do not follow a later setPath. The clear on the next lines then wipes
        // this test's own ini file and not the user's settings.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
        QSettings().clear();
        poserOptionsImpression({});
        // Only the path is set; the folder is not created here. A test that writes files into it
        // directly must make it first.
        gabarits = dossier.filePath(QStringLiteral("gabarits"));
    }
    // The theme is a global that one test changes directly. Resetting it here also works when an
    // assertion has ended that test early.
    void TearDown() override { theme::detail::gTheme = 0; }
    // A dialog in the free mode over its own templates folder.
    std::unique_ptr<PrintDialog> dialogue(int n) {
        auto d = std::make_unique<PrintDialog>();
        // The folder comes before the refresh, which fills the template list from it. The resolver
        // is replaced before the photos are given, so that image requests get a null image instead
        // of trying to read the made-up paths.
        d->templatesDir = gabarits;
        d->refreshFreeTemplates(QString());
        d->previewResolver = [](const PhotoRecord&, int) { return QImage(); };
        d->setPhotos(photosLibres(n));
        d->selectLayoutMode(print::Free);
        return d;
    }
    template <class T>
    static T* enfant(const PrintDialog& d, const char* nom) {
        // Looks the widget up by object name. A missing one is reported as a failure but still
        // returned as null, so callers that use the pointer at once rely on the name being right.
        T* t = d.findChild<T*>(QLatin1String(nom));
        EXPECT_TRUE(t) << nom;
        return t;
    }
    // The photo indices in cell order, so that a whole page can be compared with one list.
    static QList<int> photosDe(const print::FreePage& p) {
        QList<int> out;
        for (const print::FreeCell& c : p.cells) out << c.photo;
        return out;
    }
    QTemporaryDir dossier;
    QString gabarits;
};

TEST_F(PanneauLibre, PagesAreAddedWithTheNextPhotosAndRemovedDownToOne) {
    auto d = dialogue(5);
    print::FreeLayout libre;
    print::FreePage page;
    page.cells = {celluleLibre(10, 10, 50, 50, 0), celluleLibre(70, 10, 50, 50, 1), celluleLibre(10, 70, 50, 50, 2)};
    // A caption on the source page, to show below that a new page copies the cell rectangles but
    // not the texts.
    page.cells[1].caption = QStringLiteral("Mariés");
    libre.pages = {page};
    d->preview->setFreeLayout(libre);
    d->updateFreeStatus();
    EXPECT_EQ(d->freePageLabel->text(), QStringLiteral("Page 1 sur 1"));
    EXPECT_FALSE(d->removePageButton->isEnabled());
    EXPECT_FALSE(d->previousPageButton->isEnabled());
    EXPECT_FALSE(d->nextPageButton->isEnabled());

    enfant<QPushButton>(*d, "printFreeAddPage")->click();
    ASSERT_EQ(d->preview->freeLayout.pages.size(), 2);
    const print::FreePage& nouvelle = d->preview->freeLayout.pages[1];
    // Page one uses photos 0 to 2, so the new page goes on with 3 and 4. The list holds five
    // photos, which leaves the third cell at -1.
    EXPECT_EQ(photosDe(nouvelle), (QList<int>{3, 4, -1}));
    for (const print::FreeCell& c : nouvelle.cells) EXPECT_TRUE(c.caption.isEmpty());
    EXPECT_EQ(nouvelle.cells[1].rect, page.cells[1].rect);
    EXPECT_EQ(d->preview->currentPage, 1);
    EXPECT_EQ(d->freePageLabel->text(), QStringLiteral("Page 2 sur 2"));
    EXPECT_TRUE(d->previousPageButton->isEnabled());
    EXPECT_FALSE(d->nextPageButton->isEnabled());
    EXPECT_TRUE(d->removePageButton->isEnabled());

    d->previousPageButton->click();
    EXPECT_EQ(d->preview->currentPage, 0);
    // The displayed page is the one removed. Page one is showing, so what remains is the former
    // page two with its photos 3, 4 and -1, not renumbered.
    d->removePageButton->click();
    ASSERT_EQ(d->preview->freeLayout.pages.size(), 1);
    EXPECT_EQ(photosDe(d->preview->freeLayout.pages[0]), (QList<int>{3, 4, -1}));
    d->removePageButton->click();
    EXPECT_EQ(d->preview->freeLayout.pages.size(), 1) << "the last page stays";
}

TEST_F(PanneauLibre, ATemplateAppliedOnPageTwoNumbersAfterPageOneOnly) {
    auto d = dialogue(12);
    print::FreeLayout libre;
    print::FreePage p1, p2, p3;
    // Photo 1 is skipped on purpose: numbering must follow the highest index used before the page,
    // 2, and not the number of filled cells.
    p1.cells = {celluleLibre(10, 10, 40, 40, 0), celluleLibre(60, 10, 40, 40, 2)};
    p2.cells = {celluleLibre(10, 10, 40, 40, 9)};
    p3.cells = {celluleLibre(10, 10, 40, 40, 7), celluleLibre(60, 60, 40, 40, 8)};
    libre.pages = {p1, p2, p3};
    d->preview->setFreeLayout(libre);
    d->preview->setCurrentPage(1);
    // A selection is set so that its clearing can be seen: the indices of the old cells mean
    // nothing once the template has replaced them.
    d->preview->setSelection({0});
    const int i = d->freeTemplateCombo->findText(QStringLiteral("Mosaïque de cinq"));
    ASSERT_GE(i, 0);
    d->freeTemplateCombo->setCurrentIndex(i);
    enfant<QPushButton>(*d, "printFreeApply")->click();
    const print::FreeLayout& apres = d->preview->freeLayout;
    ASSERT_EQ(apres.pages.size(), 3);
    // Five cells numbered from 2 + 1 give 3 to 7. The page's own former photo 9 and the 7 and 8 of
    // page three do not count, so photo 7 may end up on two pages.
    EXPECT_EQ(photosDe(apres.pages[1]), (QList<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(photosDe(apres.pages[2]), (QList<int>{7, 8})) << "the pages after keep theirs";
    EXPECT_EQ(photosDe(apres.pages[0]), (QList<int>{0, 2}));
    EXPECT_TRUE(d->preview->selection.isEmpty());
    EXPECT_EQ(d->preview->currentPage, 1);
    // Few photos: the cells past the last stay empty.
    auto petit = dialogue(2);
    // The index found in the first dialog is valid here too: both read the same folder, and
    // nothing has been saved in it.
    petit->freeTemplateCombo->setCurrentIndex(i);
    petit->applySelectedTemplate();
    EXPECT_EQ(photosDe(petit->preview->freeLayout.pages[0]), (QList<int>{0, 1, -1, -1, -1}));
}

TEST_F(PanneauLibre, TemplatesAreSavedUnderTheirNameAndDeletedAfterAQuestion) {
    auto d = dialogue(3);
    // Three built-in templates, and nothing saved yet. Built-in ones cannot be deleted, hence the
    // disabled button.
    ASSERT_EQ(d->freeTemplateCombo->count(), 3);
    EXPECT_EQ(d->freeTemplateCombo->currentIndex(), 0);
    EXPECT_FALSE(d->deleteFreeTemplateButton->isEnabled());

    QString nom = QStringLiteral("  Trois bandes  ");
    // The name is captured by reference, so changing it later in the test changes what the next
    // save receives. Returning true stands for an accepted dialog.
    d->askFreeTemplateName = [&nom](QString* n) {
        *n = nom;
        return true;
    };
    enfant<QPushButton>(*d, "printFreeSaveTemplate")->click();
    ASSERT_EQ(d->freeTemplateCombo->count(), 4);
    // The spaces around the name are trimmed, and the suffix tells the saved template from the
    // built-in one of the same name.
    EXPECT_EQ(d->freeTemplateCombo->currentText(), QStringLiteral("Trois bandes (enregistré)"));
    EXPECT_TRUE(d->deleteFreeTemplateButton->isEnabled());
    // findText matches the whole text by default, so the entry with the suffix cannot satisfy this
    // check.
    EXPECT_GE(d->freeTemplateCombo->findText(QStringLiteral("Trois bandes")), 0) << "the built-in one stays";
    d->freeTemplateCombo->setCurrentIndex(0);
    EXPECT_FALSE(d->deleteFreeTemplateButton->isEnabled());
    // Saved templates come after the three built-in ones, so the new one is at index 3.
    d->freeTemplateCombo->setCurrentIndex(3);
    EXPECT_TRUE(d->deleteFreeTemplateButton->isEnabled());

    // A "No" keeps it, a "Yes" removes it.
    QString question;
    bool reponse = false;
    // The answer is read by reference at each call: the same handler says no on the first click
    // and yes on the second.
    d->askYesNo = [&](const QString& titre, const QString& texte) {
        EXPECT_EQ(titre, QStringLiteral("Supprimer le gabarit"));
        question = texte;
        return reponse;
    };
    d->deleteFreeTemplateButton->click();
    // The question quotes the bare name, without the list's suffix, and has no-break spaces inside
    // the quotation marks and before the question mark.
    EXPECT_EQ(question, QStringLiteral("Supprimer le gabarit «\u00a0Trois bandes\u00a0»\u00a0?"));
    EXPECT_EQ(d->freeTemplateCombo->count(), 4);
    reponse = true;
    d->deleteFreeTemplateButton->click();
    EXPECT_EQ(d->freeTemplateCombo->count(), 3);
    EXPECT_EQ(d->freeTemplateCombo->currentIndex(), 0);

    // An empty page is not saved; a blank name saves nothing.
    QStringList messages;
    d->showMessage = [&messages](const QString& t, bool) { messages << t; };
    nom = QStringLiteral("   ");
    d->saveFreeTemplate();
    EXPECT_EQ(d->freeTemplateCombo->count(), 3);
    print::FreeLayout vide;
    vide.pages = {print::FreePage{}};
    d->preview->setFreeLayout(vide);
    d->saveFreeTemplate();
    // Exactly one message for the two attempts: the blank name is dropped silently, and the empty
    // page is reported even though the name is still blank at that point.
    EXPECT_EQ(messages, QStringList{QStringLiteral("La page affichée n'a aucune cellule.")});
}

TEST_F(PanneauLibre, UnreadableTemplateFilesAreCountedInOneLogLine) {
    // The folder has to exist first, since opening a file for writing does not create its parent
    // directories.
    ASSERT_TRUE(QDir().mkpath(gabarits));
    for (const char* nom : {"a.json", "b.json"}) {
        QFile f(QDir(gabarits).filePath(QLatin1String(nom)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{pas du json");
    }
    // Static, because a Qt message handler is a plain function pointer and its lambda can capture
    // nothing. The mutex is there since messages can be logged from any thread, and the list is
    // cleared in case the test is repeated in one process.
    static std::mutex verrou;
    static QStringList lignes;
    lignes.clear();
    const QtMessageHandler avant = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        std::lock_guard<std::mutex> g(verrou);
        // Other messages logged meanwhile are ignored, so they cannot upset the comparison.
        if (m.startsWith(QStringLiteral("Gabarits d'impression"))) lignes << m;
    });
    PrintDialog d;
    d.templatesDir = gabarits;
    d.refreshFreeTemplates(QString());
    // The former handler is restored before the mutex is taken: a message logged by this thread
    // while holding it would enter our handler and block on the same lock.
    qInstallMessageHandler(avant);
    std::lock_guard<std::mutex> g(verrou);
    EXPECT_EQ(lignes, QStringList{QStringLiteral("Gabarits d'impression : 2 fichier(s) illisible(s) ignoré(s)")});
    EXPECT_EQ(d.freeTemplateCombo->count(), 3);
}

TEST_F(PanneauLibre, TheCaptionAndFitFollowTheSingleSelectedCell) {
    auto d = dialogue(3);
    print::FreeLayout libre;
    print::FreePage page;
    page.cells = {celluleLibre(10, 10, 50, 50, 0), celluleLibre(70, 10, 50, 50, 1)};
    page.cells[0].ajustement = print::Fit;
    page.cells[1].ajustement = print::Fill;
    page.cells[1].caption = QStringLiteral("Le bouquet");
    libre.pages = {page};
    d->preview->setFreeLayout(libre);
    // The dialog is shown so that the caption field can take the focus for the typing below.
    d->show();
    d->preview->setSelection({});
    EXPECT_FALSE(d->captionEdit->isEnabled());
    d->preview->setSelection({0, 1});
    EXPECT_FALSE(d->captionEdit->isEnabled());
    d->preview->setSelection({0});
    EXPECT_TRUE(d->captionEdit->isEnabled());
    EXPECT_EQ(d->fitCombo->currentData().toInt(), int(print::Fit));
    // Noted while the cell in Fit is selected. Moving to the cell in Fill changes the combo box by
    // program, and that must not be taken for a choice by the user.
    const int generation = d->previewGeneration;
    d->preview->setSelection({1});
    EXPECT_EQ(d->captionEdit->text(), QStringLiteral("Le bouquet"));
    EXPECT_EQ(d->fitCombo->currentText(), QStringLiteral("Remplir (rogner)"));
    EXPECT_EQ(d->previewGeneration, generation) << "showing a cell's fit refreshes nothing";
    EXPECT_EQ(d->preview->freeLayout.pages[0].cells[0].ajustement, print::Fit) << "nor writes it back";
    d->captionEdit->setFocus();
    // With the old text selected, typing replaces it; otherwise the letters would be added to "Le
    // bouquet".
    d->captionEdit->selectAll();
    QTest::keyClicks(d->captionEdit, QStringLiteral("Sortie"));
    EXPECT_EQ(d->preview->freeLayout.pages[0].cells[1].caption, QStringLiteral("Sortie"));
    EXPECT_TRUE(d->preview->freeLayout.pages[0].cells[0].caption.isEmpty());
    d->preview->setSelection({0});
    EXPECT_TRUE(d->captionEdit->text().isEmpty());
    // Selecting the other cell empties the field, and that emptying must not be written into the
    // cell just left.
    EXPECT_EQ(d->preview->freeLayout.pages[0].cells[1].caption, QStringLiteral("Sortie"));
}

TEST_F(PanneauLibre, AlignmentButtonsAreInGridOrderAndDistributeSpreadsThree) {
    auto d = dialogue(3);
    for (int p = 0; p < 8; ++p) {
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid for the whole call.
        auto* b = enfant<QPushButton>(*d, QStringLiteral("printFreeAlign%1").arg(p).toLatin1().constData());
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->toolTip().endsWith(
            QStringLiteral(". Une cellule s'aligne sur les marges, plusieurs entre elles (Maj + clic).")));
    }
    EXPECT_EQ(enfant<QPushButton>(*d, "printFreeAlign3")->text(), QStringLiteral("Répartir en largeur"));
    EXPECT_EQ(enfant<QPushButton>(*d, "printFreeAlign4")->text(), QStringLiteral("Haut"));
    print::FreeLayout libre;
    print::FreePage page;
    // The gaps start at 10 and 70 mm. From 10 to 180 there are 170 mm, less 90 mm of cells, which
    // leaves 80 mm: two gaps of 40, with the middle cell moved from 50 to 80 and the outer two
    // left in place.
    page.cells = {celluleLibre(10, 20, 30, 30, 0), celluleLibre(50, 20, 30, 30, 1), celluleLibre(150, 20, 30, 30, 2)};
    libre.pages = {page};
    d->preview->setFreeLayout(libre);
    d->preview->setSelection({0, 1, 2});
    enfant<QPushButton>(*d, "printFreeAlign3")->click();
    const QList<print::FreeCell>& c = d->preview->freeLayout.pages[0].cells;
    const double g1 = c[1].rect.left() - c[0].rect.right();
    const double g2 = c[2].rect.left() - c[1].rect.right();
    EXPECT_NEAR(g1, g2, 1e-9);
    EXPECT_NEAR(c[0].rect.left(), 10, 1e-9);
    EXPECT_NEAR(c[2].rect.right(), 180, 1e-9);
}

TEST_F(PanneauLibre, TheCheckTextWarnsInTheThemesColourOrGivesTheLowestResolution) {
    auto d = dialogue(2);
    QList<PhotoRecord> mesurees = photosLibres(2);
    // The dimensions are set before the photos are given again, as the resolution is worked out
    // from them.
    mesurees[0].width = 6000;
    mesurees[0].height = 4000;
    mesurees[1].width = 1200;
    mesurees[1].height = 800;
    d->setPhotos(mesurees);
    print::FreeLayout libre;
    print::FreePage page;
    // 100 mm wide cells: 6000 px give 1524 ppp, 1200 px 304 ppp (Fill: the smaller axis).
    page.cells = {celluleLibre(10, 10, 100, 60, 0), celluleLibre(10, 100, 100, 60, 1)};
    page.cells[0].ajustement = print::Fit;
    page.cells[1].ajustement = print::Fit;
    libre.pages = {page};
    d->preview->setFreeLayout(libre);
    d->updateFreeStatus();
    // The cells cover 10 to 70 and 100 to 160 mm in height, so they do not overlap. Only the words
    // around the figure are compared.
    EXPECT_TRUE(d->freeChecks->text().startsWith(QStringLiteral("Aucun chevauchement, toutes les cellules dans les marges. "
                                                                "Résolution utile la plus basse\u00a0: ")))
        << d->freeChecks->text().toStdString();
    EXPECT_TRUE(d->freeChecks->text().endsWith(QStringLiteral(" ppp.")));
    EXPECT_TRUE(d->freeChecks->styleSheet().contains(theme::detail::gJetons.txtdim.name()));
    // Two overlapping cells: the findings, in the theme's warning colour.
    page.cells[1].rect = QRectF(20, 20, 100, 60);
    // The layout holds copies of its pages, so the changed page has to be put back and handed to
    // the preview again. The cells now share the area from 20 to 110 mm across and 20 to 70 mm
    // down.
    libre.pages = {page};
    d->preview->setFreeLayout(libre);
    struct Cas {
        int theme;
        const char* couleur;
    } cas[] = {{0, "#d9822b"}, {1, "#ff9f0a"}, {2, "#ff9500"}};
    for (const Cas& k : cas) {
        // Writing the global does not repaint anything by itself; the status is updated by hand so
        // that the style sheet is rebuilt with this theme's colour.
        theme::detail::gTheme = k.theme;
        d->updateFreeStatus();
        EXPECT_EQ(d->freeChecks->text(), d->freePreflight().message());
        EXPECT_EQ(d->freeChecks->styleSheet(), QStringLiteral("color:%1;").arg(QLatin1String(k.couleur)));
    }
}

TEST_F(PanneauLibre, SixtyThumbnailsAreLoadedInTheBackgroundAndPhotosInOrderGoFurther) {
    // Atomic, because the thumbnails are loaded in the background. It is declared before the
    // dialog and so outlives it, which matters to a resolver that holds a reference to it.
    std::atomic<int> appels{0};
    PrintDialog d;
    d.templatesDir = gabarits;
    // Thumbnails are asked at 600 px (the page preview, before the free
    // mode is chosen, at 900).
    d.previewResolver = [&appels](const PhotoRecord& p, int taille) {
        if (taille == 600) ++appels;
        // Larger than the 600 px asked for, so that the size check further down proves the dialog
        // scales down what the resolver returns.
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(int(p.id * 5) % 360, 200, 200));
        return image;
    };
    d.setPhotos(photosLibres(75));
    d.selectLayoutMode(print::Free);
    ASSERT_EQ(d.freeStrip->count(), 60);
    // Checked before the event loop has had a turn; the wait on the next line runs it and lets the
    // loaded icons arrive.
    EXPECT_TRUE(d.freeStrip->item(0)->icon().isNull()) << "placeholders first";
    QTRY_VERIFY_WITH_TIMEOUT(!d.freeStrip->item(59)->icon().isNull(), 30000);
    // One request for each thumbnail in the strip, and none for the 15 photos past the limit.
    EXPECT_EQ(appels.load(), 60);
    // Each item carries its photo's index in the list, not its id, which would be 4 here.
    EXPECT_EQ(d.freeStrip->item(3)->data(Qt::UserRole).toInt(), 3);
    ASSERT_EQ(d.preview->photoThumbnails.size(), 60);
    EXPECT_LE(std::max(d.preview->photoThumbnails[0].width(), d.preview->photoThumbnails[0].height()), 600);
    // Photos beyond the 60th still go into cells.
    print::FreeLayout libre;
    for (int p = 0; p < 20; ++p) {
        print::FreePage page;
        for (int c = 0; c < 4; ++c) page.cells.append(celluleLibre(10 + 50 * c, 10, 40, 40, -1));
        libre.pages.append(page);
    }
    d.preview->setFreeLayout(libre);
    enfant<QPushButton>(d, "printFreeInOrder")->click();
    // 80 cells for 75 photos: page 18, cell 2 is number 18 × 4 + 2 = 74, the last photo, and the
    // cell after it stays empty.
    EXPECT_EQ(d.preview->freeLayout.pages[18].cells[2].photo, 74);
    EXPECT_EQ(d.preview->freeLayout.pages[18].cells[3].photo, -1);
}

TEST_F(PanneauLibre, TheDemonstrationStripIsDrawnAtOnce) {
    OptionsImpression o;
    o.demo = true;
    // Set before the dialog is built, and no photos are given: the five items come from the
    // demonstration mode alone.
    poserOptionsImpression(o);
    PrintDialog d;
    d.selectLayoutMode(print::Free);
    ASSERT_EQ(d.freeStrip->count(), 5);
    // No waiting here, unlike with real photos: the icons must be there as soon as the mode is
    // selected.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(d.freeStrip->item(i)->icon().isNull()) << i;
    EXPECT_FALSE(d.freeChecks->text().contains(QStringLiteral("ppp"))) << "no resolution for demonstration photos";
    // The options are shared by the process, so demonstration mode is switched off for the tests
    // that follow.
    poserOptionsImpression({});
}

}  // namespace
}  // namespace vantorel
