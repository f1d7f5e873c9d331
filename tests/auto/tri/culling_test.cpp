/*
 * Checks the stages of the culling pass: chargerPourCulling reads a picture, mesurer turns it into
 * a MesureCulling, and decider turns the measures into verdicts, reasons and bursts. The tests of
 * decider need no picture: nette makes a measure with nothing wrong, a test spoils a value, and
 * Passe hands photos and measures over. A verdict is 1 without any reason, 0 for a failed measure
 * or exposure reasons alone, and -1 for blur, closed eyes or a burst duplicate. A burst number of
 * -1 means no burst.
 */
#include "auto/tri/culling.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>

#include "auto/imganalysis.h"
#include "auto/tri/analyseur_tri.h"
#include "tests/auto/tri/tri_test_support.h"

namespace vantorel::autotri {
namespace {

using tri::essais::damier;

// No reason applies to this measure: the default 50 is above the blur limit of 15, and 0.5 is
// neither dark nor burnt. Calls without a hash all give 0, so two such photos look identical and
// join a burst when their times allow it.
MesureCulling nette(double nettete = 50, quint64 empreinte = 0) {
    MesureCulling m;
    m.valide = true;
    m.nettete = nettete;
    m.luminance = 0.5;
    m.empreinte = empreinte;
    return m;
}

const QDateTime kDebut = QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC);

struct Passe {
    QList<PhotoCulling> photos;
    QList<MesureCulling> mesures;
    // Without quand the photo gets a null QDateTime and counts as untimed. Decisions come back in
    // the order of adding, so index 0 belongs to id 1.
    void ajouter(const MesureCulling& m, QDateTime quand = {}) {
        photos.append(PhotoCulling{qint64(photos.size()) + 1, QString(), quand});
        mesures.append(m);
    }
    QList<DecisionCulling> decider(const ReglagesCulling& r = {}) const { return autotri::decider(photos, mesures, r); }
};

TEST(CullingTest, MeasureOfPureRedAndOfAGreyPicture) {
    QImage rouge(200, 100, QImage::Format_RGB32);
    rouge.fill(qRgb(255, 0, 0));
    const MesureCulling m = mesurer(rouge, nullptr);
    ASSERT_TRUE(m.valide);
    // 0.2126 is the weight of red in the Rec. 709 luminance. One saturated channel does not count
    // as burnt, while pure white does.
    EXPECT_NEAR(m.luminance, 0.2126, 1e-12);
    EXPECT_EQ(m.partBrulee, 0.0);
    EXPECT_FALSE(m.visage);
    EXPECT_FALSE(m.yeuxEvalues);

    QImage blanc(2000, 1000, QImage::Format_RGB32);
    blanc.fill(Qt::white);
    const MesureCulling b = mesurer(blanc, nullptr);
    EXPECT_NEAR(b.luminance, 1.0, 1e-12);
    EXPECT_EQ(b.partBrulee, 1.0);

    const MesureCulling vide = mesurer(QImage(), nullptr);
    EXPECT_FALSE(vide.valide);
    EXPECT_EQ(vide.erreur, QStringLiteral("image vide"));
    EXPECT_EQ(vide.nettete, -1.0);

    const QImage d = damier(1600, 1200);
    const MesureCulling dm = mesurer(d, nullptr);
    EXPECT_EQ(dm.empreinte, imganalysis::dHash(tri::ramenerPourAnalyse(d)));
    EXPECT_GT(dm.nettete, 0.0);
}

TEST(CullingTest, MeasureKeepsConfidentFacesEyesLargestEachOnItsOwn) {
    const tri::DetectionVisages d = tri::essais::detection(
        {tri::essais::visageYeux(2.0f, 8.0f, 5.0f, 0.95f), tri::essais::visageYeux(1.0f, 1.0f, 5.0f, 0.5f)});
    const MesureCulling m = mesurer(damier(640, 480), &d);
    ASSERT_TRUE(m.valide);
    EXPECT_TRUE(m.visage);
    EXPECT_TRUE(m.yeuxEvalues);
    ASSERT_EQ(m.yeux.size(), 1);
    EXPECT_FLOAT_EQ(m.yeux[0].first, 0.2f);
    EXPECT_FLOAT_EQ(m.yeux[0].second, 0.8f);

    const tri::DetectionVisages echec = [](const ai::PlanF32&, std::vector<ai::Visage>*, std::string* e) {
        *e = "panne";
        return false;
    };
    const MesureCulling f = mesurer(damier(640, 480), &echec);
    // A detector that fails costs only the eyes: the measure stays valid, and the detector's
    // message does not become an error of the photo.
    EXPECT_TRUE(f.valide);
    EXPECT_FALSE(f.yeuxEvalues);
    EXPECT_TRUE(f.erreur.isEmpty());
}

TEST(CullingTest, BlurThresholds) {
    struct Cas {
        int sensibilite;
        double nettete;
        bool floue;
    };
    // The limit is 15 at sensitivity 50, a quarter of it (3.75) at 0 and four times as much (60)
    // at 100; a value equal to the limit is not blurred. A sharpness of -1 marks a missing measure
    // and gives no blur reason.
    for (const Cas c : {Cas{50, 14.9, true}, Cas{50, 15.0, false}, Cas{0, 3.7, true}, Cas{0, 3.75, false},
                        Cas{100, 59.9, true}, Cas{100, 60.0, false}, Cas{50, -1.0, false}}) {
        Passe p;
        p.ajouter(nette(c.nettete));
        ReglagesCulling r;
        r.sensibiliteFlou = c.sensibilite;
        const QList<DecisionCulling> d = p.decider(r);
        ASSERT_EQ(d.size(), 1);
        EXPECT_EQ(d[0].raisons.contains(raisonFloue()), c.floue) << c.sensibilite << " " << c.nettete;
        EXPECT_EQ(d[0].verdict, c.floue ? -1 : 1);
    }
}

TEST(CullingTest, ClosedEyes) {
    struct Cas {
        QList<std::pair<float, float>> yeux;
        bool evalues;
        bool fermes;
    };
    // There is one pair per face, and a face is closed when both values are under their limits. In
    // the first case the first face is closed, but 0.30 keeps the second one open, which spares
    // the photo. In the second value 0.44 is still under the limit and 0.45 is not. No face, or
    // eyes not evaluated, gives no reason.
    const Cas cas[] = {
        {{{0.10f, 0.30f}, {0.30f, 0.10f}}, true, false},
        {{{0.17f, 0.44f}}, true, true},
        {{{0.17f, 0.45f}}, true, false},
        {{{0.17f, 0.44f}, {0.05f, 0.1f}}, true, true},
        {{}, true, false},
        {{{0.05f, 0.1f}}, false, false},
    };
    for (const Cas& c : cas) {
        Passe p;
        MesureCulling m = nette();
        m.yeux = c.yeux;
        m.yeuxEvalues = c.evalues;
        m.visage = !c.yeux.isEmpty();
        p.ajouter(m);
        const QList<DecisionCulling> d = p.decider();
        EXPECT_EQ(d[0].raisons.contains(raisonYeuxFermes()), c.fermes) << c.yeux.size();
        EXPECT_EQ(d[0].verdict, c.fermes ? -1 : 1);
    }
    ReglagesCulling strict;
    strict.sensibiliteYeux = 0;  // 0.10 and 0.25
    Passe p;
    MesureCulling m = nette();
    m.yeuxEvalues = true;
    m.yeux = {{0.099f, 0.249f}};
    p.ajouter(m);
    m.yeux = {{0.1f, 0.2f}};
    // One photo is timed and the other is not. With equal hashes, two untimed photos would form a
    // burst and one of them would gain a duplicate reason.
    p.ajouter(m, kDebut);
    const QList<DecisionCulling> d = p.decider(strict);
    EXPECT_TRUE(d[0].raisons.contains(raisonYeuxFermes()));
    EXPECT_FALSE(d[1].raisons.contains(raisonYeuxFermes()));
}

TEST(CullingTest, ExposureDarkOverBurnt) {
    Passe p;
    MesureCulling sombre = nette();
    sombre.luminance = 0.02;
    p.ajouter(sombre);
    MesureCulling brulee = nette();
    brulee.partBrulee = 0.26;
    p.ajouter(brulee, kDebut);
    MesureCulling deux = sombre;
    deux.partBrulee = 0.9;
    // Untimed, 10:00 and 10:01: the three share one hash, and only the times keep them out of a
    // burst.
    p.ajouter(deux, kDebut.addSecs(60));
    const QList<DecisionCulling> d = p.decider();
    EXPECT_EQ(d[0].raisons, QStringList{raisonSombre()});
    EXPECT_EQ(d[0].verdict, 0);
    EXPECT_EQ(d[1].raisons, QStringList{raisonBrulee()});
    EXPECT_EQ(d[1].verdict, 0);
    EXPECT_EQ(d[2].raisons, QStringList{raisonSombre()});
    ReglagesCulling sans;
    sans.exposition = false;
    EXPECT_TRUE(p.decider(sans)[0].raisons.isEmpty());
}

TEST(CullingTest, BurstsKeepTheSharpestWithoutReasons) {
    // Hashes 3 bits apart between neighbours.
    Passe p;
    p.ajouter(nette(40, 0x0), kDebut);
    p.ajouter(nette(90, 0x7), kDebut.addSecs(1));
    p.ajouter(nette(60, 0x38 | 0x7), kDebut.addSecs(2));
    // The hashes are 0x0, 0x7 and 0x3F: neighbours differ by 3 bits and the ends by 6, yet all
    // land in burst 0. The sharpest, 90, is kept and the two others are marked as duplicates.
    const QList<DecisionCulling> d = p.decider();
    for (const DecisionCulling& x : d) EXPECT_EQ(x.rafale, 0);
    EXPECT_EQ(d[1].verdict, 1);
    EXPECT_TRUE(d[1].raisons.isEmpty());
    EXPECT_EQ(d[0].raisons, QStringList{raisonRafale()});
    EXPECT_EQ(d[2].raisons, QStringList{raisonRafale()});
    EXPECT_EQ(d[0].verdict, -1);

    ReglagesCulling sans;
    sans.rafales = false;
    for (const DecisionCulling& x : p.decider(sans)) {
        EXPECT_EQ(x.rafale, -1);
        EXPECT_EQ(x.verdict, 1);
    }
}

TEST(CullingTest, BurstGapsChainsAndUntimedPhotos) {
    struct Cas {
        qint64 ecartMs;
        bool rafale;
    };
    for (const Cas c : {Cas{2000, true}, Cas{2001, false}}) {
        Passe p;
        p.ajouter(nette(), kDebut);
        p.ajouter(nette(), kDebut.addMSecs(c.ecartMs));
        const QList<DecisionCulling> d = p.decider();
        EXPECT_EQ(d[0].rafale == 0 && d[1].rafale == 0, c.rafale) << c.ecartMs;
    }
    // A chain A-B, B-C of 1.5 s: one burst though A-C is 3 s.
    Passe chaine;
    // The photos are added out of time order (3 s, 0 s, 1.5 s), so the chain is found only if
    // times are put in order first. The decisions still follow the order of adding, and index 2 is
    // the sharpest with 80.
    chaine.ajouter(nette(10 + 50), kDebut.addMSecs(3000));
    chaine.ajouter(nette(70), kDebut);
    chaine.ajouter(nette(30 + 50), kDebut.addMSecs(1500));
    const QList<DecisionCulling> c = chaine.decider();
    for (const DecisionCulling& x : c) EXPECT_EQ(x.rafale, 0);
    EXPECT_TRUE(c[2].raisons.isEmpty());

    // Untimed near-identical photos form their own burst; the timed one does not join.
    Passe melange;
    // 0x1 and 0x3 differ by one bit, while 0xFFFFFFFF is 30 bits or more from both. Only the first
    // and third photos join, and 60 beats 50.
    melange.ajouter(nette(50, 0x1));
    melange.ajouter(nette(50, 0x1), kDebut);
    melange.ajouter(nette(60, 0x3));
    melange.ajouter(nette(20, 0xFFFFFFFFull));  // too different
    const QList<DecisionCulling> m = melange.decider();
    EXPECT_EQ(m[0].rafale, 0);
    EXPECT_EQ(m[2].rafale, 0);
    EXPECT_EQ(m[1].rafale, -1);
    EXPECT_EQ(m[3].rafale, -1);
    EXPECT_EQ(m[0].raisons, QStringList{raisonRafale()});
    EXPECT_TRUE(m[2].raisons.isEmpty());
}

TEST(CullingTest, BurstKeeperWithReasons) {
    // A sharper blurred member never wins over one without reasons.
    Passe p;
    MesureCulling sombre = nette(14, 0);  // blurred (< 15)
    p.ajouter(sombre, kDebut);
    p.ajouter(nette(13.9, 1), kDebut.addSecs(1));
    MesureCulling ok = nette(16, 2);
    ok.luminance = 0.01;  // dark: a reason
    p.ajouter(ok, kDebut.addSecs(2));
    const QList<DecisionCulling> d = p.decider();
    // All three have reasons: the sharpest (16, only dark) is kept with verdict 0.
    EXPECT_EQ(d[2].raisons, QStringList{raisonSombre()});
    EXPECT_EQ(d[2].verdict, 0);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces. The list is compared in order, so the blur must come before the burst.
    EXPECT_EQ(d[0].raisons, (QStringList{raisonFloue(), raisonRafale()}));

    Passe q;
    q.ajouter(nette(14, 0), kDebut);   // blurred but sharper than the next
    q.ajouter(nette(20, 1), kDebut.addSecs(1));
    q.ajouter(nette(100, 1), kDebut.addSecs(2));
    // A measure left at its defaults stands for a photo that could not be measured. It gets
    // verdict 0, no reason and no burst, although it is only one second after the previous photo.
    MesureCulling echec;
    q.ajouter(echec, kDebut.addSecs(3));
    const QList<DecisionCulling> e = q.decider();
    EXPECT_EQ(e[2].verdict, 1);
    EXPECT_EQ(e[1].raisons, QStringList{raisonRafale()});
    EXPECT_EQ(e[3].verdict, 0);
    EXPECT_EQ(e[3].rafale, -1);
    EXPECT_TRUE(e[3].raisons.isEmpty());
}

TEST(CullingTest, ListsOfDifferentLengths) {
    EXPECT_TRUE(decider({}, {}, {}).isEmpty());
    Passe p;
    p.ajouter(nette());
    p.ajouter(nette());
    p.mesures.removeLast();
    const QList<DecisionCulling> d = p.decider();
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d[0].id, 1);
    EXPECT_EQ(d[0].rafale, -1);  // a single photo never gets a burst
}

