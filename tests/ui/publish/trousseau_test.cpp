// Publish profiles in the settings and their passwords in a private Secret
// Service (gnome-keyring on a bus of the test's own).

#include "tests/ui/publish/trousseau_prive.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include "platform/trousseau.h"
#include "tests/ui/publish/publier_test_support.h"
#include "ui/publish/gallery_profiles.h"

using namespace vantorel;

namespace {

// Tests the storage of publish profiles in QSettings and of their passwords in the Secret Service,
// against a real keyring daemon private to the test. SetUp clears the settings and starts the
// daemon through TrousseauPrive; when that can't be done, the test is skipped, not failed. The
// session bus is shared by the whole process, while each test gets its own daemon and home folder.
// Results are checked from outside as well: passwords through the secret-tool program, settings by
// reading their file. TearDown also runs after a skip and copes with a daemon that isn't there.
class TrousseauTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the first QSettings, which finds its storage through the application's and
        // organization's names.
        arl_publier::application();
        QSettings().clear();
        QString pourquoi;
        if (!trousseau.demarrer(&pourquoi)) GTEST_SKIP() << pourquoi.toStdString();
    }
    void TearDown() override {
        QSettings().clear();
        // The fixture's destructor stops the daemon again; by then there is no process left to
        // end.
        trousseau.arreter();
    }
    // Returns the raw settings file. sync() first writes pending changes, without which a value
    // could be missing from the bytes; a file that can't be opened gives an empty array.
    static QByteArray fichierReglages() {
        QSettings s;
        s.sync();
        QFile f(s.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    arl_publier::TrousseauPrive trousseau;
};

TEST_F(TrousseauTest, SaveLoadReplaceRemove) {
    const QString service = gallery_profiles::keychainService();
    // The service name is part of the key under which a password is found, so changing it would
    // lose sight of the passwords already saved.
    EXPECT_EQ(service, QStringLiteral("studio.ardelune.app.publish"));
    QString erreur;
    ASSERT_TRUE(keychain::save(service, QStringLiteral("0a1b2c3d"), QStringLiteral("p4ss"), &erreur))
        << erreur.toStdString();
    // Read by another program, which shows that the item really sits in the service under the
    // attributes "service" and "account".
    EXPECT_EQ(arl_publier::TrousseauPrive::secretTool(service, QStringLiteral("0a1b2c3d")), QStringLiteral("p4ss"));
    QString lu = QStringLiteral("intact");
    ASSERT_TRUE(keychain::load(service, QStringLiteral("0a1b2c3d"), &lu));
    EXPECT_EQ(lu, QStringLiteral("p4ss"));
    // A second save replaces the item; another account is another item.
    ASSERT_TRUE(keychain::save(service, QStringLiteral("0a1b2c3d"), QStringLiteral("é-ü 2"), nullptr));
    ASSERT_TRUE(keychain::save(service, QStringLiteral("ffff0000"), QStringLiteral("autre"), nullptr));
    ASSERT_TRUE(keychain::load(service, QStringLiteral("0a1b2c3d"), &lu));
    EXPECT_EQ(lu, QStringLiteral("é-ü 2"));
    // The account exists, but under another service; both parts have to match.
    EXPECT_FALSE(keychain::load(QStringLiteral("autre.service"), QStringLiteral("0a1b2c3d"), nullptr));
    keychain::remove(service, QStringLiteral("0a1b2c3d"));
    // A marker value: a load that finds nothing must leave the caller's string untouched.
    lu = QStringLiteral("intact");
    EXPECT_FALSE(keychain::load(service, QStringLiteral("0a1b2c3d"), &lu));
    EXPECT_EQ(lu, QStringLiteral("intact"));
    // secretTool returns a marker text on a timeout, so a hung lookup can't pass for an empty
    // result.
    EXPECT_TRUE(arl_publier::TrousseauPrive::secretTool(service, QStringLiteral("0a1b2c3d")).isEmpty());
    // Removing one account leaves the other account of the same service in place.
    ASSERT_TRUE(keychain::load(service, QStringLiteral("ffff0000"), &lu));
    EXPECT_EQ(lu, QStringLiteral("autre"));
    keychain::remove(service, QStringLiteral("0a1b2c3d"));  // missing: harmless
}

TEST_F(TrousseauTest, WithoutSecretServiceSaveFailsWithItsCodeAndWritesNothing) {
    // Only the daemon stops. The bus stays up but has no activatable services, so nothing restarts
    // a keyring behind the test's back.
    trousseau.arreter();
    QString erreur;
    EXPECT_FALSE(keychain::save(gallery_profiles::keychainService(), QStringLiteral("0a1b2c3d"),
                                QStringLiteral("p4ss"), &erreur));
    // The code may be negative, and the pattern is anchored at both ends: the message must hold
    // nothing beyond this sentence.
    const QRegularExpression attendu(QStringLiteral(
        "^Échec d'écriture dans le trousseau \\(code -?\\d+\\), le mot de passe sera redemandé à chaque publication\\.$"));
    EXPECT_TRUE(attendu.match(erreur).hasMatch()) << erreur.toStdString();
    EXPECT_FALSE(erreur.contains(QStringLiteral("p4ss")));
    QString lu = QStringLiteral("intact");
    EXPECT_FALSE(keychain::load(gallery_profiles::keychainService(), QStringLiteral("0a1b2c3d"), &lu));
    EXPECT_EQ(lu, QStringLiteral("intact"));
    keychain::remove(gallery_profiles::keychainService(), QStringLiteral("0a1b2c3d"));
    // A failed save must not fall back to writing the password into the settings file.
    EXPECT_FALSE(fichierReglages().contains("p4ss"));
}

TEST_F(TrousseauTest, ProfilesRoundTripTheElevenKeysAndDropElementsWithoutId) {
    PublishProfile a;
    a.id = gallery_profiles::newId();
    // The comma matters: the INI format separates list items with commas, and the name must come
    // back as a single string.
    a.name = QStringLiteral("Hébergeur, galerie");
    a.protocol = 1;
    a.host = QStringLiteral("ftp.exemple.fr");
    a.port = 2222;
    a.user = QStringLiteral("marie");
    a.keyFile = QStringLiteral("/home/marie/.ssh/id_ed25519");
    a.remoteDir = QStringLiteral("public_html/galeries");
    a.serverAbsPath = QStringLiteral("/home/marie/public_html/galeries");
    a.publicBaseUrl = QStringLiteral("https://exemple.fr/galeries");
    a.rememberPassword = false;
    // Sets just id and name, so that loading it shows the defaults of the other fields.
    PublishProfile b;
    b.id = gallery_profiles::newId();
    b.name = QStringLiteral("Second");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(a.id).hasMatch()) << a.id.toStdString();
    EXPECT_NE(a.id, b.id);
    gallery_profiles::save({a, b});
    {
        QSettings s;
        // Qt numbers the elements of a settings array from 1, so "1/" is the first profile, a.
        for (const char* cle : {"id", "name", "protocol", "host", "port", "user", "keyFile", "remoteDir",
                                "serverAbsPath", "publicBaseUrl", "rememberPassword"})
            EXPECT_TRUE(s.contains(QStringLiteral("gallery/profiles/1/") + QLatin1String(cle))) << cle;
        EXPECT_EQ(s.value(QStringLiteral("gallery/profiles/size")).toInt(), 2);
        // An element without an id, as an older or damaged file may hold.
        s.setValue(QStringLiteral("gallery/profiles/size"), 3);
        s.setValue(QStringLiteral("gallery/profiles/3/name"), QStringLiteral("sans id"));
    }
    const QList<PublishProfile> lus = gallery_profiles::load();
    // The array now claims 3 elements; the one without an id is dropped and the order of the
    // others is kept.
    ASSERT_EQ(lus.size(), 2);
    const PublishProfile& l = lus.at(0);
    EXPECT_EQ(l.id, a.id);
    EXPECT_EQ(l.name, a.name);
    EXPECT_EQ(l.protocol, 1);
    EXPECT_EQ(l.host, a.host);
    EXPECT_EQ(l.port, 2222);
    EXPECT_EQ(l.user, a.user);
    EXPECT_EQ(l.keyFile, a.keyFile);
    EXPECT_EQ(l.remoteDir, a.remoteDir);
    EXPECT_EQ(l.serverAbsPath, a.serverAbsPath);
    EXPECT_EQ(l.publicBaseUrl, a.publicBaseUrl);
    EXPECT_FALSE(l.rememberPassword);
    EXPECT_TRUE(lus.at(1).rememberPassword);  // the default
    EXPECT_EQ(lus.at(1).port, 0);
    // Saving a shorter list leaves no stale element behind.
    gallery_profiles::save({b});
    ASSERT_EQ(gallery_profiles::load().size(), 1);
    // b has moved to position 1, so the keys of the old second element must be gone, not merely
    // hidden by a smaller size.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("gallery/profiles/2/id")));
}

}  // namespace
