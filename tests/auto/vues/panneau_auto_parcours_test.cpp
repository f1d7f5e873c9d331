// The Auto panel's run journal and the batch pass's summary: a review and its
// undo records written beside the catalogue and read back by another panel,
// the journals refused or partly dropped, failed saves, and a pass killed
// while it writes.
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/auto/vues/ouvrier_auto_double.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTreeWidget>

#include "tests/support/attente_gtest.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/support/catalog_generator.h"

namespace vantorel::essaisparcours {
namespace {

using essaispanneau::Contexte;
using essaispanneau::OuvrierDouble;

const QString kNbsp = QStringLiteral("\u00a0");
// The panel's exact texts. This one is shown for a journal refused whole; a journal restored in
// part must not show it, which is how the tests tell the two apart.
const QString kIllisible = "Le suivi Auto ne peut pas être relu. Les photos restent inchangées.";
// Shown alone for an interrupted pass, in place of the usual header and the saved status.
const QString kInterrompu = "Passage interrompu. Relisez les résultats avant de relancer Auto.";
// Added on its own line after the status of the pass, and once only, however many saves fail.
const QString kEchec =
    "Le suivi Auto n’a pas pu être enregistré. Gardez ce catalogue ouvert pour conserver son annulation.";

// The suffix is added to the full file name: "tue.vtcat" gives "tue.vtcat.auto-parcours.json", in
// the same folder.
QString fichierParcours(const std::string& catalogue) {
    return QString::fromStdString(catalogue) + ".auto-parcours.json";
}

// Gives an empty object when the file is absent, is not JSON or holds something other than an
// object. A test can thus poll it before the first save: a missing list simply has size 0.
QJsonObject lireParcours(const std::string& catalogue) {
    QFile f(fichierParcours(catalogue));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Replaces the journal with the given bytes. The file is closed on return, so a panel built
// afterwards reads the whole text.
void ecrireParcours(const std::string& catalogue, const QByteArray& texte) {
    QFile f(fichierParcours(catalogue));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texte);
}

class ParcoursTest : public essaispanneau::AvecOuvrierDouble {
protected:
    // A new panel on the context's catalogue, once it has read its journal.
    static std::unique_ptr<PanneauAuto> relire(Contexte& c) {
        auto p = std::make_unique<PanneauAuto>(c.fabriquer(), nullptr);
        p->chargerParcoursSiNecessaire();
        // The wait runs the event loop while the journal is read in the background. It is an
        // EXPECT because the function returns a value, so a timeout is recorded and the panel is
        // still handed back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p->parcoursEnLecture(); }, 30000));
        return p;
    }
    // A retouching pass over these photos by a panel gone once it ends,
    // which leaves its journal.
    void passerLot(Contexte& c, const QList<qint64>& ids) {
        // The panel is destroyed when the helper returns. Callers read the journal straight after,
        // so they count on the save being on disk by then.
        auto p = panneau(c);
        ASSERT_TRUE(p->appliquerA(ids));
        attendreFin(*p);
    }
    // A culling pass whose photo "flou" is blurred, the others sharp.
    void passerTri(PanneauAuto& p, const essaisvues::CatalogueEssai& ce) {
        p.choisirMode(PanneauAuto::Culling);
        // An empty folder, so the culling finds no model there and the given sharpness values
        // decide what is blurred.
        p.setRacineModeles(sansModeles.path());
        p.setChargeurImages(essaisvues::chargeurNettetes({{"flou.jpg", 0.01}, {"flou-2.jpg", 0.01}}));
        ASSERT_TRUE(p.appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
        attendreFin(p);
        // The end of the pass does not mean that its journal is written; without this wait a test
        // could read the file too early.
        p.attendreParcours();
    }

    // Two retouching passes over all the catalogue's photos.
    static void deuxPassages(PanneauAuto& p, const essaisvues::CatalogueEssai& ce) {
        // The second pass moves the first to the earlier ones, which leaves one earlier pass and
        // one current. Saves may still be running on return: callers that read the file wait for
        // them first.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(p.appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
            attendreFin(p);
        }
    }

    // Stays empty; it goes with the fixture, so it outlives the panels built inside a test.
    QTemporaryDir sansModeles;
};

// Compares a panel that ran a culling with one that only read its journal. The first panel stays
// alive, so the lists, the status and the rows can be set side by side.
TEST_F(ParcoursTest, ACullingReviewComesBackInAnotherPanel) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "flou.jpg", "flou-2.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    ASSERT_NO_FATAL_FAILURE(passerTri(*p, ce));
    ASSERT_TRUE(p->revueEnAttente());
    // A precondition: without a burst group, the comparison of the groups below would hold for two
    // empty lists and prove nothing.
    ASSERT_FALSE(p->groupesRafalesPassage().isEmpty());

