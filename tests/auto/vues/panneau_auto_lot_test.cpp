// The Auto panel's batch passes: refusals, the writes with their history
// steps, results that find the photo changed, stops, a catalogue switch,
// the worker count and the undo records kept.
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/auto/vues/ouvrier_auto_double.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "tests/support/attente_gtest.h"

#include "auto/reference_auto.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

namespace vantorel::essaislot {
namespace {

using essaispanneau::Contexte;
using essaispanneau::OuvrierDouble;

// A no-break space, which the panel's French texts put before a colon. The tests compare whole
// strings, so a plain space in its place makes them fail.
const QString kNbsp = QStringLiteral("\u00a0");

// Settings text with the given exposure and the engine's defaults for the rest, in the form the
// catalogue stores.
std::string texte(double exposition) {
    engine::DevelopParams p;
    p.exposure = exposition;
    return engine::toJson(p);
}

// Reads a photo's exposure back from the catalogue. It uses EXPECT and not ASSERT because gtest's
// fatal checks need a void function. A missing photo has already failed the test when -100 is
// returned, a value that matches none of the exposures expected here.
double exposition(Catalog& c, qint64 id) {
    const std::optional<PhotoRecord> r = c.photoById(id);
    EXPECT_TRUE(r);
    if (!r) return -100;
    engine::DevelopParams p;
    std::string erreur;
    EXPECT_TRUE(engine::fromCatalogJson(r->develop_params.str(), &p, &erreur)) << erreur;
    return p.exposure;
}

// A context that shares the test's catalogue and keeps defaults for the rest. The panel follows
// this object, so a test keeps it alive beside the panel and reads its messages.
Contexte contexteDe(const essaisvues::CatalogueEssai& ce) {
    Contexte c;
    c.catalogue = ce.catalogue;
    return c;
}

class PassageLotTest : public essaispanneau::AvecOuvrierDouble {
protected:
    // Starts a pass whose worker calls are held, once `enCours` of them wait.
    void lancerRetenu(PanneauAuto& p, const QList<qint64>& ids, int enCours) {
        // Held before the start, so that no call can get through between the two. The ASSERTs
        // below leave only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ouvrier->retenir();
        ASSERT_TRUE(p.appliquerA(ids));
        QTRY_VERIFY(ouvrier->enCours == enCours);
    }
};

// The three photos start from different settings: as created, an empty object, and an exposure of
// -1. The double adds 0.5 to what it finds, so a and b end at 0.5 and c at -1 + 0.5 = -0.5.
TEST_F(PassageLotTest, ARetouchingPassWritesEachPhotoWithAnAutoStep) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(ce.catalogue);
    ASSERT_TRUE(ce.catalogue->setDevelopParams(ce.ids[1], "{}"));
    ASSERT_TRUE(ce.catalogue->setDevelopParams(ce.ids[2], texte(-1)));
    Contexte c;
    c.catalogue = ce.catalogue;
    QList<qint64> signales;
    ContextePanneauAuto ctx = c.fabriquer();
    // Replaced before the panel is built, since the panel is given the context at construction.
    // The ids are appended, so the test accepts one signal for the pass or several.
    ctx.photosModifiees = [&signales](const QList<qint64>& ids) { signales += ids; };
    PanneauAuto p(ctx, nullptr);
    p.choisirMode(PanneauAuto::Retouching);
    const QList<qint64> ids(ce.ids.begin(), ce.ids.end());
    ASSERT_TRUE(p.appliquerA(ids));
    EXPECT_TRUE(p.passageEnCours());
    attendreFin(p);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[i]), i == 2 ? -0.5 : 0.5);
        // The second argument limits the number of steps returned, latest first. A size of 1
        // therefore means that at least one step exists, not that there is just one.
        const auto etapes = ce.catalogue->developHistory(ce.ids[i], 1);
        ASSERT_EQ(etapes.size(), 1u);
        EXPECT_EQ(etapes[0].label, "Auto");
    }
    const auto e = p.etatDuPassage();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->total, 3u);
    EXPECT_EQ(e->recues, 3u);
    EXPECT_EQ(e->ecrites, 3);
    // Counts do not go below zero, so a sum of 0 clears the five of them in one check.
    EXPECT_EQ(e->laissees + e->nonEcrites + e->illisibles + e->dejaAuRendu + e->conservees, 0);
    EXPECT_FALSE(e->arret);
    // Compared as sets because several workers may finish in any order. The list of photos aimed
    // at, checked further down, keeps the order of the request and is compared as a list.
    EXPECT_EQ(QSet<qint64>(p.modifieesPassage().begin(), p.modifieesPassage().end()),
              QSet<qint64>(ids.begin(), ids.end()));
    EXPECT_EQ(p.resultatsPassage().size(), 3);
    EXPECT_EQ(QSet<qint64>(signales.begin(), signales.end()), QSet<qint64>(ids.begin(), ids.end()));
    ASSERT_EQ(p.ecrituresPassage().size(), 3);
    EXPECT_EQ(p.photosDuDernierPassage(), ids);
    // The undo record keeps each photo's settings before and what was written.
    const RendusAuto rendus = RendusAuto::charger(QString::fromStdString(ce.cheminCatalogue()));
    // The catalogue's text and the recorded one are compared in canonical form, since the same
    // settings may be laid out differently. The renders record holds the fingerprint of the exact
    // text written, so that one is taken from `ecrit` itself.
    for (const EcritureAuto& w : p.ecrituresPassage()) {
        const std::optional<PhotoRecord> r = ce.catalogue->photoById(w.id);
        ASSERT_TRUE(r);
        EXPECT_EQ(PanneauAuto::jsonCanonique(w.ecrit), PanneauAuto::jsonCanonique(QString::fromStdString(r->develop_params.str())));
        EXPECT_EQ(rendus.rendus.value(w.id), RendusAuto::empreinte(w.ecrit.toStdString()));
    }
    auto* barre = p.findChild<QProgressBar*>(QStringLiteral("autoProgression"));
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->value(), 3);
    EXPECT_EQ(barre->maximum(), 3);
    // Called directly with another total, to show that the bar's maximum follows the argument and
    // does not stay at the 3 of the finished pass.
    p.progression(2, 5);
    EXPECT_EQ(barre->maximum(), 5);
    EXPECT_EQ(barre->value(), 2);
    EXPECT_EQ(barre->toolTip(), "Rendu" + kNbsp + ": 2 sur 5");
}

