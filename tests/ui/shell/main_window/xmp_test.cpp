// XMP sidecar writing from the window: the empty-selection text, the counts
// of written and unchanged sidecars, the error box of at most ten lines, and
// jobs that share a sidecar running one after the other.
#include "tests/ui/shell/main_window/services_support.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_synchro.h"

#include "metadata/sidecar.h"

#include <QDir>
#include <QFileInfo>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using testsservices::texte;

// Writes XMP sidecars from a real window and checks the status text, the files on disk and the job
// counters read through ServicesTestAccess. Each test gets its own temporary folder and settings
// that start out cleared. Writing is asynchronous: a test looks at the counters or the progress
// text right after asking, then runs the event loop until the outcome is there. Sidecars are read
// only after that wait, because an earlier look could find a file not yet written.
class XmpFenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        // Set after the clear, which would wipe it.
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        ASSERT_TRUE(dossier.isValid());
    }
    void TearDown() override { QSettings().clear(); }
    // Uses the program's own path rule, so names that differ only in their extension give one
    // path: a.jpg and a.cr2 both lead to a.xmp.
    QString sidecar(const char* nom) {
        return QString::fromStdString(metadata::sidecarPathFor(dossier.filePath(QString::fromUtf8(nom)).toStdString()));
    }
    QTemporaryDir dossier;
};

