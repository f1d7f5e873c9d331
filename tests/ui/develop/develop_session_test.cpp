// The develop session on its own, against catalogues on disk: opening a
// photo, edits and commits, undo and redo, presets and their dose, a change
// of catalogue and an outside change of the settings. No widget is made.

#include <QSignalSpy>

#include <thread>

#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "tests/ui/tasks/porte_ecrivain.h"
#include "ui/develop/develop_session.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;
using arl_dev::ecrituresFaites;

// Holds the session's writer until opened: what is queued behind it waits.
class PorteSession : public testsecrivain::PorteEcrivain {
public:
    // The writer is dereferenced here, so the session must already have one. The gate acts on this
    // session's writer only.
    explicit PorteSession(DevelopSession& session) : PorteEcrivain(*session.ecrivain()) {}
};

// One catalogue on disk with one photo stored at exposure 0.25, and a session attached to it. No
// photo is opened yet, so each test can attach its spies before or after doing so.
class SessionTest : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        engine::DevelopParams p;
        p.exposure = 0.25;
        r = photo(*c, dossier.file("a.dng"), engine::toJson(p), "Boitier X");
        session.setCatalog(c);
    }
    // Sets the exposure and commits it under a label.
    bool commit(double ev, const QString& libelle = QStringLiteral("Exposition")) {
        // Writes into the live settings directly, without noterEdition. The commit has to pick up
        // the change by itself.
        session.params().exposure = ev;
        return session.commit(libelle);
    }
    // Reads the catalogue, not the session, so it shows what is really stored. Writes are queued,
    // so call ecrituresFaites first when the latest commit matters.
    engine::DevelopParams stockes(Catalog& cat, qint64 id) {
        engine::DevelopParams p;
        EXPECT_TRUE(engine::fromJson(stocke(cat, id), &p, nullptr));
        return p;
    }
    // History comes newest first. front() needs at least one entry, so use this only after a
    // stored commit.
    std::string dernierLibelle(Catalog& cat, qint64 id) { return cat.developHistory(id, 1).front().label; }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    // Declared last and so destroyed first, while the fixture still holds the catalogue that the
    // remaining writes go to.
    DevelopSession session;
};

TEST_F(SessionTest, OpeningTakesTheStoredSettingsTheLensOfTheRecordAndFreshUndoLists) {
    QSignalSpy ouvertes(&session, &DevelopSession::photoOpened);
    const quint64 gen = session.photoGen();
    // Puts a hover preview in place, so that the check further down proves that opening a photo
    // drops it.
    session.paramsApercu() = engine::DevelopParams();
    session.setPhoto(r);
    ASSERT_EQ(ouvertes.count(), 1);
    EXPECT_EQ(ouvertes.at(0).at(0).toLongLong(), r.id);
    EXPECT_EQ(session.photoGen(), gen + 1);
    ASSERT_TRUE(session.photo());
    EXPECT_EQ(session.photo()->id, r.id);
    EXPECT_DOUBLE_EQ(session.params().exposure, 0.25);
    // The stored JSON was made from settings where only the exposure was set, so the camera and
    // lens names can only come from the photo's record.
    EXPECT_EQ(session.params().lens.cameraModel, "Boitier X");
    EXPECT_EQ(session.params().lens.lensModel, "Objectif 50");
    EXPECT_FALSE(session.paramsApercu());
    EXPECT_TRUE(session.annulations().isEmpty());
    EXPECT_TRUE(session.retablissements().isEmpty());
    EXPECT_TRUE(session.etatCourantValide());
    // The state text is made from the live settings, lens names included, so it may differ from
    // the stored text without anything having been edited.
    EXPECT_EQ(session.etatCourant().toStdString(), engine::toJson(session.params()));
    // Opening stores nothing for readable settings.
    EXPECT_EQ(c->developHistory(r.id, -1).size(), 0u);
}

