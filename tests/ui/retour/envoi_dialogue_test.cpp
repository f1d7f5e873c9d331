// The render-feedback dialog offscreen, against the loopback server.

#include "engine/model/develop_json.h"
#include "retour/envoi_client.h"
#include "tests/retour/serveur_retour.h"
#include "ui/retour/envoi_dialogue.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/attente_gtest.h"

#include <unistd.h>

using vantorel::EnvoiArdelune;
using vantorel::EnvoiArdeluneClient;
using vantorel::EnvoiArdeluneDialog;

namespace {

// The first call builds the single QApplication and later calls return the same one. It is never
// deleted, so it outlives the widgets of all the tests. QApplication keeps a reference to argc and
// uses argv throughout its life, which is why both are static here.
QApplication& application() {
    static QApplication* app = [] {
        // Set before the constructor, because QApplication loads its platform plugin while it is
        // being built; set later, it would have no effect.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 2;
        static char arg0[] = "vt_ui_retour_tests";
        static char arg1[] = "--selftest";
        static char* argv[] = {arg0, arg1, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString u8(const char* t) { return QString::fromUtf8(t); }

// Looks a child up by type and object name together, so a widget with the right name but another
// class also gives null. EXPECT_NE only records the failure, with the name looked for, and the
// null pointer still goes back to the caller.
template <class T>
T* enfant(QWidget& d, const char* nom) {
    T* w = d.findChild<T*>(QString::fromLatin1(nom));
    EXPECT_NE(w, nullptr) << nom;
    return w;
}

QString etat(QWidget& d) { return enfant<QLabel>(d, "etat")->text(); }

}  // namespace

class EnvoiDialogueTest : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    // The name is fixed, so a second call in the same test truncates and rewrites the first file.
    // The QFile closes on return, which flushes the bytes and makes the size on disk equal to
    // taille before a dialog reads it.
    QString fichier(qint64 taille) {
        const QString chemin = dossier.filePath(QStringLiteral("DSCF0001.RAF"));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(taille, 'r'));
        return chemin;
    }
    // A request with the default develop settings, so the count of changed settings starts from 0.
    // Each call writes the photo again through fichier().
    EnvoiArdelune demande(qint64 taille = 10000) {
        EnvoiArdelune e;
        e.cheminFichier = fichier(taille);
        e.reglages = QString::fromStdString(vantorel::engine::toJson(vantorel::engine::DevelopParams{}));
        e.boitierMarque = QStringLiteral("Fujifilm");
        e.boitierModele = QStringLiteral("X-T5");
        e.versionRendu = 3;
        e.versionApplication = QStringLiteral("1.0.16");
        return e;
    }
    // Consent, then Envoyer.
    void envoyer(EnvoiArdeluneDialog& d) {
        // The box comes first: the button stays disabled without consent, and click() on a
        // disabled button does nothing.
        enfant<QCheckBox>(d, "consentement")->setChecked(true);
        enfant<QPushButton>(d, "envoyer")->click();
    }
    // GoogleTest builds a new fixture object for each test, so each test has its own folder,
    // removed with its contents at the end.
    QTemporaryDir dossier;
};

// Compares the two constructors. Without a server address the dialog shows the "envoiNonOuvert"
// label and consent does not enable sending; with an address the label is absent and consent is
// the one thing still needed.
TEST_F(EnvoiDialogueTest, SummaryAndPlaceholderAddress) {
    EnvoiArdeluneDialog d(demande(10240), nullptr);
    EXPECT_EQ(d.windowTitle(), u8("Envoyer cette photo à Ardelune"));
    EXPECT_EQ(enfant<QLabel>(d, "resumeFichier")->text(), QStringLiteral("DSCF0001.RAF"));
    // 10240 / 1024 = 10, so the unit counts 1024 bytes. The gap before "Ko" is a no-break space,
    // and an ordinary space would fail the comparison.
    EXPECT_EQ(enfant<QLabel>(d, "resumeTaille")->text(), u8("10\u00a0Ko"));
    EXPECT_EQ(enfant<QLabel>(d, "resumeBoitier")->text(), QStringLiteral("Fujifilm X-T5"));
    EXPECT_EQ(enfant<QLabel>(d, "resumeRendu")->text(), QStringLiteral("3"));
    EXPECT_EQ(enfant<QLabel>(d, "resumeReglages")->text(), QStringLiteral("0"));
    ASSERT_NE(d.findChild<QLabel*>(QStringLiteral("envoiNonOuvert")), nullptr);
    enfant<QCheckBox>(d, "consentement")->setChecked(true);
    EXPECT_FALSE(enfant<QPushButton>(d, "envoyer")->isEnabled());

    ServeurRetour serveur(script(4096));
    EnvoiArdeluneDialog ouvert(demande(), serveur.adresse(), nullptr);
    EXPECT_EQ(ouvert.findChild<QLabel*>(QStringLiteral("envoiNonOuvert")), nullptr);
    EXPECT_FALSE(enfant<QPushButton>(ouvert, "envoyer")->isEnabled());
    enfant<QCheckBox>(ouvert, "consentement")->setChecked(true);
    EXPECT_TRUE(enfant<QPushButton>(ouvert, "envoyer")->isEnabled());
}

TEST_F(EnvoiDialogueTest, ChangedSettingsAreCounted) {
    const QJsonObject defaut =
        QJsonDocument::fromJson(QByteArray::fromStdString(vantorel::engine::toJson(vantorel::engine::DevelopParams{})))
            .object();
    const auto texte = [](const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson()); };
    // One value inside a group, with the versions that do not count.
    QJsonObject un = defaut;
    // QJsonObject hands out nested groups by value, so a group is copied, changed and then
    // inserted back; editing the copy alone would leave the parent as it was.
    QJsonObject calibration = defaut.value(QStringLiteral("calibration")).toObject();
    // Makes sure that the insert below replaces a known setting. If the key were renamed in the
    // model, the case would otherwise test an added key instead of a changed one.
    ASSERT_TRUE(calibration.contains(QStringLiteral("blueHue")));
    calibration.insert(QStringLiteral("blueHue"), 12.5);
    un.insert(QStringLiteral("calibration"), calibration);
    un.insert(QStringLiteral("renderVersion"), 99);
    un.insert(QStringLiteral("v"), 99);
    // An array counts once, however many of its values changed.
    QJsonObject tableau = defaut;
    QJsonObject bw = defaut.value(QStringLiteral("bw")).toObject();
    ASSERT_TRUE(bw.value(QStringLiteral("mix")).isArray());
    bw.insert(QStringLiteral("mix"), QJsonArray{1, 2, 3, 4, 5, 6, 7, 8});
    tableau.insert(QStringLiteral("bw"), bw);
    QJsonObject groupe = defaut;
    // Expected count 3: "a" gives 1, the array "b" gives 1 whatever its length, and "c" is
    // entered, where "d" gives 1 and the empty object "e" gives 0.
    groupe.insert(QStringLiteral("groupeInconnu"),
                  QJsonObject{{"a", 1}, {"b", QJsonArray{1, 2}}, {"c", QJsonObject{{"d", 2}, {"e", QJsonObject{}}}}});
    struct Cas {
        const char* nom;
        QString texte;
        int attendu;
    } cas[] = {
        {"defaults", texte(defaut), 0},
        {"not an object", QStringLiteral("[1, 2]"), 0},
        {"not JSON", QStringLiteral("{abc"), 0},
        {"one value, versions left out", texte(un), 1},
        {"an array", texte(tableau), 1},
        {"a group the defaults lack", texte(groupe), 3},
    };
    // Text that cannot be read as a JSON object counts as 0 changes, the same result as untouched
    // defaults.
    for (const Cas& c : cas) EXPECT_EQ(EnvoiArdeluneDialog::compterReglagesModifies(c.texte), c.attendu) << c.nom;
}

