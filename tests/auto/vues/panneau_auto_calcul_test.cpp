// The Auto panel's per-photo computation: the protection of hand-edited
// photos in a retouching pass, the editing mode's callables, and the text
// forms of settings the passes compare.
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/auto/vues/ouvrier_auto_double.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRegularExpression>

#include <atomic>

#include "auto/edition_auto.h"
#include "auto/reference_auto.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

namespace vantorel::essaiscalcul {

namespace {

using essaispanneau::Contexte;

// Goes through toJson(), so the text has the same canonical form as what the catalogue and the
// passes hold, and two calls with equal arguments give equal texts.
std::string texte(double exposition, int version = 1, double contraste = 0) {
    engine::DevelopParams p;
    p.exposure = exposition;
    p.contrast = contraste;
    p.renderVersion = version;
    return engine::toJson(p);
}

// EXPECT is used because a function that returns a value cannot hold an ASSERT; after a parse
// error the test goes on but is already marked as failed.
engine::DevelopParams reglagesDe(const std::string& json) {
    engine::DevelopParams p;
    std::string erreur;
    EXPECT_TRUE(engine::fromJson(json, &p, &erreur)) << erreur;
    return p;
}

// Calls the computations directly on the test's thread, without running a pass. The worker double
// is there to count which photos reach it and to leave a visible +0.5 EV on them.
class CalculPhotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        essaispanneau::preparer();
        ouvrier = std::make_shared<essaispanneau::OuvrierDouble>();
        installerOuvrierAuto(ouvrier);
    }
    // The installed worker is shared by the whole process, so it is taken out before the next test
    // can meet this one's double.
    void TearDown() override { installerOuvrierAuto(nullptr); }

    // The photo's current settings after an import baseline and, when
    // `etape` is given, one history step with that label.
    static void poser(Catalog& c, qint64 id, const std::string& base, const std::string& actuel,
                      const std::string& etape) {
        // The order matters: the baseline is recorded while the photo still holds `base`, and the
        // step then moves it to `actuel`. With an empty `etape` the photo stays at `base` and
        // `actuel` is not written.
        ASSERT_TRUE(c.setDevelopParams(id, base));
        ASSERT_TRUE(c.recordImportDevelopBaseline(id, base));
        if (!etape.empty()) {
            ASSERT_TRUE(c.setDevelopParamsWithHistory(id, actuel, etape, base));
        }
    }

    std::shared_ptr<essaispanneau::OuvrierDouble> ouvrier;
};

// One row of the protection table: the state a photo is put in, the one source that may vouch for
// its settings, and whether the worker is expected to touch it.
struct CasProtection {
    const char* nom;
    bool proteger;
    std::string base, actuel, etape;
    int source;  // 0 none, 1 renders record, 2 earlier retouching pass, 3 earlier crop pass, 4 current pass
    bool retouchee;
};

