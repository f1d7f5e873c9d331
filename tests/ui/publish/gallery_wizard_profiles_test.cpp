// The gallery wizard's destinations: the list, the profile editor and its
// passwords in a private Secret Service, removal, and the connection test.

#include "tests/ui/publish/trousseau_prive.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include "tests/support/attente_gtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "platform/trousseau.h"
#include "tests/ui/publish/publier_test_support.h"
#include "ui/publish/gallery_wizard.h"

using namespace vantorel;

namespace {

// Acts on the next modal window whose title is `titre`, from the event loop
// that the modal runs; closes any other modal that shows first (and fails).
class Modal {
public:
    // The object has to exist before the call that opens the dialog, since that call blocks in its
    // own event loop until something closes the dialog. The ten seconds run from here, not from
    // the moment the dialog appears. The slot holds `this`, but the timer is a member, so the
    // connection ends with the object.
    Modal(const QString& titre, std::function<void(QWidget*)> action) : titre_(titre), action_(std::move(action)) {
        limite_ = QDeadlineTimer(10000);
        sonde_.setInterval(5);
        QObject::connect(&sonde_, &QTimer::timeout, [this] { sonder(); });
        sonde_.start();
    }
    bool vu() const { return vu_; }
    QString texte() const { return texte_; }

private:
    // A modal with another title is left alone until the deadline passes. Then the probe stops and
    // rejects whichever modal is active, so that the blocked call can return; vu() stays false and
    // the test's check on it fails.
    void sonder() {
        QWidget* w = QApplication::activeModalWidget();
        if (limite_.hasExpired()) {
            sonde_.stop();
            if (w) static_cast<QDialog*>(w)->reject();
            return;
        }
        if (!w || w->windowTitle() != titre_) return;
        // Stopped before the action, so that the action runs once per object; a second dialog with
        // the same title needs a second Modal.
        sonde_.stop();
        vu_ = true;
        // Copied before the action, which usually closes the box. Dialogs other than message boxes
        // leave the text empty.
        if (auto* m = qobject_cast<QMessageBox*>(w)) texte_ = m->text();
        action_(w);
    }
    QString titre_;
    std::function<void(QWidget*)> action_;
    QTimer sonde_;
    QDeadlineTimer limite_;
    bool vu_ = false;
    QString texte_;
};

// The ASSERT leaves this helper but not the test that called it: the failure is recorded and the
// remaining fields are still filled.
void remplir(QWidget* editeur, const char* nom, const QString& texte) {
    auto* e = editeur->findChild<QLineEdit*>(QLatin1String(nom));
    ASSERT_TRUE(e) << nom;
    e->setText(texte);
}

// The button is found by its visible label and clicked, so the editor's own checks run as they
// would for a user; accepting the dialog directly would pass them by.
void enregistrer(QWidget* editeur) {
    for (QPushButton* b : editeur->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Enregistrer")) return b->click();
    ADD_FAILURE() << "no Enregistrer button";
}

void ok(QWidget* w) { static_cast<QDialog*>(w)->accept(); }

// Gives each test empty settings, a temporary HOME and a keyring of its own. The wizard is driven
// through its real dialogs: a Modal is set up first, then a blocking call such as editProfile()
// opens the dialog that the Modal answers.
class WizardProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        arl_publier::application();
        QSettings().clear();
        ASSERT_TRUE(maison.isValid());
        ancienneMaison = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(maison.path()));
        QString pourquoi;
        // HOME is already redirected when the keyring starts. Without a usable Secret Service the
        // test is skipped, not failed; googletest still calls TearDown after a skip, so HOME is
        // put back in that case too.
        if (!trousseau.demarrer(&pourquoi)) GTEST_SKIP() << pourquoi.toStdString();
    }
    void TearDown() override {
        qputenv("HOME", ancienneMaison);
        QSettings().clear();
        // One test stops the keyring itself before this call, and a skipped one may not have
        // started it, so arreter() has to accept both states.
        trousseau.arreter();
    }
    // Syncs first so that pending values are on disk, then returns the raw bytes. Searching them
    // finds a password under whatever key it was written, which a lookup by key would not. A file
    // that cannot be opened reads as empty.
    static QByteArray fichierReglages() {
        QSettings s;
        s.sync();
        QFile f(s.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList elements(const QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    // Creates a profile through the editor; returns its id.
    QString creer(GalleryWizard& w, const QString& nom, const QString& motDePasse, bool memoriser = true) {
        // The name goes in with two blanks before it and one after, so a caller that compares the
        // saved name also checks the trimming. The lambda refers to the arguments, which is sound
        // because `m` lives until this function returns.
        Modal m(QStringLiteral("Nouveau profil de publication"), [&](QWidget* e) {
            remplir(e, "profilNom", QStringLiteral("  ") + nom + QStringLiteral(" "));
            remplir(e, "profilServeur", QStringLiteral("127.0.0.1"));
            remplir(e, "profilUtilisateur", QStringLiteral("marie"));
            remplir(e, "profilMotDePasse", motDePasse);
            e->findChild<QCheckBox*>(QStringLiteral("profilMemoriser"))->setChecked(memoriser);
            enregistrer(e);
        });
        w.editProfile(true);
        EXPECT_TRUE(m.vu());
        // Relies on the wizard making a newly created profile the current destination.
        return w.currentProfile().id;
    }

    // Members are destroyed in reverse order, so the keyring object goes before the folder that
    // served as its HOME.
    QTemporaryDir maison;
    QByteArray ancienneMaison;
    arl_publier::TrousseauPrive trousseau;
};

TEST_F(WizardProfilesTest, DestinationListOffersWritableDriveFoldersThenProfiles) {
    QDir m(maison.path());
    ASSERT_TRUE(m.mkpath(QStringLiteral("Google Drive")));
    ASSERT_TRUE(m.mkpath(QStringLiteral("Library/CloudStorage/GoogleDrive-marie@exemple.fr/My Drive")));
    // This account folder holds no "My Drive", so the list expected below has no entry for it.
    ASSERT_TRUE(m.mkpath(QStringLiteral("Library/CloudStorage/GoogleDrive-vide@exemple.fr/Autre")));
    PublishProfile a;
    a.id = QStringLiteral("aaaa1111");
    a.name = QStringLiteral("Serveur A");
    PublishProfile b;
    b.id = QStringLiteral("bbbb2222");
    b.name = QStringLiteral("Serveur B");
    // Protocol 1 is shown as SFTP; the first profile keeps the default and is shown as FTPS.
    b.protocol = 1;
    gallery_profiles::save({a, b});
    // Written before the wizard is built, because the constructor picks the starting destination:
    // the second profile is current at once, without a selection by the test.
    QSettings().setValue(QStringLiteral("gallery/lastProfile"), QStringLiteral("bbbb2222"));

    GalleryWizard w(12, nullptr, nullptr, -1);
    auto* dest = w.findChild<QComboBox*>(QStringLiteral("galerieDestination"));
    ASSERT_TRUE(dest);
    // The order matters beyond looks, as the cases below address entries by index: 0 is the local
    // folder, 1 and 2 the drive folders, 3 and 4 the saved profiles.
    EXPECT_EQ(elements(dest), (QStringList{QStringLiteral("Dossier local seulement (dépôt manuel)"),
                                           QStringLiteral("Google Drive, marie@exemple.fr"),
                                           QStringLiteral("Google Drive, Google Drive"),
                                           QStringLiteral("Serveur A (FTPS)"), QStringLiteral("Serveur B (SFTP)")}));
    EXPECT_EQ(dest->itemData(2).toString(), QStringLiteral("drive:") + m.absoluteFilePath(QStringLiteral("Google Drive")));
    EXPECT_EQ(w.currentProfile().id, QStringLiteral("bbbb2222"));
    EXPECT_FALSE(w.localOnly());
    auto* tester = w.findChild<QPushButton*>(QStringLiteral("galerieTesterConnexion"));
    auto* modifier = w.findChild<QPushButton*>(QStringLiteral("galerieModifierProfil"));
    EXPECT_TRUE(tester->isEnabled());
    EXPECT_TRUE(modifier->isEnabled());

    // A drive folder counts as local: index 1 gives localOnly() true together with a base folder,
    // index 0 gives true with an empty one. Index 3 is a server, so it has a profile id, and the
    // test and edit buttons become usable.
    struct Cas {
        int index;
        bool local;
        QString drive;
    } cas[] = {{0, true, QString()},
               {1, true, m.absoluteFilePath(QStringLiteral("Library/CloudStorage/GoogleDrive-marie@exemple.fr/My Drive"))},
               {3, false, QString()}};
    for (const Cas& c : cas) {
        dest->setCurrentIndex(c.index);
        EXPECT_EQ(w.localOnly(), c.local) << c.index;
        EXPECT_EQ(w.driveBaseDir(), c.drive) << c.index;
        EXPECT_EQ(tester->isEnabled(), !c.local) << c.index;
        EXPECT_EQ(modifier->isEnabled(), !c.local) << c.index;
        EXPECT_EQ(w.currentProfile().id.isEmpty(), c.local) << c.index;
    }
}

TEST_F(WizardProfilesTest, EditorKeepsPasswordsInTheKeyringOnly) {
    GalleryWizard w(12, nullptr, nullptr, -1);
    const QString id = creer(w, QStringLiteral("Mon hébergeur"), QStringLiteral("p4ss"));
    // Ids are eight lowercase hexadecimal digits. The id names the keyring entry as well, so it
    // must survive later edits of the profile.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(w.currentProfile().name, QStringLiteral("Mon hébergeur"));  // trimmed
    {
        QSettings s;
        EXPECT_EQ(s.value(QStringLiteral("gallery/profiles/size")).toInt(), 1);
        // The group is closed inside the lambda; left open, it would prefix later lookups through
        // `s`. Arrays in QSettings count from 1, hence "profiles/1" for the first profile.
        const QStringList cles = [&] {
            s.beginGroup(QStringLiteral("gallery/profiles/1"));
            QStringList k = s.childKeys();
            s.endGroup();
            return k;
        }();
        // Pins the number of stored keys, so a value newly written with the profile, a password
        // included, fails here even under an unexpected name.
        EXPECT_EQ(cles.size(), 11) << cles.join(QLatin1Char(',')).toStdString();
    }
    EXPECT_FALSE(fichierReglages().contains("p4ss"));
    const QString service = gallery_profiles::keychainService();
    EXPECT_EQ(arl_publier::TrousseauPrive::secretTool(service, id), QStringLiteral("p4ss"));

    // An empty field with the box ticked keeps the password; the id stays.
    Modal garde(QStringLiteral("Modifier le profil"), [](QWidget* e) {
        remplir(e, "profilServeur", QStringLiteral("ftp.exemple.fr"));
        enregistrer(e);
    });
    w.editProfile(false);
    ASSERT_TRUE(garde.vu());
    EXPECT_EQ(w.currentProfile().id, id);
    EXPECT_EQ(w.currentProfile().host, QStringLiteral("ftp.exemple.fr"));
    EXPECT_EQ(arl_publier::TrousseauPrive::secretTool(service, id), QStringLiteral("p4ss"));

    // Clearing the box removes it, even with an empty field.
    Modal oublie(QStringLiteral("Modifier le profil"), [](QWidget* e) {
        // The password field is left untouched here too, so the box alone decides between keeping
        // and removing.
        e->findChild<QCheckBox*>(QStringLiteral("profilMemoriser"))->setChecked(false);
        enregistrer(e);
    });
    w.editProfile(false);
    ASSERT_TRUE(oublie.vu());
    EXPECT_FALSE(keychain::load(service, id, nullptr));
    EXPECT_FALSE(w.currentProfile().rememberPassword);

    // Removal after confirmation clears the settings and the keyring.
    ASSERT_TRUE(keychain::save(service, id, QStringLiteral("p4ss"), nullptr));
    // The edit before this had already emptied the keyring entry, so it was saved again by hand;
    // otherwise the final check on the keyring would pass without the removal having done
    // anything. First a refusal: the profile must still be there.
    Modal annule(QStringLiteral("Supprimer le profil"), [](QWidget* q) { static_cast<QDialog*>(q)->reject(); });
    w.removeProfile();
    ASSERT_TRUE(annule.vu());
    EXPECT_EQ(gallery_profiles::load().size(), 1);
    Modal supprime(QStringLiteral("Supprimer le profil"), [](QWidget* q) {
        // Confirmed through the button itself, because QMessageBox remembers which button was
        // clicked; accept() would close the box without one.
        auto* m = static_cast<QMessageBox*>(q);
        for (QAbstractButton* b : m->buttons())
            if (b->text() == QStringLiteral("Supprimer")) return b->click();
    });
    w.removeProfile();
    ASSERT_TRUE(supprime.vu());
    EXPECT_EQ(supprime.texte(), QStringLiteral("Supprimer le profil «\u00a0Mon hébergeur\u00a0»\u00a0? Son mot de passe sera "
                                               "retiré du trousseau."));
    EXPECT_TRUE(gallery_profiles::load().isEmpty());
    EXPECT_FALSE(keychain::load(service, id, nullptr));
    EXPECT_TRUE(w.currentProfile().id.isEmpty());
    EXPECT_TRUE(w.localOnly());
}

TEST_F(WizardProfilesTest, IncompleteProfileIsRefusedAndNothingIsSaved) {
    GalleryWizard w(12, nullptr, nullptr, -1);
    // Two probes, as one Modal answers a single title. Both are running before the editor opens,
    // since the warning shows up inside the blocking editProfile() call.
    Modal avertissement(QStringLiteral("Profil incomplet"), ok);
    Modal editeur(QStringLiteral("Nouveau profil de publication"), [](QWidget* e) {
        remplir(e, "profilNom", QStringLiteral("Sans utilisateur"));
        remplir(e, "profilServeur", QStringLiteral("ftp.exemple.fr"));
        // Three blanks stand for a missing user: the check for required fields must look at the
        // trimmed text.
        remplir(e, "profilUtilisateur", QStringLiteral("   "));
        remplir(e, "profilMotDePasse", QStringLiteral("p4ss"));
        enregistrer(e);
    });
    w.editProfile(true);
    ASSERT_TRUE(editeur.vu());
    ASSERT_TRUE(avertissement.vu());
    EXPECT_EQ(avertissement.texte(), QStringLiteral("Nom, serveur et utilisateur sont requis."));
    EXPECT_TRUE(gallery_profiles::load().isEmpty());
    EXPECT_FALSE(fichierReglages().contains("p4ss"));
}

TEST_F(WizardProfilesTest, WithoutSecretServiceTheProfileIsSavedAndThePasswordNowhere) {
    // Stopped before the profile is created, so the write to the keyring fails while the settings
    // can still be written.
    trousseau.arreter();
    GalleryWizard w(12, nullptr, nullptr, -1);
    // Has to be in place before creer(), whose own probe answers just the editor; the warning
    // appears before creer() returns.
    Modal avertissement(QStringLiteral("Trousseau"), ok);
    const QString id = creer(w, QStringLiteral("Hors trousseau"), QStringLiteral("p4ss"));
    ASSERT_TRUE(avertissement.vu());
    // Only the start of the message is fixed; the code that follows depends on the failure.
    EXPECT_TRUE(avertissement.texte().startsWith(QStringLiteral("Échec d'écriture dans le trousseau (code ")))
        << avertissement.texte().toStdString();
    EXPECT_FALSE(avertissement.texte().contains(QStringLiteral("p4ss")));
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(gallery_profiles::load().size(), 1);
    EXPECT_FALSE(fichierReglages().contains("p4ss"));
}

// A server that takes connections and never answers, until told to close them.
struct ServeurMuet {
    QTcpServer serveur;
    QList<QTcpSocket*> clients;
    ServeurMuet() {
        // No port is given, so the system picks a free one and tests read it back with
        // serverPort(). Connections are accepted by the event loop, so `clients` fills up only
        // while the test's thread handles events.
        serveur.listen(QHostAddress::LocalHost);
        QObject::connect(&serveur, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = serveur.nextPendingConnection()) clients << s;
        });
    }
    // abort() drops the open connections at once, which ends the client's wait for an answer;
    // closing the listener then refuses new ones. The sockets are children of the server and are
    // deleted with it. With no client yet, the loop does nothing.
    void fermer() {
        for (QTcpSocket* s : clients) s->abort();
        serveur.close();
    }
};