TEST_F(EnvoiDialogueTest, ClickingTheConsentTextTogglesTheBoxUntilSendingStarts) {
    // The delayed answer to "morceau" keeps the upload running while the last checks look at the
    // locked box.
    ServeurRetour serveur(script(4096, {regle("morceau", {{"delai", 5}, {"statut", 200}})}));
    EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
    d.show();
    auto* caseC = enfant<QCheckBox>(d, "consentement");
    auto* texte = enfant<QLabel>(d, "texteConsentement");
    EXPECT_EQ(texte->text(), EnvoiArdeluneDialog::texteConsentement());
    EXPECT_EQ(caseC->accessibleName(), EnvoiArdeluneDialog::texteConsentement());
    QTest::mouseClick(texte, Qt::LeftButton);
    EXPECT_TRUE(caseC->isChecked());
    QTest::mouseClick(texte, Qt::LeftButton);
    EXPECT_FALSE(caseC->isChecked());
    // The two clicks above left the box unticked; envoyer() ticks it again, and starting the
    // upload then disables it.
    envoyer(d);
    EXPECT_FALSE(caseC->isEnabled());
    // The label is a widget of its own and still receives the click, so the locked state has to be
    // respected by the label's handling too, not just by the box.
    QTest::mouseClick(texte, Qt::LeftButton);
    EXPECT_TRUE(caseC->isChecked());
    d.reject();
}

