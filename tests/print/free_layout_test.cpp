/*
 * Checks the free layout templates through their whole life: the built-in tables, the JSON form,
 * the mapping onto a page and back, the files in a user folder, and the sharing of photos among
 * cells. Sizes are in millimetres, and a photo index of -1 marks an empty cell. Most tests start
 * from a built-in template, alter a copy and follow it through one conversion. Tests that write
 * files use their own temporary folder and pass it explicitly. Only the default folder test
 * touches process-wide state, by turning on the test mode of QStandardPaths.
 */
#include "print/free_layout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::print {
namespace {

struct Rect {
    double x, y, w, h;
};

// Besides the rectangles, this requires cells as a fresh template has them: no photo, Fill and no
// caption. The size assertion guards the indexing below, but it only leaves this helper, so the
// calling test goes on after a mismatch.
void expectCells(const QList<FreeCell>& cells, const std::vector<Rect>& attendu) {
    ASSERT_EQ(cells.size(), qsizetype(attendu.size()));
    for (size_t i = 0; i < attendu.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(cells[i].rect.x(), attendu[i].x);
        EXPECT_DOUBLE_EQ(cells[i].rect.y(), attendu[i].y);
        EXPECT_DOUBLE_EQ(cells[i].rect.width(), attendu[i].w);
        EXPECT_DOUBLE_EQ(cells[i].rect.height(), attendu[i].h);
        EXPECT_EQ(cells[i].photo, -1);
        EXPECT_EQ(cells[i].ajustement, Fill);
        EXPECT_TRUE(cells[i].caption.isEmpty());
    }
}

// The write is tried only if the open succeeded, and a short write counts as failure. The file is
// closed when f goes out of scope, so its bytes are on disk before the caller reads them.
bool ecrireGabarit(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

TEST(FreeTemplates, BuiltInTablesInOrder) {
    const QList<FreeTemplate> t = builtInTemplates();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0].nom, QStringLiteral("Une grande et deux petites"));
    EXPECT_EQ(t[1].nom, QStringLiteral("Trois bandes"));
    EXPECT_EQ(t[2].nom, QString::fromUtf8("Mosa\xc3\xafque de cinq"));
    for (const FreeTemplate& g : t) {
        EXPECT_TRUE(g.builtIn);
        EXPECT_EQ(g.page_largeur_mm, 210);
        EXPECT_EQ(g.page_hauteur_mm, 297);
        EXPECT_EQ(g.marge_mm, 10);
    }
    // The cells fill the page inside its margins with gaps of 4. Across, 93 + 4 + 93 makes 190,
    // which is 210 less two margins of 10. Down, the large cell ends at 180, the small ones start
    // at 184 and end at 287, which is 297 - 10.
    expectCells(t[0].cellules, {{10, 10, 190, 170}, {10, 184, 93, 103}, {107, 184, 93, 103}});
    // Two gaps of 4 leave 277 - 8 = 269 for three bands, so each is 269 / 3 high. The second
    // starts at 10 + 89.67 + 4 = 103.67.
    expectCells(t[1].cellules, {{10, 10, 190, 89.66666666666667},
                                {10, 103.66666666666667, 190, 89.66666666666667},
                                {10, 197.33333333333334, 190, 89.66666666666667}});
    expectCells(t[2].cellules,
                {{10, 10, 93, 80}, {107, 10, 93, 80}, {10, 94, 190, 109}, {10, 207, 93, 80}, {107, 207, 93, 80}});
}

TEST(FreeTemplates, JsonRoundTripLosesOnlyBuiltIn) {
    // Taken by value, so the fit can be changed on the copy. With the first cell set to Fit and
    // the others left at Fill, both spellings go through the JSON.
    for (FreeTemplate g : builtInTemplates()) {
        SCOPED_TRACE(g.nom.toStdString());
        g.cellules[0].ajustement = Fit;
        const QJsonObject o = templateToJson(g);
        EXPECT_EQ(o.value("version").toInt(), 1);
        EXPECT_EQ(o.value("cellules").toArray()[0].toObject().value("ajustement").toString(), "adapter");
        EXPECT_EQ(o.value("cellules").toArray()[1].toObject().value("ajustement").toString(), "remplir");
        // Through the text of a file, as saving and loading make it.
        const QJsonObject relu = QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Indented)).object();
        FreeTemplate t;
        QString erreur;
        ASSERT_TRUE(templateFromJson(relu, &t, &erreur)) << erreur.toStdString();
        EXPECT_FALSE(t.builtIn);
        EXPECT_EQ(t.nom, g.nom);
        EXPECT_EQ(t.page_largeur_mm, g.page_largeur_mm);
        EXPECT_EQ(t.page_hauteur_mm, g.page_hauteur_mm);
        EXPECT_EQ(t.marge_mm, g.marge_mm);
        ASSERT_EQ(t.cellules.size(), g.cellules.size());
        for (int i = 0; i < t.cellules.size(); ++i) {
            EXPECT_EQ(t.cellules[i].rect, g.cellules[i].rect);
            EXPECT_EQ(t.cellules[i].ajustement, g.cellules[i].ajustement);
        }
    }
}

