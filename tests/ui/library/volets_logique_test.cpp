// The side panels' logic without widgets: restrictions, month names, the
// rejected-photos collection, one counting pass, the folder tree's rows and
// the origin mark of photo-id drags.

#include <QDateTime>
#include <QLocale>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/arbre_dossiers.h"
#include "ui/library/decompte_volet.h"
#include "ui/library/library_model.h"
#include "ui/library/origine_glisser.h"
#include "ui/library/restriction_volet.h"

namespace vantorel {
namespace {

// Checks the side panels' logic on plain values and on one temporary catalogue. Photo records that
// carry only the fields under test go through RestrictionVolet, rows inserted by raw SQL are
// counted by calculerDecompteVolet, and folder lists go through construireArbreDossiers and are
// compared as lines of text. The default locale is the one process-wide setting changed here, and
// the test that changes it puts it back.
PhotoRecord voletPhoto(qint64 id, const std::string& importe, const std::string& pris = {}, int flag = 0,
                       const std::string& chemin = {}) {
    PhotoRecord p;
    p.id = id;
    p.imported_at = importe;
    p.captured_at = pris;
    p.flag = flag;
    p.file_path = chemin;
    return p;
}

// The number in genre decides which field retient reads: 1 compares the import date with a bound,
// 3 the capture date with a prefix, 2 and 6 look the id up in a set, 5 compares the path with
// prefixes and 7 reads the flag. Each case fills in just the criterion of its own kind.
TEST(RestrictionVolet, WhatEachKindLetsThrough) {
    RestrictionVolet imports;
    imports.genre = 1;
    // The bound is inclusive: 08:30:00 passes and 08:29:59, one second earlier, does not. A photo
    // without an import date is refused.
    imports.borneImport = "2024-05-01T08:30:00";
    EXPECT_TRUE(imports.retient(voletPhoto(1, "2024-05-01T08:30:00")));
    EXPECT_FALSE(imports.retient(voletPhoto(1, "2024-05-01T08:29:59")));
    EXPECT_FALSE(imports.retient(voletPhoto(1, "")));

    RestrictionVolet mois;
    mois.genre = 3;
    // The prefix length sets the period: "2023-05" takes May only, "2023" the whole year. An empty
    // prefix starts any text, yet it must retain nothing.
    mois.prefixeDate = "2023-05";
    EXPECT_TRUE(mois.retient(voletPhoto(1, "", "2023-05-31T23:59:59")));
    EXPECT_FALSE(mois.retient(voletPhoto(1, "", "2023-06-01T00:00:00")));
    mois.prefixeDate = "2023";
    EXPECT_TRUE(mois.retient(voletPhoto(1, "", "2023-06-01T00:00:00")));
    mois.prefixeDate.clear();
    EXPECT_FALSE(mois.retient(voletPhoto(1, "", "2023-06-01T00:00:00")));

    RestrictionVolet retouches;
    retouches.genre = 2;
    EXPECT_FALSE(retouches.retient(voletPhoto(7, "")));  // no set: nothing
    retouches.ids = QSet<qint64>{7};
    EXPECT_TRUE(retouches.retient(voletPhoto(7, "")));
    EXPECT_FALSE(retouches.retient(voletPhoto(8, "")));

    RestrictionVolet introuvables;
    introuvables.genre = 5;
    EXPECT_FALSE(introuvables.retient(voletPhoto(1, "", "", 0, "/Volumes/Disque/Photos/a.jpg")));
    // The empty entry must not match every path. The slash that ends the other one keeps "/Photos
    // 2023/" out, a folder whose name merely begins the same way.
    introuvables.prefixesChemin = {"", "/Volumes/Disque/Photos/"};
    EXPECT_TRUE(introuvables.retient(voletPhoto(1, "", "", 0, "/Volumes/Disque/Photos/a.jpg")));
    EXPECT_FALSE(introuvables.retient(voletPhoto(1, "", "", 0, "/Volumes/Disque/Photos 2023/x.jpg")));

    RestrictionVolet rejetees;
    rejetees.genre = 7;
    EXPECT_TRUE(rejetees.retient(voletPhoto(1, "", "", -1)));
    EXPECT_FALSE(rejetees.retient(voletPhoto(1, "", "", 0)));
    RestrictionVolet dernierImport;
    // Kind 6 follows the same rule as kind 2: without a set it retains nothing, with one it
    // retains the ids in it.
    dernierImport.genre = 6;
    EXPECT_FALSE(dernierImport.retient(voletPhoto(1, "")));
    dernierImport.ids = QSet<qint64>{1};
    EXPECT_TRUE(dernierImport.retient(voletPhoto(1, "")));
    EXPECT_FALSE(dernierImport.retient(voletPhoto(2, "")));
    RestrictionVolet inconnue;
    // A kind that has no rule lets the photo through, whereas the id, date and path kinds above
    // refuse when their criterion is missing.
    inconnue.genre = 9;
    EXPECT_TRUE(inconnue.retient(voletPhoto(1, "")));
}

TEST(RestrictionVolet, EqualityLeavesTheLabelOut) {
    RestrictionVolet a;
    a.genre = 4;
    a.cle = "personne:3";
    a.ids = QSet<qint64>{1, 2};
    a.libelle = "Personne";
    RestrictionVolet b = a;
    // Only the label differs at this point, so equality here proves that it is ignored. The later
    // differences can then come only from ids, first with another set and then with no set at all.
    b.libelle = "Camille";
    EXPECT_EQ(a, b);
    b.ids = QSet<qint64>{1};
    EXPECT_NE(a, b);
    b.ids.reset();
    EXPECT_NE(a, b);
}

TEST(RestrictionVolet, FrenchMonthNamesWhateverTheLocale) {
    // A default-built QLocale is the current default, kept here because setDefault acts on the
    // whole process and would leak into later tests.
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(nomDuMois(5), "Mai");
    EXPECT_EQ(nomDuMois(3), "Mars");
    EXPECT_EQ(nomDuMois(8), "Août");
    EXPECT_EQ(nomDuMois(12), "Décembre");
    // Months count from 1, so 0 and 13 fall just outside the range and give an empty name.
    EXPECT_EQ(nomDuMois(0), "");
    EXPECT_EQ(nomDuMois(13), "");
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached even
    // then.
    QLocale::setDefault(avant);
}

TEST(RestrictionVolet, ImportBoundIsUtcThirtyDaysBack) {
    const QByteArray borne = bornePourJours(30);
    const QDateTime lue = QDateTime::fromString(QString::fromLatin1(borne), "yyyy-MM-ddTHH:mm:ss");
    ASSERT_TRUE(lue.isValid()) << borne.constData();
    const QDateTime attendue = QDateTime::currentDateTimeUtc().addDays(-30);
    // The parsed value has no zone and counts as local time, so its date and time are rebuilt as
    // UTC before the comparison. The five seconds cover the time that passes between the two clock
    // readings.
    EXPECT_LE(std::abs(QDateTime(lue.date(), lue.time(), Qt::UTC).secsTo(attendue)), 5);
}

TEST(RestrictionVolet, TheBuiltInRejectedCollection) {
    struct Case {
        const char* nom;
        std::int64_t parent;
        int genre;
        const char* regles;
        bool attendu;
    };
    // The first two rows hold the same rule with other spacing and key order, so the JSON has to
    // be parsed and not compared as text. Each refused row changes one thing: the name, its case,
    // the parent, the kind, the match mode, or a missing closing brace.
    const Case cases[] = {
        {"Rejected", -1, 1, R"({"rules":[{"value":-1,"op":"=","field":"flag"}],"match":"all"})", true},
        {"Rejected", -1, 1, R"({ "match" : "all", "rules" : [ { "field":"flag", "op":"=", "value":-1 } ] })", true},
        {"Rejetées", -1, 1, R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})", false},
        {"rejected", -1, 1, R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})", false},
        {"Rejected", 4, 1, R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})", false},
        {"Rejected", -1, 0, R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})", false},
        {"Rejected", -1, 1, R"({"match":"any","rules":[{"field":"flag","op":"=","value":-1}]})", false},
        {"Rejected", -1, 1, R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}])", false},
    };
    for (const Case& c : cases) {
        CollectionRecord r;
        r.name = c.nom;
        r.parentId = c.parent;
        r.kind = c.genre;
        r.rulesJson = c.regles;
        EXPECT_EQ(estCollectionRejetees(r), c.attendu) << c.nom << " " << c.regles;
    }
}

