// The Galeries space offscreen: the rows of the published sets, the state
// without catalogue, the context menu, the comments dialog and the dates.
#include "ui/publish/galleries_panel.h"

#include "tests/support/catalog_generator.h"
#include "tests/ui/publish/publier_test_support.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace vantorel {
namespace {

using arl_publier::kNb;

// Adds to the shared publishing fixture ways to create published sets, to overwrite their dates
// and to turn a menu into comparable text.
class GaleriesPanneauTest : public arl_publier::PublierTest {
protected:
    // Creates a set and publishes `photos` new photos in it. File names come from the remote path,
    // for example mariage-2026_0.jpg and mariage-2026_1.jpg, so sets with different paths do not
    // share a photo. An empty `url` makes the set local.
    std::int64_t ensemble(const std::string& nom, const std::string& chemin, const std::string& url, int photos) {
        Catalog::PublishedSetRecord e;
        e.name = nom;
        e.remotePath = chemin;
        e.publicUrl = url;
        const std::optional<std::int64_t> id = catalogue->createPublishedSet(e);
        EXPECT_TRUE(id);
        for (int i = 0; i < photos; ++i) {
            const std::int64_t p = photo(QStringLiteral("%1_%2.jpg").arg(QString::fromStdString(chemin)).arg(i));
            EXPECT_TRUE(catalogue->setPublishedPhoto(*id, p, "p.jpg", "f"));
        }
        return id.value_or(-1);
    }
    // Rewrites a set's dates from outside, as an older program could have left them.
    void dates(std::int64_t id, const std::string& cree, const std::string& maj) {
        // Opens the same database file by a separate route, bypassing the catalogue's own methods,
        // which would not write such dates. Call this before the panel reads the catalogue, or the
        // rows will show the earlier values.
        testsupport::RawDb db(QFile::encodeName(dossier.filePath("t.vtcat")).toStdString());
        ASSERT_TRUE(db.exec("UPDATE published_sets SET created_at='" + cree + "', updated_at='" + maj +
                            "' WHERE id=" + std::to_string(id) + ";"));
    }
    // A separator becomes "|", so one list comparison checks labels, order and the separator's
    // place. Separators also take an index in `menu->actions()`, which matters when triggering by
    // position.
    QStringList actions(QMenu* menu) {
        QStringList t;
        for (QAction* a : menu->actions()) t << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return t;
    }
};

TEST_F(GaleriesPanneauTest, LignesDesEnsemblesPublies) {
    const std::int64_t a = ensemble("Mariage", "mariage-2026", "https://exemple.fr/g/mariage-2026/", 2);
    const std::int64_t b = ensemble("", "portraits-local", "", 1);
    const std::int64_t c = ensemble("Sans date", "sans-date", "", 0);
    // An empty update date with a valid creation date: the row must fall back on the creation
    // date.
    dates(b, "2025-11-02T09:05:00", "");
    // Neither date can be read here, so the row must leave the date out altogether and show "0
    // photo · local", without an empty gap between dots.
    dates(c, "hier", "");
    GalleriesPanel panneau;
    panneau.setCatalog(catalogue);
    ASSERT_EQ(panneau.list()->count(), 3);
    // The first set keeps the dates the catalogue gave it at creation, which change with each run,
    // so just the shape is checked. The no-break space before the dot belongs to the expected
    // text.
    const QRegularExpression forme(QStringLiteral("^2 photos · \\d\\d/\\d\\d/\\d{4}\u00a0· \\d\\d:\\d\\d · public$"));
    QListWidgetItem* premier = panneau.list()->item(0);
    EXPECT_EQ(premier->text(), QStringLiteral("Mariage"));
    EXPECT_TRUE(forme.match(premier->data(Qt::UserRole + 1).toString()).hasMatch())
        << premier->data(Qt::UserRole + 1).toString().toStdString();
    EXPECT_EQ(GalleriesPanel::idAt(premier), a);
    // The role at `UserRole + 2` tells whether the set has a public link: true here, and false for
    // the second row, whose URL is empty.
    EXPECT_TRUE(premier->data(Qt::UserRole + 2).toBool());
    // No name: the remote path, as title and tooltip; never updated: the creation date.
    QListWidgetItem* second = panneau.list()->item(1);
    EXPECT_EQ(second->text(), QStringLiteral("portraits-local"));
    EXPECT_EQ(second->toolTip(), QStringLiteral("portraits-local"));
    EXPECT_EQ(second->data(Qt::UserRole + 1).toString(), QStringLiteral("1 photo · 02/11/2025") + kNb + "· 09:05 · local");
    EXPECT_FALSE(second->data(Qt::UserRole + 2).toBool());
    EXPECT_EQ(panneau.list()->item(2)->data(Qt::UserRole + 1).toString(), QStringLiteral("0 photo · local"));
    // A null item gives -1, so a caller can pass the result of a lookup without testing it first.
    EXPECT_EQ(GalleriesPanel::idAt(nullptr), -1);
    EXPECT_TRUE(panneau.list()->isVisible() || !panneau.isVisible());
    EXPECT_TRUE(panneau.importButton()->isEnabled());
}

TEST_F(GaleriesPanneauTest, SansCatalogueEtCatalogueVide) {
    GalleriesPanel panneau;
    panneau.resize(600, 400);
    panneau.show();
    EXPECT_EQ(panneau.emptyLabel()->text(), QStringLiteral("Aucun catalogue ouvert."));
    EXPECT_TRUE(panneau.emptyLabel()->isVisible());
    // Importing a selection and creating a gallery both need a catalogue to write to, so the two
    // buttons stay disabled until one is set.
    EXPECT_FALSE(panneau.importButton()->isEnabled());
    EXPECT_FALSE(panneau.newButton()->isEnabled());
    panneau.setCatalog(catalogue);
    // With a catalogue but no set, the same label changes its wording and the buttons become
    // usable, so the two empty states can be told apart.
    EXPECT_EQ(panneau.emptyLabel()->text(), QStringLiteral("Aucune galerie publiée pour l'instant."));
    EXPECT_TRUE(panneau.emptyLabel()->isVisible());
    EXPECT_TRUE(panneau.importButton()->isEnabled());
    EXPECT_TRUE(panneau.newButton()->isEnabled());
    EXPECT_TRUE(panneau.newButton()->toolTip().startsWith(QStringLiteral("«\u00a0Nouvelle galerie…\u00a0» publie")));
    ensemble("Mariage", "mariage", "", 1);
    // The set was written straight to the catalogue, so the panel is told to read it again.
    panneau.refresh();
    EXPECT_TRUE(panneau.list()->isVisible());
    EXPECT_FALSE(panneau.emptyLabel()->isVisible());
    // Going back to no catalogue must clear the rows as well as disable the buttons, otherwise
    // rows of a closed catalogue would remain.
    panneau.setCatalog(nullptr);
    EXPECT_EQ(panneau.list()->count(), 0);
    EXPECT_FALSE(panneau.newButton()->isEnabled());
}

TEST_F(GaleriesPanneauTest, MenuContextuelEtSesSignaux) {
    const std::int64_t publicId = ensemble("Public", "public", "https://exemple.fr/g/public/", 1);
    const std::int64_t localId = ensemble("Local", "local", "", 1);
    GalleriesPanel panneau;
    panneau.resize(500, 400);
    panneau.setCatalog(catalogue);
    panneau.show();
    QListWidget* l = panneau.list();
    // Positions are taken after `show()`, once the rows have been laid out, and are in the
    // viewport coordinates that `contextMenuAt` and the mouse events use.
    const QPoint surPublic = l->visualItemRect(l->item(0)).center();
    const QPoint surLocal = l->visualItemRect(l->item(1)).center();

    // The caller owns the returned menu. It is built without being run, so its entries can be read
    // and triggered without a blocking popup.
    std::unique_ptr<QMenu> menu(panneau.contextMenuAt(surPublic));
    ASSERT_TRUE(menu);
    EXPECT_EQ(actions(menu.get()), (QStringList{QStringLiteral("Republier…"), QStringLiteral("Copier le lien"),
                                                QStringLiteral("Commentaires du client…"), QStringLiteral("|"),
                                                QStringLiteral("Supprimer")}));
    QSignalSpy republier(&panneau, &GalleriesPanel::republishRequested);
    QSignalSpy lien(&panneau, &GalleriesPanel::copyLinkRequested);
    QSignalSpy supprimer(&panneau, &GalleriesPanel::deleteRequested);
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    // Index 4 is "Supprimer": the separator takes index 3. Index 2, the comments entry, is left
    // out because it would open a dialog.
    menu->actions()[4]->trigger();
    ASSERT_EQ(republier.size(), 1);
    EXPECT_EQ(republier[0][0].toLongLong(), publicId);
    ASSERT_EQ(lien.size(), 1);
    EXPECT_EQ(lien[0][0].toLongLong(), publicId);
    ASSERT_EQ(supprimer.size(), 1);
    EXPECT_EQ(supprimer[0][0].toLongLong(), publicId);

    std::unique_ptr<QMenu> sansLien(panneau.contextMenuAt(surLocal));
    ASSERT_TRUE(sansLien);
    // Without a public URL there is no link to copy, so that entry is absent rather than disabled
    // and the later ones move up by one.
    EXPECT_EQ(actions(sansLien.get()), (QStringList{QStringLiteral("Republier…"), QStringLiteral("Commentaires du client…"),
                                                    QStringLiteral("|"), QStringLiteral("Supprimer")}));
    // Outside the rows: no menu.
    EXPECT_EQ(panneau.contextMenuAt(QPoint(5, l->viewport()->height() - 2)), nullptr);

    // A double click republishes the row.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, surLocal);
    // A plain click goes first, as with a real mouse. The expected count goes from 1 to 2, so the
    // single click must not have asked for a republication by itself.
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, surLocal);
    ASSERT_EQ(republier.size(), 2);
    EXPECT_EQ(republier[1][0].toLongLong(), localId);
}