TEST_F(XmpFenetreTest, SelectionCommandCountsWrittenAndUnchangedSidecars) {
    testsservices::Fenetre w;
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}, {"b.jpg"}, {"c.jpg"}}), 3);
    QAction* ecrire = testsservices::entree(w.f, texte("Écrire les sidecars XMP de la sélection"));
    ASSERT_NE(ecrire, nullptr);
    ASSERT_TRUE(ecrire->isEnabled());

    w.choisir({});
    ecrire->trigger();
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Sidecars XMP\u00a0: aucune photo sélectionnée")));
    // Neither count can make up for the other, so a zero sum means that no job is running and none
    // is waiting.
    EXPECT_EQ(ServicesTestAccess::sidecarsOccupes(w.f) + ServicesTestAccess::tachesEnAttente(w.f), 0) << "no job";

    // Gives a.jpg a known value to look for in its sidecar at the end of the test.
    ASSERT_TRUE(w.f.catalogue()->setRating(w.photo("a.jpg").id, 4));
    w.f.modele()->reload();  // as a rating change refreshes its row
    // The same command runs twice on one selection: the first pass creates both files, the second
    // finds nothing to change. The texts also fix the French agreement, where 0 takes the singular
    // and 2 the plural.
    const struct {
        const char* attendu;
    } passes[] = {{"Sidecars XMP\u00a0: 2 écrits, 0 inchangé"}, {"Sidecars XMP\u00a0: 0 écrit, 2 inchangés"}};
    w.choisir({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    for (const auto& p : passes) {
        SCOPED_TRACE(p.attendu);
        // Overwrites the last status, so that a text left by the previous pass cannot satisfy the
        // checks.
        w.f.zoneEtat().updateStatus(QStringLiteral("-"));
        ecrire->trigger();
        // Read straight after the trigger, while the outcome is still to come; the next check
        // waits for it.
        EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Écriture de 2 sidecars XMP…")));
        EXPECT_TRUE(w.attendreEtat(texte(p.attendu))) << testsservices::etat(w.f).toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(sidecar("a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(sidecar("b.jpg")));
    EXPECT_FALSE(QFileInfo::exists(sidecar("c.jpg"))) << "only the selection";
    std::string erreur;
    const std::optional<metadata::XmpData> lu = metadata::readSidecar(sidecar("a.jpg").toStdString(), &erreur);
    ASSERT_TRUE(lu.has_value()) << erreur;
    EXPECT_EQ(lu->rating, 4) << "the catalogue's rating is in the sidecar";
}

TEST_F(XmpFenetreTest, ErrorBoxShowsTheFirstTenLinesAsPlainText) {
    // Twelve photos in a folder that does not exist: every write fails.
    const QString absent = dossier.filePath(QStringLiteral("disparu"));
    testsservices::Fenetre w;
    // The second folder is where the photos are said to be. It is never created, while the
    // catalogue itself lies in a folder that exists.
    w.ouvrir(testsservices::catalogue(dossier.path(), absent,
                                      {{"p00 <b>gras.jpg"}, {"p01.jpg"}, {"p02.jpg"}, {"p03.jpg"}, {"p04.jpg"},
                                       {"p05.jpg"}, {"p06.jpg"}, {"p07.jpg"}, {"p08.jpg"}, {"p09.jpg"}, {"p10.jpg"},
                                       {"p11.jpg"}}),
             12);
    QList<PhotoRecord> photos;
    for (int i = 0; i < w.f.modele()->rowCount(); ++i) photos << *w.f.modele()->recordAt(i);
    // Puts the list in name order so that photos[i] can be compared with error line i; the
    // two-digit numbers make text order and number order the same.
    std::sort(photos.begin(), photos.end(),
              [](const PhotoRecord& a, const PhotoRecord& b) { return a.file_name.str() < b.file_name.str(); });

    testsservices::Utilisateur u;
    Qt::TextFormat format = Qt::AutoText;
    // The answer is set up before the write because the box appears while events run. The last
    // argument receives the text format of the box.
    u.boite(QStringLiteral("OK"), nullptr, nullptr, &format);
    w.f.espaceSynchro().writeXmpSidecarsFor(photos);
    ASSERT_TRUE(u.attendre());
    ASSERT_EQ(u.vus.size(), 1);
    const QString titre = texte("Erreurs d'écriture XMP / ");
    ASSERT_TRUE(u.vus.first().startsWith(titre));
    // A recorded box reads as its title, " / " and its text; cutting the title part leaves just
    // the error lines.
    const QStringList lignes = u.vus.first().mid(titre.size()).split(QLatin1Char('\n'));
    // Twelve writes fail and ten lines are shown, so p10 and p11 are left out.
    ASSERT_EQ(lignes.size(), 10);
    // Each line has to start with the name at the same index, so the order is checked along with
    // the content. The first name contains "<b>" and must come through unchanged.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lignes[i].startsWith(QString::fromStdString(photos[i].file_name.str())) &&
                    lignes[i].contains(QStringLiteral(": ")))
            << lignes[i].toStdString();
    EXPECT_EQ(format, Qt::PlainText) << "file names are never read as markup";
    // Failures enter neither count: twelve failed writes still give 0 and 0.
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Sidecars XMP\u00a0: 0 écrit, 0 inchangé")));
}

TEST_F(XmpFenetreTest, JobsSharingASidecarRunOneAfterTheOther) {
    // a.jpg and a.cr2 share a.xmp.
    testsservices::Fenetre w;
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(),
                                      {{"a.jpg"}, {"a.cr2"}, {"b.jpg"}, {"c.jpg"}, {"d.jpg"}}),
             5);
    // The ratings all differ, so the value found in a.xmp tells which job wrote last: 5 for a.jpg,
    // 2 for a.cr2.
    const struct {
        const char* nom;
        int note;
    } notes[] = {{"a.jpg", 5}, {"a.cr2", 2}, {"b.jpg", 3}, {"c.jpg", 1}, {"d.jpg", 4}};
    for (const auto& n : notes) ASSERT_TRUE(w.f.catalogue()->setRating(w.photo(n.nom).id, n.note));
    w.f.modele()->reload();

    // Takes a.xmp and b.xmp. The calls and counter checks that follow do not go back to the event
    // loop in between.
    w.f.espaceSynchro().writeXmpSidecarsFor({w.photo("a.jpg"), w.photo("b.jpg")});
    EXPECT_EQ(ServicesTestAccess::tachesEnAttente(w.f), 0) << "the first job starts at once";
    w.f.espaceSynchro().writeXmpSidecarsFor({w.photo("b.jpg")});        // waits for the first (b.xmp)
    w.f.espaceSynchro().writeXmpSidecarsFor({w.photo("a.cr2")});        // waits for the first (a.xmp)
    w.f.espaceSynchro().writeXmpSidecarsFor({w.photo("c.jpg"), w.photo("b.jpg")});  // waits behind the second
    w.f.espaceSynchro().writeXmpSidecarsFor({w.photo("d.jpg")});        // shares nothing: starts
    EXPECT_EQ(ServicesTestAccess::tachesEnAttente(w.f), 3);
    // The first job holds a.xmp and b.xmp, the last one d.xmp. c.xmp is not held although no other
    // job wants it: its job waits as a whole for b.xmp.
    EXPECT_EQ(ServicesTestAccess::sidecarsOccupes(w.f), 3) << "a, b and d are held";
    // Two jobs running plus three waiting.
    EXPECT_EQ(w.f.tachesEnCours().size(), 5) << "waiting jobs count as running";

    // Adding the counts keeps the wait going while either one is above zero, so it cannot stop
    // between a job that ends and the next that starts.
    ASSERT_TRUE(arl_attente::attendreQue(
        [&] { return ServicesTestAccess::tachesEnAttente(w.f) + ServicesTestAccess::sidecarsOccupes(w.f) == 0; },
        10000));
    EXPECT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours().isEmpty(); }, 2000));
    for (const char* nom : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) EXPECT_TRUE(QFileInfo::exists(sidecar(nom))) << nom;
    // The a.cr2 job ran last on a.xmp: its rating is the one left there.
    for (const auto& n : {notes[1], notes[2], notes[3], notes[4]}) {
        std::string erreur;
        const std::optional<metadata::XmpData> lu = metadata::readSidecar(sidecar(n.nom).toStdString(), &erreur);
        ASSERT_TRUE(lu.has_value()) << erreur;
        EXPECT_EQ(lu->rating, n.note) << n.nom;
    }
}


