// The history page's snapshots: the proposed name, names that create
// nothing, a refused store said on the canvas, restores (a text that says
// nothing gives the defaults, an unreadable one changes nothing) and the
// list's rows, time then name, in local time.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QListWidget>
#include <QPushButton>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

#include "ui/develop/history_timeline.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/historique/outil_historique.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// Answers the text prompts from a list; records what was proposed.
class InvitesReponses : public InvitesPages {
public:
    explicit InvitesReponses(QList<std::optional<QString>> reponses) : reponses_(std::move(reponses)) {}
    // Answers come in the order given. A nullopt plays a cancelled prompt, and so does a list that
    // has run out, because takeFirst must not be called on an empty list.
    std::optional<QString> demanderTexte(QWidget*, const QString& titre, const QString& libelle,
                                         const QString& propose) override {
        // Title and label are joined with a bar so that one comparison covers both.
        titres << titre + QLatin1Char('|') + libelle;
        proposes << propose;
        return reponses_.isEmpty() ? std::nullopt : reponses_.takeFirst();
    }
    QStringList choisirFichiers(QWidget*, const QString&, const QString& dossier, const QString& filtre) override {
        dossiers << dossier + QLatin1Char('|') + filtre;
        return {};
    }
    QStringList titres, proposes, dossiers;

private:
    QList<std::optional<QString>> reponses_;
};