TEST_F(EnvoiDialogueTest, EmailAddressesAreChecked) {
    struct Cas {
        const char* saisie;
        bool accepte;
        const char* envoye;
    } cas[] = {
        {"moi@exemple", false, ""},
        {"moi @exemple.fr", false, ""},
        {"moi@exe mple.fr", false, ""},
        {"  moi@exemple.fr  ", true, "moi@exemple.fr"},
        {"", true, ""},
    };
    // Each case has a new server and a new dialog, so the list of requests holds nothing from the
    // case before.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.saisie);
        ServeurRetour serveur(script(4096));
        EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
        auto* client = d.findChild<EnvoiArdeluneClient*>();
        enfant<QLineEdit>(d, "email")->setText(QString::fromUtf8(c.saisie));
        envoyer(d);
        // A refused address is reported within the click itself, before any request leaves, so
        // there is nothing to wait for.
        if (!c.accepte) {
            EXPECT_EQ(etat(d), u8("Cette adresse e-mail ne semble pas valide."));
            EXPECT_FALSE(client->enCours());
            EXPECT_TRUE(serveur.requetes().isEmpty());
            continue;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!enfant<QLineEdit>(d, "jeton")->text().isEmpty(), 20000);
        ASSERT_FALSE(serveur.requetes().isEmpty());
        // The surrounding spaces are removed before sending. For the empty address, a request
        // without the "email" key would pass as well, because a missing value also reads as an
        // empty string.
        EXPECT_EQ(serveur.requetes().first().value(QStringLiteral("email")).toString(), QString::fromUtf8(c.envoye));
    }
}

// QString counts UTF-16 units and the emoji takes two. After 3999 letters it fills units 4000 and
// 4001, so the cut would fall inside it and the whole pair is dropped, leaving 3999 units. After
// 3998 letters it ends exactly at 4000 and stays, while "zz" goes.
TEST_F(EnvoiDialogueTest, CommentsAreCutAt4000UnitsWithoutSplittingAPair) {
    const QString emoji = QString::fromUtf8("\U0001F600");
    struct Cas {
        const char* nom;
        QString saisie;
        QString envoye;
    } cas[] = {
        {"5000 characters", QString(5000, QLatin1Char('x')), QString(4000, QLatin1Char('x'))},
        {"pair across the cut", QString(3999, QLatin1Char('y')) + emoji + QStringLiteral("zz"), QString(3999, QLatin1Char('y'))},
        {"pair before the cut", QString(3998, QLatin1Char('w')) + emoji + QStringLiteral("zz"), QString(3998, QLatin1Char('w')) + emoji},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ServeurRetour serveur(script(4096));
        EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
        enfant<QPlainTextEdit>(d, "commentaire")->setPlainText(c.saisie);
        envoyer(d);
        QTRY_VERIFY_WITH_TIMEOUT(!enfant<QLineEdit>(d, "jeton")->text().isEmpty(), 20000);
        const QString recu = serveur.requetes().first().value(QStringLiteral("commentaire")).toString();
        EXPECT_EQ(recu, c.envoye);
        // U+FFFD is what a lone half of a pair becomes when converted to UTF-8, so finding it
        // would mean that the cut had split one.
        EXPECT_FALSE(recu.contains(QChar(0xFFFD)));
    }
}