TEST_F(PassageLotTest, RefusedStartsSayWhyAndKeepThePreviousReview) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    ASSERT_TRUE(ce.catalogue);
    Contexte c;
    c.catalogue = ce.catalogue;
    c.selection = {ce.ids[0]};
    auto p = panneau(c);
    ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
    attendreFin(*p);
    ASSERT_EQ(p->ecrituresPassage().size(), 1);
    EXPECT_EQ(c.messages.value(0), "Rendu" + kNbsp + ": 1 photo réglée.");
    // Cleared so that the indexes below count the refusals alone: 0 for unknown ids, 1 for an
    // empty list, 2 for the unavailable mode.
    c.messages.clear();

    // Ids none of which is in the catalogue: the last pass's review stays.
    EXPECT_FALSE(p->appliquerA({ce.ids[0] + 100, ce.ids[0] + 101}));
    EXPECT_EQ(c.messages.value(0), "Auto" + kNbsp + ": aucune des photos visées n'est dans le catalogue.");
    EXPECT_EQ(p->photosDuDernierPassage(), QList<qint64>{ce.ids[0]});
    EXPECT_EQ(p->resultatsPassage(), QList<qint64>{ce.ids[0]});
    EXPECT_EQ(p->ecrituresPassage().size(), 1);
    // A refused start must not move the last pass to the earlier ones, or its undo would no longer
    // be the first on offer.
    EXPECT_TRUE(p->passagesPrecedents().isEmpty());

    EXPECT_FALSE(p->appliquerA({}));
    EXPECT_EQ(c.messages.value(1), "Auto" + kNbsp + ": aucune photo visée.");

    // No ModeEditing has been given to this panel, so this mode has nothing to compute with and
    // the start is refused, even for a photo that exists.
    p->choisirMode(PanneauAuto::Editing);
    EXPECT_FALSE(p->appliquerA({ce.ids[0]}));
    EXPECT_EQ(c.messages.value(2), "Le recadrage automatique n'est pas disponible dans cette version.");

    Contexte sans;
    auto q = panneau(sans);
    EXPECT_FALSE(q->appliquerA({1}));
    EXPECT_EQ(sans.messages.value(0), "Auto" + kNbsp + ": ouvrez d'abord un catalogue.");
    // Only the first, accepted pass reached the worker. A refusal that still computed something
    // would raise this count.
    EXPECT_EQ(ouvrier->appels, 1);
}