TEST_F(CalculPhotoTest, TheProtectionRetouchesOnlyPhotosNotEditedByHand) {
    const std::string main = texte(1.25, 1, 10);
    // Rows differ from "hand edit" by one reason at a time. The baseline row has 0.75 on both
    // sides with render versions 1 and 2, so the version must not count as an edit. "Auto " with
    // its trailing space shows that the label has to match exactly.
    const std::vector<CasProtection> cas = {
        {"protection off", false, "{}", main, "Exposition", 0, true},
        {"hand edit", true, "{}", main, "Exposition", 0, false},
        {"baseline, render version aside", true, texte(0.75, 1), texte(0.75, 2), "Version", 0, true},
        {"defaults", true, texte(0.3), texte(0), "Réinitialiser", 0, true},
        {"renders record", true, "{}", main, "Exposition", 1, true},
        {"earlier retouching pass", true, "{}", main, "Exposition", 2, true},
        {"earlier crop pass not counted", true, "{}", main, "Exposition", 3, false},
        {"current pass", true, "{}", main, "Exposition", 4, true},
        {"Auto history step", true, "{}", main, "Auto", 0, true},
        {"other label", true, "{}", main, "Auto ", 0, false},
    };
    // A new catalogue for each row keeps a renders record or a history step of one row from
    // vouching for the photo of the next.
    for (const CasProtection& k : cas) {
        SCOPED_TRACE(k.nom);
        essaisvues::CatalogueEssai ce({"a.jpg"});
        ASSERT_TRUE(ce.catalogue);
        const qint64 id = ce.ids[0];
        poser(*ce.catalogue, id, k.base, k.actuel, k.etape);
        // The text after the write equals the photo's current settings, as it would if that pass
        // had been the last to touch it. Sources 2 and 3 share this list and differ only in mode,
        // which isolates the rule that a crop pass does not count.
        const QList<EcritureAuto> ecrites = {EcritureAuto{id, QStringLiteral("{}"), QString::fromStdString(k.actuel)}};
        if (k.source == 1) {
            ASSERT_TRUE(RendusAuto::noterEcriture(QString::fromStdString(ce.cheminCatalogue()), id, k.actuel));
        }
        QList<PassagePrecedent> passages;
        if (k.source == 2) passages.append({PanneauAuto::Retouching, ecrites});
        if (k.source == 3) passages.append({PanneauAuto::Editing, ecrites});
        const PassagePrecedent courant{PanneauAuto::Retouching, ecrites};

        const std::optional<PhotoRecord> r = ce.catalogue->photoById(id);
        ASSERT_TRUE(r);
        // Guards the comparisons that follow: the catalogue must hand back the canonical text
        // unchanged, or a row could fail for its spelling and not for its settings.
        ASSERT_EQ(r->develop_params.str(), engine::toJson(reglagesDe(k.actuel)));
        const CalculParPhoto calcul =
            calculRetouching(ce.catalogue.get(), {*r}, k.proteger, passages, k.source == 4 ? &courant : nullptr);
        engine::DevelopParams p = reglagesDe(r->develop_params.str());
        const double avant = p.exposure;
        QList<QString> notes;
        // The double lives through all the rows and its counter is not reset, so each row checks
        // the difference.
        const int appels = ouvrier->appels;
        ASSERT_TRUE(calcul(*r, &p, &notes));
        EXPECT_EQ(ouvrier->appels - appels, k.retouchee ? 1 : 0);
        // For "protection off" the exposure goes from 1.25 to 1.75; for "hand edit" it stays at
        // 1.25 and the note says why.
        EXPECT_DOUBLE_EQ(p.exposure, k.retouchee ? avant + 0.5 : avant);
        EXPECT_EQ(notes, k.retouchee ? QList<QString>{}
                                     : QList<QString>{QStringLiteral("Cette photo conserve ses retouches manuelles.")});
    }
}

TEST_F(CalculPhotoTest, TheTablesAreReadWhenThePassStartsAndAFailedWorkerIsAFailure) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.echec"});
    ASSERT_TRUE(ce.catalogue);
    // Both photos end on an "Exposition" step away from their baseline, so with the protection on
    // they count as edited by hand.
    for (qint64 id : ce.ids) poser(*ce.catalogue, id, "{}", texte(2), "Exposition");
    Contexte ctx;
    ctx.catalogue = ce.catalogue;
    PanneauAuto panneau(ctx.fabriquer(), nullptr);
    auto* proteger = panneau.findChild<QCheckBox*>(QStringLiteral("autoProtegerRetouches"));
    ASSERT_NE(proteger, nullptr);
    EXPECT_FALSE(proteger->isChecked());
    // The box is off by default and is ticked before calculPhoto(), which settles the protection
    // for the computation it returns.
    proteger->setChecked(true);
    const std::vector<PhotoRecord> photos = ce.catalogue->photosByIds({ce.ids[0], ce.ids[1]});
    ASSERT_EQ(photos.size(), 2u);
    const CalculParPhoto calcul = panneau.calculPhoto(PanneauAuto::Retouching, photos);
    // A later renders record does not reach a computation already built.
    ASSERT_TRUE(RendusAuto::noterEcriture(QString::fromStdString(ce.cheminCatalogue()), ce.ids[0], texte(2)));
    engine::DevelopParams p = reglagesDe(texte(2));
    // A protected photo is a success that changes nothing, hence true. The notes pointer may be
    // null.
    EXPECT_TRUE(calcul(photos[0], &p, nullptr));
    EXPECT_DOUBLE_EQ(p.exposure, 2);
    EXPECT_EQ(ouvrier->appels, 0);

    // Built after the record was noted, this computation finds exposure 2 among the renders and
    // lets the worker raise it to 2.5.
    const CalculParPhoto apres = panneau.calculPhoto(PanneauAuto::Retouching, photos);
    EXPECT_TRUE(apres(photos[0], &p, nullptr));
    EXPECT_DOUBLE_EQ(p.exposure, 2.5);
    // Protection judges the settings handed in, not those in the record: defaults let the second
    // photo through to the worker, which fails on a path ending in "echec". That failure must come
    // back as false, and the call still counts, which makes two.
    engine::DevelopParams defaut;
    EXPECT_FALSE(apres(photos[1], &defaut, nullptr));
    EXPECT_EQ(ouvrier->appels, 2);
}