TEST_F(EnvoiDialogueTest, ReceiptWithTheNumberAndTheBarHiddenAtOnce) {
    ServeurRetour serveur(script(4096));
    EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
    // isVisible() is false for every child of a dialog that is not shown, so the visibility checks
    // below depend on this call.
    d.show();
    envoyer(d);
    EXPECT_TRUE(enfant<QPushButton>(d, "annulerEnvoi")->isVisible());
    EXPECT_FALSE(enfant<QPushButton>(d, "fermer")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!enfant<QLineEdit>(d, "jeton")->text().isEmpty(), 20000);
    // Under --selftest the bar goes at once, no fade.
    EXPECT_FALSE(enfant<QProgressBar>(d, "progression")->isVisible());
    EXPECT_EQ(enfant<QProgressBar>(d, "progression")->graphicsEffect(), nullptr);
    EXPECT_EQ(enfant<QLineEdit>(d, "jeton")->text().size(), 32);
    EXPECT_TRUE(enfant<QLabel>(d, "accuse")->text().startsWith(u8("Merci, Ardelune a bien reçu cette photo")));
    EXPECT_FALSE(enfant<QPushButton>(d, "envoyer")->isVisible());
    EXPECT_TRUE(enfant<QPushButton>(d, "fermer")->isEnabled());
    enfant<QPushButton>(d, "fermer")->click();
    // After a completed upload, closing counts as accepting the dialog, unlike Escape during an
    // upload, which gives Rejected.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(EnvoiDialogueTest, ProgressOfAThreeGigabyteFileReachesOneThousand) {
    const QString chemin = dossier.filePath(QStringLiteral("grand.dng"));
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Extends the file to 3 × 2^30 = 3221225472 bytes without writing any data. The conversion
        // to qint64 comes before the shift, since the result does not fit in a 32-bit int.
        ASSERT_EQ(::ftruncate(f.handle(), qint64(3) << 30), 0);
    }
    ServeurRetour serveur(script(1 << 20));
    EnvoiArdelune e = demande();
    // demande() has already written its small file; only the path is replaced, so the size comes
    // from the large one.
    e.cheminFichier = chemin;
    EnvoiArdeluneDialog d(e, serveur.adresse(), nullptr);
    auto* client = d.findChild<EnvoiArdeluneClient*>();
    auto* barre = enfant<QProgressBar>(d, "progression");
    const qint64 taille = QFileInfo(chemin).size();
    // The bar runs to 1000 and not to the byte count, which is above the int range of
    // QProgressBar. Half the file gives 500; one byte short gives 999, so the value is rounded
    // down and 1000 is reached only at the full size.
    for (const auto& [envoyes, attendu] : {std::pair<qint64, int>{taille / 2, 500}, {taille - 1, 999}, {taille, 1000}}) {
        // The client's signal is emitted by hand, so the display is tested without sending three
        // gigabytes.
        emit client->progression(envoyes, taille);
        EXPECT_EQ(barre->value(), attendu) << envoyes;
    }
    // The last emission had both values equal to the size: 3221225472 / 1048576 = 3072,0. The
    // thousands separator is a narrow no-break space and the other gaps are no-break spaces.
    EXPECT_EQ(etat(d), u8("Envoi\u00a0: 3\u202f072,0\u00a0Mo sur 3\u202f072,0\u00a0Mo"));
}

TEST_F(EnvoiDialogueTest, ProgressAfterCancelIsIgnored) {
    ServeurRetour serveur(script(4096, {regle("morceau", {{"delai", 5}, {"statut", 200}})}));
    EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
    d.show();
    auto* client = d.findChild<EnvoiArdeluneClient*>();
    envoyer(d);
    enfant<QPushButton>(d, "annulerEnvoi")->click();
    EXPECT_EQ(etat(d), u8("Annulation en cours…"));
    EXPECT_FALSE(enfant<QPushButton>(d, "annulerEnvoi")->isEnabled());
    // These stand for signals that arrive after the click on cancel; neither may replace the
    // cancelling message.
    emit client->progression(5000, 10000);
    emit client->etape(QStringLiteral("Envoi"));
    EXPECT_EQ(etat(d), u8("Annulation en cours…"));
    // The cancellation ends through the event loop. Only then does the message change and the
    // consent box unlock, which allows another attempt.
    QTRY_VERIFY_WITH_TIMEOUT(!client->enCours(), 20000);
    EXPECT_NE(etat(d), u8("Annulation en cours…"));
    EXPECT_TRUE(enfant<QCheckBox>(d, "consentement")->isEnabled());
}