TEST_F(PassageLotTest, ASecondStartWhileAPassRunsIsRefused) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg"});
    ASSERT_TRUE(ce.catalogue);
    Contexte c = contexteDe(ce);
    auto p = panneau(c);
    ASSERT_NO_FATAL_FAILURE(lancerRetenu(*p, QList<qint64>{ce.ids[0]}, 1));
    EXPECT_FALSE(p->appliquerA({ce.ids[1]}));
    // The whole list is compared, so the refusal is said once and nothing else has been said by
    // then.
    EXPECT_EQ(c.messages, QStringList{"Un passage Auto est déjà en cours."});
    ouvrier->lacher();
    attendreFin(*p);
    EXPECT_EQ(ouvrier->appels, 1);
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[0]), 0.5);
    // The refused request is dropped, not queued: b is still at 0 once the running pass has ended.
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[1]), 0);
}

// The request b, a, b becomes b, a: the first occurrence gives the place. Computed twice, b could
// end at 1.0, or its second result could find the settings changed by the first and be counted in
// `laissees`.
TEST_F(PassageLotTest, AnIdListedTwiceIsComputedOnce) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg"});
    ASSERT_TRUE(ce.catalogue);
    Contexte c = contexteDe(ce);
    auto p = panneau(c);
    ASSERT_TRUE(p->appliquerA({ce.ids[1], ce.ids[0], ce.ids[1]}));
    attendreFin(*p);
    EXPECT_EQ(ouvrier->appels, 2);
    EXPECT_EQ(p->photosDuDernierPassage(), (QList<qint64>{ce.ids[1], ce.ids[0]}));
    EXPECT_EQ(p->resultatsPassage().size(), 2);
    EXPECT_EQ(p->etatDuPassage()->laissees, 0);
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[1]), 0.5);
}

// One photo for each outcome without a write: a already has the settings the pass would give, b is
// kept for its manual edit, and the double fails on c.
TEST_F(PassageLotTest, UnchangedAndKeptPhotosAreCountedAndGetAReviewRow) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.echec"});
    ASSERT_TRUE(ce.catalogue);
    // b was edited by hand after its import.
    ASSERT_TRUE(ce.catalogue->recordImportDevelopBaseline(ce.ids[1], ce.catalogue->photoById(ce.ids[1])->develop_params.str()));
    // The last argument is the text before the edit. It is read from the catalogue before the call
    // is made, so it still holds the imported settings.
    ASSERT_TRUE(ce.catalogue->setDevelopParamsWithHistory(ce.ids[1], texte(1), "Exposition",
                                                          ce.catalogue->photoById(ce.ids[1])->develop_params.str()));
    Contexte c = contexteDe(ce);
    auto p = panneau(c);
    p->findChild<QCheckBox*>(QStringLiteral("autoProtegerRetouches"))->setChecked(true);
    // With a step of 0 the result equals the photo's settings, which is what makes a count as
    // already done.
    ouvrier->pas = 0;
    ASSERT_TRUE(p->appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
    attendreFin(*p);
    const auto e = p->etatDuPassage();
    EXPECT_EQ(e->dejaAuRendu, 1);
    EXPECT_EQ(e->conservees, 1);
    EXPECT_EQ(e->illisibles, 1);
    EXPECT_EQ(e->ecrites, 0);
    EXPECT_EQ(p->echecsPassage(), QList<qint64>{ce.ids[2]});
    // The lists overlap without being equal: b is in both the results and the photos to check, a
    // only in the results, and c, which has no result, only in the photos to check.
    EXPECT_EQ(QSet<qint64>(p->aVerifierPassage().begin(), p->aVerifierPassage().end()),
              (QSet<qint64>{ce.ids[1], ce.ids[2]}));
    EXPECT_EQ(QSet<qint64>(p->resultatsPassage().begin(), p->resultatsPassage().end()),
              (QSet<qint64>{ce.ids[0], ce.ids[1]}));
    EXPECT_TRUE(ce.catalogue->developHistory(ce.ids[0], 1).empty());
    auto* arbre = p->findChild<QTreeWidget*>(QStringLiteral("autoRaisons"));
    ASSERT_NE(arbre, nullptr);
    // Only the kept photo gets a row. The failed one is reported through `echecsPassage` and the
    // count of unreadable photos.
    ASSERT_EQ(arbre->topLevelItemCount(), 1);
    const QTreeWidgetItem* ligne = arbre->topLevelItem(0);
    EXPECT_EQ(ligne->text(0), "b.jpg  \u00b7  Rendu à vérifier\nCette photo conserve ses retouches manuelles.");
    // The row carries its file name and photo id as data, so code that uses it need not take them
    // out of the text shown, where name and reason are joined.
    EXPECT_EQ(ligne->data(0, Qt::UserRole + 2).toString(), "b.jpg");
    EXPECT_EQ(ligne->text(1), "Rendu à vérifier");
    EXPECT_EQ(ligne->text(2), "Cette photo conserve ses retouches manuelles.");
    EXPECT_EQ(ligne->data(0, Qt::UserRole).toLongLong(), ce.ids[1]);
}