TEST(CullingTest, LoaderPrefersTheCameraPreviewOfARawFile) {
    const QDir donnees(QStringLiteral(ARL_TESTDATA_DIR));
    const QString jpeg = donnees.filePath(QStringLiteral("jpeg/Nikon_D90_DSC_0010.JPG"));
    const QString dng = donnees.filePath(QStringLiteral("raw/colorchart.dng"));
    if (!QFile::exists(jpeg) || !QFile::exists(dng)) GTEST_SKIP() << "the test photos are missing";
    tri::PhotoATrier p;
    p.id = 1;
    p.reglages = "{}";
    p.chemin = jpeg;
    QString source, erreur;
    QImage image = chargerPourCulling(p, QString(), &source, &erreur);
    ASSERT_FALSE(image.isNull()) << erreur.toStdString();
    EXPECT_EQ(source, QString::fromUtf8("JPEG réduit au décodage"));
    EXPECT_EQ(std::max(image.width(), image.height()), 1024);

    p.chemin = dng;
    const QImage boitier = tri::embeddedPreviewToQImage(dng.toStdString());
    image = chargerPourCulling(p, QString(), &source, &erreur);
    ASSERT_FALSE(image.isNull()) << erreur.toStdString();
    // The expected source depends on what the test file holds: a preview of at least 1024 on its
    // long side is used, otherwise the half-size demosaic.
    const bool grand = !boitier.isNull() && std::max(boitier.width(), boitier.height()) >= 1024;
    EXPECT_EQ(source, QString::fromUtf8(grand ? "aperçu du boîtier" : "dématriçage demi-taille"));
    EXPECT_LE(std::max(image.width(), image.height()), 1024);

    p.chemin = donnees.filePath(QStringLiteral("absent.jpg"));
    erreur.clear();
    EXPECT_TRUE(chargerPourCulling(p, QString(), &source, &erreur).isNull());
    EXPECT_FALSE(erreur.isEmpty());
}

