// The upload client against the loopback server: refusals, the signals of a
// run, resume, cancellation (in the hashing too) and destruction mid-run.

#include "retour/envoi_client.h"
#include "tests/retour/serveur_retour.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using vantorel::EnvoiArdelune;
using vantorel::EnvoiArdeluneClient;

namespace {

// The handle is closed, and so flushed, when the function returns, before a client opens the path.
// The name is fixed: a second call in the same test truncates and rewrites the same photo.raf.
QString ecrire(QTemporaryDir& dossier, qint64 taille) {
    const QString chemin = dossier.filePath(QStringLiteral("photo.raf"));
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    QByteArray contenu(taille, '\0');
    // The period of 19 does not divide a 4096-byte chunk: 4096 = 19 * 215 + 11, so the second
    // chunk starts on 'l' where the first starts on 'a'. Chunks sent in the wrong place would
    // change the digest.
    for (qint64 i = 0; i < taille; ++i) contenu[i] = char('a' + i % 19);
    f.write(contenu);
    return chemin;
}

EnvoiArdelune demande(const QString& chemin, bool consentement = true) {
    EnvoiArdelune e;
    e.cheminFichier = chemin;
    e.reglages = QStringLiteral("{}");
    e.consentement = consentement;
    return e;
}

// The names of the signals in the order they came.
struct Journal {
    QStringList vus;
    QString dernier;
    // The lambdas hold `this`, so a Journal has to stay at the address where it was built for as
    // long as the client may emit.
    explicit Journal(EnvoiArdeluneClient& c) {
        QObject::connect(&c, &EnvoiArdeluneClient::etape, [this](const QString& t) { vus << QStringLiteral("etape:") + t; });
        // Consecutive progress signals fold into one entry, since their number depends on timing.
        // A test can then compare the whole list with a fixed one.
        QObject::connect(&c, &EnvoiArdeluneClient::progression, [this](qint64, qint64) {
            if (vus.isEmpty() || vus.last() != QLatin1String("progression")) vus << QStringLiteral("progression");
        });
        // `dernier` is the payload of the last ending signal: the token for termine, the message
        // for echec and annule.
        QObject::connect(&c, &EnvoiArdeluneClient::termine, [this](const QString& j) { vus << QStringLiteral("termine"); dernier = j; });
        QObject::connect(&c, &EnvoiArdeluneClient::echec, [this](const QString& m, bool) { vus << QStringLiteral("echec"); dernier = m; });
        QObject::connect(&c, &EnvoiArdeluneClient::annule, [this](const QString& b) { vus << QStringLiteral("annule"); dernier = b; });
    }
    // Stays 0 while a run is going on. It also counts the endings of earlier runs, unless `vus` is
    // cleared between two runs.
    int fins() const {
        return int(vus.count(QStringLiteral("termine")) + vus.count(QStringLiteral("echec")) + vus.count(QStringLiteral("annule")));
    }
};

// Handles the events as they come until `fini` holds or `delaiMs` pass (the
// timer wakes the wait at the limit).
template <class F>
void attendreEvenements(F fini, int delaiMs) {
    QTimer limite;
    limite.setSingleShot(true);
    limite.start(delaiMs);
    // The condition is tested before each wait, so one that already holds returns without handling
    // any event. Nothing tells the caller which of the two ended the loop: it has to test its
    // condition again.
    while (!fini() && limite.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// True asks for two things: an ending signal came, and the client no longer counts as running once
// that signal has been handled. A timeout gives false through the first.
bool attendreFin(EnvoiArdeluneClient& c, const Journal& j, int delaiMs = 30000) {
    attendreEvenements([&] { return j.fins() > 0; }, delaiMs);
    return j.fins() > 0 && !c.enCours();
}

}  // namespace

class EnvoiClientTest : public ::testing::Test {
protected:
    void SetUp() override { applicationRetour(); }
    // GoogleTest builds a new fixture for each test, so the files of one test are never seen by
    // another and go away with the directory.
    QTemporaryDir dossier;
};

TEST_F(EnvoiClientTest, PlaceholderAddressAndMissingConsentAreRefused) {
    EXPECT_EQ(EnvoiArdeluneClient::urlParDefaut(), QStringLiteral("https://retour.a-definir.ardelune.invalid"));
    EXPECT_TRUE(EnvoiArdeluneClient::adresseEstProvisoire(EnvoiArdeluneClient::urlParDefaut()));
    EXPECT_FALSE(EnvoiArdeluneClient::adresseEstProvisoire(QStringLiteral("http://127.0.0.1:8080")));
    EnvoiArdeluneClient defaut(nullptr);
    EXPECT_FALSE(defaut.ouvert());
    // Consent is given and the file exists, which leaves the placeholder address as the reason for
    // the refusal. The second client below turns it round: a usable address, no consent.
    EXPECT_FALSE(defaut.envoyer(demande(ecrire(dossier, 100))));
    EXPECT_FALSE(defaut.enCours());

    ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
    EnvoiArdeluneClient client(serveur.adresse(), nullptr);
    EXPECT_TRUE(client.ouvert());
    EXPECT_FALSE(client.envoyer(demande(ecrire(dossier, 100), false)));
    EXPECT_FALSE(client.reprendre());
    client.annuler();  // before any run: nothing
    // Covers the three calls above at once: the refused upload, the resume with nothing to resume
    // and the early cancel all stay local.
    EXPECT_TRUE(serveur.requetes().isEmpty());
}

TEST_F(EnvoiClientTest, AnUploadEndsWithOneSignalAfterItsSteps) {
    ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
    EnvoiArdeluneClient client(serveur.adresse(), nullptr);
    Journal j(client);
    const QString chemin = ecrire(dossier, 10000);
    ASSERT_TRUE(client.envoyer(demande(chemin)));
    // One run at a time; the file is not written again under the run reading it.
    EXPECT_FALSE(client.envoyer(demande(chemin)));
    ASSERT_TRUE(attendreFin(client, j));
    // 10000 bytes go out as 4096, 4096 and 1808, yet the list holds a single "progression" because
    // Journal folds them.
    EXPECT_EQ(j.vus, (QStringList{QString::fromUtf8("etape:Préparation du fichier"), "etape:Envoi", "progression",
                                  "etape:Finalisation", "termine"}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-f0-9]{32}$")).match(j.dernier).hasMatch());
    EXPECT_FALSE(client.peutReprendre());
}

TEST_F(EnvoiClientTest, FailureThenResume) {
    // The numbers count chunk requests, not chunk indexes. Request 1 carries chunk 0; requests 2,
    // 3 and 4 are the three tries of chunk 1, all answered 503, which uses up the run's tries.
    ServeurRetour serveur(script(4096, {regle("morceau", {{"numeros", QJsonArray{2, 3, 4}}, {"statut", 503}})}), ServeurRetour::Mode::Partage);
    EnvoiArdeluneClient client(serveur.adresse(), nullptr);
    Journal j(client);
    ASSERT_TRUE(client.envoyer(demande(ecrire(dossier, 10000))));
    ASSERT_TRUE(attendreFin(client, j));
    EXPECT_EQ(j.vus.last(), QStringLiteral("echec"));
    EXPECT_TRUE(client.peutReprendre());
    EXPECT_TRUE(client.numeroUtile());
    const QString jeton = client.jeton();
    // Without this the old "echec" would still count in fins(), and the next attendreFin would
    // return before the resumed run had ended.
    j.vus.clear();
    ASSERT_TRUE(client.reprendre());
    ASSERT_TRUE(attendreFin(client, j));
    EXPECT_EQ(j.vus.last(), QStringLiteral("termine"));
    EXPECT_EQ(j.dernier, jeton);
    // The first run left five requests: the opening, chunk 0 and three times chunk 1. What follows
    // belongs to the resume, which asks for the status and does not send chunk 0 again.
    EXPECT_EQ(serveur.etapes().mid(5), (QStringList{"etat", "morceau:1", "morceau:2", "terminer"}));
}

TEST_F(EnvoiClientTest, CancelDuringTheHashingIsHonouredWithin100Ms) {
    // A 3 GB sparse file: hashing it takes seconds.
    const QString chemin = dossier.filePath(QStringLiteral("grand.dng"));
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(::ftruncate(f.handle(), qint64(3) << 30), 0);
    }
    ServeurRetour serveur(script(1 << 20), ServeurRetour::Mode::Partage);
    EnvoiArdeluneClient client(serveur.adresse(), nullptr);
    Journal j(client);
    QElapsedTimer horloge;
    // The first step is announced before the hashing ends, so the cancel comes from inside the
    // client's own signal, with the clock started just before it.
    QObject::connect(&client, &EnvoiArdeluneClient::etape, [&](const QString&) {
        horloge.start();
        client.annuler();
    });
    ASSERT_TRUE(client.envoyer(demande(chemin)));
    ASSERT_TRUE(attendreFin(client, j));
    // 100 ms for the client, 50 more for the scheduling of the test itself.
    EXPECT_LT(horloge.elapsed(), 100 + 50);
    EXPECT_EQ(j.vus.last(), QStringLiteral("annule"));
    EXPECT_EQ(j.dernier, QString::fromUtf8("Envoi annulé. Rien n'est parti."));
    EXPECT_TRUE(serveur.requetes().isEmpty());
}

TEST_F(EnvoiClientTest, LateCancellationEndsAsDone) {
    // The server finalises first and only then holds its reply, so the cancel lands on an upload
    // that is already complete.
    ServeurRetour serveur(script(4096, {regle("terminer", {{"numeros", QJsonArray{1}}, {"delai", 1},
                                                           {"apres_traitement", true}, {"statut", 200}})}), ServeurRetour::Mode::Partage);
    EnvoiArdeluneClient client(serveur.adresse(), nullptr);
    Journal j(client);
    // Cancelled once the server holds the finalisation it has carried out.
    QTimer sonde;
    sonde.setInterval(5);
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        // Polled from the event loop, because the step signal alone does not tell that the request
        // has reached the server. The timer stops before the cancel, which is thus asked once.
        if (!serveur.retenues().contains(QStringLiteral("terminer"))) return;
        sonde.stop();
        client.annuler();
    });
    QObject::connect(&client, &EnvoiArdeluneClient::etape, [&](const QString& t) {
        if (t == QLatin1String("Finalisation")) sonde.start();
    });
    ASSERT_TRUE(client.envoyer(demande(ecrire(dossier, 5000))));
    ASSERT_TRUE(attendreFin(client, j));
    // The finalisation is cut short; the status then says complete.
    EXPECT_EQ(j.vus.last(), QStringLiteral("termine"));
    EXPECT_TRUE(client.annulationTardive());
}

TEST_F(EnvoiClientTest, DestroyedDuringARunEmitsNothing) {
    // The held replies keep the run from ending by itself before the client is destroyed.
    ServeurRetour serveur(script(4096, {regle("morceau", {{"delai", 20}, {"statut", 200}})}), ServeurRetour::Mode::Partage);
    auto client = std::make_unique<EnvoiArdeluneClient>(serveur.adresse(), nullptr);
    Journal j(*client);
    ASSERT_TRUE(client->envoyer(demande(ecrire(dossier, 10000))));
    // Wait until the first chunk is on its way.
    attendreEvenements([&] { return j.vus.contains(QStringLiteral("etape:Envoi")); }, 10000);
    ASSERT_TRUE(j.vus.contains(QStringLiteral("etape:Envoi")));
    QElapsedTimer fin;
    fin.start();
    client.reset();
    // The chunk's reply is still held at this point, so a destructor that waited for it would go
    // past the limit.
    EXPECT_LT(fin.elapsed(), 1000);
    // One more pass, so that anything still queued shows up before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(j.fins(), 0);
    // A cancelled run with a token asks the server what it holds; a destroyed one must not spend
    // time on that.
    EXPECT_EQ(serveur.etapes().count(QStringLiteral("etat")), 0);
}