    // Compact, of version 1, ids as strings.
    QFile f(fichierParcours(ce.cheminCatalogue()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texte = f.readAll();
    EXPECT_FALSE(texte.contains('\n'));
    const QJsonObject o = QJsonDocument::fromJson(texte).object();
    EXPECT_EQ(o.value("version").toInt(), 1);
    // The default is true, so a journal without this member fails here as well as one that says
    // the pass was interrupted.
    EXPECT_FALSE(o.value("interrompu").toBool(true));
    EXPECT_EQ(o.value("photos").toArray().first().toString(), QString::number(ce.ids[0]));
    EXPECT_EQ(o.value("identites").toArray().size(), 3);
    // The saved status is the one of the pass itself. The header that announces a restored review
    // is added on reading.
    EXPECT_EQ(o.value("bilan").toString(), p->libelleDuPassage());

    Contexte c2;
    c2.catalogue = ce.catalogue;
    auto q = relire(c2);
    EXPECT_EQ(q->modeCourant(), PanneauAuto::Culling);
    EXPECT_TRUE(q->revueEnAttente());
    EXPECT_TRUE(q->revueIssueDuTri());
    EXPECT_EQ(q->photosDuDernierPassage(), p->photosDuDernierPassage());
    EXPECT_EQ(q->aVerifierPassage(), p->aVerifierPassage());
    EXPECT_EQ(q->groupesRafalesPassage(), p->groupesRafalesPassage());
    EXPECT_EQ(q->drapeauxPosesPassage(), p->drapeauxPosesPassage());
    EXPECT_EQ(q->libelleDuPassage(), "Tri à relire. Validez vos choix.\n" + p->libelleDuPassage());
    auto* a = p->findChild<QTreeWidget*>("autoRaisons");
    auto* b = q->findChild<QTreeWidget*>("autoRaisons");
    ASSERT_EQ(b->topLevelItemCount(), a->topLevelItemCount());
    for (int i = 0; i < a->topLevelItemCount(); ++i) {
        EXPECT_EQ(b->topLevelItem(i)->text(0), a->topLevelItem(i)->text(0)) << i;
        EXPECT_EQ(b->topLevelItem(i)->text(1), a->topLevelItem(i)->text(1)) << i;
        // This role holds the number of the row's burst group. It has to come back too, since the
        // selection below is matched to its group through it.
        EXPECT_EQ(b->topLevelItem(i)->data(0, Qt::UserRole + 1), a->topLevelItem(i)->data(0, Qt::UserRole + 1)) << i;
    }
    // A restored review opens on a row that belongs to a burst. A number with no group would give
    // an empty list, and the size check would fail.
    ASSERT_NE(b->currentItem(), nullptr);
    EXPECT_GE(q->groupesRafalesPassage().value(b->currentItem()->data(0, Qt::UserRole + 1).toInt()).size(), 2);

    // Saved again, the header is left out of the status kept.
    ASSERT_TRUE(q->sauverParcours(false));
    EXPECT_EQ(lireParcours(ce.cheminCatalogue()).value("bilan").toString(), p->libelleDuPassage());
}

TEST_F(ParcoursTest, ABatchPassAndItsUndoRecordsComeBack) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    ASSERT_NO_FATAL_FAILURE(deuxPassages(*p, ce));
    ASSERT_EQ(p->passagesPrecedents().size(), 1);
    // The second panel reads the file, so the background save has to be finished before it is
    // built.
    p->attendreParcours();
    Contexte c2;
    c2.catalogue = ce.catalogue;
    auto q = relire(c2);
    EXPECT_EQ(q->modeCourant(), PanneauAuto::Retouching);
    EXPECT_EQ(q->libelleDuPassage(), "Parcours Auto repris.\nRendu" + kNbsp + ": 2 photos réglées.");
    EXPECT_EQ(q->modifieesPassage(), p->modifieesPassage());
    EXPECT_EQ(q->resultatsPassage(), p->resultatsPassage());
    ASSERT_EQ(q->ecrituresPassage().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(q->ecrituresPassage()[i].id, p->ecrituresPassage()[i].id);
        // The texts are compared as they are, not in canonical form: the undo records must survive
        // the journal unchanged.
        EXPECT_EQ(q->ecrituresPassage()[i].avant, p->ecrituresPassage()[i].avant);
        EXPECT_EQ(q->ecrituresPassage()[i].ecrit, p->ecrituresPassage()[i].ecrit);
    }
    ASSERT_EQ(q->passagesPrecedents().size(), 1);
    EXPECT_EQ(q->passagesPrecedents()[0].ecritures.size(), 2);
    EXPECT_EQ(q->modeDuDernierLot(), PanneauAuto::Retouching);
    EXPECT_TRUE(q->dernierEstUnLot());
    // A position in the undo records: earlier passes are numbered from 0 and the current one comes
    // after them. With one earlier pass, 1 is the current pass.
    EXPECT_EQ(q->dernierLotDuMode(PanneauAuto::Retouching), 1);
    // Read once per catalogue: a changed file is not read again.
    ecrireParcours(ce.cheminCatalogue(), "pas du json");
    // The file now holds text that would be refused if it were read. The two writes are still
    // there because this refresh does not read it again for the same catalogue.
    q->majCompte();
    EXPECT_EQ(q->ecrituresPassage().size(), 2);
}

// The journal is read in the background: what is asked of the panel while
// it is read waits for it, so nothing is saved over a journal not read yet.
TEST_F(ParcoursTest, WhatIsAskedWhileTheJournalIsReadWaitsForIt) {
    // A journal of one pass with two writes is the start of each case. A new pass pushes it to the
    // earlier ones, an undo leaves no earlier pass, and a save changes nothing. The first case
    // takes its photos from the journal itself, so it is accepted only if the journal has been
    // read by the time the ids are looked at.
    const struct {
        const char* nom;
        std::function<bool(PanneauAuto&)> demander;
        int precedents;  // earlier passes once it is done
        int ecritures;   // the last pass's writes (-1: not looked at)
    } cas[] = {
        {"a pass", [](PanneauAuto& q) { return q.appliquerA(q.photosDuDernierPassage()); }, 1, 2},
        {"an undo", [](PanneauAuto& q) { return q.annulerDernierPassage(); }, 0, -1},
        {"a save", [](PanneauAuto& q) { return q.sauverParcours(false); }, 0, 2},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg"});
        Contexte c;
        c.catalogue = ce.catalogue;
        ASSERT_NO_FATAL_FAILURE(passerLot(c, QList<qint64>(ce.ids.begin(), ce.ids.end())));
        Contexte c2;
        c2.catalogue = ce.catalogue;
        // Built here and not through `relire`, which would wait for the end of the read and leave
        // nothing to test.
        auto q = std::make_unique<PanneauAuto>(c2.fabriquer(), nullptr);
        // Construction is enough to start the read. It must still count as running here, or the
        // requests below would have nothing to wait for.
        ASSERT_TRUE(q->parcoursEnLecture());
        EXPECT_TRUE(k.demander(*q));
        // The request has been answered without a turn of the event loop by the test, and the read
        // is over: the call itself waited for it.
        EXPECT_FALSE(q->parcoursEnLecture());
        attendreFin(*q);
        q->attendreParcours();
        EXPECT_EQ(q->passagesPrecedents().size(), k.precedents);
        // The file is checked as well as the panel: a save made before the end of the read would
        // have replaced the restored pass with empty lists.
        const QJsonObject o = lireParcours(ce.cheminCatalogue());
        EXPECT_EQ(o.value("precedents").toArray().size(), k.precedents);
        if (k.ecritures < 0) continue;
        EXPECT_EQ(q->ecrituresPassage().size(), k.ecritures);
        EXPECT_EQ(o.value("ecritures").toArray().size(), k.ecritures);
    }
}

// A catalogue switch while the journal is read drops what was read; coming
// back to the catalogue reads it again.
TEST_F(ParcoursTest, ACatalogueSwitchDuringTheReadDropsIt) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    essaisvues::CatalogueEssai autre({"a.jpg"}, "autre.vtcat");
    Contexte c;
    c.catalogue = ce.catalogue;
    ASSERT_NO_FATAL_FAILURE(passerLot(c, {ce.ids[0]}));
    Contexte c2;
    c2.catalogue = ce.catalogue;
    // Culling differs from the mode saved in the journal, and no event is handled between the
    // construction and the switch, so the read is still pending.
    auto q = panneau(c2, PanneauAuto::Culling);
    ASSERT_TRUE(q->parcoursEnLecture());
    c2.catalogue = autre.catalogue;
    q->catalogueChange();
    EXPECT_FALSE(q->parcoursEnLecture());
    // The reader is left to finish and its result is then delivered. Only after both steps does an
    // empty panel show that the late result was dropped, not merely late.
    q->attendreLectureParcours();
    QCoreApplication::processEvents();
    EXPECT_TRUE(q->ecrituresPassage().isEmpty());
    EXPECT_TRUE(q->libelleDuPassage().isEmpty());
    // The panel must not leave a journal beside a catalogue on which no pass has run.
    EXPECT_FALSE(QFile::exists(fichierParcours(autre.cheminCatalogue())));

