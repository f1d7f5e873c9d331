// The queue's words: sizes, names, the status line of every state, and the
// tracker that keeps a panel's label and retry button in step.

#include "ai/installation/service_installation.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <unistd.h>

#include "ai/model_catalogue.h"
#include "tests/ai/installation/application_essai.h"

namespace vantorel {
namespace {

using Etat = ServiceInstallation::Etat;
// No-break space: the expected texts need it before a colon, inside French quotes and between a
// number and its unit. An ordinary space looks the same in a failure message but does not match.
const QString nb = QStringLiteral("\u00a0");
const QString kPaquetDebruitage = QStringLiteral("denoise-nafnet.dtmodel");

ServiceInstallation* fileTextes() { return ServiceInstallation::instance(); }

// Gives each test empty settings and the French locale. The queue itself is one object shared by
// the tests in a process, so a test that needs packages plans its own first.
class TextesInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        arl_test::applicationEssai();
        // The process id in the name keeps test processes running side by side out of each other's
        // settings. It must be set before the first QSettings(), which takes its location from the
        // organisation name.
        QCoreApplication::setOrganizationName(QStringLiteral("arl-essai-textes-") + QString::number(::getpid()));
        // Process ids are reused, so an earlier run that died before TearDown may have left values
        // under the same name.
        QSettings().clear();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    void TearDown() override {
        QSettings().clear();
        QLocale::setDefault(QLocale::c());
    }
    // Plans the packages as a run would, without a worker.
    void planifier(const std::vector<std::pair<QString, qint64>>& paquets) {
        std::vector<ServiceInstallation::Paquet> plan;
        for (const auto& [cle, taille] : paquets) {
            ServiceInstallation::Paquet p;
            p.cle = cle;
            p.taille = taille;
            // Several models may share one package, so every matching catalogue id is collected. A
            // key the catalogue lacks gives a package with no models.
            for (const ai::ModelInfo& i : ai::catalogue())
                if (QString::fromStdString(i.paquet) == cle) p.modeles.push_back(i.id);
            plan.push_back(p);
        }
        // The order of the list counts: a package's place in it decides how many models its status
        // line says are ahead.
        fileTextes()->poserPlan(plan);
    }
};

TEST_F(TextesInstallation, SizesAreDecimal) {
    // A size of zero or less is unknown and gives an empty text. The unit changes at 1000000000
    // bytes, before any rounding: 999500000 rounds up to 1000 Mo and is not turned into 1,0 Go.
    const struct {
        qint64 octets;
        QString texte;
    } cas[] = {{0, {}},
               {-3, {}},
               {999499999, "999" + nb + "Mo"},
               {999500000, "1000" + nb + "Mo"},
               {1000000000, "1,0" + nb + "Go"}};
    for (const auto& c : cas) EXPECT_EQ(ServiceInstallation::texteTaille(c.octets), c.texte) << c.octets;
}

TEST_F(TextesInstallation, MegabytesWithOneDecimalInTheInterfaceLanguage) {
    // Bytes are divided by a million and shown with one decimal: 12345678 gives 12.3 and
    // 1234567890 gives 1,234.6. The locale picks both separators, and French groups thousands with
    // a narrow no-break space. A negative count reads as zero.
    const struct {
        QLocale langue;
        qint64 octets;
        QString texte;
    } cas[] = {{QLocale(QLocale::English, QLocale::UnitedKingdom), 12345678, QStringLiteral("12.3")},
               {QLocale(QLocale::French, QLocale::France), 12345678, QStringLiteral("12,3")},
               {QLocale(QLocale::German, QLocale::Germany), 12345678, QStringLiteral("12,3")},
               {QLocale(QLocale::French, QLocale::France), -5, QStringLiteral("0,0")},
               {QLocale(QLocale::English, QLocale::UnitedStates), 1234567890, QStringLiteral("1,234.6")},
               {QLocale(QLocale::French, QLocale::France), 1234567890, QString::fromUtf8("1\u202f234,6")}};
    for (const auto& c : cas) {
        // The function takes no language, so the default locale must change before each call.
        // TearDown puts the C locale back.
        QLocale::setDefault(c.langue);
        EXPECT_EQ(ServiceInstallation::texteMoDecimal(c.octets), c.texte) << c.langue.name().toStdString();
    }
}

TEST_F(TextesInstallation, NamesOfThePackages) {
    // Two different cut-out packages share one name on purpose of the table. The last two rows
    // show the fallback for an unknown package: its file name without the extension, in quotes.
    // The capital D in the last row shows that the lookup is case-sensitive.
    const struct {
        const char* paquet;
        const char* nom;
    } cas[] = {
        {"denoise-nafnet.dtmodel", "Modèle de débruitage"},
        {"upscale-realplksr.dtmodel", "Modèle d'agrandissement"},
        {"generatif-moebius.dtmodel", "Modèle de retouche générative"},
        {"deflou-nafnet-gopro.dtmodel", "Modèle de défloutage"},
        {"face-embedding-sface.dtmodel", "Modèle de reconnaissance des personnes"},
        {"mask-object-sam21-tiny.dtmodel", "Modèle de sélection automatique"},
        {"paysage-detr-panoptique.dtmodel", "Modèle des éléments du paysage"},
        {"recherche-visuelle-clip.dtmodel", "Modèle de recherche visuelle"},
        {"detourage-isnet-general.dtmodel", "Modèle de détourage"},
        {"detourage-birefnet-lite.dtmodel", "Modèle de détourage"},
        {"face-landmarks-mediapipe.dtmodel", "Modèle des masques du visage"},
        {"detourage-birefnet-complet.dtmodel", "Modèle de détourage fin"},
        {"profondeur-depth-anything-v2-small.dtmodel", "Modèle de profondeur"},
        {"nouveau.dtmodel", "Modèle «\u00a0nouveau\u00a0»"},
        {"Denoise-nafnet.dtmodel", "Modèle «\u00a0Denoise-nafnet\u00a0»"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ServiceInstallation::nomDuModele(QString::fromUtf8(c.paquet)), QString::fromUtf8(c.nom)) << c.paquet;
}

TEST_F(TextesInstallation, TheStatusLineOfEachState) {
    // Despite its name, this variable holds the deblurring package, the one followed through every
    // state below.
    const QString denoise = QStringLiteral("deflou-nafnet-gopro.dtmodel");
    // The expected size comes from the catalogue, whereas the plan below is given 84023553. Both
    // must round to the same text for the expected lines to match.
    const QString taille = " (" + ServiceInstallation::texteTaille(ai::tailleAnnonceeDuPaquet(denoise.toStdString())) + ")";
    const QString tete = QString::fromUtf8("Modèle de défloutage") + taille + nb + ": ";
    // One failure is stored before the plan is made, so the first failure reported further down is
    // already number 2 of 3.
    QSettings().setValue(ServiceInstallation::cleEchecs(denoise), 1);
    QSettings().setValue(ServiceInstallation::cleMotif(denoise), QStringLiteral("coupure"));
    planifier({{kPaquetDebruitage, 0}, {QStringLiteral("upscale-realplksr.dtmodel"), 1000000}, {denoise, 84023553}});
    // The same plan shows three waiting texts by position: first is about to start, second has one
    // model before it, third has two.
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDebruitage),
              QString::fromUtf8("Modèle de débruitage") + nb + ": téléchargement automatique sur le point de commencer.")
        << "no size part when the size is unknown";
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleAgrandissement4x),
              QString::fromUtf8("Modèle d'agrandissement (1") + nb + "Mo)" + nb +
                  ": téléchargement automatique en attente, un modèle avant lui.");
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou),
              tete + QString::fromUtf8("téléchargement automatique en attente, 2 modèles avant lui."));
    EXPECT_EQ(fileTextes()->suivi(ai::kModeleDeflou).echecs, 1) << "read back from the settings";

    fileTextes()->marquerEnCours(denoise);
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou), tete + QString::fromUtf8("téléchargement…"));
    // A total of -1 means that the full size is not known, so the line gives only what has been
    // received.
    fileTextes()->releverProgression(denoise, ai::PhaseInstallation::Telechargement, 12345678, -1);
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou), QString::fromUtf8("Téléchargement") + nb + ": 12,3 Mo reçus");
    fileTextes()->releverProgression(denoise, ai::PhaseInstallation::Telechargement, 12345678, 84023553);
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou), QString::fromUtf8("Téléchargement") + nb + ": 12,3 Mo sur 84,0 Mo");
    // The counts 5 and 9 passed with this phase must not be shown as download progress: the
    // received count goes back to 0.
    fileTextes()->releverProgression(denoise, ai::PhaseInstallation::Verification, 5, 9);
    EXPECT_EQ(fileTextes()->suivi(ai::kModeleDeflou).recus, 0);
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou), tete + QString::fromUtf8("vérification de l'empreinte…"));
    fileTextes()->releverProgression(denoise, ai::PhaseInstallation::Installation, 0, 0);
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou), tete + QString::fromUtf8("installation…"));
    fileTextes()->terminerPaquet(denoise, false, false, QStringLiteral("la source répond 500"));
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou),
              tete + QString::fromUtf8("le téléchargement automatique a échoué (essai 2 sur 3), il reprendra au "
                                       "prochain lancement. Motif") +
                  nb + QString::fromUtf8(": la source répond 500"));
    // The package is marked as running again before its next failure, as a new attempt would do.
    // This failure is the third, and the text changes from an automatic retry to a request to
    // click.
    fileTextes()->marquerEnCours(denoise);
    fileTextes()->terminerPaquet(denoise, false, false, QStringLiteral("la source répond 500"));
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou),
              tete + QString::fromUtf8("le téléchargement automatique a échoué 3 fois. Motif") + nb +
                  QString::fromUtf8(": la source répond 500 Cliquez sur «") + nb + QString::fromUtf8("Réessayer") + nb +
                  QString::fromUtf8("»."));
    // Installation is reported by model id, while the calls above use the package key. Both must
    // lead to the same entry.
    fileTextes()->marquerInstalle(ai::kModeleDeflou);
    EXPECT_EQ(fileTextes()->ligneEtat(ai::kModeleDeflou), QString::fromUtf8("Modèle de défloutage installé."));
    // A model outside the plan and an id outside the catalogue both give an empty line rather than
    // an error.
    EXPECT_TRUE(fileTextes()->ligneEtat(ai::kModeleClipImage).isEmpty()) << "absent";
    EXPECT_TRUE(fileTextes()->ligneEtat(999).isEmpty());
}