TEST_F(CalculPhotoTest, WithoutACatalogueOnlyDefaultsAndEarlierWritesAreRetouched) {
    // Photo 7 has a readable earlier write at exposure 1. Photo 8's text cannot be parsed, so it
    // vouches for nothing and must not stop the computation from being built.
    const QList<PassagePrecedent> passages = {
        {PanneauAuto::Retouching,
         {EcritureAuto{7, QString(), QString::fromStdString(texte(1))},
          EcritureAuto{8, QString(), QStringLiteral("pas du json")}}}};
    PhotoRecord r;
    const CalculParPhoto calcul = calculRetouching(nullptr, {}, true, passages, nullptr);
    struct Cas {
        qint64 id;
        double exposition;
        bool retouchee;
    };
    // With no catalogue there is no baseline and no history: 7 at exposure 1 matches its write and
    // becomes 1.5, 9 at 0 is at the defaults and becomes 0.5, while 8 and 9 at exposure 1 are left
    // with a note.
    for (const Cas& k : {Cas{7, 1, true}, Cas{8, 1, false}, Cas{9, 0, true}, Cas{9, 1, false}}) {
        SCOPED_TRACE(k.id);
        r.id = k.id;
        engine::DevelopParams p;
        p.exposure = k.exposition;
        QList<QString> notes;
        EXPECT_TRUE(calcul(r, &p, &notes));
        EXPECT_DOUBLE_EQ(p.exposure, k.exposition + (k.retouchee ? 0.5 : 0));
        EXPECT_EQ(notes.size(), k.retouchee ? 0 : 1);
    }
}

TEST_F(CalculPhotoTest, OnlyAPhotosNewestRetouchingWriteCounts) {
    // Passes are listed from oldest to newest. For photo 7 the write at 2 replaces the one at 1,
    // and the later 3 belongs to a crop pass and is not counted.
    const QList<PassagePrecedent> passages = {
        {PanneauAuto::Retouching,
         {EcritureAuto{7, QString(), QString::fromStdString(texte(1))},
          EcritureAuto{8, QString(), QString::fromStdString(texte(1))}}},
        {PanneauAuto::Retouching, {EcritureAuto{7, QString(), QString::fromStdString(texte(2))}}},
        {PanneauAuto::Editing, {EcritureAuto{7, QString(), QString::fromStdString(texte(3))}}}};
    // The current pass comes after all the earlier ones, so for photo 8 its write at 4 replaces
    // the 1 of the first pass.
    const PassagePrecedent courant{PanneauAuto::Retouching, {EcritureAuto{8, QString(), QString::fromStdString(texte(4))}}};
    const CalculParPhoto calcul = calculRetouching(nullptr, {}, true, passages, &courant);
    struct Cas {
        qint64 id;
        double exposition;
        bool retouchee;
    };
    // Only 7 at exposure 2 and 8 at exposure 4 go to the worker. A photo brought back to an older
    // automatic result, such as 7 at 1, counts as edited by hand.
    for (const Cas& k : {Cas{7, 2, true}, Cas{7, 1, false}, Cas{7, 3, false}, Cas{8, 4, true}, Cas{8, 1, false}}) {
        SCOPED_TRACE(testing::Message() << k.id << " " << k.exposition);
        PhotoRecord r;
        r.id = k.id;
        engine::DevelopParams p;
        p.exposure = k.exposition;
        QList<QString> notes;
        EXPECT_TRUE(calcul(r, &p, &notes));
        EXPECT_DOUBLE_EQ(p.exposure, k.exposition + (k.retouchee ? 0.5 : 0));
        EXPECT_EQ(notes.size(), k.retouchee ? 0 : 1);
    }
}

TEST_F(CalculPhotoTest, TheEditingComputationPrefersTheCallableWithNotes) {
    PanneauAuto panneau(ContextePanneauAuto(), nullptr);
    PhotoRecord r;
    r.id = 3;
    engine::DevelopParams p;
    QList<QString> notes;
    // With no editing mode set the computation can still be built and called, but it reports
    // failure for the photo.
    EXPECT_FALSE(panneau.calculPhoto(PanneauAuto::Editing, {})(r, &p, &notes));

    ModeEditing m;
    m.reglagesParDefaut = QJsonObject{{"format", "1:1"}};
    std::atomic<int> simples{0};
    m.calculer = [&simples](const PhotoRecord&, const QJsonObject& o, engine::DevelopParams* d) {
        ++simples;
        d->exposure = o.value(QStringLiteral("format")).toString() == QLatin1String("1:1") ? 1 : -1;
        return true;
    };
    panneau.setModeEditing(m);
    EXPECT_TRUE(panneau.calculPhoto(PanneauAuto::Editing, {})(r, &p, &notes));
    EXPECT_EQ(simples, 1);
    EXPECT_TRUE(notes.isEmpty());

    // The plain callable stays set beside this one; `simples` still being 1 afterwards shows that
    // only the callable with notes ran.
    m.calculerAvecNotes = [](const PhotoRecord& rec, const QJsonObject&, engine::DevelopParams* d,
                             QList<QString>* n) {
        d->exposure = 2;
        if (n != nullptr) n->append(QString::number(rec.id));
        return true;
    };
    panneau.setModeEditing(m);
    EXPECT_TRUE(panneau.calculPhoto(PanneauAuto::Editing, {})(r, &p, &notes));
    EXPECT_EQ(simples, 1);
    EXPECT_DOUBLE_EQ(p.exposure, 2);
    EXPECT_EQ(notes, QList<QString>{QStringLiteral("3")});
    // Editing goes through its own callables and never reaches the installed worker.
    EXPECT_EQ(ouvrier->appels, 0);
}