    c2.catalogue = ce.catalogue;
    q->catalogueChange();
    // The switch back alone is not relied on: this refresh is what asks for the journal. It is
    // read again although its first read was dropped.
    q->majCompte();
    QTRY_VERIFY_WITH_TIMEOUT(!q->parcoursEnLecture(), 30000);
    EXPECT_EQ(q->ecrituresPassage().size(), 1);
    EXPECT_EQ(q->libelleDuPassage(), "Parcours Auto repris.\nRendu" + kNbsp + ": 1 photo réglée.");
}

// The undo's save is written in the background; a catalogue switch right
// after it hands it over, and coming back reads the journal it wrote.
TEST_F(ParcoursTest, ACatalogueSwitchRightAfterAnUndoKeepsItInTheJournal) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg"});
    essaisvues::CatalogueEssai autre({"a.jpg"}, "autre.vtcat");
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    ASSERT_NO_FATAL_FAILURE(deuxPassages(*p, ce));
    p->attendreParcours();
    // The journal on disk still has one earlier pass before the undo. If the return read this
    // older state, the count below would be 1 and not 0.
    ASSERT_EQ(lireParcours(ce.cheminCatalogue()).value("precedents").toArray().size(), 1);
    ASSERT_TRUE(p->annulerDernierPassage());
    // Kept now, because the panel gives up these lists at the switch and they are the reference
    // for what is read back.
    const qsizetype precedents = p->passagesPrecedents().size();
    const qsizetype ecritures = p->ecrituresPassage().size();
    ASSERT_EQ(precedents, 0);
    // There is no wait for the save between the undo and the switches: the return has to find the
    // journal that this save writes, even if it was still running.
    c.catalogue = autre.catalogue;
    p->catalogueChange();
    c.catalogue = ce.catalogue;
    p->catalogueChange();
    p->majCompte();
    QTRY_VERIFY_WITH_TIMEOUT(!p->parcoursEnLecture(), 30000);
    EXPECT_EQ(p->passagesPrecedents().size(), precedents);
    EXPECT_EQ(p->ecrituresPassage().size(), ecritures);
    p->attendreParcours();
    const QJsonObject o = lireParcours(ce.cheminCatalogue());
    EXPECT_EQ(o.value("precedents").toArray().size(), precedents);
    EXPECT_EQ(o.value("ecritures").toArray().size(), ecritures);
    EXPECT_FALSE(QFile::exists(fichierParcours(autre.cheminCatalogue())));
}

// A save handed over by a switch that fails is told, not noted on the
// catalogue adopted since.
TEST_F(ParcoursTest, AFailedSaveHandedOverByASwitchIsTold) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    essaisvues::CatalogueEssai autre({"a.jpg"}, "autre.vtcat");
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    // A folder at the journal's name cannot be opened for writing, so each save for this catalogue
    // fails.
    ASSERT_TRUE(QDir().mkpath(fichierParcours(ce.cheminCatalogue())));
    ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
    attendreFin(*p);
    p->attendreParcours();
    // The failure of the pass's own save is dealt with here, while its catalogue is still open.
    // The one looked for below is then that of the undo, handed over by the switch.
    QCoreApplication::processEvents();
    ASSERT_TRUE(p->annulerDernierPassage());
    c.catalogue = autre.catalogue;
    p->catalogueChange();
    const QString dit = "Le suivi Auto du catalogue quitté n’a pas pu être enregistré.";
    QTRY_VERIFY_WITH_TIMEOUT(c.messages.contains(dit), 10000);
    // The status now belongs to the other catalogue, whose journal has not failed. The failure is
    // told as a message instead.
    EXPECT_FALSE(p->libelleDuPassage().contains(kEchec));
}