class PageHistorique : public PanneauTest {
protected:
    // The history page's controls, the tool pages made first.
    ControlesHistorique& pg() {
        vue->pagesOutils();
        return vue->outil<OutilHistorique>().page();
    }
    // Installs the scripted prompts and returns them for inspection. The view owns them, so a
    // second call destroys the first set and leaves its pointer dangling.
    InvitesReponses* repondre(QList<std::optional<QString>> reponses) {
        auto invites = std::make_unique<InvitesReponses>(std::move(reponses));
        InvitesReponses* brut = invites.get();
        vue->pagesOutils().invites = std::move(invites);
        return brut;
    }
    // Reads the rows as displayed, from top to bottom.
    QStringList lignes() {
        QStringList l;
        for (int i = 0; i < pg().listeInstantanes->count(); ++i) l << pg().listeInstantanes->item(i)->text();
        return l;
    }
    // Writes a snapshot row as it stands, creation time included.
    void instantaneBrut(const std::string& nom, const std::string& json, const std::string& cree) {
        // Uses its own connection to the catalogue file, because the creation time has to be
        // chosen and createSnapshot is not given one.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(c->catalogPath().c_str(), &db), SQLITE_OK);
        // The view may be writing to the same file. SQLite then waits up to 5000 ms for the lock
        // instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO snapshots(photo_id, name, params_json, created_at) VALUES(?,?,?,?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(st, 1, r.id);
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the strings need not outlive the
        // bind.
        sqlite3_bind_text(st, 2, nom.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, json.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, cree.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        // The statement is finalized before the close, as sqlite3_close refuses to close a
        // connection that still has one.
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
};

TEST_F(PageHistorique, NewSnapshotsAreNamedAfterTheList) {
    // Six prompts but only four snapshots: the blank name and the cancelled prompt create nothing,
    // and the spaces around "Deux" are trimmed.
    InvitesReponses* invites = repondre({QStringLiteral("Un"), QStringLiteral("  Deux "), QStringLiteral("Trois"),
                                         QStringLiteral("   "), std::nullopt, QStringLiteral("Quatre")});
    // Each name follows the list as re-read behind the previous snapshot's write.
    for (int i = 0; i < 6; ++i) {
        pg().nouvelInstantane->click();
        ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    }
    // The proposed number is the list's count plus one. After three snapshots it is 4, and it
    // stays 4 through the blank name and the cancel because the count has not moved.
    EXPECT_EQ(invites->proposes, (QStringList{"Instantané 1", "Instantané 2", "Instantané 3", "Instantané 4",
                                              "Instantané 4", "Instantané 4"}));
    EXPECT_EQ(invites->titres.first(), QStringLiteral("Nouvel instantané|Nom de l'instantané\u00a0:"));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const auto liste = c->snapshots(r.id);
    ASSERT_EQ(liste.size(), 4u);
    // The newest comes first: Quatre, Trois, Deux, Un. Index 2 is therefore the trimmed "Deux".
    EXPECT_EQ(liste[0].name, "Quatre");
    EXPECT_EQ(liste[2].name, "Deux");
    EXPECT_EQ(pg().listeInstantanes->count(), 4);
    // Only the end of the row is compared, as it begins with the time of creation, which differs
    // at each run.
    EXPECT_TRUE(lignes()[0].endsWith(QStringLiteral("  ·  Quatre")));
}

TEST_F(PageHistorique, ARefusedStoreIsSaidOnTheCanvas) {
    std::string erreur;
    // A second, read-only catalogue on the same file: reading the photo works, but storing a
    // snapshot must fail.
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(c->catalogPath(), &erreur);
    ASSERT_TRUE(lecture) << erreur;
    vue->setCatalog(lecture);
    // Lets the work queued by the change of catalogue finish before the photo is opened from the
    // new one.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    vue->setPhoto(*lecture->photoById(r.id));
    repondre({QStringLiteral("Essai")});
    pg().nouvelInstantane->click();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // Checked through the fixture's writable catalogue, which sees what the file really holds.
    EXPECT_TRUE(c->snapshots(r.id).empty());
    // The reason follows in brackets and is not compared, only the fixed start of the message.
    EXPECT_TRUE(vue->scheduler().messageRendu().startsWith(QStringLiteral("Instantané non enregistré (")))
        << vue->scheduler().messageRendu().toStdString();
    EXPECT_EQ(pg().listeInstantanes->count(), 0);
}

TEST_F(PageHistorique, RestoringIsOneHistoryStep) {
    engine::DevelopParams expose;
    expose.exposure = 1.25;
    // Three texts to restore: an empty object, JSON cut off in the middle, and a complete set with
    // an exposure of 1.25.
    ASSERT_TRUE(c->createSnapshot(r.id, "Vide", "{}"));
    ASSERT_TRUE(c->createSnapshot(r.id, "Cassé", "{\"tone\": [1, 2"));
    ASSERT_TRUE(c->createSnapshot(r.id, "Exposé", engine::toJson(expose)));
    // The snapshots were written behind the view's back, so its list must be reloaded before rows
    // can be used.
    vue->outil<OutilHistorique>().rechargerInstantanes();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    ASSERT_EQ(pg().listeInstantanes->count(), 3);

    // Rows run from newest to oldest: 0 is "Exposé", 1 is "Cassé", 2 is "Vide".
    vue->outil<OutilHistorique>().restaurerInstantane(0);
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.25);
    // The unreadable text gives a message and leaves the exposure of the previous restore, 1.25,
    // in place.
    vue->outil<OutilHistorique>().restaurerInstantane(1);
    EXPECT_TRUE(vue->scheduler().messageRendu().startsWith(QStringLiteral("Instantané illisible (")));
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.25);
    // Goes through the list's signal rather than the method, to cover the connection a real click
    // uses. Restoring "{}" brings back every default, so the 1.25 must disappear.
    emit pg().listeInstantanes->itemClicked(pg().listeInstantanes->item(2));
    EXPECT_EQ(engine::toJson(vue->session().params()), engine::toJson(engine::DevelopParams{}));
    // There are three rows, so index 3 is out of range and must be ignored.
    vue->outil<OutilHistorique>().restaurerInstantane(3);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // Four attempts leave two steps, as neither the unreadable snapshot nor the missing row adds
    // one.
    EXPECT_EQ(etapes(), (std::vector<std::string>{"Instantané\u00a0: Exposé", "Instantané\u00a0: Vide"}));
}

