// The update gate over the real module: the placeholder test, the two
// messages, a missing or broken module, and checks against a signed feed on
// a loopback server (the key made here).

#include "maj/appcast.h"
#include "maj/update_manager.h"
#include "tests/support/serveur_http_essai.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/attente_gtest.h"
#include "tests/support/chemin_construction.h"

#include <openssl/evp.h>

#include <memory>

using vantorel::UpdateManager;

namespace {

// Runs UpdateManager with the built module and a local HTTP server, and observes it from outside:
// the dialog it opens and the objects found under qApp. A typical test makes a key, signs a feed,
// puts the feed and its .sig on the server, then builds a gate with that address and public key
// and asks for a check. Answers arrive through the event loop, so dialogs are awaited with
// QTRY_VERIFY. Application, settings and controllers are shared by the whole process, hence the
// cleaning around each test.
QApplication& application() {
    static QApplication* app = [] {
        // Has to be set before QApplication is constructed, which is when the platform plugin is
        // chosen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        // QApplication keeps a reference to argc and the argv pointer, so both must live as long
        // as it does.
        static int argc = 1;
        static char arg0[] = "vt_maj_tests";
        static char* argv[] = {arg0, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("maj"));
        return a;
    }();
    return *app;
}

// An Ed25519 key pair made for the test.
struct Cle {
    // Owns the key pair and frees it through OpenSSL; the deleter makes Cle movable but not
    // copyable.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> paire{nullptr, &EVP_PKEY_free};
    QByteArray publique;

    Cle() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY* k = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &k);
        paire.reset(k);
        // Goes in as the size of the buffer and comes back as the length written. A raw Ed25519
        // public key is 32 bytes.
        size_t n = 32;
        publique.resize(32);
        EVP_PKEY_get_raw_public_key(k, reinterpret_cast<unsigned char*>(publique.data()), &n);
    }
    // Returns the 64 raw signature bytes; callers add Base64 where they want it.
    QByteArray signer(const QByteArray& donnees) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 hashes internally, so the digest argument must be null, and the data has to go
        // through the one-shot EVP_DigestSign, without update calls.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, paire.get());
        QByteArray sig(64, '\0');
        size_t n = 64;
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                       reinterpret_cast<const unsigned char*>(donnees.constData()), static_cast<size_t>(donnees.size()));
        return sig;
    }
};

// A feed with two items: the version asked for, and 1.0.2, older than the installed one. The
// signature inside each item covers the word "paquet" and only needs to be well formed here. The
// feed as a whole is signed separately by the tests, over the exact bytes returned.
QByteArray flux(const Cle& cle, const QByteArray& version) {
    const QByteArray signature = cle.signer("paquet").toBase64();
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:arl=\"https://ardelune.invalid/flux\"><channel>"
           "<item><title>Ardelune Studio " + version + "</title><description>Corrige l’export.</description>"
           "<enclosure url=\"https://telechargement.ardelune.invalid/ardelune-" + version +
           ".tar.gz\" length=\"1234\" type=\"application/gzip\" arl:version=\"" + version +
           "\" arl:edSignature=\"" + signature + "\"/></item>"
           "<item><title>ancienne</title><enclosure url=\"https://x.invalid/a\" length=\"5\" arl:version=\"1.0.2\" "
           "arl:edSignature=\"" + signature + "\"/></item></channel></rss>";
}

// Finds the dialog by object name among visible windows and gives null when there is none, so it
// can be polled while a check is running.
QDialog* dialogueOuvert() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("dialogueMiseAJour") && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Gives an empty string when the dialog or its label is missing, so a text check fails instead of
// crashing.
QString texteDialogue() {
    QDialog* d = dialogueOuvert();
    auto* l = d != nullptr ? d->findChild<QLabel*>(QStringLiteral("texteMiseAJour")) : nullptr;
    return l != nullptr ? l->text() : QString();
}