TEST_F(SessionTest, EditCommitUndoAndRedoStoreEachStateWithItsHistoryStep) {
    session.setPhoto(r);
    // The full text at opening. Undoing everything must bring back exactly this text, not merely
    // the same exposure.
    const std::string ouvert = session.etatCourant().toStdString();
    QSignalSpy commits(&session, &DevelopSession::committed);
    QSignalSpy points(&session, &DevelopSession::gesteAnnulableEnregistre);
    QSignalSpy historique(&session, &DevelopSession::historyChanged);

    session.paramsApercu() = engine::DevelopParams();
    session.params().exposure = 0.8;
    EXPECT_TRUE(session.noterEdition());
    EXPECT_FALSE(session.paramsApercu());  // an edit ends a hover preview
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 0.25);  // an edit alone stores nothing

    ASSERT_TRUE(commit(1.0));
    // A commit returns before its write is done. The catalogue and the committed signal can be
    // checked only after this wait.
    ASSERT_TRUE(ecrituresFaites(session));
    ASSERT_EQ(commits.count(), 1);
    EXPECT_EQ(commits.at(0).at(0).toLongLong(), r.id);
    EXPECT_EQ(points.count(), 1);
    EXPECT_GE(historique.count(), 1);
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 1.0);
    EXPECT_EQ(session.photo()->develop_params.str(), stocke(*c, r.id));
    EXPECT_EQ(dernierLibelle(*c, r.id), "Exposition");
    // The 0.8 set above was never committed, so the state before this commit is still the one at
    // opening, 0.25.
    EXPECT_DOUBLE_EQ(session.reglagesAvantCommit().exposure, 0.25);
    EXPECT_EQ(session.annulations().size(), 1);
    EXPECT_GT(session.numeroAnnulable(), 0);

    ASSERT_TRUE(commit(2.0, QStringLiteral("Encore")));
    EXPECT_EQ(session.annulations().size(), 2);

    ASSERT_TRUE(session.undo());
    EXPECT_DOUBLE_EQ(session.params().exposure, 1.0);
    ASSERT_TRUE(ecrituresFaites(session));
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 1.0);
    // Undo does not remove a history entry. It stores the older settings as a new step with its
    // own label.
    EXPECT_EQ(dernierLibelle(*c, r.id), "Annuler");
    ASSERT_TRUE(session.undo());
    ASSERT_TRUE(ecrituresFaites(session));
    EXPECT_EQ(stocke(*c, r.id), ouvert);
    EXPECT_EQ(session.annulations().size(), 0);
    EXPECT_EQ(session.retablissements().size(), 2);
    // With an empty undo list the number is 0. It was positive while something could be undone.
    EXPECT_EQ(session.numeroAnnulable(), 0);
    EXPECT_FALSE(session.undo());  // nothing left to undo
    // Two, for the two real commits. If an undo were recorded as an undoable gesture, it could
    // itself be undone and the lists would never run out.
    EXPECT_EQ(points.count(), 2);     // undo records no undo point

    ASSERT_TRUE(session.redo());
    EXPECT_DOUBLE_EQ(session.params().exposure, 1.0);
    ASSERT_TRUE(ecrituresFaites(session));
    EXPECT_EQ(dernierLibelle(*c, r.id), "Rétablir");
    EXPECT_EQ(session.retablissements().size(), 1);
    // A new commit ends what could be redone.
    ASSERT_TRUE(commit(3.0));
    // The redone branch started from other settings, so it is dropped as soon as a new commit is
    // made.
    EXPECT_TRUE(session.retablissements().isEmpty());
    EXPECT_FALSE(session.redo());
    ASSERT_TRUE(ecrituresFaites(session));
    // Every stored state is reported: commits at 1.0, 2.0 and 3.0, two undos and one redo make
    // six. Calls that returned false add nothing.
    EXPECT_EQ(commits.count(), 6);
}