TEST_F(GaleriesPanneauTest, BoutonsEtRetourEmettent) {
    GalleriesPanel panneau;
    panneau.setCatalog(catalogue);
    QSignalSpy importer(&panneau, &GalleriesPanel::importSelectionRequested);
    QSignalSpy nouvelle(&panneau, &GalleriesPanel::newGalleryRequested);
    QSignalSpy retour(&panneau, &GalleriesPanel::retourDemande);
    panneau.importButton()->click();
    panneau.newButton()->click();
    // The back button has no accessor and is found by its object name, so renaming that object
    // breaks this test.
    auto* bouton = panneau.findChild<QToolButton*>(QStringLiteral("galeries.retour"));
    ASSERT_NE(bouton, nullptr);
    bouton->click();
    EXPECT_EQ(importer.size(), 1);
    EXPECT_EQ(nouvelle.size(), 1);
    EXPECT_EQ(retour.size(), 1);
}

TEST_F(GaleriesPanneauTest, CommentairesGroupesParEnvoi) {
    const std::int64_t id = ensemble("Mariage", "mariage-2026", "", 0);
    const std::int64_t p1 = photo(QStringLiteral("IMG_0001.CR3"));
    const std::int64_t p2 = photo(QStringLiteral("IMG_0002.CR3"));
    // Records one comment for the fixed slug "mariage-2026", which is the remote path of the set
    // created above. That match is how the panel finds a gallery's comments.
    auto commentaire = [&](std::int64_t photoId, const std::string& envoi, int epreuve, const std::string& texte) {
        Catalog::GalleryCommentRecord c;
        c.gallerySlug = "mariage-2026";
        c.photoId = photoId;
        c.sentAt = envoi;
        c.clientName = "Claire";
        c.proofNumber = epreuve;
        c.comment = texte;
        ASSERT_TRUE(catalogue->setGalleryComment(c));
    };
    commentaire(p1, "2026-03-01T09:00:00+01:00", 0, "Première idée");
    // The same photo is commented in two sendings. Both must survive, each under its own heading,
    // so the later one does not replace the earlier.
    commentaire(p1, "2026-03-06T18:30:00+01:00", 3, "Plus serré");
    commentaire(p2, "2026-03-06T18:30:00+01:00", 0, "<b>oui</b>");
    // Photo 9999 is not in the catalogue. The comment is still listed, under its proof number
    // alone, since there is no file name to show.
    commentaire(9999, "2026-03-06T18:30:00+01:00", 5, "Disparue");
    GalleriesPanel panneau;
    panneau.setCatalog(catalogue);
    QString texte;
    // The newest sending comes first. Inside it the lines run by proof number: 0, printed without
    // a proof label, then 3, then 5. Times appear as written, so 18:30+01:00 stays 18:30.
    const QStringList lignes = panneau.commentLines(id, &texte);
    EXPECT_EQ(texte, QStringLiteral("4 commentaires reçus."));
    EXPECT_EQ(lignes, (QStringList{
                          QStringLiteral("Envoi du 06/03/2026") + kNb + QStringLiteral("· 18:30 · Claire"),
                          QStringLiteral("    IMG_0002.CR3 · <b>oui</b>"),
                          QStringLiteral("    Épreuve 3 (IMG_0001.CR3) · Plus serré"),
                          QStringLiteral("    Épreuve 5 · Disparue"),
                          QStringLiteral("Envoi du 01/03/2026") + kNb + QStringLiteral("· 09:00 · Claire"),
                          QStringLiteral("    IMG_0001.CR3 · Première idée"),
                      }));

    // The dialog itself, answered as soon as it is up.
    QString vu, informatif;
    // Starts on a value other than the expected one, so the check for plain text passes just when
    // the probe has really read the dialog.
    Qt::TextFormat format = Qt::RichText;
    QTimer sonde;
    sonde.setInterval(5);
    // Runs inside the dialog's own event loop, where it copies what it needs and then accepts. The
    // copies are necessary because the box is gone once `showComments` returns.
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        if (auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vu = boite->windowTitle();
            informatif = boite->informativeText();
            format = boite->textFormat();
            boite->accept();
        }
    });
    sonde.start();
    // Blocks until the probe accepts the box, so the timer has to be running already.
    panneau.showComments(id);
    sonde.stop();
    EXPECT_EQ(vu, QStringLiteral("Commentaires du client"));
    EXPECT_EQ(informatif, lignes.join(QLatin1Char('\n')));
    // One comment contains "<b>oui</b>". In plain text the client's words appear as typed instead
    // of being rendered as markup.
    EXPECT_EQ(format, Qt::PlainText);

    const std::int64_t vide = ensemble("Vide", "vide", "", 0);
    QString aucun;
    // A gallery without comments gives no lines but still fills the summary, so the dialog has a
    // sentence to show.
    EXPECT_TRUE(panneau.commentLines(vide, &aucun).isEmpty());
    EXPECT_EQ(aucun, QStringLiteral("Aucun commentaire reçu pour cette galerie."));
    // A set gone: nothing read, no dialog.
    EXPECT_TRUE(panneau.commentLines(424242, &aucun).isEmpty());
}