TEST(DecompteVolet, OnePassOverACatalogue) {
    testsupport::TempDir dir;
    // Opening comes before the raw connection because it creates the tables that the INSERTs below
    // write to.
    std::shared_ptr<Catalog> cat = Catalog::open(dir.file("c.vtcat"));
    ASSERT_TRUE(cat);
    const QByteArray borne = bornePourJours(30);
    // Both dates come from bornePourJours, so they share one text format. Yesterday falls inside
    // the thirty-day bound.
    const std::string hier = bornePourJours(1).toStdString();
    testsupport::RawDb db(dir.file("c.vtcat"));
    auto ajouter = [&](int flag, const std::string& pris, const std::string& importe) {
        // The counter lives across calls and gives each row its own path: /p/1.jpg, /p/2.jpg and
        // so on.
        static int n = 0;
        const std::string nom = "/p/" + std::to_string(++n) + ".jpg";
        db.exec("INSERT INTO photos(file_path, file_name, ext, flag, captured_at, imported_at) VALUES('" + nom +
                "','x','jpg'," + std::to_string(flag) + ",'" + pris + "','" + importe + "');");
        // Nothing is deleted here, so the highest id is that of the row just added.
        return db.integer("SELECT MAX(id) FROM photos;");
    };
    ajouter(-1, "2024-03-02T00:00:00", hier);  // rejected yesterday: rejetees only
    // One-digit months and days still count: this row lands in July 2023.
    const qint64 a = ajouter(0, "2023-7-4", hier);
    // An old import stays out of the import count but still enters the calendar by its capture
    // date.
    ajouter(0, "2024-05-01T10:00:00", "2001-01-01T00:00:00");
    ajouter(0, "2024-01-01T10:00:00", "2001-01-01T00:00:00");
    ajouter(0, "2024-00-01T10:00:00", hier);  // month 00
    // A bare year, like the undashed date on the next row, gives no month: both rows count as
    // imports and are absent from the calendar.
    ajouter(0, "2024", hier);
    const qint64 vieille = ajouter(0, "20230704", hier);
    // Two edits of the same photo must give one id in the set. The other photo was edited 31 days
    // ago, one day beyond the bound.
    db.exec("INSERT INTO develop_history(photo_id, created_at, params_json) VALUES(" + std::to_string(a) + ",'" +
            hier + "','{}'),(" + std::to_string(a) + ",'" + hier + "','{}'),(" + std::to_string(vieille) + ",'" +
            bornePourJours(31).toStdString() + "','{}');");

    const DecompteVolet v = calculerDecompteVolet(cat.get(), borne);
    EXPECT_TRUE(v.calcule);
    EXPECT_EQ(v.borne, borne);
    EXPECT_EQ(v.rejetees, 1);
    // The four are the July photo, the month 00, the bare year and the undashed date. The rejected
    // photo was imported yesterday too but is left out.
    EXPECT_EQ(v.imports, 4);
    EXPECT_EQ(v.retouches, QSet<qint64>{a});
    const std::map<int, std::map<int, qint64>> calendrier{{2023, {{7, 1}}}, {2024, {{1, 1}, {5, 1}}}};
    EXPECT_EQ(v.calendrier, calendrier);

    // Without a catalogue the result is still marked as computed, with zero counts.
    const DecompteVolet vide = calculerDecompteVolet(nullptr, borne);
    EXPECT_TRUE(vide.calcule);
    EXPECT_EQ(vide.rejetees, 0);
}