TEST_F(SessionTest, RefusedCommitsStoreNothingAndSayWhyWhenTheCatalogueRefuses) {
    session.setPhoto(r);
    QSignalSpy commits(&session, &DevelopSession::committed);
    QSignalSpy refus(&session, &DevelopSession::commitRefuse);
    QSignalSpy avant(&session, &DevelopSession::avantCommit);
    const std::string initial = stocke(*c, r.id);

    // The owner's guard: neither edit nor commit, and the measured balance is used up.
    bool garde = true;
    // The guard blocks while it returns true. It captures the local variable by reference, so the
    // test can lift it without installing another.
    session.setGardeEditions([&garde] { return garde; });
    session.noterBalanceMesuree();
    EXPECT_FALSE(session.noterEdition());
    EXPECT_FALSE(commit(1.0));
    garde = false;
    ASSERT_TRUE(commit(1.0));
    // The flag was raised before the refused commit, and that attempt consumed it. The next commit
    // must not be taken for a measured balance.
    EXPECT_FALSE(session.balanceMesureeAuCommit());
    session.noterBalanceMesuree();
    ASSERT_TRUE(commit(1.1));
    EXPECT_TRUE(session.balanceMesureeAuCommit());
    // Only the two commits that passed the guard are counted: a blocked one stops before asking
    // the controls for their values.
    EXPECT_EQ(avant.count(), 2);  // the controls hand their values over before each store

    ASSERT_TRUE(ecrituresFaites(session));
    const std::string stockeAvant = stocke(*c, r.id);
    {
        // Writes are refused for as long as this handle lives. The block ends right after the
        // commit, which restores the catalogue for the checks.
        std::shared_ptr<void> suspension = c->suspendWritesForImport();
        EXPECT_FALSE(commit(2.0));
    }
    // The spy also watched the commit stopped by the guard, so a count of one shows that the guard
    // refuses silently and only the catalogue's refusal reaches the user.
    ASSERT_EQ(refus.count(), 1);
    EXPECT_EQ(refus.at(0).at(0).toString(),
              QStringLiteral("Échec d'enregistrement des réglages (catalogue en lecture seule\u00a0?)"));
    EXPECT_EQ(stocke(*c, r.id), stockeAvant);
    EXPECT_DOUBLE_EQ(session.params().exposure, 2.0);  // the live edit stays
    // Two accepted commits, two undo steps: the refused one leaves none behind.
    EXPECT_EQ(session.annulations().size(), 2);
    EXPECT_EQ(commits.count(), 2);
    // Shows that the accepted commits did change the stored text, without which the comparison
    // with it would prove little.
    EXPECT_NE(initial, stockeAvant);
}

TEST_F(SessionTest, PresetIsOneCommittedEditThatUndoTakesBack) {
    session.setPhoto(r);
    QSignalSpy remplaces(&session, &DevelopSession::reglagesRemplaces);
    QSignalSpy oublis(&session, &DevelopSession::dosagePresetOublie);
    // Records the order of the two signals. The controls must hear of the replaced settings before
    // the commit is reported.
    QList<QString> ordre;
    QObject::connect(&session, &DevelopSession::reglagesRemplaces, &session, [&] { ordre << QStringLiteral("remplaces"); });
    QObject::connect(&session, &DevelopSession::committed, &session, [&] { ordre << QStringLiteral("commit"); });

    engine::DevelopParams preset;
    preset.exposure = -1.0;
    preset.contrast = 30;
    ASSERT_TRUE(session.applyPreset(preset, QStringLiteral("Preset Nuit")));
    ASSERT_EQ(remplaces.count(), 1);
    EXPECT_EQ(remplaces.at(0).at(0).value<DevelopSession::Remplacement>(), DevelopSession::Remplacement::Preset);
    // committed is emitted only once the write is done, so the recorded order is complete only
    // after this wait.
    ASSERT_TRUE(ecrituresFaites(session));
    EXPECT_EQ(ordre, (QList<QString>{QStringLiteral("remplaces"), QStringLiteral("commit")}));
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, -1.0);
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).contrast, 30);
    EXPECT_EQ(dernierLibelle(*c, r.id), "Preset Nuit");
    EXPECT_FALSE(session.dosagePresetActif());

    ASSERT_TRUE(session.undo());
    EXPECT_DOUBLE_EQ(session.params().exposure, 0.25);
    // Undo replaces the settings through the same signal as a preset, and the argument tells
    // listeners which of the two happened.
    EXPECT_EQ(remplaces.last().at(0).value<DevelopSession::Remplacement>(), DevelopSession::Remplacement::Historique);

    session.oublierDosagePreset();
    EXPECT_GE(oublis.count(), 1);
    EXPECT_FALSE(session.dosagePresetActif());

    // Without a photo a preset changes nothing.
    session.clearPhoto();
    EXPECT_FALSE(session.applyPreset(preset, QStringLiteral("Preset Nuit")));
    // Closing the photo put the settings back to their defaults, and the refused preset left them
    // alone. Otherwise this would be -1.0.
    EXPECT_DOUBLE_EQ(session.params().exposure, 0.0);
}