// The controller is a direct child of qApp, not of the gate. Null means that no check has been
// started or scheduled yet, which is how tests see that nothing was launched.
QObject* updaterDuControleur() {
    QObject* c = qApp->findChild<QObject*>(QStringLiteral("arlMajControleur"), Qt::FindDirectChildrenOnly);
    return c != nullptr ? c->findChild<QObject*>(QStringLiteral("arlMajUpdater")) : nullptr;
}

}  // namespace

class UpdateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first: QSettings finds its file from the names and path that application() sets.
        application();
        QSettings().clear();
    }
    // Can run twice in a row, as it does when a test also calls it by hand: the second time the
    // lists are empty and the gate is already null.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
        // The controllers of the test's gates go with them.
        gestionnaire.reset();
        for (QObject* c : qApp->findChildren<QObject*>(QStringLiteral("arlMajControleur"), Qt::FindDirectChildrenOnly))
            delete c;
        QSettings().clear();
    }
    // Builds a gate whose installed version is fixed at 1.0.16, so a feed with 1.0.17 is newer and
    // one with 1.0.16 is not. The reference is valid until the next call or TearDown, since the
    // gate it replaces is destroyed.
    UpdateManager& gate(const QString& module, const QString& adresse, const QByteArray& cle = {}) {
        gestionnaire = std::make_unique<UpdateManager>(
            UpdateManager::Emplacements{module, adresse, cle, QStringLiteral("1.0.16")});
        return *gestionnaire;
    }
    std::unique_ptr<UpdateManager> gestionnaire;
};

namespace {

const QString kModule = vantorel::testsupport::cheminConstruitQt(ARL_MODULE_MAJ);

}  // namespace

TEST(PlaceholderTest, ReservedNamesAndRealHosts) {
    struct Cas {
        const char* adresse;
        bool reserve;
    };
    // Reserved are the endings .example, .invalid, .test and .localhost, the bare hosts
    // example.com, .org and .net in any case, and a host starting with a-definir. Blank addresses
    // and those without a host count too. Subdomains such as maj.example.com, and plain localhost,
    // are taken as real.
    const Cas cas[] = {
        {"https://maj.ardelune.example/versions/appcast.xml", true},
        {"https://maj.ardelune.invalid/versions/appcast.xml", true},
        {"https://maj.ardelune.test/versions/appcast.xml", true},
        {"https://maj.ardelune.localhost/versions/appcast.xml", true},
        {"https://EXAMPLE.COM/versions/appcast.xml", true},
        {"https://Example.Org/a", true},
        {"https://EXAMPLE.NET/a", true},
        {"https://a-definir.ardelune.fr/versions/appcast.xml", true},
        {"   ", true},
        {"", true},
        {"file:///versions/appcast.xml", true},
        {"https://maj.example.com/versions/appcast.xml", false},
        {"https://www.example.org/a", false},
        {"http://localhost/versions/appcast.xml", false},
        {"https://maj.ardelune.fr/versions/appcast.xml", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(UpdateManager::feedUrlIsPlaceholder(QString::fromUtf8(c.adresse)), c.reserve) << c.adresse;
}

// Both obstacles are present, and the missing module is the one reported.
TEST_F(UpdateManagerTest, MissingModuleGivesTheFirstMessageEvenWithAPlaceholderFeed) {
    UpdateManager& m = gate(QStringLiteral("/absent/libarlmaj.so"), QStringLiteral("https://a-definir.ardelune.invalid/v"));
    EXPECT_FALSE(m.frameworkAvailable());
    EXPECT_FALSE(m.canCheck());
    EXPECT_EQ(m.blockingReason(),
              QString::fromUtf8("La mise à jour automatique n’est pas disponible dans cette version\u00a0: le module de "
                                "mise à jour n’est pas embarqué. Elle l’est dans l’application installée."));
    EXPECT_FALSE(m.checkForUpdates());
    m.startIfEnabled();
    EXPECT_EQ(updaterDuControleur(), nullptr);
}

TEST_F(UpdateManagerTest, UnloadableModuleIsSaidOnStandardError) {
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("libarlmaj.so"));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pas une bibliothèque");
    // Closed first so that the bytes are on disk when the gate tries to load the file.
    f.close();
    testing::internal::CaptureStderr();
    // The message is written while the gate is being built, so the capture must surround this
    // line.
    UpdateManager& m = gate(chemin, QStringLiteral("https://maj.ardelune.fr/v"));
    const std::string sortie = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m.frameworkAvailable());
    EXPECT_NE(sortie.find("Ardelune : libarlmaj.so present mais non chargeable ("), std::string::npos) << sortie;
}