TEST_F(TextesInstallation, TheTrackerFollowsTheQueueAndKeepsItsHandsOffAPanelsText) {
    QLabel label;
    QPushButton bouton;
    EXPECT_FALSE(fileTextes()->habiller(ai::kModeleDebruitage, &label, &bouton, {})) << "not planned";
    planifier({{kPaquetDebruitage, 108413592}});
    // With neither a label nor a button there is nothing to attach a tracker to, so binding is
    // refused even for a planned model.
    EXPECT_FALSE(fileTextes()->habiller(ai::kModeleDebruitage, nullptr, nullptr, {}));
    label.setText(QStringLiteral("texte du panneau"));
    // Hidden first, so that the check after binding proves the tracker shows the label itself.
    label.hide();
    ASSERT_TRUE(fileTextes()->habiller(ai::kModeleDebruitage, &label, &bouton, {}));
    EXPECT_EQ(label.findChildren<QObject*>(QStringLiteral("suiviInstallation")).size(), 1);
    EXPECT_EQ(label.text(), fileTextes()->ligneEtat(ai::kModeleDebruitage));
    EXPECT_FALSE(label.isHidden()) << "shown when bound";
    EXPECT_TRUE(bouton.isHidden()) << "the retry button only after three failures";
    // Binding the same label again must reuse its tracker. A second one would write to the label
    // and the button twice on each change.
    ASSERT_TRUE(fileTextes()->habiller(ai::kModeleDebruitage, &label, &bouton, {}));
    EXPECT_EQ(label.findChildren<QObject*>(QStringLiteral("suiviInstallation")).size(), 1) << "one per anchor";

    fileTextes()->marquerEnCours(kPaquetDebruitage);
    EXPECT_EQ(label.text(), fileTextes()->ligneEtat(ai::kModeleDebruitage));
    const QString duSuivi = label.text();
    // The tracker writes only while the label still holds the last text it wrote. Another text
    // means that the panel has taken the label over, so the progress report below must leave it
    // alone.
    label.setText(QStringLiteral("le panneau écrit"));
    fileTextes()->releverProgression(kPaquetDebruitage, ai::PhaseInstallation::Telechargement, 2000000, 108413592);
    EXPECT_EQ(label.text(), QStringLiteral("le panneau écrit")) << "hands off";
    // Putting back the tracker's last text, even though the queue has moved on since, is enough
    // for it to follow again from the next change.
    label.setText(duSuivi);  // the texts agree again
    // Failures 1 and 2 keep the button hidden and failure 3 shows it. Each pass ends by marking
    // the package as running, so the next failure follows a new attempt.
    for (int echec = 1; echec <= 3; ++echec) {
        fileTextes()->terminerPaquet(kPaquetDebruitage, false, false, QStringLiteral("coupure"));
        EXPECT_EQ(label.text(), fileTextes()->ligneEtat(ai::kModeleDebruitage));
        EXPECT_EQ(bouton.isHidden(), echec < 3) << echec;
        fileTextes()->marquerEnCours(kPaquetDebruitage);
    }
    EXPECT_EQ(bouton.text(), QString::fromUtf8("Réessayer"));
    // The tooltip carries the reason for the last failure, and the accessible description must
    // repeat it for screen readers.
    EXPECT_EQ(bouton.toolTip(),
              QString::fromUtf8("Relance le téléchargement là où il s'est arrêté. Dernier motif") + nb + ": coupure");
    EXPECT_EQ(bouton.accessibleDescription(), bouton.toolTip());
    EXPECT_TRUE(bouton.isEnabled());

    // Installed without a reaction: the tracker's line cleared, the button hidden.
    const QString derniere = label.text();
    // No reaction was given, so the tracker tidies up itself. It may clear the label because the
    // text there is still its own.
    fileTextes()->marquerInstalle(ai::kModeleDebruitage);
    EXPECT_TRUE(label.text().isEmpty()) << derniere.toStdString();
    EXPECT_TRUE(bouton.isHidden());
}