// The timeline: the newest 200 stored steps, newest first, refilled by each
// commit, emptied with the photo.
TEST_F(PageHistorique, TheTimelineShowsTheNewest200Steps) {
    // Labels run from 0 to 249. Keeping the newest 200 leaves 249 down to 50, which are the two
    // ends checked below.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(c->appendDevelopHistory(r.id, "{}", "Etape " + std::to_string(i)));
    vue->outil<OutilHistorique>().rechargerHistorique();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // The pointer is kept for the whole test: the same widget is refilled and emptied as the photo
    // changes.
    HistoryTimeline* t = pg().chronologie;
    ASSERT_EQ(t->steps().size(), 200);
    EXPECT_EQ(t->steps().front().label, QStringLiteral("Etape 249"));
    EXPECT_EQ(t->steps().back().label, QStringLiteral("Etape 50"));
    EXPECT_GT(t->steps().front().id, t->steps().back().id);
    EXPECT_EQ(t->steps().front().paramsJson, QStringLiteral("{}"));

    vue->session().params().exposure = 0.5;
    vue->onParamsCommitted(QStringLiteral("Exposition"));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // The commit makes 251 stored steps, but the timeline stays at 200: the new one enters at the
    // front and the oldest shown drops out.
    ASSERT_EQ(t->steps().size(), 200);
    EXPECT_EQ(t->steps().front().label, QStringLiteral("Exposition"));
    // The settings shown must be the text that was stored, compared with the newest row read back
    // from the catalogue.
    EXPECT_EQ(t->steps().front().paramsJson.toStdString(), c->developHistory(r.id, 1).front().params_json);

    vue->clearPhoto();
    // Checked without waiting for the queued work: closing the photo must empty the timeline at
    // once.
    EXPECT_TRUE(t->steps().isEmpty());
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // The steps remain in the catalogue, so opening the photo again fills the timeline without an
    // explicit reload.
    vue->setPhoto(*c->photoById(r.id));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(t->steps().size(), 200);
}

// The zone is set before the fixture starts the view's threads and put back
// after they are gone: setenv while another thread reads the environment
// can crash it.
class PageHistoriqueParis : public PageHistorique {
protected:
    void SetUp() override {
        const char* avant = std::getenv("TZ");
        avait_ = avant != nullptr;
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // has run. The flag beside it tells an unset TZ from an empty one, and the two are
        // restored differently.
        ancien_ = avant ? avant : "";
        setenv("TZ", "Europe/Paris", 1);
        tzset();
        PageHistorique::SetUp();
    }
    void TearDown() override {
        PageHistorique::TearDown();
        vue.reset();  // its work ends with it
        if (avait_)
            setenv("TZ", ancien_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps its own copy of the zone, so tzset is needed after TZ is restored as
        // well as after it is set.
        tzset();
    }

private:
    bool avait_ = false;
    std::string ancien_;
};

TEST_F(PageHistoriqueParis, RowsShowTheLocalTimeThenTheName) {
    // Stored times are UTC and may use either a T or a space as separator. In Paris 08:05 shows as
    // 09:05 in January (UTC+1) and as 10:05 in July (UTC+2), so both offsets are covered.
    instantaneBrut("Matin", "{}", "2024-01-01T08:05:00");
    instantaneBrut("Été", "{}", "2024-07-01 08:05:00");
    // An hour that cannot be read is not converted: the row shows the hour and minute characters
    // as stored, "xx:42".
    instantaneBrut("Brouillé", "{}", "2024-01-01 xx:42:00");
    vue->outil<OutilHistorique>().rechargerInstantanes();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // The rows follow the reverse order of insertion, not the creation times: "Brouillé" was
    // written last and comes first, although the July row has a later date.
    EXPECT_EQ(lignes(), (QStringList{"xx:42  ·  Brouillé", "10:05  ·  Été", "09:05  ·  Matin"}));
    EXPECT_EQ(pg().listeInstantanes->item(0)->toolTip(), QStringLiteral("Cliquer restaure cet instantané"));
    vue->clearPhoto();
    EXPECT_EQ(pg().listeInstantanes->count(), 0);
}

}  // namespace
}  // namespace vantorel