TEST_F(SessionTest, ChangingCatalogueClosesThePhotoAndCommitsGoToTheNewOne) {
    session.setPhoto(r);
    // Deliberately not waited for. The change of catalogue has to finish this write, and the check
    // on the first catalogue near the end relies on it.
    ASSERT_TRUE(commit(1.0));
    QSignalSpy fermees(&session, &DevelopSession::photoClosed);
    QSignalSpy changes(&session, &DevelopSession::catalogueChange);
    const quint64 generation = session.generationCatalogue();
    const quint64 gen = session.photoGen();

    std::shared_ptr<Catalog> autre = catalogue("autre.vtcat");
    engine::DevelopParams p;
    p.exposure = -0.5;
    const PhotoRecord rb = photo(*autre, dossier.file("b.dng"), engine::toJson(p));
    session.setCatalog(autre);
    EXPECT_EQ(fermees.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(session.catalog(), autre);
    EXPECT_EQ(session.generationCatalogue(), generation + 1);
    // Closing counts as a change of photo, so work started for the old photo can be recognised as
    // outdated by its number.
    EXPECT_EQ(session.photoGen(), gen + 1);
    EXPECT_FALSE(session.photo());
    EXPECT_TRUE(session.annulations().isEmpty());
    EXPECT_FALSE(session.etatCourantValide());
    EXPECT_FALSE(commit(9.0));  // no photo open

    session.setPhoto(rb);
    EXPECT_DOUBLE_EQ(session.params().exposure, -0.5);
    ASSERT_TRUE(commit(0.5));
    ASSERT_TRUE(ecrituresFaites(session));
    EXPECT_DOUBLE_EQ(stockes(*autre, rb.id).exposure, 0.5);
    // Photo ids belong to one catalogue. A commit sent to the wrong one would show up here as 0.5.
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 1.0);  // the first catalogue keeps its own

    // No catalogue: nothing is stored.
    session.setCatalog(nullptr);
    // The record is still handed over, but without a catalogue the commit has nowhere to go and
    // returns false.
    session.setPhoto(rb);
    EXPECT_FALSE(commit(0.7));
    EXPECT_DOUBLE_EQ(stockes(*autre, rb.id).exposure, 0.5);
}