TEST_F(GaleriesPanneauTest, DateDesFormesIso) {
    struct Cas {
        const char* iso;
        QString attendu;
    };
    // The offset is ignored: 14:07:09+02:00 still shows 14:07, the sender's local time. Seconds
    // may be missing and are not displayed. Empty text, a word, or month 13 with day 40 give an
    // empty string rather than an error.
    const Cas cas[] = {
        {"2026-03-05T14:07:09", QStringLiteral("05/03/2026") + kNb + "· 14:07"},
        {"2026-03-05T14:07:09+02:00", QStringLiteral("05/03/2026") + kNb + "· 14:07"},
        {"2026-12-31T23:59", QStringLiteral("31/12/2026") + kNb + "· 23:59"},
        {"", QString()},
        {"hier", QString()},
        {"2026-13-40T10:00:00", QString()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(GalleriesPanel::formatDate(c.iso), c.attendu);
    }
}

TEST_F(GaleriesPanneauTest, TitreCedantRetrecit) {
    TitreCedant titre(QStringLiteral("Un titre bien trop long pour sa place"));
    // A minimum width of 1 lets a layout squeeze the title, so a long one does not force the whole
    // header to widen.
    EXPECT_EQ(titre.minimumSizeHint().width(), 1);
    titre.resize(40, 20);
    // Shown after the resize so that the label works with its 40 pixels, far too few for this
    // sentence, and shortens its text.
    titre.show();
    EXPECT_NE(titre.text(), titre.texteComplet());
    EXPECT_TRUE(titre.text().endsWith(QStringLiteral("…")));
    // The preferred width is measured on the full title, not on the shortened text. Otherwise a
    // title once cut would stop asking for room and would stay cut when the window grows.
    EXPECT_GE(titre.sizeHint().width(), QFontMetrics(titre.font()).horizontalAdvance(titre.texteComplet()));
}

}  // namespace
}  // namespace vantorel