TEST_F(ParcoursTest, JournalsThatCannotBeTrustedAreRefusedWhole) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    ASSERT_NO_FATAL_FAILURE(passerLot(c, {ce.ids[0]}));
    const QJsonObject bon = lireParcours(ce.cheminCatalogue());
    ASSERT_FALSE(bon.isEmpty());
    // Each copy differs from a good journal by one member, so the refusal can only come from that
    // member: another version, another catalogue or no version.
    QJsonObject version2 = bon, ailleurs = bon, sansVersion = bon;
    version2["version"] = 2;
    ailleurs["catalogue"] = bon.value("catalogue").toString() + "x";
    sansVersion.remove("version");
    // The last two are a text cut short and a valid array, which is not a journal's form.
    const QByteArray cas[] = {QJsonDocument(version2).toJson(), QJsonDocument(ailleurs).toJson(),
                              QJsonDocument(sansVersion).toJson(), "{\"version\": 1,", "[1, 2]"};
    for (const QByteArray& texte : cas) {
        SCOPED_TRACE(texte.left(40).toStdString());
        ecrireParcours(ce.cheminCatalogue(), texte);
        // The good journal was saved by a retouching pass. A panel set to Culling that is still in
        // Culling afterwards shows that nothing of the refused journal was applied, not even its
        // mode.
        auto q = panneau(c, PanneauAuto::Culling);
        q->majCompte();
    QTRY_VERIFY_WITH_TIMEOUT(!q->parcoursEnLecture(), 30000);
        EXPECT_EQ(q->libelleDuPassage(), kIllisible);
        EXPECT_TRUE(q->photosDuDernierPassage().isEmpty());
        EXPECT_TRUE(q->ecrituresPassage().isEmpty());
        EXPECT_EQ(q->modeCourant(), PanneauAuto::Culling);
    }
    // A folder at the journal's name is refused too; no journal at all says nothing.
    QFile::remove(fichierParcours(ce.cheminCatalogue()));
    {
        auto q = panneau(c, PanneauAuto::Culling);
        q->majCompte();
    QTRY_VERIFY_WITH_TIMEOUT(!q->parcoursEnLecture(), 30000);
        EXPECT_TRUE(q->libelleDuPassage().isEmpty());
        EXPECT_TRUE(c.messages.filter(kIllisible).isEmpty());
    }
    // Here something exists at that name but cannot be read as a file, and that is reported,
    // unlike an absent journal.
    ASSERT_TRUE(QDir().mkpath(fichierParcours(ce.cheminCatalogue())));
    auto q = panneau(c, PanneauAuto::Culling);
    q->majCompte();
    QTRY_VERIFY_WITH_TIMEOUT(!q->parcoursEnLecture(), 30000);
    EXPECT_EQ(q->libelleDuPassage(), kIllisible);
}