TEST_F(PassageLotTest, APhotoEditedDuringItsComputationKeepsTheUsersSettings) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    ASSERT_TRUE(ce.catalogue);
    Contexte c = contexteDe(ce);
    auto p = panneau(c);
    ASSERT_NO_FATAL_FAILURE(lancerRetenu(*p, QList<qint64>{ce.ids[0]}, 1));
    // Written while the worker holds the photo, thus after the pass took its settings and before
    // its result arrives. The result was computed from settings no longer in the catalogue and
    // must give way to the value 2.
    ASSERT_TRUE(ce.catalogue->setDevelopParams(ce.ids[0], texte(2)));
    ouvrier->lacher();
    attendreFin(*p);
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[0]), 2);
    EXPECT_EQ(p->etatDuPassage()->laissees, 1);
    EXPECT_EQ(p->etatDuPassage()->ecrites, 0);
    EXPECT_EQ(p->resultatsPassage(), QList<qint64>{ce.ids[0]});
    // The photo still has a result to look at, but no write is recorded, so an undo has nothing of
    // the user's to overwrite.
    EXPECT_TRUE(p->ecrituresPassage().isEmpty());
}

TEST_F(PassageLotTest, AStopLetsThePhotoInHandFinishAndTakesNoOther) {
    // With a single worker just one photo is in hand at the stop. With more, the number of photos
    // finished after the click would depend on the machine.
    PanneauAuto::imposerNombreFils(1);
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(ce.catalogue);
    Contexte c = contexteDe(ce);
    auto p = panneau(c);
    ASSERT_NO_FATAL_FAILURE(lancerRetenu(*p, QList<qint64>(ce.ids.begin(), ce.ids.end()), 1));
    auto* arreter = p->findChild<QPushButton*>(QStringLiteral("autoArreter"));
    ASSERT_NE(arreter, nullptr);
    EXPECT_TRUE(arreter->isEnabled());
    arreter->click();
    EXPECT_FALSE(arreter->isEnabled());
    ouvrier->lacher();
    attendreFin(*p);
    EXPECT_EQ(ouvrier->appels, 1);
    EXPECT_TRUE(p->etatDuPassage()->arret);
    EXPECT_EQ(p->etatDuPassage()->ecrites, 1);
    // One result out of three: the photo in hand is finished and written, the two others are never
    // taken.
    EXPECT_EQ(p->etatDuPassage()->recues, 1u);
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[0]), 0.5);
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[1]), 0);
}

TEST_F(PassageLotTest, ACatalogueSwitchDuringAPassWritesToNeither) {
    essaisvues::CatalogueEssai premier({"a.jpg", "b.jpg"});
    essaisvues::CatalogueEssai second({"a.jpg", "b.jpg"});
    ASSERT_TRUE(premier.catalogue && second.catalogue);
    Contexte c;
    c.catalogue = premier.catalogue;
    auto p = panneau(c);
    ASSERT_NO_FATAL_FAILURE(lancerRetenu(*p, QList<qint64>(premier.ids.begin(), premier.ids.end()), 2));
    // Taken before the switch because the panel has no pass state to give afterwards, as checked
    // below.
    ouvrier->observer(p->etatDuPassage());
    // The context changes first, then the panel is told. At that point the panel already sees the
    // second catalogue while its pass belongs to the first.
    c.catalogue = second.catalogue;
    p->catalogueChange();
    EXPECT_FALSE(p->passageEnCours());
    EXPECT_FALSE(p->etatDuPassage());
    // What the stopped workers still queued is handled, and ignored.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The same two calls as before the switch. Delivering the queued events first gives a late
    // result its chance to be written, so the checks below mean something.
    EXPECT_EQ(ouvrier->appels, 2);
    for (auto* ce : {&premier, &second})
        for (qint64 id : ce->ids) {
            EXPECT_DOUBLE_EQ(exposition(*ce->catalogue, id), 0);
            EXPECT_TRUE(ce->catalogue->developHistory(id, 1).empty());
        }
    EXPECT_TRUE(p->resultatsPassage().isEmpty());
    EXPECT_TRUE(p->ecrituresPassage().isEmpty());
}

