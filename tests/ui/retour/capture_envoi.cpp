// Screens of the render-feedback dialog (the form, the closed service, an
// upload under way, the receipt, a cancellation's report) against the
// loopback test server, and of the update check (the placeholder message,
// a newer version from a signed loopback feed), written as PNG files into
// the folder given as the first argument.

#include "maj/update_manager.h"
#include "retour/envoi_client.h"
#include "tests/retour/serveur_retour.h"
#include "tests/support/serveur_http_essai.h"
#include "ui/retour/envoi_dialogue.h"
#include "tests/support/chemin_construction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include "tests/support/attente_evenements.h"

using vantorel::EnvoiArdelune;
using vantorel::EnvoiArdeluneClient;
using vantorel::EnvoiArdeluneDialog;

namespace {

// Drives the feedback dialog and the update check through their states and saves a picture of
// each. Each block of main sets up one scene, fills or clicks the widgets found by object name,
// waits for the state it needs and calls ecrire. Settings go to a temporary folder, and the
// exchanges run against test servers inside this process. Failures gather in one flag, so a
// missing picture doesn't stop the later ones but does change the exit code. This variable holds
// the output folder, set by main before the first capture.
QString g_dossier;

// Shows the widget and saves its picture; the image format follows from the extension in nom. A
// window that isn't exposed in time gives false and no file.
bool ecrire(QWidget& w, const char* nom) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    // Lets the pending events run once more, so that late layout and paint work is in the picture.
    QTest::qWait(0);
    const QString chemin = QDir(g_dossier).filePath(QString::fromLatin1(nom));
    const bool ok = w.grab().save(chemin);
    std::printf("%s %s\n", ok ? "ecrit" : "echec", qPrintable(chemin));
    return ok;
}

EnvoiArdelune demande(const QString& chemin) {
    EnvoiArdelune e;
    e.cheminFichier = chemin;
    e.reglages = QStringLiteral("{\"exposure\": 0.7, \"contrast\": 12, \"hsl\": {\"blueSat\": -20}}");
    e.boitierMarque = QStringLiteral("Fujifilm");
    e.boitierModele = QStringLiteral("X-T5");
    e.versionRendu = 3;
    e.versionApplication = QStringLiteral("1.0.16");
    return e;
}

// The object names must match those set in the dialog: findChild returns null for a name it
// doesn't find, and the result is used at once.
void remplir(EnvoiArdeluneDialog& d) {
    d.findChild<QPlainTextEdit*>(QStringLiteral("commentaire"))
        ->setPlainText(QString::fromUtf8("Le ciel tire vers le cyan, la peau paraît terne."));
    d.findChild<QLineEdit*>(QStringLiteral("email"))->setText(QStringLiteral("moi@exemple.fr"));
    d.findChild<QCheckBox*>(QStringLiteral("consentement"))->setChecked(true);
}

bool attendre(const std::function<bool()>& etat) { return arl_attente::attendreQue(etat, 30000); }