TEST_F(ParcoursTest, EntriesThatNoLongerMatchAreDroppedAndTheRestRestored) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    // Filled before the panel goes, to give the last case the texts actually written.
    QList<EcritureAuto> ecrites;
    {
        auto p = panneau(c);
        ASSERT_TRUE(p->appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
        attendreFin(*p);
        ecrites = p->ecrituresPassage();
    }
    ASSERT_EQ(ecrites.size(), 3);
    const QJsonObject bon = lireParcours(ce.cheminCatalogue());
    const QString a = QString::number(ce.ids[0]), b = QString::number(ce.ids[1]), cc = QString::number(ce.ids[2]);
    // `changer` damages a copy of the good journal and `verifier` looks at what the panel made of
    // it.
    struct Cas {
        const char* nom;
        std::function<void(QJsonObject&)> changer;
        std::function<void(PanneauAuto&)> verifier;
    };
    // These journals are accepted, with the bad part dropped or replaced. In the second case the
    // list holds a number, c, a, c again and "x": the number, the repeat and the text that is no
    // id go, which leaves c then a. Modes out of range go to the nearest one, 7 to Retouching and
    // -1 to Culling.
    const Cas cas[] = {
        {"a photo whose path changed",
         [&](QJsonObject& o) {
             QJsonArray ids;
             for (const QJsonValue& v : o["identites"].toArray()) {
                 QJsonObject e = v.toObject();
                 if (e["id"].toString() == b) e["chemin"] = e["chemin"].toString() + ".deplacee";
                 ids.append(e);
             }
             o["identites"] = ids;
         },
         [&](PanneauAuto& p) {
             // The identity no longer matches the catalogue, so the photo disappears from each
             // list, its write included: an undo must not reach a photo that may be another one.
             EXPECT_EQ(p.photosDuDernierPassage(), (QList<qint64>{ce.ids[0], ce.ids[2]}));
             EXPECT_FALSE(p.modifieesPassage().contains(ce.ids[1]));
             EXPECT_EQ(p.ecrituresPassage().size(), 2);
             for (const EcritureAuto& w : p.ecrituresPassage()) EXPECT_NE(w.id, ce.ids[1]);
         }},
        {"ids as numbers, an id twice",
         [&](QJsonObject& o) { o["photos"] = QJsonArray{ce.ids[0], cc, a, cc, "x"}; },
         [&](PanneauAuto& p) { EXPECT_EQ(p.photosDuDernierPassage(), (QList<qint64>{ce.ids[2], ce.ids[0]})); }},
        {"mode 7", [](QJsonObject& o) { o["mode"] = 7; },
         [](PanneauAuto& p) { EXPECT_EQ(p.modeCourant(), PanneauAuto::Retouching); }},
        {"mode -1", [](QJsonObject& o) { o["mode"] = -1; },
         [](PanneauAuto& p) { EXPECT_EQ(p.modeCourant(), PanneauAuto::Culling); }},
        {"last mode 3",
         [](QJsonObject& o) { o["dernierMode"] = 3; },
         [](PanneauAuto& p) {
             // An unknown last mode is not brought to the nearest one: 3 gives 0 and no batch
             // pass, so nothing is offered as a batch to undo.
             EXPECT_EQ(p.modeDuDernierLot(), 0);
             EXPECT_FALSE(p.dernierEstUnLot());
         }},
        {"no pass mode",
         [](QJsonObject& o) {
             o.remove("modePassage");
             // Without the mode of the pass, the last mode stands in for it; 1 is Editing.
             o["dernierMode"] = 1;
         },
         [](PanneauAuto& p) { EXPECT_EQ(p.modeDuPassage(), PanneauAuto::Editing); }},
        {"culling awaiting validation without photos",
         [](QJsonObject& o) {
             o["validationTri"] = true;
             o["photos"] = QJsonArray();
             o["bilan"] = "";
         },
         [](PanneauAuto& p) {
             // A review without photos has nothing to validate, so it is not pending. The empty
             // status leaves the header alone, without a line break after it.
             EXPECT_FALSE(p.revueEnAttente());
             EXPECT_EQ(p.libelleDuPassage(), "Parcours Auto repris.");
         }},
        {"interrupted with a status",
         [](QJsonObject& o) { o["interrompu"] = true; },
         [](PanneauAuto& p) { EXPECT_EQ(p.libelleDuPassage(), kInterrompu); }},
        {"writes from {} kept, unreadable ones dropped",
         [&](QJsonObject& o) {
             // Every text whole, as journals written before the compact form hold them.
             QJsonArray w;
             for (const EcritureAuto& e : ecrites)
                 w.append(QJsonObject{{"id", QString::number(e.id)}, {"avant", e.avant}, {"ecrit", e.ecrit}});
             QJsonObject premier = w[0].toObject(), second = w[1].toObject();
             // "{}" is a valid state before the pass, that of a photo without settings. The
             // unreadable text makes the second write go, so the list comes back with the first
             // and the third.
             premier["avant"] = "{}";
             second["ecrit"] = "pas des réglages";
             w[0] = premier;
             w[1] = second;
             o["ecritures"] = w;
         },
         [&](PanneauAuto& p) {
             ASSERT_EQ(p.ecrituresPassage().size(), 2);
             EXPECT_EQ(p.ecrituresPassage()[0].avant, "{}");
             EXPECT_EQ(p.ecrituresPassage()[0].ecrit, ecrites[0].ecrit);
             EXPECT_EQ(p.ecrituresPassage()[1].avant, ecrites[2].avant);
             EXPECT_EQ(p.ecrituresPassage()[1].ecrit, ecrites[2].ecrit);
         }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // A fresh copy for each case, so the damage of one does not carry over to the next.
        QJsonObject o = bon;
        k.changer(o);
        ecrireParcours(ce.cheminCatalogue(), QJsonDocument(o).toJson(QJsonDocument::Compact));
        Contexte c2;
        c2.catalogue = ce.catalogue;
        auto q = relire(c2);
        // Not refused whole: that is what sets these cases apart from those of the test before.
        EXPECT_NE(q->libelleDuPassage(), kIllisible);
        k.verifier(*q);
    }
}

// Many lists whose texts are checked on several threads at once: each write
// keeps or loses its own verdict, the one engine::fromJson gives its texts.
TEST_F(ParcoursTest, EachWriteGetsTheVerdictOfItsOwnTexts) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    {
        auto p = panneau(c);
        ASSERT_TRUE(p->appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
        attendreFin(*p);
    }
    QJsonObject o = lireParcours(ce.cheminCatalogue());
    ASSERT_FALSE(o.isEmpty());
    // Distinct settings for each n, with exposures from -2.00 to 1.99 and contrasts from 0 to 36.
    // For example n = 1001 gives 201 / 100 - 2 = 0.01 and 1001 % 37 = 2.
    auto valide = [](int n) {
        engine::DevelopParams r;
        r.exposure = double(n % 400) / 100.0 - 2.0;
        r.contrast = double(n % 37);
        return QString::fromStdString(engine::toJson(r));
    };
    const QString modele = valide(1);
    // Texts the reader refuses: not JSON, not an object, another version,
    // a field of the wrong type, a text cut short.
    const QString refuses[] = {
        QStringLiteral("pas des réglages"),
        QStringLiteral("[]"),
        QStringLiteral("{\"v\":2}"),
        QString(modele).replace(QStringLiteral("\"v\":1"), QStringLiteral("\"v\":\"1\"")),
        modele.left(modele.size() / 2),
    };
    // The engine is asked first. If one of these texts were accepted, for instance because the
    // replacement above found nothing to replace, the expected lists would be wrong.
    for (const QString& t : refuses) {
        engine::DevelopParams r;
        std::string erreur;
        ASSERT_FALSE(engine::fromJson(t.toStdString(), &r, &erreur)) << t.toStdString();
    }
    // Oldest first, as the file holds them; the last list is the current one.
    std::vector<QList<EcritureAuto>> attendues;
    QJsonArray precedents;
    QJsonArray courantes;
    // Numbers the writes across the lists, so that neighbouring lists get different mixes of good
    // and bad texts and a verdict given to the wrong write shows.
    int n = 0;
    for (int liste = 0; liste <= kPassagesGardes; ++liste) {
        QJsonArray w;
        QList<EcritureAuto> gardees;
        for (qint64 id : ce.ids) {
            ++n;
            EcritureAuto e;
            e.id = id;
            // The tests go in this order, so a multiple of 11 gets "{}" whatever its remainder by
            // 7. For example n = 10 gets a refused text before, as 10 % 7 = 3, and n = 11 gets
            // "{}" before but a refused text after, as 11 % 5 = 1.
            e.avant = n % 11 == 0 ? QStringLiteral("{}") : n % 7 == 3 ? refuses[n % 5] : valide(n);
            e.ecrit = n % 5 == 1 ? refuses[(n / 5) % 5] : valide(n + 1000);
            w.append(QJsonObject{{"id", QString::number(id)}, {"avant", e.avant}, {"ecrit", e.ecrit}});
            engine::DevelopParams r;
            std::string erreur;
            // The expected verdict, worked out one write at a time: both texts must be readable,
            // and "{}" is let through for the state before only.
            const bool avantLu = e.avant == QLatin1String("{}") || engine::fromJson(e.avant.toStdString(), &r, &erreur);
            if (avantLu && engine::fromJson(e.ecrit.toStdString(), &r, &erreur)) gardees.append(e);
        }
        attendues.push_back(gardees);
        if (liste < kPassagesGardes)
            precedents.append(QJsonObject{{"mode", PanneauAuto::Retouching}, {"ecritures", w}});
        else
            courantes = w;
    }
    o["precedents"] = precedents;
    o["ecritures"] = courantes;
    ecrireParcours(ce.cheminCatalogue(), QJsonDocument(o).toJson(QJsonDocument::Compact));
    Contexte c2;
    c2.catalogue = ce.catalogue;
    auto q = relire(c2);
    EXPECT_NE(q->libelleDuPassage(), kIllisible);
    // Three numbers in a row contain at most one with n % 5 = 1 and one with n % 7 = 3, so each
    // list keeps at least one write and none of them comes back empty.
    ASSERT_EQ(q->passagesPrecedents().size(), kPassagesGardes);
    // With 20 earlier lists and the current one there are 63 writes. 13 have a refused text after,
    // 9 a refused text before, and n = 31 has both, which drops 21 and keeps 42.
    std::size_t gardeesEnTout = 0, ecritesEnTout = 0;
    for (int liste = 0; liste <= kPassagesGardes; ++liste) {
        SCOPED_TRACE(liste);
        const QList<EcritureAuto>& lues =
            liste < kPassagesGardes ? q->passagesPrecedents()[liste].ecritures : q->ecrituresPassage();
        const QList<EcritureAuto>& voulues = attendues[std::size_t(liste)];
        ASSERT_EQ(lues.size(), voulues.size());
        for (qsizetype i = 0; i < lues.size(); ++i) {
            EXPECT_EQ(lues[i].id, voulues[i].id);
            EXPECT_EQ(lues[i].avant, voulues[i].avant);
            EXPECT_EQ(lues[i].ecrit, voulues[i].ecrit);
        }
        gardeesEnTout += std::size_t(voulues.size());
        ecritesEnTout += ce.ids.size();
    }
    // Both verdicts occur, so the case proves something either way.
    EXPECT_GT(gardeesEnTout, ecritesEnTout / 3);
    EXPECT_LT(gardeesEnTout, ecritesEnTout);
}

// Each settings text is saved as the changes from one the reader has made
// already; what is read back is every text byte for byte. Changes that
// cannot be applied drop their write and those made from it, nothing else.
TEST_F(ParcoursTest, CompactTextsComeBackByteForByte) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    ouvrier->varie = true;
    QList<EcritureAuto> derniers;
    QList<PassagePrecedent> precedents;
    {
        auto p = panneau(c);
        // Three passes with steps that are not zero, so each one writes the four photos. They
        // leave two earlier passes and a current one.
        for (double pas : {0.5, 0.25, -0.125}) {
            ouvrier->pas = pas;
            ASSERT_TRUE(p->appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
            attendreFin(*p);
        }
        p->attendreParcours();
        derniers = p->ecrituresPassage();
        precedents = p->passagesPrecedents();
    }
    ASSERT_EQ(derniers.size(), 4);
    ASSERT_EQ(precedents.size(), 2);
    // Compares two lists of writes with their order. The ASSERT leaves only this lambda; it stops
    // the loop from reading past the shorter list.
    const auto pareilles = [](const QList<EcritureAuto>& a, const QList<EcritureAuto>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].id, b[i].id);
            EXPECT_EQ(a[i].avant, b[i].avant);
            EXPECT_EQ(a[i].ecrit, b[i].ecrit);
        }
    };
    const QJsonObject o = lireParcours(ce.cheminCatalogue());
    // The length of the 24 texts, two for each of four photos over three passes. The file has to
    // be smaller than a third of it.
    qsizetype textes = 0;
    for (const QList<EcritureAuto>* l : {&derniers, &precedents[0].ecritures, &precedents[1].ecritures})
        for (const EcritureAuto& w : *l) textes += w.avant.size() + w.ecrit.size();
    // Past the first pass, each text is changes: the file is a fraction of its texts.
    for (const QJsonValue& w : o.value("ecritures").toArray()) {
        EXPECT_TRUE(w.toObject().value("avant").isArray());
        EXPECT_TRUE(w.toObject().value("ecrit").isArray());
    }
    EXPECT_LT(QFileInfo(fichierParcours(ce.cheminCatalogue())).size() * 3, textes);
    {
        Contexte c2;
        c2.catalogue = ce.catalogue;
        auto q = relire(c2);
        pareilles(q->ecrituresPassage(), derniers);
        ASSERT_EQ(q->passagesPrecedents().size(), 2);
        for (int i = 0; i < 2; ++i) pareilles(q->passagesPrecedents()[i].ecritures, precedents[i].ecritures);
    }

    // The damage below is done to the first write of the current list, which must then be missing
    // from what is read back.
    const QString premier = o.value("ecritures").toArray().at(0).toObject().value("id").toString();
    // A text saved as changes is an array: the base first, then pairs of a rank and the piece that
    // replaces it. Each case breaks one rule: a base of 0 or 1, a piece for each rank, ranks that
    // are numbers, in range and strictly rising, pieces that are text. In the last one the base is
    // the write before, which the first write does not have.
    const struct {
        const char* nom;
        QJsonValue ecrit;
    } cas[] = {
        {"base 2", QJsonArray{2}},
        {"no piece after a rank", QJsonArray{0, 3}},
        {"a rank past the end", QJsonArray{0, 100000, QString("x")}},
        {"ranks out of order", QJsonArray{0, 5, QString("a,"), 2, QString("b,")}},
        {"a rank twice", QJsonArray{0, 2, QString("a,"), 2, QString("b,")}},
        {"a piece that is not text", QJsonArray{0, 1, 7}},
        {"a rank as text", QJsonArray{0, QString("1"), QString("a,")}},
        {"the write before the first", QJsonArray{1}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        QJsonObject change = o;
        // Qt's JSON values are copies, so the changed object is put back in its array and the
        // array in the journal; without either step the file would be written undamaged.
        QJsonArray w = change["ecritures"].toArray();
        QJsonObject e = w[0].toObject();
        e["ecrit"] = k.ecrit;
        w[0] = e;
        change["ecritures"] = w;
        ecrireParcours(ce.cheminCatalogue(), QJsonDocument(change).toJson(QJsonDocument::Compact));
        Contexte c2;
        c2.catalogue = ce.catalogue;
        auto q = relire(c2);
        EXPECT_NE(q->libelleDuPassage(), kIllisible);
        // Fewer, not exactly one fewer: a write whose text is built on the damaged one goes with
        // it.
        EXPECT_LT(q->ecrituresPassage().size(), derniers.size());
        for (const EcritureAuto& r : q->ecrituresPassage()) {
            EXPECT_NE(QString::number(r.id), premier);
            // Found by id, as the positions have moved since the dropped writes left the list.
            const auto d = std::find_if(derniers.cbegin(), derniers.cend(),
                                        [&](const EcritureAuto& x) { return x.id == r.id; });
            ASSERT_NE(d, derniers.cend());
            EXPECT_EQ(r.avant, d->avant);
            EXPECT_EQ(r.ecrit, d->ecrit);
        }
        ASSERT_EQ(q->passagesPrecedents().size(), 2);
        // The earlier passes do not depend on the current list, so damage there leaves them whole.
        for (int i = 0; i < 2; ++i) pareilles(q->passagesPrecedents()[i].ecritures, precedents[i].ecritures);
    }
}