// The title of the Editing mode names its step, with a fixed name when the title is empty.
// Retouching steps are "Auto", whatever the Editing mode given to the panel.
TEST_F(PassageLotTest, HistoryStepsAreNamedByTheMode) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    ASSERT_TRUE(ce.catalogue);
    const struct {
        int mode;
        QString titre;
        std::string libelle;
    } cas[] = {{PanneauAuto::Retouching, "", "Auto"},
               {PanneauAuto::Editing, "Recadrage automatique", "Recadrage automatique"},
               {PanneauAuto::Editing, "", "Recadrage auto"}};
    Contexte c;
    c.catalogue = ce.catalogue;
    for (const auto& k : cas) {
        SCOPED_TRACE(k.libelle);
        auto p = panneau(c, k.mode);
        ModeEditing m;
        m.titre = k.titre;
        m.calculer = [](const PhotoRecord&, const QJsonObject&, engine::DevelopParams* d) {
            // A change is needed for the pass to write at all: without a write there is no step to
            // name.
            d->exposure += 0.25;
            return true;
        };
        p->setModeEditing(m);
        p->choisirMode(k.mode);
        ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
        attendreFin(*p);
        const auto etapes = ce.catalogue->developHistory(ce.ids[0], 1);
        ASSERT_EQ(etapes.size(), 1u);
        EXPECT_EQ(etapes[0].label, k.libelle);
        // Back to the defaults, so that each case starts from the same settings. The steps of
        // earlier cases stay, hence the limit of 1 above, which picks the latest.
        ASSERT_TRUE(ce.catalogue->setDevelopParams(ce.ids[0], "{}"));
    }
}

TEST_F(PassageLotTest, TheUndoRecordsKeepTheTwentyLatestEarlierPasses) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    ASSERT_TRUE(ce.catalogue);
    Contexte c = contexteDe(ce);
    auto p = panneau(c);
    for (int i = 1; i <= kPassagesGardes + 3; ++i) {
        ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
        attendreFin(*p);
        ASSERT_EQ(p->ecrituresPassage().size(), 1);
        // The current pass is not counted among the earlier ones: the first pass has 0 of them,
        // the 21st has 20, and from the 22nd on the oldest goes.
        EXPECT_EQ(p->passagesPrecedents().size(), std::min(i - 1, kPassagesGardes));
        // The pass that lets an earlier one go says so.
        EXPECT_EQ(p->libelleDuPassage().contains("ne s’annulent plus ici"), i > kPassagesGardes + 1) << i;
    }
    // The oldest kept earlier pass wrote the photo's third exposure.
    const EcritureAuto& plusAncienne = p->passagesPrecedents().front().ecritures.front();
    engine::DevelopParams ecrit;
    std::string erreur;
    ASSERT_TRUE(engine::fromJson(plusAncienne.ecrit.toStdString(), &ecrit, &erreur)) << erreur;
    // Of 23 passes the last is current and 20 earlier ones are kept, the 3rd to the 22nd. At 0.5 a
    // pass, the 3rd wrote 3 x 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(ecrit.exposure, 1.5);
    // Letting an undo record go does not touch the catalogue: its history still has a step for
    // each of the 23 passes.
    EXPECT_EQ(ce.catalogue->developHistory(ce.ids[0], -1).size(), std::size_t(kPassagesGardes + 3));
}

TEST_F(PassageLotTest, ADamagedRendersRecordLeavesTheWritesAndCountsThem) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(ce.catalogue);
    const QString fichier = RendusAuto::cheminPourCatalogue(QString::fromStdString(ce.cheminCatalogue()));
    {
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Valid JSON, but an array, which is not the form of this record. The inner block closes
        // the file, so the bytes are on disk before the panel looks at it.
        f.write("[1]");
    }
    Contexte c = contexteDe(ce);
    auto p = panneau(c);
    ASSERT_TRUE(p->appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
    attendreFin(*p);
    EXPECT_EQ(p->etatDuPassage()->ecrites, 3);
    // The photos' own writes succeed; what is counted here is the renders record that could not
    // follow them. The file must keep its bytes, as replacing it would lose whatever it held.
    EXPECT_EQ(p->etatDuPassage()->suivisNonEcrits, 3);
    for (qint64 id : ce.ids) EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, id), 0.5);
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[1]"));
}

TEST(NombreFilsLot, OneWorkerPerThreeHardwareThreadsUpToFour) {
    // Integer division by three, held between 1 and 4: 5 gives 1, 8 gives 2, 11 gives 3, and 64
    // gives 21, cut to 4. The 0 is what std::thread::hardware_concurrency returns when the number
    // is unknown; a pass still needs one worker.
    const std::pair<unsigned, int> cas[] = {{0, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 2}, {8, 2},
                                            {9, 3}, {11, 3}, {12, 4}, {64, 4}};
    for (const auto& [h, n] : cas) EXPECT_EQ(PanneauAuto::nombreFilsLot(h), n) << h;
}

}  // namespace
}  // namespace vantorel::essaislot