TEST_F(XmpFenetreTest, AJobKeepsTheCatalogueItStartedWith) {
    // Two catalogues with the same photo ids; only the first gives a.jpg a
    // keyword.
    QTemporaryDir autre;
    ASSERT_TRUE(autre.isValid());
    // With equal ids, a job that looked in the wrong catalogue would still find a photo, and only
    // the missing keyword would show it.
    const QString premier = testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}});
    const QString second = testsservices::catalogue(autre.path(), autre.path(), {{"a.jpg"}});
    testsservices::Fenetre w;
    w.ouvrir(premier, 1);
    // A copy of the record, so it can still be used after the window has changed catalogue.
    const PhotoRecord a = w.photo("a.jpg");
    const std::optional<std::int64_t> motCle = w.f.catalogue()->ensureKeywordPath("Lieux/Bretagne");
    ASSERT_TRUE(motCle.has_value());
    ASSERT_TRUE(w.f.catalogue()->assignKeyword(a.id, *motCle));

    w.f.espaceSynchro().writeXmpSidecarsFor({a});
    w.f.espaceSynchro().writeXmpSidecarsFor({a});  // waits for the first, then runs after the switch
    // A weak pointer watches the catalogue without keeping it alive; a shared one held here would
    // stop expired() from ever becoming true.
    std::weak_ptr<Catalog> ancien = w.f.catalogue();
    w.ouvrir(second, 1);
    ASSERT_TRUE(arl_attente::attendreQue(
        [&] { return ServicesTestAccess::tachesEnAttente(w.f) + ServicesTestAccess::sidecarsOccupes(w.f) == 0; },
        10000));
    std::string erreur;
    const std::optional<metadata::XmpData> lu = metadata::readSidecar(sidecar("a.jpg").toStdString(), &erreur);
    ASSERT_TRUE(lu.has_value()) << erreur;
    // The keyword path given with "/" comes back from the sidecar with "|" between its levels.
    EXPECT_EQ(lu->hierarchicalKeywords, std::vector<std::string>{"Lieux|Bretagne"}) << "the first catalogue's keywords";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(metadata::sidecarPathFor(autre.filePath(QStringLiteral("a.jpg")).toStdString()))));
    // Has its own wait, since counters at zero do not prove that the last reference is gone.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return ancien.expired(); }, 5000)) << "released once its jobs have ended";
}

} // namespace
} // namespace vantorel