TEST(TextesReglages, CanonicalTextsAgreeOnSettingsNotOnSpelling) {
    const QString defaut = QString::fromStdString(engine::toJson(engine::DevelopParams()));
    EXPECT_EQ(PanneauAuto::jsonCanonique(QString()), defaut);
    EXPECT_EQ(PanneauAuto::jsonCanonique(QStringLiteral("{}")), defaut);
    // Text that cannot be parsed comes back as it is, so it equals only the very same text and is
    // not mistaken for the defaults.
    EXPECT_EQ(PanneauAuto::jsonCanonique(QStringLiteral("pas du json")), QStringLiteral("pas du json"));
    // The two sides differ in key order, in spacing and in how numbers are written (1.50 and 1.5,
    // 10 and 1e1), and must still give one text.
    EXPECT_EQ(PanneauAuto::jsonCanonique(QStringLiteral("{\"v\": 1, \"exposure\": 1.50, \"contrast\": 10}")),
              PanneauAuto::jsonCanonique(QStringLiteral("{\"contrast\":1e1,\"exposure\":1.5,\"v\":1}")));
    EXPECT_NE(PanneauAuto::jsonCanonique(QStringLiteral("{\"v\": 1, \"exposure\": 1.5}")), defaut);
}

TEST(TextesReglages, TheFingerprintIgnoresTheRenderVersionAndMatchesTheRendersRecord) {
    engine::DevelopParams a;
    a.exposure = 0.7;
    engine::DevelopParams b = a;
    b.renderVersion = 3;
    const QString e = PanneauAuto::empreinteReglages(a);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(e).hasMatch()) << e.toStdString();
    EXPECT_EQ(PanneauAuto::empreinteReglages(b), e);
    // The record makes its fingerprint from JSON text and the panel from parsed settings. Both
    // must agree, or a noted render would not be recognised when a photo is checked.
    EXPECT_EQ(RendusAuto::empreinte(engine::toJson(b)), e);
    b.exposure = 0.8;
    EXPECT_NE(PanneauAuto::empreinteReglages(b), e);
}

TEST(TextesReglages, OnlyARetouchingPassesWritesEnterTheFingerprints) {
    // Photo 1 starts with an older entry, to show that a new write replaces it. The four writes
    // hold an empty object, an empty text, settings at render version 4 and a text that does not
    // parse.
    QHash<qint64, QString> table{{1, QStringLiteral("ancienne")}};
    const QList<EcritureAuto> e = {EcritureAuto{1, QString(), QStringLiteral("{}")},
                                   EcritureAuto{2, QString(), QString()},
                                   EcritureAuto{3, QString(), QString::fromStdString(texte(1, 4))},
                                   EcritureAuto{4, QString(), QStringLiteral("{")}};
    PanneauAuto::ajouterEmpreintesLot(&table, PanneauAuto::Editing, e);
    EXPECT_EQ(table.size(), 1);
    PanneauAuto::ajouterEmpreintesLot(&table, PanneauAuto::Retouching, {});
    EXPECT_EQ(table.size(), 1);
    PanneauAuto::ajouterEmpreintesLot(&table, PanneauAuto::Retouching, e);
    const QString defaut = PanneauAuto::empreinteReglages(engine::DevelopParams());
    EXPECT_EQ(table.value(1), defaut);
    EXPECT_EQ(table.value(2), defaut);
    EXPECT_EQ(table.value(3), PanneauAuto::empreinteReglages(reglagesDe(texte(1))));
    // value() also gives an empty string for an absent key, so contains() is needed to show that
    // the unreadable write did leave an entry, with an empty fingerprint.
    ASSERT_TRUE(table.contains(4));
    EXPECT_TRUE(table.value(4).isEmpty());
}

}  // namespace
}  // namespace vantorel::essaiscalcul