TEST_F(WizardProfilesTest, ConnectionTestRunsOffTheInterfaceThreadAndKeepsItsPasswordOut) {
    ServeurMuet muet;
    ASSERT_TRUE(muet.serveur.isListening());
    GalleryWizard w(12, nullptr, nullptr, -1);
    const QString id = creer(w, QStringLiteral("Muet"), QStringLiteral("s3cr3t-mot"));
    Modal port(QStringLiteral("Modifier le profil"), [&](QWidget* e) {
        // creer() has no parameter for the port, so a second edit points the profile at the silent
        // server.
        e->findChild<QSpinBox*>(QStringLiteral("profilPort"))->setValue(muet.serveur.serverPort());
        enregistrer(e);
    });
    w.editProfile(false);
    ASSERT_TRUE(port.vu());
    auto* tester = w.findChild<QPushButton*>(QStringLiteral("galerieTesterConnexion"));
    auto* resultat = w.findChild<QLabel*>(QStringLiteral("galerieTestResultat"));
    auto* attente = w.findChild<QWidget*>(QStringLiteral("galerieTestAttente"));
    auto* fermer = w.findChild<QPushButton*>(QStringLiteral("galerieTestFermer"));
    // Children of a hidden window report isVisible() as false, so the checks on the waiting
    // widgets need the wizard shown.
    w.show();

    // The password comes from the keyring: no prompt.
    Modal invite(QStringLiteral("Mot de passe"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    // The counter goes up by one for a test that starts. The cancelled prompt in the next test
    // leaves it unchanged.
    const qint64 avant = w.testGeneration();
    w.testProfile();
    // A prompt would have run its own event loop inside testProfile(), so by this line the probe
    // would have seen it.
    EXPECT_FALSE(invite.vu());
    EXPECT_TRUE(w.testRunning());
    EXPECT_EQ(w.testGeneration(), avant + 1);
    EXPECT_FALSE(tester->isEnabled());
    EXPECT_EQ(resultat->text(), QStringLiteral("Test en cours…"));
    EXPECT_TRUE(attente->isVisible());
    EXPECT_TRUE(fermer->isVisible());

    // While the server is silent, a 5 ms probe on the interface thread runs on.
    QElapsedTimer horloge;
    horloge.start();
    qint64 dernier = 0;
    qint64 pire = 0;
    int tops = 0;
    QTimer sonde;
    sonde.setInterval(5);
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        const qint64 t = horloge.elapsed();
        // Measures the distance between neighbouring ticks and keeps the largest; the first tick
        // has no predecessor and is left out. Ticks at 5, 10 and 32 ms give gaps of 5 and 22, so
        // `pire` is 22.
        if (tops > 0) pire = std::max(pire, t - dernier);
        dernier = t;
        ++tops;
    });
    sonde.start();
    // The macro handles events while it waits, which lets both the probe and the server's accept
    // run. Sixty ticks at 5 ms make about 300 ms of observation, with the client connected by the
    // end of it.
    QTRY_VERIFY_WITH_TIMEOUT(!muet.clients.isEmpty() && tops >= 60, 10000);
    sonde.stop();
    // Shows that the test was still waiting when the probe stopped, so the measured gaps fall
    // within its run.
    EXPECT_TRUE(w.testRunning());
    std::printf("widest gap of the 5 ms probe during the test: %lld ms over %d ticks\n", static_cast<long long>(pire), tops);
    // A connection test on the interface thread would hold it for the whole
    // silence; 50 ms, the interface's budget, leaves room for preemption on
    // a loaded machine.
    EXPECT_LE(pire, 50) << "the interface thread stalled " << pire << " ms";

    // Hanging up makes the test fail on its connection; the result comes back through the event
    // loop, hence the polling on testRunning().
    muet.fermer();
    QTRY_VERIFY_WITH_TIMEOUT(!w.testRunning(), 20000);
    EXPECT_TRUE(tester->isEnabled());
    EXPECT_FALSE(attente->isVisible());
    // The wording depends on the network error, so the checks ask that there is an outcome, that
    // it replaced the progress text, and that it does not quote the password.
    EXPECT_FALSE(resultat->text().isEmpty());
    EXPECT_NE(resultat->text(), QStringLiteral("Test en cours…"));
    EXPECT_FALSE(resultat->text().contains(QStringLiteral("s3cr3t-mot")));
    EXPECT_FALSE(fichierReglages().contains("s3cr3t-mot"));
    EXPECT_EQ(gallery_profiles::load().value(0).id, id);
}