TEST_F(EnvoiDialogueTest, LateCancellationShowsTheReceipt) {
    // The rule holds back the answer to the first "terminer" until after the server has processed
    // it, which opens the interval in which a cancellation comes too late.
    ServeurRetour serveur(script(4096, {regle("terminer", {{"numeros", QJsonArray{1}}, {"delai", 1},
                                                           {"apres_traitement", true}, {"statut", 200}})}));
    EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
    d.show();
    auto* client = d.findChild<EnvoiArdeluneClient*>();
    envoyer(d);
    // Cancelled once the server has kept the file and holds its answer.
    QTRY_VERIFY_WITH_TIMEOUT(serveur.retenues().contains(QStringLiteral("terminer")), 20000);
    enfant<QPushButton>(d, "annulerEnvoi")->click();
    // The token field alone is not enough to wait for: the client must also have finished before
    // the final message is compared.
    QTRY_VERIFY_WITH_TIMEOUT(!enfant<QLineEdit>(d, "jeton")->text().isEmpty() && !client->enCours(), 20000);
    EXPECT_EQ(etat(d), u8("L'annulation est arrivée après la fin de l'envoi\u00a0: Ardelune a reçu et conservé le fichier."));
    EXPECT_TRUE(enfant<QLabel>(d, "accuse")->isVisible());
}

TEST_F(EnvoiDialogueTest, EscapeCancelsAnUpload) {
    ServeurRetour serveur(script(4096, {regle("morceau", {{"delai", 5}, {"statut", 200}})}));
    EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
    d.show();
    auto* client = d.findChild<EnvoiArdeluneClient*>();
    bool annule = false;
    QObject::connect(client, &EnvoiArdeluneClient::annule, &d, [&] { annule = true; });
    envoyer(d);
    // Without a running upload, Escape would just close the dialog and the test would no longer
    // cover the cancellation.
    ASSERT_TRUE(client->enCours());
    QTest::keyClick(&d, Qt::Key_Escape);
    // The dialog is rejected at once, while the client reports its cancellation later, so the
    // dialog object must stay alive during the wait below.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    QTRY_VERIFY_WITH_TIMEOUT(annule, 20000);
}

TEST_F(EnvoiDialogueTest, FailureOffersTheResume) {
    // The 503 answers are limited to numbers 2, 3 and 4, which leaves the resumed upload free to
    // succeed.
    ServeurRetour serveur(script(4096, {regle("morceau", {{"numeros", QJsonArray{2, 3, 4}}, {"statut", 503}})}));
    EnvoiArdeluneDialog d(demande(), serveur.adresse(), nullptr);
    d.show();
    auto* client = d.findChild<EnvoiArdeluneClient*>();
    envoyer(d);
    QTRY_VERIFY_WITH_TIMEOUT(!client->enCours() && enfant<QPushButton>(d, "reprendre")->isVisible(), 20000);
    EXPECT_TRUE(etat(d).endsWith(u8(" L'envoi peut reprendre là où il s'est arrêté.")));
    EXPECT_TRUE(enfant<QLabel>(d, "accuse")->isVisible());
    // The token is already shown after a failure, and it is the one the client holds.
    EXPECT_EQ(enfant<QLineEdit>(d, "jeton")->text(), client->jeton());
    EXPECT_FALSE(enfant<QPushButton>(d, "envoyer")->isVisible());
    enfant<QPushButton>(d, "reprendre")->click();
    // The token field has been filled since the failure, so waiting on it would end at once; the
    // thanks in the receipt text is what marks the completed upload.
    QTRY_VERIFY_WITH_TIMEOUT(!client->enCours() && enfant<QLabel>(d, "accuse")->text().startsWith(u8("Merci")), 20000);
}