TEST_F(TextesInstallation, AnInstalledModelRunsTheReactionAndLeavesAnOtherTextAlone) {
    QLabel avecReaction, sansReaction;
    int reactions = 0;
    planifier({{kPaquetDebruitage, 108413592}, {QStringLiteral("upscale-realplksr.dtmodel"), 54935127}});
    // The reaction captures a local counter by reference, so it must not run after this test has
    // returned.
    ASSERT_TRUE(fileTextes()->habiller(ai::kModeleDebruitage, &avecReaction, nullptr, [&] { ++reactions; }));
    // An empty reaction in a second binding does not replace the first, so a panel can bind again
    // without passing it.
    ASSERT_TRUE(fileTextes()->habiller(ai::kModeleDebruitage, &avecReaction, nullptr, {})) << "keeps the reaction";
    ASSERT_TRUE(fileTextes()->habiller(ai::kModeleAgrandissement2x, &sansReaction, nullptr, {}));
    sansReaction.setText(QStringLiteral("écrit par le panneau"));
    // This label has no reaction, but its text is no longer the tracker's, so it is not cleared.
    // The other model's reaction must not run either: the count stays at 0.
    fileTextes()->marquerInstalle(ai::kModeleAgrandissement2x);
    EXPECT_EQ(sansReaction.text(), QStringLiteral("écrit par le panneau"));
    EXPECT_EQ(reactions, 0);
    const QString ligne = avecReaction.text();
    // The count is checked straight after this call, without an event loop, so the reaction has to
    // run before the call returns.
    fileTextes()->marquerInstalle(ai::kModeleDebruitage);
    EXPECT_EQ(reactions, 1);
    EXPECT_EQ(avecReaction.text(), ligne) << "a reaction does the rest";
    // Once installed, a model has nothing left to follow, and binding answers false as it does for
    // one that was never planned.
    EXPECT_FALSE(fileTextes()->habiller(ai::kModeleDebruitage, &avecReaction, nullptr, {})) << "installed";
}