TEST_F(SessionTest, OutsideChangeIsReadBackOnlyWhenTheStoredSettingsDiffer) {
    session.setPhoto(r);
    ASSERT_TRUE(commit(1.0));
    QSignalSpy avant(&session, &DevelopSession::avantRelecture);
    QSignalSpy relues(&session, &DevelopSession::photoRelue);
    // Behind the commit's write: the same text, nothing re-read.
    session.resynchroniser();
    ASSERT_TRUE(ecrituresFaites(session));
    bool lu = false;
    // Queued behind the reading. Once it has run the reading is over, so the zero below means "not
    // needed" and not "not yet".
    session.ecrivain()->apres(&session, [&lu] { lu = true; });
    ASSERT_TRUE(arl_dev::attendre([&lu] { return lu; }));
    EXPECT_EQ(avant.count(), 0);
    EXPECT_EQ(session.annulations().size(), 1);

    engine::DevelopParams lot = session.params();
    lot.exposure = 2.5;
    const std::string json = engine::toJson(lot);
    // Writes past the session, as a batch edit would. The session knows nothing of it until it is
    // asked to resynchronise.
    ASSERT_TRUE(c->setDevelopParams(r.id, json));
    session.resynchroniser();
    ASSERT_TRUE(relues.wait(30000));
    EXPECT_EQ(avant.count(), 1);
    EXPECT_EQ(relues.count(), 1);
    EXPECT_DOUBLE_EQ(session.params().exposure, 2.5);
    EXPECT_EQ(session.photo()->develop_params.str(), json);
    // The undo steps led back from settings that are no longer the stored ones, so they are
    // emptied along with the re-reading.
    EXPECT_TRUE(session.annulations().isEmpty());
    EXPECT_EQ(session.etatCourant().toStdString(), json);

    // A commit asked after the reading wins over what it reads.
    lot.exposure = -1.5;
    ASSERT_TRUE(c->setDevelopParams(r.id, engine::toJson(lot)));
    session.resynchroniser();
    // Committed before the reading's result can come back. That result, -1.5, is then out of date
    // and must not replace the newer 0.75.
    ASSERT_TRUE(commit(0.75));
    ASSERT_TRUE(ecrituresFaites(session));
    lu = false;
    session.ecrivain()->apres(&session, [&lu] { lu = true; });
    ASSERT_TRUE(arl_dev::attendre([&lu] { return lu; }));
    // Still the single re-reading from before: the second result was dropped.
    EXPECT_EQ(relues.count(), 1);
    EXPECT_DOUBLE_EQ(session.params().exposure, 0.75);
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 0.75);
}

// A release hands its commit over and goes on: the settings, the undo lists
// and the text held change at once, the catalogue once the writer gets there,
// in order, each stored step told by committed in that order.
TEST_F(SessionTest, CommitsGoOnAtOnceAndAreStoredInOrder) {
    session.setPhoto(r);
    QSignalSpy commits(&session, &DevelopSession::committed);
    // Taken before the commits, so the later count shows how many steps this test added.
    const std::size_t pas = c->developHistory(r.id, -1).size();
    {
        // While the gate is closed nothing is written. Leaving the block opens it, and the queue
        // then runs.
        PorteSession porte(session);
        for (int i = 1; i <= 5; ++i) ASSERT_TRUE(commit(0.1 * i, QStringLiteral("Pas %1").arg(i)));
        // One queued write for each commit. They are not merged, since every step needs its own
        // history entry.
        EXPECT_EQ(session.ecrituresEnAttente(), 5);
        EXPECT_EQ(session.annulations().size(), 5);
        EXPECT_DOUBLE_EQ(session.params().exposure, 0.5);
        EXPECT_EQ(session.photo()->develop_params.str(), engine::toJson(session.params()));
        EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 0.25) << "nothing stored while the writer waits";
        EXPECT_EQ(commits.count(), 0);

        // Another photo opened and this one opened again from its stale
        // record: it shows the text its queued write stores.
        const PhotoRecord b = photo(*c, dossier.file("b.dng"));
        session.setPhoto(b);
        session.setPhoto(r);
        // The record r still says 0.25. The session has to prefer the text waiting to be written,
        // or reopening the photo would show settings five commits old.
        EXPECT_DOUBLE_EQ(session.params().exposure, 0.5);
    }
    ASSERT_TRUE(ecrituresFaites(session));
    ASSERT_EQ(commits.count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(commits.at(i).at(0).toLongLong(), r.id);
    const auto h = c->developHistory(r.id, -1);
    ASSERT_EQ(h.size(), pas + 5);
    // Newest first: index 4 is "Pas 1" and index 0 is "Pas 5", which shows that the writes kept
    // their order.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(h[std::size_t(4 - i)].label, "Pas " + std::to_string(i + 1));
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 0.5);
}

