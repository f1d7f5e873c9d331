/*
 * Checks how windows are tagged as sRGB, and how the screen's profile is read, cached and logged.
 * Each ProfilEcran receives its native calls as functions from a fake whose answers and counters
 * the tests control; only the last test uses the shared instance. Once installed, it takes windows
 * in charge as they are shown, tags them and logs what sRGB red becomes on their screen. Changes
 * of screen or of system profile then drop cached data and send a signal. The fake must outlive
 * the profile object, since its functions point back to it.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/profil_ecran.h"

#include <QColorSpace>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using vantorel::ProfilEcran;

namespace {

// Information lines written through Qt logging while alive.
class JournalPe {
public:
    JournalPe() {
        // The list is static and shared by successive instances, so lines from an earlier one are
        // dropped before listening starts.
        lignes().clear();
        precedent_ = qInstallMessageHandler(&JournalPe::recevoir);
    }
    ~JournalPe() { qInstallMessageHandler(precedent_); }
    static QStringList& lignes() {
        static QStringList l;
        return l;
    }

private:
    // Static because Qt takes a plain function pointer, with no object attached. Other messages
    // are swallowed rather than passed to the previous handler.
    static void recevoir(QtMsgType type, const QMessageLogContext& contexte, const QString& texte) {
        if (type == QtInfoMsg && QByteArray(contexte.category) == "default") lignes() << texte;
    }
    QtMessageHandler precedent_ = nullptr;
};


using vantorel::theme::kNbsp;

// The logged line of a tagged window, up to the red sample.
QString debutEtiquetee(const QString& ecran) {
    // Stops before the red sample, the part that depends on the ICC data, so tests can compare the
    // rest as fixed text.
    return "Affichage" + kNbsp + ": " + ecran + kNbsp + "; fenêtre étiquetée sRGB, convertie par macOS" + kNbsp +
           "; rouge sRGB affiché ";
}

// The red sample of a logged line, as three integers.
QList<int> rougeAffiche(const QString& ligne) {
    QList<int> rvb;
    // "… affiché 219, 0, 0" gives {219, 0, 0}. A line without the marker gives a single 0, so
    // callers check the size before reading the items.
    for (const QString& v : ligne.section(QStringLiteral("affiché "), 1).split(QStringLiteral(", "))) rvb << v.toInt();
    return rvb;
}


} // namespace

// The native side played by the test: what tagging answers, the ICC data and
// name of the screen, and the profile subscription.
struct NatifFactice {
    bool disponible = true;
    bool etiquetable = true;
    QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    QString description = QStringLiteral("écran « Test », profil « Adobe RGB »");
    int etiquetages = 0;
    int abonnements = 0;
    int desabonnements = 0;
    std::function<void()> rappel;

    ProfilEcran::AccesNatif acces() {
        // The functions read the fields when called, so a test can change icc or description after
        // the profile object is built. They capture this, so the fake must not be moved or
        // destroyed before that object.
        ProfilEcran::AccesNatif a;
        a.disponible = [this] { return disponible; };
        a.etiqueterSrgb = [this](QWindow*) {
            ++etiquetages;
            return etiquetable;
        };
        a.profilIcc = [this](QWindow*) { return icc; };
        a.descriptionEcran = [this](QWindow*) { return description; };
        a.suivreProfils = [this](std::function<void()> r) {
            ++abonnements;
            // Kept so that a test can play the system's notification by calling it.
            rappel = std::move(r);
            return std::function<void()>([this] { ++desabonnements; });
        };
        return a;
    }
};

class ProfilEcranTest : public arl_test::ApparenceTest {
protected:
    void SetUp() override {
        ApparenceTest::SetUp();
        // A value inherited from the shell running the tests would switch the managed mode off.
        qunsetenv("ARL_AFFICHAGE_NON_GERE");
    }
    void TearDown() override {
        // The unmanaged mode test leaves its last value in the environment, which the whole
        // process shares.
        qunsetenv("ARL_AFFICHAGE_NON_GERE");
        ApparenceTest::TearDown();
    }
    static std::unique_ptr<QWindow> fenetreMontree() {
        // Showing creates the platform surface and sends the events an installed profile reacts
        // to. The caller owns the window.
        auto w = std::make_unique<QWindow>();
        w->resize(120, 80);
        w->show();
        return w;
    }

    NatifFactice natif;
};

TEST_F(ProfilEcranTest, WithoutSystemConversionInstallingDoesNothing) {
    for (bool vide : {false, true}) {
        SCOPED_TRACE(vide);
        natif.disponible = false;
        ProfilEcran::AccesNatif acces = natif.acces();
        // An empty function must count as "not available" instead of being called, which would
        // throw.
        if (vide) acces.disponible = nullptr;
        ProfilEcran profil(acces);
        profil.installer();
        EXPECT_FALSE(profil.installe());
        EXPECT_EQ(natif.abonnements, 0);
        auto w = fenetreMontree();  // no event filter: the window is not taken in charge
        EXPECT_FALSE(profil.suivie(w.get()));
        EXPECT_EQ(natif.etiquetages, 0);
        // The description still works without installation: it names the screen and says that
        // codes go out unconverted.
        EXPECT_EQ(profil.descriptionPour(w.get()), "écran « Test », profil « Adobe RGB »" + kNbsp +
                                                       "; fenêtre non étiquetée" + kNbsp +
                                                       "; codes sRGB envoyés sans conversion");
    }
}

TEST_F(ProfilEcranTest, UnmanagedModeOnlySaysSoOnce) {
    struct Cas {
        const char* valeur;
        bool nonGere;
    };
    // The value is read as a number, prefix included, so 0x1 equals 1. Another number, a word or
    // an empty value leaves the windows managed.
    for (const Cas& c : {Cas{"1", true}, Cas{"0x1", true}, Cas{"2", false}, Cas{"oui", false}, Cas{"", false}}) {
        SCOPED_TRACE(c.valeur);
        // A new fake for each case, so the counters start from zero.
        NatifFactice n;
        qputenv("ARL_AFFICHAGE_NON_GERE", c.valeur);
        JournalPe journal;
        {
            ProfilEcran profil(n.acces());
            profil.installer();
            profil.installer();
            EXPECT_EQ(profil.nonGere(), c.nonGere);
            EXPECT_EQ(profil.installe(), !c.nonGere);
            auto w = fenetreMontree();
            if (c.nonGere) {
                // Still one line after two installations and a shown window.
                ASSERT_EQ(JournalPe::lignes().size(), 1);
                EXPECT_EQ(JournalPe::lignes().at(0), "Affichage" + kNbsp +
                                                         ": fenêtres non étiquetées (ARL_AFFICHAGE_NON_GERE=1), le "
                                                         "sRGB est envoyé à l'écran sans conversion");
                EXPECT_EQ(n.etiquetages, 0);
                EXPECT_EQ(n.abonnements, 0);
                EXPECT_TRUE(profil.descriptionPour(w.get()).endsWith("fenêtre non étiquetée (ARL_AFFICHAGE_NON_GERE)" +
                                                                     kNbsp + "; codes sRGB envoyés sans conversion"));
            } else {
                EXPECT_TRUE(profil.etiquetee(w.get()));
                EXPECT_EQ(n.abonnements, 1);
            }
        }
    }
}

TEST_F(ProfilEcranTest, ShownWindowIsTaggedAndLoggedOnceAcrossShowHideShow) {
    JournalPe journal;
    ProfilEcran profil(natif.acces());
    profil.installer();
    profil.installer();  // the second installation does nothing
    EXPECT_TRUE(profil.installe());
    EXPECT_EQ(natif.abonnements, 1);

    auto w = fenetreMontree();
    EXPECT_TRUE(profil.suivie(w.get()));
    EXPECT_TRUE(profil.etiquetee(w.get()));
    // Hiding and showing again must repeat the tag but not the log line.
    w->hide();
    w->show();
    EXPECT_GE(natif.etiquetages, 2);  // re-tagged on every show and surface creation
    ASSERT_EQ(JournalPe::lignes().size(), 1);
    // sRGB red as seen in Adobe RGB: less red, no green or blue.
    const QString ligne = JournalPe::lignes().at(0);
    EXPECT_TRUE(ligne.startsWith(debutEtiquetee("écran « Test », profil « Adobe RGB »"))) << ligne.toStdString();
    // Adobe RGB has the same red primary as sRGB but a stronger one at full value: about 0.715 of
    // it is enough, and 0.715^(1/2.2) × 255 gives 219. The bounds leave room for rounding.
    const QList<int> rvb = rougeAffiche(ligne);
    ASSERT_EQ(rvb.size(), 3);
    EXPECT_GE(rvb[0], 210);
    EXPECT_LE(rvb[0], 225);
    EXPECT_LE(rvb[1], 5);
    EXPECT_LE(rvb[2], 5);
    EXPECT_TRUE(profil.enCache(w.get()));

    // A second window on the same screen logs nothing new.
    auto w2 = fenetreMontree();
    EXPECT_TRUE(profil.etiquetee(w2.get()));
    EXPECT_EQ(JournalPe::lignes().size(), 1);
}

TEST_F(ProfilEcranTest, WindowsAlreadyShownAreTakenInChargeAtInstallation) {
    // Shown before the profile exists, so its show events were missed: installation itself has to
    // go through the open windows.
    auto w = fenetreMontree();
    QWindow sansSurface;  // never created: not taken in charge
    ProfilEcran profil(natif.acces());
    profil.installer();
    EXPECT_TRUE(profil.suivie(w.get()));
    EXPECT_TRUE(profil.etiquetee(w.get()));
    EXPECT_FALSE(profil.suivie(&sansSurface));
}

TEST_F(ProfilEcranTest, RefusedTagLeavesTheWindowUntaggedAndUnlogged) {
    natif.etiquetable = false;
    natif.description.clear();
    JournalPe journal;
    ProfilEcran profil(natif.acces());
    profil.installer();
    auto w = fenetreMontree();
    // Followed and tagged are separate states: a refusal leaves the window followed.
    EXPECT_TRUE(profil.suivie(w.get()));
    EXPECT_FALSE(profil.etiquetee(w.get()));
    EXPECT_TRUE(JournalPe::lignes().isEmpty());
    // An empty screen description is replaced by "écran inconnu".
    EXPECT_EQ(profil.descriptionPour(w.get()),
              "écran inconnu" + kNbsp + "; fenêtre non étiquetée" + kNbsp + "; codes sRGB envoyés sans conversion");
}

TEST_F(ProfilEcranTest, UnreadableIccCountsAsSrgb) {
    // No data, a short text, and 200 bytes that are longer than the 128-byte ICC header but hold
    // no valid profile.
    for (const QByteArray& icc : {QByteArray(), QByteArray("pas un profil ICC", 17), QByteArray(200, '\x7f')}) {
        SCOPED_TRACE(icc.size());
        natif.icc = icc;
        ProfilEcran profil(natif.acces());
        profil.installer();
        // Created inside the loop, so each case starts with an empty list and expects its own
        // line.
        JournalPe journal;
        auto w = fenetreMontree();
        EXPECT_EQ(profil.espaceEcran(w.get()), QColorSpace(QColorSpace::SRgb));
        // sRGB to sRGB changes nothing, so red stays 255, 0, 0. The log still names Adobe RGB
        // because that text comes from the description, not from the ICC data.
        EXPECT_EQ(profil.transformationDepuisSrgb(w.get()).map(QColor(255, 0, 0)).toRgb(), QColor(255, 0, 0));
        ASSERT_EQ(JournalPe::lignes().size(), 1);
        EXPECT_EQ(JournalPe::lignes().at(0), debutEtiquetee("écran « Test », profil « Adobe RGB »") + "255, 0, 0");
    }
}

TEST_F(ProfilEcranTest, ChildWindowsAreNeverTagged) {
    ProfilEcran profil(natif.acces());
    profil.installer();
    auto parent = fenetreMontree();
    // Read after the parent was tagged, so a change could only come from the child.
    const int avant = natif.etiquetages;
    auto* enfant = new QWindow(parent.get());
    enfant->resize(20, 20);
    enfant->show();
    // Even a direct request is refused, not only the one that follows show(). The parent owns the
    // child and deletes it.
    profil.prendreEnCharge(enfant);
    EXPECT_FALSE(profil.suivie(enfant));
    EXPECT_FALSE(profil.etiquetee(enfant));
    EXPECT_EQ(natif.etiquetages, avant);
}

TEST_F(ProfilEcranTest, ScreenChangeDropsTheCacheRetagsAndLogsTheNewRed) {
    JournalPe journal;
    ProfilEcran profil(natif.acces());
    profil.installer();
    auto w = fenetreMontree();
    ASSERT_TRUE(profil.enCache(w.get()));
    QSignalSpy change(&profil, &ProfilEcran::affichageChange);
    const quint64 generation = profil.generation();

    // The fake's answers change first, because the call below reads the new screen's profile at
    // once.
    natif.icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    natif.description = QStringLiteral("écran « Second », profil « P3 »");
    profil.ecranDeFenetreChange(w.get());
    EXPECT_EQ(profil.generation(), generation + 1);
    ASSERT_EQ(change.count(), 1);
    EXPECT_EQ(change.at(0).at(0).value<QWindow*>(), w.get());
    ASSERT_EQ(JournalPe::lignes().size(), 2);
    EXPECT_TRUE(JournalPe::lignes().at(1).startsWith(debutEtiquetee("écran « Second », profil « P3 »")));
    // sRGB red is about 234, 51, 35 in Display P3, against 219, 0, 0 in Adobe RGB.
    EXPECT_NE(rougeAffiche(JournalPe::lignes().at(1)), rougeAffiche(JournalPe::lignes().at(0)));
    EXPECT_EQ(profil.espaceEcran(w.get()), QColorSpace(QColorSpace::DisplayP3));
}

TEST_F(ProfilEcranTest, SystemProfileChangeEmptiesTheWholeCache) {
    ProfilEcran profil(natif.acces());
    profil.installer();
    auto a = fenetreMontree();
    auto b = fenetreMontree();
    ASSERT_TRUE(profil.enCache(a.get()));
    ASSERT_TRUE(profil.enCache(b.get()));
    QSignalSpy change(&profil, &ProfilEcran::affichageChange);
    // Calling an empty std::function would throw, so a missing subscription stops the test here.
    ASSERT_TRUE(natif.rappel);
    natif.rappel();  // the system's notification
    EXPECT_FALSE(profil.enCache(a.get()));
    EXPECT_FALSE(profil.enCache(b.get()));
    ASSERT_EQ(change.count(), 1);
    // A null window means that the change concerns them all, where a screen change names its
    // window.
    EXPECT_EQ(change.at(0).at(0).value<QWindow*>(), nullptr);
    EXPECT_TRUE(profil.etiquetee(a.get()));  // tags are kept
    // The cache is refilled on demand, by the next question about the window.
    profil.espaceEcran(a.get());
    EXPECT_TRUE(profil.enCache(a.get()));
}

TEST_F(ProfilEcranTest, DestroyedSurfacesAndWindowsAreForgotten) {
    ProfilEcran profil(natif.acces());
    profil.installer();
    auto w = fenetreMontree();
    ASSERT_TRUE(profil.etiquetee(w.get()));
    w->destroy();  // the surface goes, the window stays followed
    EXPECT_FALSE(profil.etiquetee(w.get()));
    EXPECT_FALSE(profil.enCache(w.get()));
    EXPECT_TRUE(profil.suivie(w.get()));
    QWindow* brut = w.get();
    w.reset();
    // brut now dangles: it serves only as an address to look up and must not be dereferenced.
    EXPECT_FALSE(profil.suivie(brut));
}

TEST_F(ProfilEcranTest, DestructionUnsubscribesAndRemovesTheFilter) {
    {
        ProfilEcran profil(natif.acces());
        profil.installer();
    }
    // The inner block has ended, so the profile object is gone while the fake still counts.
    EXPECT_EQ(natif.desabonnements, 1);
    const int avant = natif.etiquetages;
    auto w = fenetreMontree();
    // A filter left on the application would have tagged this new window.
    EXPECT_EQ(natif.etiquetages, avant);
}

TEST_F(ProfilEcranTest, SharedInstanceOnThisPlatformInstallsNothing) {
    ProfilEcran* profil = ProfilEcran::instance();
    ASSERT_NE(profil, nullptr);
    EXPECT_EQ(ProfilEcran::instance(), profil);
    EXPECT_EQ(profil->parent(), QCoreApplication::instance());
    profil->installer();
    // Holds where the real native access offers no conversion. nonGere is false below, so the
    // environment variable is not the reason.
    EXPECT_FALSE(profil->installe());
    EXPECT_FALSE(profil->nonGere());
    auto w = fenetreMontree();
    EXPECT_FALSE(profil->suivie(w.get()));
}