// Turns each node into one line such as "/d/ > a 1 !": parent key, label, photo count, and a mark
// when missing. Lines keep the order of the nodes, so comparing the lists checks the order too. A
// node whose parent key is empty shows no parent.
std::vector<std::string> voletLignes(const ArbreDossiers& a) {
    std::vector<std::string> lignes;
    for (const NoeudDossier& n : a.noeuds)
        lignes.push_back((n.cleParent.isEmpty() ? std::string() : n.cleParent.toStdString() + " > ") +
                         n.libelle.toStdString() + " " + std::to_string(n.photos) + (n.introuvable ? " !" : ""));
    return lignes;
}

TEST(ArbreDossiers, RootsLabelsTotalsAndMissingMarks) {
    // The flags in manquants match dossiers by index, and an empty list marks nothing as missing.
    struct Case {
        const char* nom;
        std::vector<std::pair<std::string, std::int64_t>> dossiers;
        std::vector<bool> manquants;
        std::vector<std::string> attendu;
        qint64 total;
    };
    // In the first case 3 and 2 photos add up to 5 at the root, and the 2024 level appears
    // although it was not in the input. In the second, the common text is "/a/b", cut back to
    // "/a/" so that b and bx stay siblings.
    const Case cases[] = {
        {"two years under one volume",
         {{"/Volumes/A/2023/", 3}, {"/Volumes/A/2024/Mars/", 2}},
         {},
         {"/Volumes/A/ 5", "/Volumes/A/ > 2023 3", "/Volumes/A/ > 2024 2", "/Volumes/A/2024/ > Mars 2"},
         5},
        {"the common text is cut after its last slash",
         {{"/a/b/", 1}, {"/a/bx/", 1}},
         {},
         {"/a/ 2", "/a/ > b 1", "/a/ > bx 1"},
         2},
        {"a single folder is its own root", {{"/x/y/", 4}}, {}, {"/x/y/ 4"}, 4},
        {"the parent is marked only when all below it is missing",
         {{"/d/a/", 1}, {"/d/b/", 2}},
         {true, false},
         {"/d/ 3", "/d/ > a 1 !", "/d/ > b 2"},
         3},
        {"all below missing", {{"/d/a/", 1}, {"/d/b/", 2}}, {true, true}, {"/d/ 3 !", "/d/ > a 1 !", "/d/ > b 2 !"}, 3},
        {"case-sensitive order of siblings",
         {{"/p/Zoo/", 1}, {"/p/alpha/", 1}},
         {},
         {"/p/ 2", "/p/ > Zoo 1", "/p/ > alpha 1"},
         2},
        {"repeated slashes make no level",
         {{"/s//a/", 1}, {"/s/b//c/", 2}},
         {},
         {"/s/ 3", "/s/ > a 1", "/s/ > b 2", "/s/b/ > c 2"},
         3},
        {"relative folders have an empty root", {{"a/", 1}, {"b/", 1}}, {}, {"(racine) 2", "a 1", "b 1"}, 2},
        {"nothing", {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const ArbreDossiers a = construireArbreDossiers(c.dossiers, c.manquants);
        EXPECT_EQ(voletLignes(a), c.attendu);
        EXPECT_EQ(a.total, c.total);
    }
    // A parent key keeps its final slash, and a top relative folder has the empty key, that of the
    // "(racine)" row.
    EXPECT_EQ(cleParentDossier("/a/b/"), "/a/");
    EXPECT_EQ(cleParentDossier("a/"), "");
}

TEST(OrigineGlisser, OnlyThisProcessesDragsCarryItsMark) {
    QMimeData nous;
    // Photo ids alone do not prove the origin; the separate mark added below does.
    nous.setData(LibraryModel::photoIdsMime(), LibraryModel::encodePhotoIds({1, 2}));
    EXPECT_FALSE(vientDeCetteApplication(&nous));
    marquerOrigineGlisser(&nous);
    EXPECT_TRUE(vientDeCetteApplication(&nous));
    QMimeData autre;
    // The format and the length of 16 are right but the bytes are not, so the content has to be
    // compared, not just its presence.
    autre.setData(formatOrigineGlisser(), QByteArray(16, 'x'));
    EXPECT_FALSE(vientDeCetteApplication(&autre));
    EXPECT_EQ(jetonOrigineGlisser().size(), 16);
    EXPECT_FALSE(vientDeCetteApplication(nullptr));
}

}  // namespace
}  // namespace vantorel