// Changes copy their base: a chain of changes of a long text stops making
// texts past what a journal of whole texts at the read bound would hold.
TEST_F(ParcoursTest, AChainOfChangesOfALongTextIsBounded) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    ASSERT_NO_FATAL_FAILURE(passerLot(c, {ce.ids[0]}));
    const QJsonObject bon = lireParcours(ce.cheminCatalogue());
    // Settings with a 4 M-character member, cut in two pieces; each change
    // below copies the second whole.
    const QString longue = "{\"v\":1,\"note\":\"" + QString(4 << 20, QLatin1Char('a')) + "\"}";
    {
        engine::DevelopParams d;
        ASSERT_TRUE(engine::fromJson(longue.toStdString(), &d, nullptr));
    }
    // Base 1 takes the text written by the write before, and rank 0 replaces its first piece with
    // the same characters. The result is the long text again, at the cost of a full copy.
    const QJsonArray change{1, 0, QString("{\"v\":1,")};
    for (const int copies : {10, 130}) {
        SCOPED_TRACE(copies);
        QJsonArray w;
        // "x" is no photo's id, so these writes cannot come back themselves. Their texts are still
        // made, since the ones after them are built on them.
        w.append(QJsonObject{{"id", "x"}, {"avant", "{}"}, {"ecrit", longue}});
        for (int i = 0; i < copies; ++i) w.append(QJsonObject{{"id", "x"}, {"avant", "{}"}, {"ecrit", change}});
        // The only write with a real id comes last, so it depends on the whole chain: if the text
        // before it is not made, it has no base and is dropped.
        w.append(QJsonObject{{"id", QString::number(ce.ids[0])}, {"avant", "{}"}, {"ecrit", change}});
        QJsonObject o = bon;
        o["ecritures"] = w;
        // Emptied so that the texts of this chain alone count towards the bound.
        o["precedents"] = QJsonArray();
        ecrireParcours(ce.cheminCatalogue(), QJsonDocument(o).toJson(QJsonDocument::Compact));
        Contexte c2;
        c2.catalogue = ce.catalogue;
        auto q = relire(c2);
        EXPECT_NE(q->libelleDuPassage(), kIllisible);
        // 130 copies of 4 M characters pass the bound of 512 M: the last is dropped.
        if (copies == 10) {
            ASSERT_EQ(q->ecrituresPassage().size(), 1);
            // Each link replaced a piece with itself, so the text at the end of the chain equals
            // the one at its start.
            EXPECT_EQ(q->ecrituresPassage()[0].ecrit, longue);
        } else {
            EXPECT_TRUE(q->ecrituresPassage().isEmpty());
        }
    }
}