// They run every 500 ms per panel.
TEST_F(TextesInstallation, TheStatusLineAndATrackerRefreshAreCheap) {
    QLabel label;
    planifier({{kPaquetDebruitage, 108413592}});
    // The package is put in mid-download so that the timed line includes formatted sizes, not just
    // a fixed text.
    fileTextes()->marquerEnCours(kPaquetDebruitage);
    fileTextes()->releverProgression(kPaquetDebruitage, ai::PhaseInstallation::Telechargement, 2000000, 108413592);
    ASSERT_TRUE(fileTextes()->habiller(ai::kModeleDebruitage, &label, nullptr, {}));
    constexpr int n = 20000;
    QElapsedTimer t;
    t.start();
    // Adding up the lengths uses each result, so the calls can't be dropped as useless, and the
    // sum proves that the lines were not empty.
    qint64 longueur = 0;
    for (int i = 0; i < n; ++i) longueur += fileTextes()->ligneEtat(ai::kModeleDebruitage).size();
    // Nanoseconds per call divided by 1000 give microseconds: 20000 calls in 100 ms would be 5 µs
    // each.
    const double ligne = double(t.nsecsElapsed()) / n / 1000.0;
    t.restart();
    // Emitting the signal directly runs the tracker's refresh without changing the queue, so this
    // times a refresh whose text stays the same.
    for (int i = 0; i < n; ++i) emit fileTextes()->avancement();
    const double rafraichissement = double(t.nsecsElapsed()) / n / 1000.0;
    std::printf("[figure] ligneEtat %.2f us, tracker refresh %.2f us\n", ligne, rafraichissement);
    EXPECT_GT(longueur, 0);
    // At one call every 500 ms, 20 µs is 0.004 % of the time.
    EXPECT_LE(ligne, 20.0);
    EXPECT_LE(rafraichissement, 20.0);
}

}  // namespace
}  // namespace vantorel