TEST_F(UpdateManagerTest, PlaceholderFeedGivesTheSecondMessageAndSendsNothing) {
    ServeurHttpEssai serveur;
    const QString adresse = QStringLiteral("https://a-definir.ardelune.invalid/versions/appcast.xml");
    UpdateManager& m = gate(kModule, adresse);
    // The module loads, yet canCheck is false: a module and a real address are separate
    // conditions, and both are needed.
    EXPECT_TRUE(m.frameworkAvailable());
    EXPECT_FALSE(m.canCheck());
    EXPECT_EQ(m.blockingReason(),
              QString::fromUtf8("Aucune adresse de mise à jour n’est encore publiée\u00a0: l’adresse du flux est un "
                                "emplacement réservé (%1). Rien n’est envoyé sur le réseau tant qu’elle n’a pas été "
                                "remplacée.")
                  .arg(adresse));
    EXPECT_FALSE(m.checkForUpdates());
    m.startIfEnabled();
    EXPECT_EQ(updaterDuControleur(), nullptr);
}

TEST_F(UpdateManagerTest, SignedFeedWithANewerVersionOpensTheDialog) {
    const Cle cle;
    ServeurHttpEssai serveur;
    const QByteArray texte = flux(cle, "1.0.17");
    serveur.poser("/versions/appcast.xml", {200, texte});
    // The detached signature is looked for at the feed's address with .sig added.
    serveur.poser("/versions/appcast.xml.sig", {200, cle.signer(texte).toBase64()});
    UpdateManager& m = gate(kModule, serveur.adresse("/versions/appcast.xml"), cle.publique);
    ASSERT_TRUE(m.canCheck());
    EXPECT_TRUE(m.blockingReason().isEmpty());
    // True only means that the check has started; its result comes later, with the dialog.
    ASSERT_TRUE(m.checkForUpdates());
    QTRY_VERIFY(dialogueOuvert() != nullptr);
    EXPECT_TRUE(texteDialogue().contains(QStringLiteral("version 1.0.17 disponible"))) << texteDialogue().toStdString();
    auto* notes = dialogueOuvert()->findChild<QPlainTextEdit*>(QStringLiteral("notesMiseAJour"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->toPlainText(), QString::fromUtf8("Corrige l’export."));
    EXPECT_NE(dialogueOuvert()->findChild<QPushButton*>(QStringLiteral("boutonTelechargement")), nullptr);
    EXPECT_EQ(serveur.requetes("/versions/appcast.xml"), 1);
}

TEST_F(UpdateManagerTest, FeedWithoutAValidSignatureIsIgnored) {
    const Cle cle, autre;
    struct Cas {
        const char* nom;
        std::optional<QByteArray> signature;
    };
    const QByteArray texte = flux(cle, "1.0.17");
    // Four ways to fail: no .sig on the server, a signature by another key, one over the same text
    // plus a single space, and bytes that are not a signature. The feed itself is well formed and
    // announces 1.0.17, so only the signature can cause the refusal.
    const Cas cas[] = {{"absente", std::nullopt}, {"d’une autre clé", autre.signer(texte).toBase64()},
                       {"d’un autre texte", cle.signer(texte + " ").toBase64()}, {"illisible", QByteArray("xyz")}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ServeurHttpEssai serveur;
        serveur.poser("/versions/appcast.xml", {200, texte});
        if (c.signature) serveur.poser("/versions/appcast.xml.sig", {200, *c.signature});
        UpdateManager& m = gate(kModule, serveur.adresse("/versions/appcast.xml"), cle.publique);
        ASSERT_TRUE(m.checkForUpdates());
        QTRY_VERIFY(dialogueOuvert() != nullptr);
        EXPECT_TRUE(texteDialogue().startsWith(QString::fromUtf8("Flux de mises à jour ignoré"))) << texteDialogue().toStdString();
        // An ignored feed must not offer a download, even though it names a newer version.
        EXPECT_EQ(dialogueOuvert()->findChild<QPushButton*>(QStringLiteral("boutonTelechargement")), nullptr);
        // Removes this case's dialog, which the next search would otherwise find, and takes the
        // gate and controller down before the case's server goes out of scope.
        TearDown();
    }
}

TEST_F(UpdateManagerTest, NothingNewerSaysUpToDate) {
    const Cle cle;
    ServeurHttpEssai serveur;
    // The feed holds 1.0.16 and 1.0.2, neither newer than the installed 1.0.16.
    const QByteArray texte = flux(cle, "1.0.16");
    serveur.poser("/f.xml", {200, texte});
    serveur.poser("/f.xml.sig", {200, cle.signer(texte)});  // raw bytes
    UpdateManager& m = gate(kModule, serveur.adresse("/f.xml"), cle.publique);
    ASSERT_TRUE(m.checkForUpdates());
    QTRY_VERIFY(dialogueOuvert() != nullptr);
    EXPECT_EQ(texteDialogue(), QStringLiteral("Ardelune Studio est à jour (version 1.0.16)."));
}

TEST_F(UpdateManagerTest, SwitchOffBeforeTheControllerOnlyChangesTheSetting) {
    const Cle cle;
    ServeurHttpEssai serveur;
    const QByteArray texte = flux(cle, "1.0.16");
    serveur.poser("/f.xml", {200, texte});
    serveur.poser("/f.xml.sig", {200, cle.signer(texte)});
    UpdateManager& m = gate(kModule, serveur.adresse("/f.xml"), cle.publique);
    UpdateManager::setAutomaticChecksEnabled(false);
    // The default passed is true, so this fails if the setting was never written.
    EXPECT_FALSE(QSettings().value(UpdateManager::automaticChecksSettingsKey(), true).toBool());
    m.startIfEnabled();
    EXPECT_EQ(updaterDuControleur(), nullptr);
    // Switching off stops only the automatic check. One asked for by hand still runs, and it is
    // what creates the controller, which then takes over the stored choice.
    ASSERT_TRUE(m.checkForUpdates());
    ASSERT_NE(updaterDuControleur(), nullptr);
    EXPECT_EQ(updaterDuControleur()->property("verificationAutomatique"), QVariant(false));
    QTRY_VERIFY(dialogueOuvert() != nullptr);
    // One request in all: the manual check, with no scheduled one beside it.
    EXPECT_EQ(serveur.requetes("/f.xml"), 1);
}

TEST_F(UpdateManagerTest, StartIfEnabledStartsTheScheduledCheck) {
    const Cle cle;
    ServeurHttpEssai serveur;
    const QByteArray texte = flux(cle, "1.0.17");
    serveur.poser("/f.xml", {200, texte});
    serveur.poser("/f.xml.sig", {200, cle.signer(texte)});
    UpdateManager& m = gate(kModule, serveur.adresse("/f.xml"), cle.publique);
    // SetUp cleared the settings, so an absent choice counts as enabled. No manual check is made
    // in this test.
    m.startIfEnabled();
    ASSERT_NE(updaterDuControleur(), nullptr);
    EXPECT_EQ(updaterDuControleur()->property("verificationAutomatique"), QVariant(true));
    // The scheduled check runs at once and tells of the newer version.
    QTRY_VERIFY(dialogueOuvert() != nullptr);
    EXPECT_TRUE(texteDialogue().contains(QStringLiteral("version 1.0.17 disponible")));
    // The signature is fetched once, so the scheduled check ran a single time.
    EXPECT_EQ(serveur.requetes("/f.xml.sig"), 1);
}