TEST_F(WizardProfilesTest, OutcomeOfAnEarlierDestinationLeavesTheResultEmpty) {
    ServeurMuet muet;
    ASSERT_TRUE(muet.serveur.isListening());
    GalleryWizard w(12, nullptr, nullptr, -1);
    // An empty password with the box unticked leaves nothing in the keyring, which is what makes
    // the test below ask for one.
    creer(w, QStringLiteral("Ancien"), QString(), false);
    Modal port(QStringLiteral("Modifier le profil"), [&](QWidget* e) {
        e->findChild<QSpinBox*>(QStringLiteral("profilPort"))->setValue(muet.serveur.serverPort());
        enregistrer(e);
    });
    w.editProfile(false);
    ASSERT_TRUE(port.vu());
    auto* dest = w.findChild<QComboBox*>(QStringLiteral("galerieDestination"));
    auto* resultat = w.findChild<QLabel*>(QStringLiteral("galerieTestResultat"));
    auto* tester = w.findChild<QPushButton*>(QStringLiteral("galerieTesterConnexion"));

    // Nothing stored: the password is asked, for this test only.
    Modal invite(QStringLiteral("Mot de passe"), [](QWidget* d) {
        auto* i = static_cast<QInputDialog*>(d);
        EXPECT_EQ(i->labelText(), QStringLiteral("Mot de passe pour marie@127.0.0.1\u00a0:"));
        i->setTextValue(QStringLiteral("tape-une-fois"));
        i->accept();
    });
    w.testProfile();
    ASSERT_TRUE(invite.vu());
    ASSERT_TRUE(w.testRunning());
    // Leaving the profile and returning to it selects the same entry again, yet the running test
    // belongs to the earlier selection: its outcome must not appear, even though the profile
    // matches.
    const int courant = dest->currentIndex();
    dest->setCurrentIndex(0);
    dest->setCurrentIndex(courant);
    EXPECT_TRUE(resultat->text().isEmpty());
    EXPECT_FALSE(tester->isEnabled());  // still running
    // Waits for the connection first, so that fermer() has a socket to abort and the test ends by
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(!muet.clients.isEmpty(), 10000);
    muet.fermer();
    QTRY_VERIFY_WITH_TIMEOUT(!w.testRunning(), 20000);
    EXPECT_TRUE(resultat->text().isEmpty());
    // The button follows the run, not the destination: it comes back when the test ends even
    // though the outcome was dropped.
    EXPECT_TRUE(tester->isEnabled());
    // The password typed at the prompt served one run and was not stored.
    EXPECT_FALSE(keychain::load(gallery_profiles::keychainService(), w.currentProfile().id, nullptr));

    // A cancelled prompt starts nothing.
    Modal annule(QStringLiteral("Mot de passe"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    const qint64 generation = w.testGeneration();
    w.testProfile();
    ASSERT_TRUE(annule.vu());
    EXPECT_FALSE(w.testRunning());
    EXPECT_EQ(w.testGeneration(), generation);
}

}  // namespace

namespace {

TEST_F(WizardProfilesTest, DuplicateIdsAreEditedAndRemovedTogether) {
    PublishProfile a;
    a.id = QStringLiteral("dddd0001");
    // Name, server and user are filled in because the editor refuses a profile that lacks one of
    // them.
    a.name = QStringLiteral("Double");
    a.host = QStringLiteral("h");
    a.user = QStringLiteral("u");
    PublishProfile autre;
    autre.id = QStringLiteral("eeee0002");
    autre.name = QStringLiteral("Autre");
    // The same id stands at positions 0 and 2 with another profile between, so an edit that stops
    // at the first match, or one that merges the copies, shows up in the checks below.
    gallery_profiles::save({a, autre, a});
    QSettings().setValue(QStringLiteral("gallery/lastProfile"), a.id);
    GalleryWizard w(12, nullptr, nullptr, -1);
    ASSERT_EQ(w.currentProfile().id, a.id);

    Modal renomme(QStringLiteral("Modifier le profil"), [](QWidget* e) {
        remplir(e, "profilNom", QStringLiteral("Renommé"));
        enregistrer(e);
    });
    w.editProfile(false);
    ASSERT_TRUE(renomme.vu());
    // Read back from the settings, not from the wizard: three entries in the same order, both
    // copies renamed, the middle one as it was.
    const QList<PublishProfile> lus = gallery_profiles::load();
    ASSERT_EQ(lus.size(), 3);
    EXPECT_EQ(lus.at(0).name, QStringLiteral("Renommé"));
    EXPECT_EQ(lus.at(1).name, QStringLiteral("Autre"));
    EXPECT_EQ(lus.at(2).name, QStringLiteral("Renommé"));

    // Removing the remembered profile leaves the local folder current.
    Modal supprime(QStringLiteral("Supprimer le profil"), [](QWidget* q) {
        for (QAbstractButton* b : static_cast<QMessageBox*>(q)->buttons())
            if (b->text() == QStringLiteral("Supprimer")) return b->click();
    });
    w.removeProfile();
    ASSERT_TRUE(supprime.vu());
    // From three entries one is left, as removal takes out both copies of the id.
    ASSERT_EQ(gallery_profiles::load().size(), 1);
    EXPECT_EQ(gallery_profiles::load().at(0).id, autre.id);
    EXPECT_TRUE(w.localOnly());
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("galerieDestination"))->currentIndex(), 0);
}