TEST_F(ParcoursTest, FailedSavesSayItOnceAndOtherCataloguesAreNotWritten) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    essaisvues::CatalogueEssai autre({"a.jpg"}, "autre.vtcat");
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    // Nothing has been run or restored yet, so there is nothing to save, and the call says so
    // without writing a file.
    EXPECT_FALSE(p->sauverParcours(false));  // no run yet
    ASSERT_TRUE(QDir().mkpath(fichierParcours(ce.cheminCatalogue())));
    ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
    attendreFin(*p);
    EXPECT_FALSE(p->sauverParcours(false));
    EXPECT_FALSE(p->sauverParcours(false));
    // The pass's own save and the two asked for here have failed, yet the warning appears once
    // below the status.
    EXPECT_EQ(p->libelleDuPassage(), "Rendu" + kNbsp + ": 1 photo réglée.\n" + kEchec);

    // The catalogue is changed without telling the panel, so its run still belongs to the first
    // one. The save must notice that and not write this run beside the other catalogue.
    c.catalogue = autre.catalogue;
    EXPECT_FALSE(p->sauverParcours(false));
    EXPECT_FALSE(QFile::exists(fichierParcours(autre.cheminCatalogue())));
}

TEST_F(ParcoursTest, TheBatchSummaryCountsWhatHappened) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
    attendreFin(*p);
    // The pass wrote one photo, and this start stays the same because the cases below only replace
    // the other counts.
    const QString debut = "Rendu" + kNbsp + ": 1 photo réglée";
    const QString refaire = "décochez «" + kNbsp + "Préserver les photos déjà retouchées" + kNbsp + "» dans Photos.";
    // The language changes only the plural ending here: 3 gives "illisibles" with "fr" and
    // "illisible" with "en". The last case has received the one photo it aimed at, hence 1 - 1 = 0
    // not handled after the stop.
    const struct {
        QString langue;
        bool arrete;
        int illisibles, deja, conservees;
        QString suite;
    } cas[] = {
        {"fr", false, 0, 0, 0, "."},
        {"fr", false, 3, 0, 0, ", 3 illisibles."},
        {"en", false, 3, 0, 0, ", 3 illisible."},
        {"fr", false, 0, 2, 0, ", 2 déjà au rendu Auto."},
        {"fr", false, 0, 0, 1, ", 1 conservée" + kNbsp + ": retouches manuelles. Pour la refaire, " + refaire},
        {"fr", false, 0, 0, 2, ", 2 conservées" + kNbsp + ": retouches manuelles. Pour les refaire, " + refaire},
        {"fr", true, 1, 0, 0, ", 1 illisible, arrêté avant la fin (0 non traitées)."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.suite.toStdString());
        qApp->setProperty("arlLangueInterface", k.langue);
        // The end of the pass is called by hand with chosen counts, under the generation the panel
        // still holds as its own.
        p->finLot(p->generationDuPassage(), k.arrete, k.illisibles, k.deja, k.conservees);
        EXPECT_EQ(p->libelleDuPassage(), debut + k.suite);
    }
    // An invalid QVariant removes the dynamic property. The application object is shared, so the
    // language would otherwise stay set for the tests that follow.
    qApp->setProperty("arlLangueInterface", QVariant());
    // Another generation's end does nothing.
    p->finLot(p->generationDuPassage() + 1, false, 9, 0, 0);
    // The text of the last case is still there: with its 9 unreadable photos the call above would
    // have changed it.
    EXPECT_EQ(p->libelleDuPassage(), debut + ", 1 illisible, arrêté avant la fin (0 non traitées).");
}

TEST_F(ParcoursTest, ABatchPassThatWritesNothingGivesBackThePreviousUndo) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c, PanneauAuto::Editing);
    ModeEditing m;
    m.calculer = [](const PhotoRecord&, const QJsonObject&, engine::DevelopParams* d) {
        d->exposure += 0.25;
        return true;
    };
    p->setModeEditing(m);
    p->choisirMode(PanneauAuto::Editing);
    ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
    attendreFin(*p);
    ASSERT_EQ(p->ecrituresPassage().size(), 1);
    // Copied now, since the next pass replaces the panel's list.
    const EcritureAuto recadrage = p->ecrituresPassage()[0];

    // A retouching pass that finds the photo already as it would make it.
    ouvrier->pas = 0;
    p->choisirMode(PanneauAuto::Retouching);
    ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
    attendreFin(*p);
    EXPECT_EQ(p->etatDuPassage()->dejaAuRendu, 1);
    // The retouching pass wrote nothing, so the reframing's write is current again and can still
    // be undone, with its own mode.
    ASSERT_EQ(p->ecrituresPassage().size(), 1);
    EXPECT_EQ(p->ecrituresPassage()[0].ecrit, recadrage.ecrit);
    EXPECT_EQ(p->modeDuDernierLot(), PanneauAuto::Editing);
    // The reframing was put back as the current pass and must not also remain among the earlier
    // ones, where it would be undone twice. Position 0 below is therefore the current pass.
    EXPECT_TRUE(p->passagesPrecedents().isEmpty());
    EXPECT_EQ(p->dernierLotDuMode(PanneauAuto::Editing), 0);
}