TEST(FreeTemplates, RefusalsStopAtTheFirstFault) {
    // The position stays at 1, 2 because the cases vary only the size and the fit. The rectangle
    // check at the end of the test relies on it.
    const auto cellule = [](double w, double h, const QJsonValue& ajustement = QJsonValue()) {
        QJsonObject c{{"x", 1}, {"y", 2}, {"largeur", w}, {"hauteur", h}};
        if (!ajustement.isUndefined()) c.insert("ajustement", ajustement);
        return c;
    };
    // A valid template from which each case changes at most one key, so a refusal can come only
    // from that key. The name has outer spaces to show trimming, and the margin is left out to
    // show its default.
    const QJsonObject bon{{"version", 1},
                          {"nom", "  Deux  "},
                          {"page_largeur_mm", 100},
                          {"page_hauteur_mm", 150},
                          {"cellules", QJsonArray{cellule(10, 20, "Adapter"), cellule(5, 5, "adapter")}}};
    struct Cas {
        const char* cle;
        QJsonValue valeur;
        const char* message;  // empty: accepted
    };
    // One bad cell refuses the whole template, even after a good one. A negative margin is
    // accepted and kept as read, so reading does not bound it. The row with an empty key tests the
    // base object as it stands.
    const Cas cas[] = {
        {"version", 2, "Version de gabarit inconnue."},
        {"version", QJsonValue(), "Version de gabarit inconnue."},
        {"version", "1", "Version de gabarit inconnue."},
        {"nom", "   ", "Gabarit sans nom."},
        {"nom", 3, "Gabarit sans nom."},
        {"page_largeur_mm", 0, "Format de page du gabarit invalide."},
        {"page_hauteur_mm", -1, "Format de page du gabarit invalide."},
        {"cellules", QJsonArray{}, "Gabarit sans cellule."},
        {"cellules", QJsonArray{cellule(10, 10), cellule(0, 10)}, "Cellule de gabarit sans surface."},
        {"cellules", QJsonArray{cellule(10, -1)}, "Cellule de gabarit sans surface."},
        {"marge_mm", -4, ""},
        {"", QJsonValue(), ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        QJsonObject o = bon;
        if (*c.cle != 0) {
            if (c.valeur.isUndefined())
                o.remove(c.cle);
            else
                o.insert(c.cle, c.valeur);
        }
        FreeTemplate t;
        // Both outputs start with marker values. A refusal must set the message and leave the
        // template alone, while a success must fill the template and leave the message alone.
        t.nom = "avant";
        QString erreur = "rien";
        const bool lu = templateFromJson(o, &t, &erreur);
        if (*c.message != 0) {
            EXPECT_FALSE(lu);
            EXPECT_EQ(erreur, QString::fromUtf8(c.message));
            EXPECT_EQ(t.nom, "avant");  // left untouched
        } else {
            ASSERT_TRUE(lu);
            EXPECT_EQ(erreur, "rien");
            EXPECT_EQ(t.nom, "Deux");
            // Without the key the margin falls back to 10. The row that sets -4 must get -4 back.
            EXPECT_EQ(t.marge_mm, o.contains("marge_mm") ? -4 : 10);
            ASSERT_EQ(t.cellules.size(), 2);
            EXPECT_EQ(t.cellules[0].ajustement, Fill);  // "Adapter" is not "adapter"
            EXPECT_EQ(t.cellules[1].ajustement, Fit);
            EXPECT_EQ(t.cellules[0].rect, QRectF(1, 2, 10, 20));
        }
    }
}

TEST(FreeTemplates, ApplyMapsEachAxisUnlessNative) {
    const FreeTemplate bandes = builtInTemplates()[1];
    PrintSettings s;
    // The default settings match the template's own page and margin, so the rectangles come
    // through unchanged.
    FreePage natif = applyTemplate(bandes, s);
    ASSERT_EQ(natif.cells.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(natif.cells[i].rect, bandes.cellules[i].rect);

    // A margin of 15 leaves 180 by 267 where the template had 190 by 277. Widths scale by 180 /
    // 190 and heights by 267 / 277, so a band of 89.67 becomes 86.43 high. The last band must
    // still end on the bottom margin, at 297 - 15 = 282.
    s.margin = 15;
    const FreePage p = applyTemplate(bandes, s);
    ASSERT_EQ(p.cells.size(), 3);
    EXPECT_DOUBLE_EQ(p.cells[0].rect.x(), 15);
    EXPECT_DOUBLE_EQ(p.cells[0].rect.y(), 15);
    EXPECT_DOUBLE_EQ(p.cells[0].rect.width(), 180);
    EXPECT_NEAR(p.cells[0].rect.height(), 86.4296028880866, 1e-9);
    EXPECT_NEAR(p.cells[2].rect.bottom(), 282, 1e-9);

    // Landscape: each axis stretched on its own.
    s.margin = 10;
    // The page becomes 297 by 210, leaving 277 by 190 inside the margins. The bands widen from 190
    // to 277 while their height drops from 89.67 to about 61.5.
    s.orientation = 1;
    FreeTemplate g = bandes;
    // Applying a template drops its photo index, which belongs to another set of photos, but keeps
    // its caption.
    g.cellules[0].photo = 4;
    g.cellules[0].caption = "garde";
    const FreePage paysage = applyTemplate(g, s);
    EXPECT_DOUBLE_EQ(paysage.cells[0].rect.width(), 277);
    EXPECT_NEAR(paysage.cells[0].rect.height(), 89.66666666666667 * 190 / 277, 1e-9);
    EXPECT_EQ(paysage.cells[0].photo, -1);
    EXPECT_EQ(paysage.cells[0].caption, "garde");
}

TEST(FreeTemplates, FromPageEmptiesPhotosAndCaptions) {
    FreePage page;
    FreeCell c;
    c.rect = QRectF(1, 2, 3, 4);
    c.photo = 7;
    c.caption = "x";
    c.ajustement = Fit;
    page.cells = {c};
    PrintSettings s;
    // The margin is limited to 50 when it is stored. The landscape setting swaps the page sides to
    // 297 by 210, while the cell keeps its rectangle unscaled.
    s.margin = 80;
    s.orientation = 1;
    const FreeTemplate t = templateFromPage(page, "  Nom  ", s);
    EXPECT_EQ(t.nom, "Nom");
    EXPECT_DOUBLE_EQ(t.page_largeur_mm, 297);
    EXPECT_DOUBLE_EQ(t.page_hauteur_mm, 210);
    EXPECT_EQ(t.marge_mm, 50);
    ASSERT_EQ(t.cellules.size(), 1);
    // Unlike applying, making a template from a page clears the caption as well as the photo. Only
    // the rectangle and the fit of the cell remain.
    EXPECT_EQ(t.cellules[0].photo, -1);
    EXPECT_TRUE(t.cellules[0].caption.isEmpty());
    EXPECT_EQ(t.cellules[0].ajustement, Fit);
    EXPECT_EQ(t.cellules[0].rect, c.rect);
    EXPECT_FALSE(t.builtIn);
}

TEST(FreeTemplates, FileNameRule) {
    // Outer spaces are trimmed, then letters, digits, inner spaces and underscores stay while the
    // other characters shown become hyphens. A blank name falls back to a fixed one. In the last
    // row two dots and a slash give three hyphens, so no path step is left in the name. The
    // bullet's literal is split because the b after it would otherwise be read as one more hex
    // digit of the escape.
    const std::pair<const char*, const char*> cas[] = {
        {"Mon/gabarit: 1", "Mon-gabarit- 1.json"},
        {"  \xc3\x89t\xc3\xa9 _ 2024  ", "\xc3\x89t\xc3\xa9 _ 2024.json"},
        {"   ", "gabarit.json"},
        {"a\xe2\x80\xa2" "b", "a-b.json"},  // a bullet is neither a letter nor a number
        {"../x", "---x.json"},
    };
    for (const auto& [nom, fichier] : cas) EXPECT_EQ(templateFileName(QString::fromUtf8(nom)), QString::fromUtf8(fichier));
}

TEST(FreeTemplates, DefaultFolderUnderAppData) {
    // Test mode moves the writable locations away from the user's real data. It stays on for the
    // rest of the process.
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_EQ(defaultTemplatesDir(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/gabarits-impression");
    EXPECT_TRUE(defaultTemplatesDir().startsWith(QDir::homePath()));
}

TEST(FreeTemplates, SaveLoadRemoveInAFolder) {
    QTemporaryDir racine;
    // None of these nested folders exists, so the first save must create the whole path.
    const QString dir = racine.filePath("a/b/gabarits");
    FreeTemplate t = builtInTemplates()[0];
    t.nom = "Mon/gabarit: 1";
    QString erreur;
    ASSERT_TRUE(saveUserTemplate(t, dir, &erreur)) << erreur.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/Mon-gabarit- 1.json").isFile());

    // Both names turn into A-B.json, so the second save replaces the first and the folder holds
    // two templates, not three.
    FreeTemplate ab = builtInTemplates()[2];
    ab.nom = "A/B";
    ASSERT_TRUE(saveUserTemplate(ab, dir, &erreur));
    ab.nom = "A:B";
    ASSERT_TRUE(saveUserTemplate(ab, dir, &erreur));
    // Starting at -1 shows that the loader really writes the zero expected below.
    int refuses = -1;
    QList<FreeTemplate> lus = loadUserTemplates(dir, &refuses);
    EXPECT_EQ(refuses, 0);
    ASSERT_EQ(lus.size(), 2);
    EXPECT_EQ(lus[0].nom, "A:B");  // sorted by name, the second save replaced the first
    EXPECT_EQ(lus[1].nom, "Mon/gabarit: 1");
    EXPECT_FALSE(lus[0].builtIn);
    EXPECT_EQ(lus[0].cellules.size(), 5);

    // Two files that do not check, one that is not JSON and one over the
    // bound are counted; a folder and a FIFO named like templates are not
    // regular files, never listed (nor waited on).
    ASSERT_TRUE(ecrireGabarit(dir + "/v2.json", R"({"version": 2, "nom": "x", "page_largeur_mm": 1, "page_hauteur_mm": 1,
                                            "cellules": [{"largeur": 1, "hauteur": 1}]})"));
    ASSERT_TRUE(ecrireGabarit(dir + "/vide.json", R"({"version": 1, "nom": " ", "cellules": []})"));
    // The comma operator makes the load finish before the counter is read.
    EXPECT_EQ((loadUserTemplates(dir, &refuses), refuses), 2);
    ASSERT_TRUE(ecrireGabarit(dir + "/casse.json", "{\"version\": 1,"));
    // Opening a FIFO for reading with no writer blocks, so a loader that opened this one would
    // hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/tube.json").constData(), 0600), 0);
    ASSERT_TRUE(ecrireGabarit(dir + "/gros.json", QByteArray(kTailleMaxGabarit + 1, ' ')));
    ASSERT_TRUE(QDir().mkpath(dir + "/dossier.json"));
    ASSERT_TRUE(ecrireGabarit(dir + "/autre.txt", "pas un gabarit"));
    lus = loadUserTemplates(dir, &refuses);
    EXPECT_EQ(lus.size(), 2);
    // The two refused earlier, plus the broken JSON and the oversized file. The text file is not
    // counted because it lacks the json extension.
    EXPECT_EQ(refuses, 4);

    EXPECT_TRUE(removeUserTemplate("A/B", dir));  // the same file as A:B
    EXPECT_FALSE(removeUserTemplate("A:B", dir));
    EXPECT_EQ(loadUserTemplates(dir, nullptr).size(), 1);
    // A missing folder is no error: the list is empty and the counter goes from 4 back to 0.
    EXPECT_TRUE(loadUserTemplates(racine.filePath("absent"), &refuses).isEmpty());
    EXPECT_EQ(refuses, 0);
}

TEST(FreeTemplates, SaveRefusalsKeepThePreviousFile) {
    QTemporaryDir racine;
    QString erreur;
    FreeTemplate t = builtInTemplates()[1];
    t.nom = "   ";
    EXPECT_FALSE(saveUserTemplate(t, racine.path(), &erreur));
    EXPECT_EQ(erreur, "Gabarit vide ou sans nom.");
    t.nom = "Bandes";
    // The name is now valid, so the missing cells alone cause the same refusal.
    t.cellules.clear();
    EXPECT_FALSE(saveUserTemplate(t, racine.path(), &erreur));
    EXPECT_EQ(erreur, "Gabarit vide ou sans nom.");
    // Neither refusal left anything in the folder.
    EXPECT_TRUE(QDir(racine.path()).isEmpty());

    // A folder that cannot be made: a file stands in its way.
    ASSERT_TRUE(ecrireGabarit(racine.filePath("fichier"), "x"));
    t = builtInTemplates()[1];
    EXPECT_FALSE(saveUserTemplate(t, racine.filePath("fichier/sous"), &erreur));
    EXPECT_EQ(erreur, QString::fromUtf8("Dossier des gabarits impossible à créer\u00a0: ") + racine.filePath("fichier/sous"));

    // A name too long for the file system: refused with the same message.
    t.nom = QString(300, QLatin1Char('a'));
    EXPECT_FALSE(saveUserTemplate(t, racine.filePath("long"), &erreur));
    EXPECT_TRUE(erreur.startsWith(QString::fromUtf8("Écriture du gabarit impossible"))) << erreur.toStdString();

    // A folder standing at the file's name: the save cannot open.
    const QString dir = racine.filePath("ro");
    // The call creates Bandes.json itself as a folder, at the very path the save will want.
    ASSERT_TRUE(QDir().mkpath(dir + "/Bandes.json"));
    t.nom = "Bandes";
    EXPECT_FALSE(saveUserTemplate(t, dir, &erreur));
    EXPECT_EQ(erreur, QString::fromUtf8("Écriture du gabarit impossible (disque plein ou dossier protégé\u00a0?)\u00a0: ") +
                          dir + "/Bandes.json");
}

TEST(FreeTemplates, FailedSaveInAReadOnlyFolderKeepsTheFile) {
    QTemporaryDir racine;
    QString erreur;
    FreeTemplate t = builtInTemplates()[1];
    const QString dir = racine.filePath("ro");
    ASSERT_TRUE(saveUserTemplate(t, dir, &erreur));
    const QString fichier = dir + "/Trois bandes.json";
    QFile lecture(fichier);
    ASSERT_TRUE(lecture.open(QIODevice::ReadOnly));
    const QByteArray avant = lecture.readAll();
    lecture.close();
    // The folder loses its write permission while the file in it keeps its own. Overwriting in
    // place would still work, so the refusal expected below depends on the save having to create
    // an entry in the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0500), 0);
    // A superuser can write whatever the mode says, so the failure could not be provoked. The mode
    // is put back first, so that the temporary folder can be deleted.
    if (::access(QFile::encodeName(dir).constData(), W_OK) == 0) {
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        GTEST_SKIP() << "le dossier reste inscriptible (superutilisateur)";
    }
    // With one cell fewer the new content would differ from the old, so the final comparison can
    // detect an unwanted write.
    t.cellules.removeLast();
    EXPECT_FALSE(saveUserTemplate(t, dir, &erreur));
    EXPECT_EQ(erreur, QString::fromUtf8("Écriture du gabarit impossible (disque plein ou dossier protégé\u00a0?)\u00a0: ") +
                          fichier);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    ASSERT_TRUE(lecture.open(QIODevice::ReadOnly));
    EXPECT_EQ(lecture.readAll(), avant);
}

TEST(FreeTemplates, AssignInReadingOrder) {
    FreeLayout l;
    l.pages.resize(2);
    for (FreePage& p : l.pages) p.cells.resize(3);
    // A leftover index that the first case must clear, since its four photos end before this cell.
    l.pages[1].cells[2].photo = 9;
    struct Cas {
        int photos;
        std::vector<int> attendu;
    };
    // Six cells over two pages, filled page by page. Four photos leave the last two cells empty,
    // none empties them all, and with nine the last three photos get no cell. The layout is
    // reused, so each case must also erase what the one before assigned.
    const Cas cas[] = {{4, {0, 1, 2, 3, -1, -1}}, {0, {-1, -1, -1, -1, -1, -1}}, {9, {0, 1, 2, 3, 4, 5}}};
    for (const Cas& c : cas) {
        assignInOrder(l, c.photos);
        std::vector<int> vu;
        for (const FreePage& p : l.pages)
            for (const FreeCell& cell : p.cells) vu.push_back(cell.photo);
        EXPECT_EQ(vu, c.attendu) << c.photos;
    }
}

}  // namespace
}  // namespace vantorel::print