TEST_F(WizardProfilesTest, KeyFileTestNeitherReadsTheKeyringNorAsks) {
    ServeurMuet muet;
    ASSERT_TRUE(muet.serveur.isListening());
    PublishProfile p;
    p.id = QStringLiteral("cafe0003");
    p.name = QStringLiteral("Clé");
    p.protocol = 1;
    p.host = QStringLiteral("127.0.0.1");
    p.port = muet.serveur.serverPort();
    p.user = QStringLiteral("marie");
    // No key is created at this path, so the test may end before it reaches the server. The wait
    // below therefore accepts either an ended test or a connected client.
    p.keyFile = maison.filePath(QStringLiteral("id_test"));
    gallery_profiles::save({p});
    QSettings().setValue(QStringLiteral("gallery/lastProfile"), p.id);
    GalleryWizard w(12, nullptr, nullptr, -1);
    ASSERT_EQ(w.currentProfile().id, p.id);
    Modal invite(QStringLiteral("Mot de passe"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    w.testProfile();
    EXPECT_TRUE(w.testRunning());  // started without a prompt
    QTRY_VERIFY_WITH_TIMEOUT(!w.testRunning() || !muet.clients.isEmpty(), 10000);
    muet.fermer();
    QTRY_VERIFY_WITH_TIMEOUT(!w.testRunning(), 20000);
    // Checked after the run has ended, so a prompt appearing late would count too.
    EXPECT_FALSE(invite.vu());
    EXPECT_FALSE(w.findChild<QLabel*>(QStringLiteral("galerieTestResultat"))->text().isEmpty());
}

}  // namespace