// The child's side of the crash test: a long retouching pass on the
// catalogue named by the environment, whose photos past the first 40 are
// held until the process is killed.
TEST(ParcoursEnfant, DISABLED_PassageTue) {
    // Disabled for ordinary runs: the parent test names it in a filter and gives the catalogue's
    // path through this variable.
    const QString chemin = qEnvironmentVariable("ARL_PARCOURS_ENFANT");
    ASSERT_FALSE(chemin.isEmpty());
    // This is a plain TEST without the fixture, so the preparation and the worker double are set
    // up here, before the panel is built.
    essaispanneau::preparer();
    auto ouvrier = std::make_shared<OuvrierDouble>();
    ouvrier->retenirApres(40);
    installerOuvrierAuto(ouvrier);
    std::string erreur;
    Contexte c;
    c.catalogue = std::shared_ptr<Catalog>(Catalog::open(chemin.toStdString(), &erreur));
    ASSERT_TRUE(c.catalogue) << erreur;
    QList<qint64> ids;
    // Counts on the generated catalogue numbering its 400 photos from 1.
    for (qint64 i = 1; i <= 400; ++i) ids.append(i);
    PanneauAuto p(c.fabriquer(), nullptr);
    p.choisirMode(PanneauAuto::Retouching);
    ASSERT_TRUE(p.appliquerA(ids));
    std::printf("passage en cours\n");
    // Flushed at once, because text left in the buffer is lost when the process is killed.
    std::fflush(stdout);
    // Keeps the event loop running, which the pass needs to write and save. The limit of two
    // minutes ends the child by itself should the parent no longer be there to kill it.
    QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 120000);
}

// The child writes 40 photos and is killed with the others held. A panel in this process then
// opens the same catalogue and must find those writes in the journal, marked as interrupted.
TEST_F(ParcoursTest, APassKilledWhileWritingLeavesItsWritesUndoable) {
    testsupport::TempDir dossier;
    const std::string chemin = dossier.path().string() + "/tue.vtcat";
    std::string erreur;
    ASSERT_TRUE(essaispanneau::genererCatalogue(chemin, 400, &erreur)) << erreur;

    // The test program again, in its child mode, started by posix_spawn: a
    // fork of this threaded process (QProcess's, which shares the memory
    // until the exec) would leave ThreadSanitizer's state of this one broken.
    std::vector<std::string> variables{"ARL_PARCOURS_ENFANT=" + chemin, "QT_QPA_PLATFORM=offscreen"};
    // The two variables set above are left out of the copied environment, so neither name appears
    // twice. The lengths 20 and 16 include the equals sign, which keeps longer names with the same
    // start.
    for (char** v = environ; *v != nullptr; ++v)
        if (std::strncmp(*v, "ARL_PARCOURS_ENFANT=", 20) != 0 && std::strncmp(*v, "QT_QPA_PLATFORM=", 16) != 0)
            variables.emplace_back(*v);
    // The pointers are taken once the strings are all in place: adding one later could move them
    // and leave these pointers dangling. The array must end with a null pointer.
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string programme = QCoreApplication::applicationFilePath().toStdString();
    std::string tous = "--gtest_also_run_disabled_tests", filtre = "--gtest_filter=ParcoursEnfant.DISABLED_PassageTue";
    char* argv[] = {const_cast<char*>(programme.c_str()), tous.data(), filtre.data(), nullptr};
    pid_t enfant = -1;
    // posix_spawn returns its error number directly, so 0 is success.
    ASSERT_EQ(posix_spawn(&enfant, programme.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    // The journal saved during the pass holds the forty writes.
    const bool quarante =
        QTest::qWaitFor([&] { return lireParcours(chemin).value("ecritures").toArray().size() == 40; }, 60000);
    // Read while the child is still alive: the journal has to be marked as interrupted during the
    // pass, as a killed process cannot mark it afterwards.
    const bool interrompu = lireParcours(chemin).value("interrompu").toBool();
    ::kill(enfant, SIGKILL);
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    // Checked only after the child has been killed and waited for, so a timeout above does not
    // leave it running on the catalogue.
    ASSERT_TRUE(quarante);
    EXPECT_TRUE(interrompu);
    // Killed inside the pass, not ended by itself.
    EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << statut;

    Contexte c;
    c.catalogue = std::shared_ptr<Catalog>(Catalog::open(chemin, &erreur));
    ASSERT_TRUE(c.catalogue) << erreur;
    auto p = panneau(c, PanneauAuto::Culling);
    p->chargerParcoursSiNecessaire();
    QTRY_VERIFY_WITH_TIMEOUT(!p->parcoursEnLecture(), 30000);
    EXPECT_EQ(p->libelleDuPassage(), kInterrompu);
    // The journal keeps the whole request of 400 photos beside the 40 that were written.
    EXPECT_EQ(p->photosDuDernierPassage().size(), 400);
    ASSERT_EQ(p->ecrituresPassage().size(), 40);
    // Each recorded write is really in the catalogue, so the journal is not ahead of it for these
    // photos and an undo finds the settings it expects.
    for (const EcritureAuto& w : p->ecrituresPassage()) {
        const std::optional<PhotoRecord> r = c.catalogue->photoById(w.id);
        ASSERT_TRUE(r);
        EXPECT_EQ(PanneauAuto::jsonCanonique(QString::fromStdString(r->develop_params.str())),
                  PanneauAuto::jsonCanonique(w.ecrit));
    }
    EXPECT_EQ(p->dernierLotDuMode(PanneauAuto::Retouching), 0);
}

}  // namespace
}  // namespace vantorel::essaisparcours