// An English translation of the culling texts.
class Anglais : public QTranslator {
public:
    QString translate(const char* contexte, const char* source, const char*, int) const override {
        // A null string tells Qt that this translator has no text, and the source text is used
        // instead. Reasons not listed here therefore stay in French.
        if (QByteArray(contexte) != "AutoCulling") return {};
        const QByteArray s(source);
        if (s == "floue") return QStringLiteral("blurred");
        if (s == "doublon de rafale") return QStringLiteral("burst duplicate");
        return {};
    }
    bool isEmpty() const override { return false; }
};

TEST(CullingTest, StoredReasonsCountInEveryLanguage) {
    int argc = 1;
    // QCoreApplication goes on using argc and argv, so they are declared before propre and outlive
    // it. The name is an array because argv needs writable characters.
    char nom[] = "culling_test";
    char* argv[] = {nom, nullptr};
    QCoreApplication* app = QCoreApplication::instance();
    std::unique_ptr<QCoreApplication> propre;
    if (app == nullptr) propre = std::make_unique<QCoreApplication>(argc, argv);

    const QString floueFr = raisonFloue();
    EXPECT_EQ(floueFr, QStringLiteral("floue"));
    Anglais anglais;
    QCoreApplication::installTranslator(&anglais);
    EXPECT_EQ(raisonFloue(), QStringLiteral("blurred"));
    EXPECT_NE(floueFr, raisonFloue());  // the comparison the stored text would fail
    // A reason may have been stored under another language than the current one, so estRaison has
    // to accept the French source text as well as the current translation.
    EXPECT_TRUE(estRaison(floueFr, Raison::Floue));
    EXPECT_TRUE(estRaison(QStringLiteral("blurred"), Raison::Floue));
    EXPECT_FALSE(estRaison(QStringLiteral("blurred"), Raison::Rafale));
    EXPECT_TRUE(estRaison(QString::fromUtf8("yeux fermés"), Raison::YeuxFermes));
    EXPECT_TRUE(formesRaison(Raison::Rafale).contains(QStringLiteral("burst duplicate")));
    // The decision speaks the current language.
    Passe p;
    p.ajouter(nette(1));
    EXPECT_EQ(p.decider()[0].raisons, QStringList{QStringLiteral("blurred")});
    EXPECT_EQ(p.decider()[0].verdict, -1);
    // The translator is a local and the application may be shared with other tests, so it is taken
    // away before it goes out of scope.
    QCoreApplication::removeTranslator(&anglais);
    EXPECT_TRUE(estRaison(QString::fromUtf8("trop sombre"), Raison::Sombre));
    EXPECT_FALSE(estRaison(QString::fromUtf8("brûlée"), Raison::Sombre));
}

}  // namespace
}  // namespace vantorel::autotri