// Ed25519 hashes internally, so no digest is named and the message is signed in a single call. The
// signature is 64 bytes long; n carries the size of the buffer in and the length written out.
QByteArray signer(EVP_PKEY* cle, const QByteArray& donnees) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, cle);
    QByteArray sig(64, '\0');
    size_t n = 64;
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                   reinterpret_cast<const unsigned char*>(donnees.constData()), size_t(donnees.size()));
    return sig;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage : %s <dossier>\n", argv[0]);
        return 2;
    }
    // Declared before the application, so the folder is removed only after the application is
    // gone.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Has to precede the first QSettings object, which would otherwise open the user's real
    // settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    g_dossier = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_dossier);
    QTemporaryDir fichiers;
    const QString chemin = fichiers.filePath(QStringLiteral("DSCF0417.RAF"));
    {
        // The inner scope closes the file, so all 3 MiB are on disk before a dialog reads it.
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(3 * 1024 * 1024, 'r'));
    }
    // Combined with &= instead of &&, so each capture is still attempted after a failure.
    bool ok = true;
    {
        // Built without a server address, which gives the screen of the closed service.
        EnvoiArdeluneDialog d(demande(chemin), nullptr);
        ok &= ecrire(d, "envoi-non-ouvert.png");
    }
    {
        // Declared before the dialog and thus destroyed after it, so the dialog doesn't outlive
        // the server it talks to.
        ServeurRetour serveur(script(256 * 1024));
        EnvoiArdeluneDialog d(demande(chemin), serveur.adresse(), nullptr);
        remplir(d);
        ok &= ecrire(d, "envoi-formulaire.png");
        d.findChild<QPushButton*>(QStringLiteral("envoyer"))->click();
        // The token field fills only with the receipt, so a text in it means the upload has ended.
        ok &= attendre([&] { return !d.findChild<QLineEdit*>(QStringLiteral("jeton"))->text().isEmpty(); });
        ok &= ecrire(d, "envoi-accuse.png");
    }
    {
        // Holding back piece 6 gives a stable moment for the picture and the cancellation. Five
        // pieces of 256 KiB make 1.25 MiB, which agrees with the "1,2 Mo" waited for below.
        ServeurRetour serveur(script(256 * 1024, {regle("morceau", {{"numeros", QJsonArray{6}}, {"delai", 30}, {"statut", 200}})}));
        EnvoiArdeluneDialog d(demande(chemin), serveur.adresse(), nullptr);
        remplir(d);
        d.show();
        d.findChild<QPushButton*>(QStringLiteral("envoyer"))->click();
        auto* etat = d.findChild<QLabel*>(QStringLiteral("etat"));
        ok &= attendre([&] { return etat->text().contains(QString::fromUtf8("1,2\u00a0Mo sur")); });
        ok &= ecrire(d, "envoi-progression.png");
        d.findChild<QPushButton*>(QStringLiteral("annulerEnvoi"))->click();
        auto* client = d.findChild<EnvoiArdeluneClient*>();
        // Cancelling isn't immediate. The report is captured once the client has stopped.
        ok &= attendre([&] { return !client->enCours(); });
        ok &= ecrire(d, "envoi-annule.png");
    }
    {
        // An address under the reserved .invalid domain and no public key: the manager gives a
        // reason why it can't check, and no check is started here.
        vantorel::UpdateManager plain(vantorel::UpdateManager::Emplacements{
            vantorel::testsupport::cheminConstruitQt(ARL_MODULE_MAJ),
            QStringLiteral("https://a-definir.ardelune.invalid/versions/appcast.xml"),
            {},
            QStringLiteral("1.0.16")});
        QMessageBox boite(QMessageBox::Information, QStringLiteral("Mises à jour"), plain.blockingReason(), QMessageBox::Ok);
        ok &= ecrire(boite, "maj-adresse-reservee.png");
    }
    {
        // A new key pair on each run, so no private key has to be kept with the tests.
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY* cle = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &cle);
        // A raw Ed25519 public key is 32 bytes long.
        QByteArray publique(32, '\0');
        size_t n = 32;
        EVP_PKEY_get_raw_public_key(cle, reinterpret_cast<unsigned char*>(publique.data()), &n);
        // Version 1.0.17 is above the 1.0.16 given to the manager below, which is what makes it an
        // update. The signature inside covers the package, not the feed; the scene ends at the
        // dialog, before a download.
        const QByteArray flux =
            "<rss version=\"2.0\"><channel><item><title>Ardelune Studio 1.0.17</title><description>"
            "Rendu plus fidèle des ciels sur les capteurs X-Trans.\nExport TIFF 16 bits plus rapide.</description>"
            "<enclosure url=\"https://telechargement.ardelune.invalid/ardelune-1.0.17.tar.gz\" length=\"48213004\" "
            "version=\"1.0.17\" edSignature=\"" + signer(cle, "paquet").toBase64() + "\"/></item></channel></rss>";
        ServeurHttpEssai serveur;
        serveur.poser("/versions/appcast.xml", {200, flux});
        // The detached signature covers exactly the bytes served above, so flux must not change
        // between the two lines. It is served at the feed's address plus ".sig", in base64.
        serveur.poser("/versions/appcast.xml.sig", {200, signer(cle, flux).toBase64()});
        vantorel::UpdateManager maj(vantorel::UpdateManager::Emplacements{
            vantorel::testsupport::cheminConstruitQt(ARL_MODULE_MAJ), serveur.adresse("/versions/appcast.xml"),
            publique, QStringLiteral("1.0.16")});
        // The result only tells whether the check began; the feed arrives later, hence the wait
        // for the window.
        ok &= maj.checkForUpdates();
        QWidget* dialogue = nullptr;
        ok &= attendre([&] {
            // The manager opens this window itself and hands out no pointer, so it is looked up by
            // name among the top-level widgets.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("dialogueMiseAJour") && w->isVisible()) dialogue = w;
            return dialogue != nullptr;
        });
        if (dialogue != nullptr) ok &= ecrire(*dialogue, "maj-version-disponible.png");
        // The key is a plain pointer, unlike its context, and is freed after the last signature.
        EVP_PKEY_free(cle);
    }
    // 0 only if each capture and wait succeeded; 2 is kept for a missing argument.
    return ok ? 0 : 1;
}