// A write refused after its commit returned is said with commitRefuse; the
// state stays in the undo lists, marked unsaved, and undoing to it stores it.
TEST_F(SessionTest, ARefusedWriteIsToldAndItsStateStaysUnsaved) {
    session.setPhoto(r);
    QSignalSpy refus(&session, &DevelopSession::commitRefuse);
    QSignalSpy commits(&session, &DevelopSession::committed);
    {
        // The gate separates the commit from its write, so the commit is accepted first and the
        // refusal comes only when the write is tried.
        PorteSession porte(session);
        ASSERT_TRUE(commit(1.0, QStringLiteral("Refusé")));
        // The state counts as saved as soon as it is handed over, and the mark is taken back if
        // the write fails.
        EXPECT_TRUE(session.etatCourantEnregistre());
        // Must be in place before the gate opens, or the write could go through. The wait for the
        // refusal stays in the block so that the handle is still held when the write is tried.
        std::shared_ptr<void> suspension = c->suspendWritesForImport();
        porte.ouvrir();
        ASSERT_TRUE(refus.wait(30000));
    }
    ASSERT_TRUE(ecrituresFaites(session));
    EXPECT_EQ(refus.at(0).at(0).toString(),
              QStringLiteral("Échec d'enregistrement des réglages (catalogue en lecture seule\u00a0?)"));
    EXPECT_EQ(commits.count(), 0);
    EXPECT_FALSE(session.etatCourantEnregistre());
    EXPECT_EQ(session.annulations().size(), 1) << "the step stays undoable";
    EXPECT_DOUBLE_EQ(session.params().exposure, 1.0);
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 0.25);

    ASSERT_TRUE(commit(2.0));
    ASSERT_TRUE(ecrituresFaites(session));
    ASSERT_EQ(session.annulations().size(), 2);
    // The state at 1.0, whose write failed, moved to the undo list with its unsaved mark. The one
    // below it, from the opening, was in the catalogue all along.
    EXPECT_FALSE(session.annulations().last().enregistre);
    EXPECT_TRUE(session.annulations().first().enregistre);
    EXPECT_TRUE(session.etatCourantEnregistre());
    ASSERT_TRUE(session.undo());
    ASSERT_TRUE(ecrituresFaites(session));
    // Undoing stores the state it returns to, so the settings refused earlier reach the catalogue
    // now.
    EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 1.0);
    EXPECT_TRUE(session.etatCourantEnregistre());
    ASSERT_EQ(session.retablissements().size(), 1);
    EXPECT_TRUE(session.retablissements().last().enregistre);
    // The commit at 2.0 and the undo. The refused write never reports committed.
    EXPECT_EQ(commits.count(), 2);
}

// A change of catalogue and the session's end wait for the writes queued:
// the catalogue that goes holds them all.
TEST_F(SessionTest, ACatalogueSwitchAndTheEndDrainTheWrites) {
    std::shared_ptr<Catalog> autre = catalogue("autre.vtcat");
    // Both ways of leaving a catalogue go through the same steps: round 0 changes it, round 1
    // destroys the session.
    for (int tour = 0; tour < 2; ++tour) {
        SCOPED_TRACE(tour == 0 ? "switch" : "end");
        // A session of its own, because the second round destroys it and the fixture's must stay
        // whole.
        auto propre = std::make_unique<DevelopSession>();
        propre->setCatalog(c);
        propre->setPhoto(r);
        const std::size_t pas = c->developHistory(r.id, -1).size();
        {
            PorteSession porte(*propre);
            for (int i = 1; i <= 20; ++i) {
                propre->params().exposure = i;
                ASSERT_TRUE(propre->commit(QStringLiteral("Vidage")));
            }
            // setCatalog and the destructor block this thread until the queue is empty. The gate
            // therefore has to be opened from another thread, or the wait would never end.
            std::thread ouvreur([&porte] { porte.ouvrir(); });
            if (tour == 0)
                propre->setCatalog(autre);
            else
                propre.reset();
            // The thread uses the gate by reference, so it must finish before the gate goes out of
            // scope.
            ouvreur.join();
        }
        // Read without any further wait: all 20 steps must be stored by the time the switch or the
        // destruction returns.
        EXPECT_EQ(c->developHistory(r.id, -1).size(), pas + 20);
        EXPECT_DOUBLE_EQ(stockes(*c, r.id).exposure, 20);
    }
}

}  // namespace
}  // namespace vantorel
