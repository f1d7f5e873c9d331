// The upload run against the loopback server: fresh and resumed uploads,
// the server's refusals, rate limits, lost replies and cancellations.

#include "retour/envoi_etapes.h"
#include "retour/options_retour.h"
#include "tests/retour/serveur_retour.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

using namespace vantorel;
using namespace vantorel::retour;

namespace {

// The expected texts write a no-break space (U+00A0) as "~" to keep it visible. Each "~" is
// replaced, so a text holding a real one can't go through here.
QString nbsp(QString t) { return t.replace(QStringLiteral("~"), QString(QChar(0xA0))); }

// A file of `taille` bytes of a repeating pattern.
QString fichier(QTemporaryDir& dossier, qint64 taille, const char* nom = "photo.dng", char graine = 'a') {
    // A second call with the same name replaces the content. With another `graine` the size stays
    // the same and only the digest changes, which the changed-file test relies on.
    const QString chemin = dossier.filePath(QString::fromLatin1(nom));
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    QByteArray contenu(taille, '\0');
    // One period of 23 bytes, then the bytes written so far copied after them.
    char* octets = contenu.data();
    for (qint64 i = 0; i < std::min<qint64>(taille, 23); ++i) octets[i] = char(graine + i);
    // The filled part doubles at each pass, and the min keeps the last copy inside the buffer. For
    // 100 bytes: 23 copied at 23, 46 at 46, then 8 at 92, and the loop ends with `fait` at 184.
    // Source and target never overlap, as memcpy requires. Under 24 bytes the loop does not run.
    for (qint64 fait = 23; fait < taille; fait *= 2) std::memcpy(octets + fait, octets, size_t(std::min(fait, taille - fait)));
    f.write(contenu);
    return chemin;
}

struct Course {
    Session session;
    // One atomic seen from two sides: the session holds the shared pointer and executer passes the
    // object itself, so raising it here reaches both the requests in progress and the steps
    // between them.
    Drapeau annulation = std::make_shared<std::atomic<bool>>(false);
    // A test may replace one of these callbacks after construction. The list it fed then stays
    // empty unless the replacement fills it itself.
    Rappels rappels;
    // Written by the run and read afterwards by rapportAnnulation, which words its report from it.
    // Both calls therefore have to use the same Course.
    Avancement avancement;
    QStringList etapes;
    QList<QPair<qint64, qint64>> progressions;
    // Received through the `ouvert` callback. Handed to the executer of another Course, the two
    // values are what makes it a resume.
    QString jetonOuvert, empreinteOuverte;

    // The callbacks capture `this`, so a Course is used where it was built and is neither copied
    // nor moved.
    explicit Course(const QString& adresse) {
        session.url = adresseRequete(adresse);
        session.drapeauAnnulation = annulation;
        // A flag of its own, left down in these tests: cancelling and destroying are two separate
        // signals to the session.
        session.drapeauDetruit = std::make_shared<std::atomic<bool>>(false);
        rappels.etape = [this](const QString& t) { etapes << t; };
        rappels.progression = [this](qint64 a, qint64 b) { progressions.append({a, b}); };
        rappels.ouvert = [this](const QString& j, const QString& e) {
            jetonOuvert = j;
            empreinteOuverte = e;
        };
    }
    // With the two defaults the run opens a new upload. With a token and its digest it resumes
    // that upload, after checking that the file still has this digest.
    ResultatEnvoi executer(const EnvoiArdelune& e, const QString& jeton = {}, const QString& empreinte = {}) {
        return executerEtapes(e, jeton, empreinte, session, *annulation, rappels, avancement);
    }
};

// Some values are there to be transformed or kept: the blanks round the email must go, the "é"
// must arrive intact in UTF-8, and the agent string must keep 1.0.16 without the part in
// parentheses. The fresh upload test checks all three.
EnvoiArdelune description(const QString& chemin) {
    EnvoiArdelune e;
    e.cheminFichier = chemin;
    e.reglages = QStringLiteral("{\"exposure\":0.5}");
    e.boitierMarque = QStringLiteral("Fujifilm");
    e.boitierModele = QStringLiteral("X-T5");
    e.versionRendu = 3;
    e.versionApplication = QStringLiteral("1.0.16 (abc)");
    e.commentaire = QString::fromUtf8("Ciel trop cyan, é");
    e.email = QStringLiteral("  moi@exemple.fr ");
    e.consentement = true;
    return e;
}

}  // namespace

class EnvoiEtapesTest : public ::testing::Test {
protected:
    void SetUp() override { applicationRetour(); }
    QTemporaryDir dossier;
};

TEST(FormatsTest, SizesAndDurations) {
    EXPECT_EQ(formaterTaille(10240), nbsp(QStringLiteral("10~Ko")));
    // One byte under the next unit: 1048575 / 1024 is 1023.999, shown rounded as 1024 and still in
    // Ko. The thousands separator is the narrow U+202F, which nbsp() does not produce, hence the
    // escapes.
    EXPECT_EQ(formaterTaille(1048575), QString::fromUtf8("1\u202f024\u00a0Ko"));
    EXPECT_EQ(formaterTaille(1048576), nbsp(QStringLiteral("1,0~Mo")));
    EXPECT_EQ(formaterTaille(5242880), nbsp(QStringLiteral("5,0~Mo")));
    // A duration never shows as zero: 0 becomes one second.
    EXPECT_EQ(formaterDuree(0), nbsp(QStringLiteral("1~s")));
    EXPECT_EQ(formaterDuree(89), nbsp(QStringLiteral("89~s")));
    // Minutes take over at 90 seconds and are rounded up. The wording table below has 200 s given
    // as 4 min and 121 s as 3 min, so nobody is told to come back too early.
    EXPECT_EQ(formaterDuree(90), nbsp(QStringLiteral("2~min")));
}

// The server's announced limits, huge or not whole numbers included: a
// chunk count is accepted only when it covers the file exactly.
TEST(VerifierLimitesTest, TheChunkCountMustCoverTheFileExactly) {
    struct Cas {
        const char* corps;
        qint64 taille;
        bool accepte;
        // The chunk size left in the context, checked on refusals too: it is kept when it is a
        // usable number and 0 otherwise.
        qint64 morceau;
    };
    // 10 bytes in chunks of 4 need 3 (4 + 4 + 2); in chunks of 5 they need exactly 2, so 3 is
    // refused although 5 is still recorded. 9e18 fits in a qint64, whose maximum is about 9.22e18,
    // and one such chunk covers the file. 1e300 and -1e300 do not fit and have to be refused
    // before any conversion, which would be undefined in C++. A size given as a string is not
    // converted.
    const Cas cas[] = {
        {R"({"taille_morceau": 4, "nombre_morceaux": 3})", 10, true, 4},
        {R"({"taille_morceau": 5, "nombre_morceaux": 2})", 10, true, 5},
        {R"({"taille_morceau": 5, "nombre_morceaux": 3})", 10, false, 5},
        {R"({"taille_morceau": 0, "nombre_morceaux": 0})", 10, false, 0},
        {R"({"taille_morceau": 9e18, "nombre_morceaux": 1})", 10, true, qint64(9e18)},
        {R"({"taille_morceau": 1e300, "nombre_morceaux": 1})", 10, false, 0},
        {R"({"taille_morceau": -1e300, "nombre_morceaux": 1})", 10, false, 0},
        {R"({"taille_morceau": "4", "nombre_morceaux": 3})", 10, false, 0},
    };
    for (const Cas& c : cas) {
        const QJsonObject corps = QJsonDocument::fromJson(QByteArray(c.corps)).object();
        ContexteEchec contexte;
        qint64 nombre = -1;
        EXPECT_EQ(verifierLimites(corps, c.taille, &contexte, &nombre), c.accepte) << c.corps;
        EXPECT_EQ(contexte.tailleMorceau, c.morceau) << c.corps;
    }
}

TEST(InterpreterEchecTest, EveryRowOfTheWording) {
    struct Cas {
        int statut;
        const char* erreur;
        // `ouverture` tells whether the failed request was the opening one. The same status is
        // worded differently there, and a failure is then not resumable.
        bool reseau, interrompue, ouverture;
        // Seconds asked by the server, -1 when it asked for none.
        int attente;
        // The result's code: 1 is a failure, 2 a cancellation.
        int code;
        const char* message;
        // Two separate answers: whether the same upload can be taken up again, and whether its
        // number is still of use to the user. A 413 on a chunk gives false and true: the chunk
        // size can't pass, but the server still holds the upload.
        bool reprenable, numero;
    };
    // The session is open (m true) in every case but the open request's.
    const Cas cas[] = {
        {0, "", false, true, false, -1, 2, "", false, false},
        {0, "", true, false, false, -1, 1, "La connexion au serveur a été interrompue (coupé).", true, true},
        {413, "requete_trop_grosse", false, false, false, -1, 1,
         "Le serveur refuse les morceaux de 1,0~Mo qu'il avait lui-même annoncés~: ses limites ont baissé pendant "
         "l'envoi. Recommencez l'envoi, le serveur annoncera une taille de morceau qui passe.", false, true},
        {413, "morceau_trop_gros", false, false, false, -1, 1,
         "Le serveur refuse les morceaux de 1,0~Mo qu'il avait lui-même annoncés~: ses limites ont baissé pendant "
         "l'envoi. Recommencez l'envoi, le serveur annoncera une taille de morceau qui passe.", false, true},
        {413, "", false, false, false, -1, 1,
         "Un intermédiaire du réseau (proxy ou pare-feu) refuse les morceaux de 1,0~Mo que le serveur a annoncés. "
         "Recommencer ne changera rien sur cette connexion~: réessayez depuis un autre réseau.", false, true},
        {413, "envoi_clos", false, false, true, -1, 1,
         "Cet envoi n'est plus ouvert sur le serveur. Recommencez l'envoi.", false, false},
        {429, "", false, false, true, -1, 1, "Trop d'envois depuis cette connexion. Réessayez plus tard.", false, false},
        {429, "", false, false, true, 200, 1, "Trop d'envois depuis cette connexion. Réessayez dans 4~min.", false, false},
        {429, "", false, false, false, -1, 1,
         "Le serveur reçoit trop de requêtes de cette connexion. Sa limite se compte par minute~: attendez une minute "
         "avant de reprendre.", true, true},
        {429, "", false, false, false, 121, 1,
         "Le serveur reçoit trop de requêtes de cette connexion et demande d'attendre 3~min avant de reprendre.", true, true},
        {400, "envoi_clos", false, false, false, -1, 1, "Cet envoi n'est plus ouvert sur le serveur. Recommencez l'envoi.",
         false, false},
        {400, "nom_refuse", false, false, false, -1, 1,
         "Le nom de ce fichier n'est pas accepté par le serveur. Renommez-le puis réessayez.", false, false},
        {404, "envoi_inconnu", false, false, false, -1, 1,
         "Cet envoi n'est plus sur le serveur, qui efface les envois inachevés au bout d'un délai. Recommencez l'envoi.",
         false, false},
        {400, "taille_depassee", false, false, false, -1, 1, "Ce fichier dépasse la taille admise (256~Mo).", false, false},
        {400, "empreinte_fausse", false, false, false, -1, 1,
         "Le fichier reçu ne correspond pas à l'original. Rien n'a été conservé, vous pouvez recommencer.", false, false},
        {400, "extension_refusee", false, false, false, -1, 1,
         "Ce type de fichier n'est pas accepté. Seuls les RAW, DNG, JPEG et TIFF le sont.", false, false},
        {400, "morceau_corrompu", false, false, false, -1, 1, "Une partie du fichier n'est pas arrivée intacte.", true, true},
        {409, "morceaux_manquants", false, false, false, -1, 1, "Une partie du fichier n'est pas arrivée intacte.", true, true},
        {403, "autre", false, false, false, -1, 1, "Le serveur a refusé l'envoi (code 403).", false, true},
        {507, "depot_plein", false, false, false, -1, 1, "Le dépôt de Ardelune est plein pour le moment. Réessayez plus tard.",
         true, true},
        {502, "", false, false, false, -1, 1, "Le serveur est indisponible (code 502). Réessayez plus tard.", true, true},
    };
    for (const Cas& c : cas) {
        Reponse r;
        r.statut = c.statut;
        r.corps = QJsonObject{{QStringLiteral("erreur"), QString::fromLatin1(c.erreur)}};
        r.erreurReseau = c.reseau;
        r.interrompue = c.interrompue;
        // Set in all the rows, though it shows only in the one for a network error: a reply that
        // carries a status is not worded from the transport's text.
        r.texteErreur = QStringLiteral("coupé");
        r.attente = c.attente;
        // The third value is the chunk size, 1048576 bytes, which the 413 messages show as "1,0
        // Mo". The second says that the session is open, the opposite of the first in this table.
        const ContexteEchec contexte{c.ouverture, !c.ouverture, 1048576};
        const ResultatEnvoi e = interpreterEchec(r, contexte);
        SCOPED_TRACE(std::to_string(c.statut) + " " + c.erreur);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, nbsp(QString::fromUtf8(c.message)));
        EXPECT_EQ(e.reprenable, c.reprenable);
        EXPECT_EQ(e.numeroUtile, c.numero);
    }
}

TEST_F(EnvoiEtapesTest, FileDigestAtTheBlockEdges) {
    // Within one block, at and around the 4 MiB edges, and past three blocks
    // (the read-ahead ring wraps), each against a digest of the whole file.
    const std::atomic<bool> jamais{false};
    for (const qint64 taille : {qint64(1), kBlocEmpreinte - 1, kBlocEmpreinte, kBlocEmpreinte + 1,
                                2 * kBlocEmpreinte, 3 * kBlocEmpreinte + 7, 7 * kBlocEmpreinte - 3}) {
        SCOPED_TRACE(taille);
        // The first letter changes with the size: one block plus one byte gives a remainder of 3
        // and starts on 'd'. The same path is rewritten at each pass.
        QFile f(fichier(dossier, taille, "bloc.dng", char('a' + taille % 7)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray attendu = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
        // The digest must cover the whole file wherever the handle stands, so the function has to
        // go back to the start by itself.
        ASSERT_TRUE(f.seek(5));
        // Starts at the opposite of the expected value, so the check below fails if the function
        // leaves it untouched. The raised-flag case further down does the same the other way
        // round.
        bool annule = true;
        EXPECT_EQ(empreinteFichier(f, jamais, &annule), attendu);
        EXPECT_FALSE(annule);
        // The first call has read the handle to its end, so this one needs the rewind as well. It
        // also shows that the `annule` pointer may be null.
        EXPECT_EQ(empreinteFichier(f, jamais, nullptr), attendu) << "hashed twice from the same handle";
    }
    // A raised flag: nothing, and said so.
    QFile f(fichier(dossier, 3 * kBlocEmpreinte, "bloc.dng"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::atomic<bool> leve{true};
    bool annule = false;
    // An empty digest alone would not tell a cancellation from a failed read; the flag next to it
    // does.
    EXPECT_TRUE(empreinteFichier(f, leve, &annule).isEmpty());
    EXPECT_TRUE(annule);
}

// The requests check the server's certificate against the system's
// authorities: a self-signed server gets nothing.
TEST_F(EnvoiEtapesTest, AServerWhoseCertificateIsNotTrustedGetsNothing) {
    const QString cle = dossier.filePath(QStringLiteral("cle.pem"));
    const QString certificat = dossier.filePath(QStringLiteral("certificat.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                   "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", cle, "-out", certificat});
    // A machine without the openssl command skips the test. Once the command has started, a
    // failure of it fails the test.
    if (!openssl.waitForStarted()) GTEST_SKIP() << "no openssl";
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QJsonObject s = script(4096);
    s.insert(QStringLiteral("tls"), QJsonObject{{"certificat", certificat}, {"cle", cle}});
    ServeurRetour serveur(s, ServeurRetour::Mode::Partage);
    Course run(serveur.adresseTls());
    const ResultatEnvoi r = run.executer(description(fichier(dossier, 10240)));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("La connexion au serveur a été interrompue ("))) << r.message.toStdString();
    // The words in the parentheses come from Qt's own error text, which is in English when no
    // translation is loaded.
    EXPECT_TRUE(r.message.contains(QStringLiteral("certificate"))) << r.message.toStdString();
    // The opening never got through, so there is nothing to resume and no number to quote.
    EXPECT_FALSE(r.reprenable || r.numeroUtile);
    // The handshake fails before the form is sent, so the server has no step to record.
    EXPECT_TRUE(serveur.etapes().isEmpty());
}

TEST_F(EnvoiEtapesTest, FreshUploadSendsEveryChunkInOrderAndFinalises) {
    // Exactly one chunk, then one byte more (two chunks, the second of one byte), then two and a half.
    for (const qint64 taille : {qint64(4096), qint64(4097), qint64(10240)}) {
        SCOPED_TRACE(taille);
        ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
        Course run(serveur.adresse());
        const QString chemin = fichier(dossier, taille);
        const ResultatEnvoi r = run.executer(description(chemin));
        EXPECT_EQ(r.code, 0) << r.message.toStdString();
        const QList<QJsonObject> requetes = serveur.requetes();
        // Division rounded up: 4096 gives 1, 4097 gives 2 and 10240 gives 3 (14335 / 4096). The
        // opening and the finalisation make the two further requests expected below.
        const qint64 nombre = (taille + 4095) / 4096;
        ASSERT_EQ(requetes.size(), nombre + 2);
        const QJsonObject& ouvrir = requetes.first();
        // The names are compared in the order they were sent, so a field added, dropped or moved
        // in the form shows here.
        EXPECT_EQ(ouvrir.value(QStringLiteral("ordre")).toVariant().toStringList(),
                  (QStringList{"etape", "nom_fichier", "taille", "empreinte", "reglages", "boitier_marque",
                               "boitier_modele", "version_rendu", "version_application", "commentaire", "email",
                               "consentement"}));
        EXPECT_EQ(ouvrir.value(QStringLiteral("agent")).toString(), QStringLiteral("Ardelune Studio/1.0.16"));
        EXPECT_EQ(ouvrir.value(QStringLiteral("chemin")).toString(), QStringLiteral("/retour.php"));
        EXPECT_EQ(ouvrir.value(QStringLiteral("email")).toString(), QStringLiteral("moi@exemple.fr"));
        EXPECT_EQ(ouvrir.value(QStringLiteral("commentaire")).toString(), QString::fromUtf8("Ciel trop cyan, é"));
        EXPECT_EQ(ouvrir.value(QStringLiteral("consentement")).toString(), QStringLiteral("1"));
        EXPECT_EQ(ouvrir.value(QStringLiteral("taille")).toString(), QString::number(taille));
        QFile f(chemin);
        f.open(QIODevice::ReadOnly);
        const QByteArray tout = f.readAll();
        // The digest is computed again from the file on disk, not taken from the run, so a wrong
        // value on the client's side can't confirm itself.
        EXPECT_EQ(ouvrir.value(QStringLiteral("empreinte")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(tout, QCryptographicHash::Sha256).toHex()));
        for (qint64 i = 0; i < nombre; ++i) {
            // The opening is request 0, so chunk i is request 1 + i. Chunks go out one after the
            // other, in index order.
            const QJsonObject& m = requetes[1 + i];
            EXPECT_EQ(m.value(QStringLiteral("etape")).toString(), QStringLiteral("morceau"));
            EXPECT_EQ(m.value(QStringLiteral("index")).toString(), QString::number(i));
            // A chunk whose own digest does not match its data would not get a 200 here.
            EXPECT_EQ(m.value(QStringLiteral("statut")).toInt(), 200) << "empreinte du morceau refusée";
            // The last chunk carries what is left: 2048 bytes for 10240, a single byte for 4097.
            EXPECT_EQ(m.value(QStringLiteral("taille_donnees")).toInteger(), std::min<qint64>(4096, taille - i * 4096));
            EXPECT_EQ(m.value(QStringLiteral("ordre")).toVariant().toStringList(),
                      (QStringList{"etape", "jeton", "index", "empreinte_morceau", "donnees"}));
        }
        EXPECT_EQ(requetes.last().value(QStringLiteral("etape")).toString(), QStringLiteral("terminer"));
        EXPECT_EQ(run.etapes, (QStringList{QString::fromUtf8("Préparation du fichier"), "Envoi", "Finalisation"}));
        ASSERT_FALSE(run.progressions.isEmpty());
        // The first report comes with nothing sent and gives the total, the last one reaches
        // exactly the total. The calls in between depend on how the bytes leave and are not
        // counted.
        EXPECT_EQ(run.progressions.first(), (QPair<qint64, qint64>(0, taille)));
        EXPECT_EQ(run.progressions.last(), (QPair<qint64, qint64>(taille, taille)));
        EXPECT_EQ(run.jetonOuvert.size(), 32);
        // The token is published in two places: through the callback, for a later resume, and in
        // the progress record, for a cancellation report.
        EXPECT_EQ(run.avancement.jeton, run.jetonOuvert);
        EXPECT_TRUE(run.avancement.ouvertureEnvoyee);
        EXPECT_TRUE(run.avancement.finalisationEnvoyee);
    }
}

TEST_F(EnvoiEtapesTest, LocalFailuresSendNothing) {
    // Shared by the three blocks, so the one check at the end covers them all.
    ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
    {
        Course run(serveur.adresse());
        // An empty file opens without error, so it needs a message of its own, apart from the
        // unreadable one.
        const ResultatEnvoi r = run.executer(description(fichier(dossier, 0, "vide.dng")));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.message, QStringLiteral("Le fichier original est vide."));
    }
    {
        Course run(serveur.adresse());
        const ResultatEnvoi r = run.executer(description(dossier.filePath(QStringLiteral("absent.dng"))));
        EXPECT_EQ(r.message, nbsp(QString::fromUtf8(
                                 "Impossible de lire le fichier original (disque débranché ou fichier déplacé~?).")));
        // The run stopped before the opening request, so no number exists yet.
        EXPECT_FALSE(r.numeroUtile);
    }
    {
        // A FIFO named as the original is refused at once, never waited on.
        const QString fifo = dossier.filePath(QStringLiteral("fifo.dng"));
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
        // kind of file has to be settled without such a wait.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Course run(serveur.adresse());
        const ResultatEnvoi r = run.executer(description(fifo));
        EXPECT_EQ(r.message, nbsp(QString::fromUtf8(
                                 "Impossible de lire le fichier original (disque débranché ou fichier déplacé~?).")));
    }
    EXPECT_TRUE(serveur.requetes().isEmpty());
}

TEST_F(EnvoiEtapesTest, UnexpectedOpenReplies) {
    // Each row breaks one rule while the status stays 201: a token with capitals, a token of 31
    // characters, 2 chunks where 10240 bytes in 4096 need 3, and a chunk size of zero.
    const QJsonObject corps[] = {
        {{"jeton", "ABCDEF0123456789abcdef0123456789"}, {"taille_morceau", 4096}, {"nombre_morceaux", 3}},
        {{"jeton", "abcdef0123456789abcdef012345678"}, {"taille_morceau", 4096}, {"nombre_morceaux", 3}},
        {{"jeton", "abcdef0123456789abcdef0123456789"}, {"taille_morceau", 4096}, {"nombre_morceaux", 2}},
        {{"jeton", "abcdef0123456789abcdef0123456789"}, {"taille_morceau", 0}, {"nombre_morceaux", 0}},
    };
    for (const QJsonObject& c : corps) {
        ServeurRetour serveur(script(4096, {regle("ouvrir", {{"statut", 201}, {"corps", c}})}), ServeurRetour::Mode::Partage);
        Course run(serveur.adresse());
        const ResultatEnvoi r = run.executer(description(fichier(dossier, 10240)));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.message, QString::fromUtf8("Réponse inattendue du serveur."));
        // Even the rows whose token is well formed give no number: the reply is rejected as a
        // whole.
        EXPECT_FALSE(r.reprenable || r.numeroUtile);
        // The run stops at the opening, with no chunk sent on limits it could not accept.
        EXPECT_EQ(serveur.etapes(), QStringList{"ouvrir"});
    }
}

TEST_F(EnvoiEtapesTest, ScriptedReplies) {
    struct Cas {
        const char* nom;
        // In a rule, `numeros` counts the requests of that step from 1, repeats included. A rule
        // without it applies to all of them.
        QJsonArray regles;
        int code;
        // An empty one means that the result must carry no message at all.
        const char* message;  // prefix
        // The steps the server saw, in order, with the chunk index after the colon. A repeated
        // entry is a new try of the same request.
        QStringList etapes;
        // Marks the cases where the connection is cut, for which repeated lines are not compared.
        bool coupe = false;
    };
    const QJsonObject zero{{"Retry-After", "0"}};
    // A chunk answered envoi_termine ends the run as a success, without finalising. A 429 is
    // waited out when its pause is short: a date in the past counts as no wait, while 121 seconds,
    // a far date or no header stops the run at once. 429 and 5xx both stop after three requests
    // for the same chunk. When the finalisation reply is lost, the run asks for the status and
    // takes "complete" as success. Missing chunks are sent again once; a second refusal is a
    // failure.
    const Cas cas[] = {
        {"chunk already done", {regle("morceau", {{"numeros", QJsonArray{2}}, {"statut", 409}, {"corps", QJsonObject{{"erreur", "envoi_termine"}}}})},
         0, "", {"ouvrir", "morceau:0", "morceau:1"}},
        {"429 Retry-After 0 then accepted", {regle("morceau", {{"numeros", QJsonArray{1}}, {"statut", 429}, {"entetes", zero}})},
         0, "", {"ouvrir", "morceau:0", "morceau:0", "morceau:1", "morceau:2", "terminer"}},
        {"429 in the past", {regle("morceau", {{"numeros", QJsonArray{1}}, {"statut", 429},
                                               {"entetes", QJsonObject{{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}}})},
         0, "", {"ouvrir", "morceau:0", "morceau:0", "morceau:1", "morceau:2", "terminer"}},
        {"429 Retry-After 121", {regle("morceau", {{"statut", 429}, {"entetes", QJsonObject{{"Retry-After", "121"}}}})},
         1, "Le serveur reçoit trop de requêtes de cette connexion et demande d'attendre 3~min", {"ouvrir", "morceau:0"}},
        {"429 far date", {regle("morceau", {{"statut", 429}, {"entetes", QJsonObject{{"Retry-After", "Fri, 01 Jan 2100 00:00:00 GMT"}}}})},
         1, "Le serveur reçoit trop de requêtes de cette connexion et demande d'attendre", {"ouvrir", "morceau:0"}},
        {"429 without header", {regle("morceau", {{"statut", 429}})},
         1, "Le serveur reçoit trop de requêtes de cette connexion. Sa limite", {"ouvrir", "morceau:0"}},
        {"429 kept: three requests", {regle("morceau", {{"statut", 429}, {"entetes", zero}})},
         1, "Le serveur reçoit trop de requêtes de cette connexion et demande d'attendre 1~s", {"ouvrir", "morceau:0", "morceau:0", "morceau:0"}},
        {"429 on open", {regle("ouvrir", {{"statut", 429}, {"entetes", QJsonObject{{"Retry-After", "30"}}}})},
         1, "Trop d'envois depuis cette connexion. Réessayez dans 30~s.", {"ouvrir"}},
        {"5xx three times", {regle("morceau", {{"statut", 503}})},
         1, "Le serveur est indisponible (code 503). Réessayez plus tard.", {"ouvrir", "morceau:0", "morceau:0", "morceau:0"}},
        {"5xx once", {regle("morceau", {{"numeros", QJsonArray{1}}, {"statut", 500}})},
         0, "", {"ouvrir", "morceau:0", "morceau:0", "morceau:1", "morceau:2", "terminer"}},
        {"dropped connection", {regle("morceau", {{"couper", true}})},
         1, "La connexion au serveur a été interrompue (", {"ouvrir", "morceau:0"}, true},
        {"413 limits lowered", {regle("morceau", {{"statut", 413}, {"corps", QJsonObject{{"erreur", "morceau_trop_gros"}}}})},
         1, "Le serveur refuse les morceaux de 4~Ko", {"ouvrir", "morceau:0"}},
        {"413 request too big", {regle("morceau", {{"statut", 413}, {"corps", QJsonObject{{"erreur", "requete_trop_grosse"}}}})},
         1, "Le serveur refuse les morceaux de 4~Ko", {"ouvrir", "morceau:0"}},
        {"413 by a proxy", {regle("morceau", {{"statut", 413}})},
         1, "Un intermédiaire du réseau (proxy ou pare-feu) refuse les morceaux de 4~Ko", {"ouvrir", "morceau:0"}},
        {"413 on open", {regle("ouvrir", {{"statut", 413}})}, 1, "Le serveur a refusé l'envoi (code 413).", {"ouvrir"}},
        {"lost finalisation reply then complete", {regle("terminer", {{"numeros", QJsonArray{1, 2}}, {"couper", true}, {"apres_traitement", true}})},
         0, "", {"ouvrir", "morceau:0", "morceau:1", "morceau:2", "terminer", "etat"}, true},
        {"missing chunks once", {regle("terminer", {{"numeros", QJsonArray{1}}, {"statut", 409},
                                                     {"corps", QJsonObject{{"erreur", "morceaux_manquants"}, {"manquants", QJsonArray{1}}}}})},
         0, "", {"ouvrir", "morceau:0", "morceau:1", "morceau:2", "terminer", "morceau:1", "terminer"}},
        {"missing chunks twice", {regle("terminer", {{"statut", 409},
                                                     {"corps", QJsonObject{{"erreur", "morceaux_manquants"}, {"manquants", QJsonArray{2}}}}})},
         1, "Une partie du fichier n'est pas arrivée intacte.", {"ouvrir", "morceau:0", "morceau:1", "morceau:2", "terminer", "morceau:2", "terminer"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new server for each case, so the request numbers used by the rules start again at 1.
        ServeurRetour serveur(script(4096, c.regles), ServeurRetour::Mode::Partage);
        Course run(serveur.adresse());
        const ResultatEnvoi r = run.executer(description(fichier(dossier, 10240)));
        EXPECT_EQ(r.code, c.code) << r.message.toStdString();
        // Told apart because each string starts with the empty one: startsWith would accept any
        // message here.
        if (*c.message == '\0')
            EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
        else
            EXPECT_TRUE(r.message.startsWith(nbsp(QString::fromUtf8(c.message)))) << r.message.toStdString();
        // Qt's HTTP layer sends a request once more by itself when the kept
        // connection it went on closes before any reply: a repeated line
        // there is not an attempt of the run.
        QStringList vues = serveur.etapes();
        if (c.coupe) vues.removeDuplicates();
        QStringList attendues = c.etapes;
        // Both lists are reduced the same way, so the comparison still covers which steps came and
        // the order of their first appearance.
        if (c.coupe) attendues.removeDuplicates();
        // Compared as single strings, so that a failure prints both sequences whole.
        EXPECT_EQ(vues.join(QLatin1Char(' ')).toStdString(), attendues.join(QLatin1Char(' ')).toStdString());
    }
}

// The reply is built by hand and respecterPause called directly, so the two-minute limit is tested
// without waiting for it.
TEST_F(EnvoiEtapesTest, PauseOfTwoMinutesIsSaidAndEndsOnCancel) {
    ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
    Course run(serveur.adresse());
    Reponse r;
    r.statut = 429;
    r.attente = 120;
    QElapsedTimer horloge;
    // Replaces the recording callback, so it has to append to `etapes` itself: the checks below
    // count the entries.
    run.rappels.etape = [&](const QString& t) {
        run.etapes << t;
        // The flag is raised from another thread while the pause begins. The thread holds its own
        // copy of the shared pointer, so the flag stays alive even if the thread runs late.
        std::thread([a = run.annulation] { a->store(true); }).detach();
        horloge.start();
    };
    // False tells the caller not to send the request again. Here it comes from the cancellation,
    // since 120 seconds is still an accepted pause.
    EXPECT_FALSE(respecterPause(r, run.session, run.rappels));
    EXPECT_LT(horloge.elapsed(), 100 + 50);
    EXPECT_EQ(run.etapes, QStringList{nbsp(QStringLiteral("Le serveur demande une pause de 2~min."))});
    // One second over the longest accepted pause: refused at once and without a step message,
    // hence the single entry still expected at the end.
    r.attente = 121;
    // Lowered so that only the length can explain the second false. The first pause ended because
    // the flag was seen raised, so the thread's single write is already behind and can't raise it
    // again.
    run.annulation->store(false);
    EXPECT_FALSE(respecterPause(r, run.session, run.rappels));
    EXPECT_EQ(run.etapes.size(), 1);
}

// The waits' switch: only a whole number of 0 to 1000 ms shortens them.
TEST(OptionsRetour, WaitSwitchIsReadWithinItsBounds) {
    const struct {
        const char* texte;  // null: unset
        int attendu;
    } cas[] = {{nullptr, 1000}, {"0", 0}, {"20", 20}, {"1000", 1000}, {"1001", 1000}, {"-1", 1000},
               {"abc", 1000}, {"", 1000}, {"20ms", 1000}, {"99999999999", 1000}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte ? c.texte : "(unset)");
        // The lookup is passed in, so the test does not touch the environment of the process. It
        // answers to one name only: a read under another name would get null, and the rows for 0
        // and 20 would fail.
        const OptionsRetour o = lireOptionsRetour(
            [&](const char* nom) { return std::string_view(nom) == "ARL_RETOUR_ATTENTE_MS" ? c.texte : nullptr; });
        EXPECT_EQ(o.attenteMs, c.attendu);
    }
}

// A 429 asking no pause waits the switch's floor; one asking a second waits
// that second whatever the floor.
TEST_F(EnvoiEtapesTest, PauseLastsTheFloorOrTheServersAsk) {
    ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
    Course run(serveur.adresse());
    Reponse r;
    r.statut = 429;
    // The header's two kinds of ask: 0 leaves the floor to decide, 1 has to be honoured even when
    // the switch sets the floor lower.
    for (const int attente : {0, 1}) {
        SCOPED_TRACE(attente);
        r.attente = attente;
        QElapsedTimer horloge;
        horloge.start();
        EXPECT_TRUE(respecterPause(r, run.session, run.rappels));
        // With a floor of 20 ms the passes must last at least 15 and 995 ms; with the default
        // 1000, at least 995 both times. The 5 ms allow for timers that fire slightly early. There
        // is no upper limit, as a loaded machine may take longer.
        EXPECT_GE(horloge.elapsed(), std::max(attente * 1000, optionsRetour().attenteMs) - 5);
    }
}

TEST_F(EnvoiEtapesTest, ResumeSendsOnlyTheMissingChunks) {
    // Chunk request 1 passes, 2 to 4 are the failing tries of chunk 1. The resume's requests are
    // numbers 5 and 6, outside the rule, so they get through on the same server.
    ServeurRetour serveur(script(4096, {regle("morceau", {{"numeros", QJsonArray{2, 3, 4}}, {"statut", 503}})}), ServeurRetour::Mode::Partage);
    const QString chemin = fichier(dossier, 10240);
    QString jeton, empreinte;
    {
        Course run(serveur.adresse());
        const ResultatEnvoi r = run.executer(description(chemin));
        ASSERT_EQ(r.code, 1);
        EXPECT_TRUE(r.reprenable);
        EXPECT_TRUE(r.numeroUtile);
        // Copied out before the first Course goes away: the second one starts with these two
        // values and nothing else from the first run.
        jeton = run.jetonOuvert;
        empreinte = run.empreinteOuverte;
    }
    Course run(serveur.adresse());
    const ResultatEnvoi r = run.executer(description(chemin), jeton, empreinte);
    EXPECT_EQ(r.code, 0) << r.message.toStdString();
    // Five requests belong to the first run: the opening, chunk 0 and chunk 1 three times. The
    // resume then opens nothing and learns from the status which chunks are missing.
    EXPECT_EQ(serveur.etapes().mid(5), (QStringList{"etat", "morceau:1", "morceau:2", "terminer"}));
    ASSERT_FALSE(run.progressions.isEmpty());
    // Chunk 0 is already on the server, so progress starts at its 4096 bytes instead of going back
    // to zero.
    EXPECT_EQ(run.progressions.first(), (QPair<qint64, qint64>(4096, 10240)));
    // The record speaks of this run alone, and a resume sends no opening request.
    EXPECT_FALSE(run.avancement.ouvertureEnvoyee);
}

TEST_F(EnvoiEtapesTest, FileChangedBeforeResume) {
    ServeurRetour serveur(script(4096, {regle("morceau", {{"numeros", QJsonArray{2, 3, 4}}, {"statut", 503}})}), ServeurRetour::Mode::Partage);
    const QString chemin = fichier(dossier, 10240);
    Course premier(serveur.adresse());
    ASSERT_EQ(premier.executer(description(chemin)).code, 1);
    // Same path and same size, other bytes: only the digest can tell that the file is no longer
    // the one the upload began with.
    fichier(dossier, 10240, "photo.dng", 'b');
    Course run(serveur.adresse());
    const ResultatEnvoi r = run.executer(description(chemin), premier.jetonOuvert, premier.empreinteOuverte);
    EXPECT_EQ(r.message, QStringLiteral("Le fichier a changé depuis le début de l'envoi. Recommencez l'envoi."));
    EXPECT_FALSE(r.reprenable);
    // The upload can't go on with another content, but its first chunk is still on the server, so
    // the number remains worth showing.
    EXPECT_TRUE(r.numeroUtile);
    // Still the five requests of the first run: the file is checked before the server is asked
    // anything, the status included.
    EXPECT_EQ(serveur.etapes().size(), 5);
}

TEST_F(EnvoiEtapesTest, CancellationReport) {
    // Closes the messages of the rows where something may remain on the server, the same rows that
    // expect `drapeaux` to be true.
    const QString suffixe = QString::fromUtf8("Le numéro ci-dessous suffit à en demander la suppression sans attendre.");
    const QString jeton = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The status of an unfinished upload of 10240 bytes in 3 chunks, with the indexes the server
    // holds.
    const auto enCours = [](QJsonArray recus) {
        return QJsonObject{{"etat", "en_cours"}, {"taille", 10240}, {"taille_morceau", 4096}, {"nombre_morceaux", 3},
                           {"recus", recus}};
    };
    struct Cas {
        const char* nom;
        // Empty when the reply to the opening never came. The report then has no upload to ask
        // about.
        QString jeton;
        bool ouverture, finalisation;
        // How the server answers the status request; left empty, no rule is installed.
        QJsonObject regleEtat;
        int code;
        QString message;
        // `drapeaux` is the value expected for both reprenable and numeroUtile, which go together
        // in a cancellation report.
        bool drapeaux, tardive;
    };
    // With no token the wording rests on whether the opening was sent; with one, on the server's
    // status. Chunks 0 and 2 make 4096 + 2048 = 6144 bytes, "6 Ko": the last chunk counts for its
    // real length. With all the chunks held, `finalisation` chooses between "after the last chunk"
    // and "during the finalisation", where the server may have kept the file. A complete upload
    // turns the cancel into a success, code 0, marked late.
    const Cas cas[] = {
        {"nothing sent", {}, false, false, {}, 2, QString::fromUtf8("Envoi annulé. Rien n'est parti."), false, false},
        {"open sent", {}, true, false, {}, 2,
         QString::fromUtf8("Envoi annulé avant la réponse du serveur. Aucune partie du fichier n'est partie."), false, false},
        {"unknown", jeton, true, false, {{"statut", 404}}, 2,
         QString::fromUtf8("Envoi annulé. Le serveur ne garde rien de cet envoi."), false, false},
        {"closed", jeton, true, false, {{"statut", 200}, {"corps", QJsonObject{{"etat", "clos"}}}}, 2,
         QString::fromUtf8("Envoi annulé. Le serveur ne garde rien de cet envoi."), false, false},
        {"complete", jeton, true, true, {{"statut", 200}, {"corps", QJsonObject{{"etat", "complet"}}}}, 0, {}, false, true},
        {"nothing held", jeton, true, false, {{"statut", 200}, {"corps", enCours({})}}, 2,
         QString::fromUtf8("Envoi annulé. Aucune partie du fichier n'est partie, mais la description de l'envoi est sur "
                           "le serveur jusqu'à la purge des envois inachevés. ") + suffixe, true, false},
        {"part held", jeton, true, false, {{"statut", 200}, {"corps", enCours({0, 2})}}, 2,
         nbsp(QString::fromUtf8("Envoi annulé. 6~Ko sur 10~Ko du fichier étaient déjà sur le serveur~; ils y restent, "
                                "avec la description de l'envoi, jusqu'à la purge des envois inachevés. ")) + suffixe,
         true, false},
        {"all held, not finalised", jeton, true, false, {{"statut", 200}, {"corps", enCours({0, 1, 2})}}, 2,
         nbsp(QString::fromUtf8("L'annulation est arrivée après le dernier morceau~: le fichier entier est sur le "
                                "serveur. Il y reste, inachevé, jusqu'à la purge des envois inachevés. ")) + suffixe,
         true, false},
        {"all held, finalising", jeton, true, true, {{"statut", 200}, {"corps", enCours({0, 1, 2})}}, 2,
         nbsp(QString::fromUtf8("L'annulation est arrivée pendant la finalisation~: le fichier entier est sur le "
                                "serveur, qui peut l'avoir conservé. ")) + suffixe, true, false},
        {"status fails", jeton, true, false, {{"statut", 500}}, 2,
         nbsp(QString::fromUtf8("Envoi annulé. Le serveur n'a pas pu dire ce qu'il a reçu~: ce qui était déjà parti y "
                                "reste jusqu'à la purge des envois inachevés. ")) + suffixe, true, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QJsonArray regles;
        if (!c.regleEtat.isEmpty()) regles.append(regle("etat", c.regleEtat));
        ServeurRetour serveur(script(4096, regles), ServeurRetour::Mode::Partage);
        Course run(serveur.adresse());
        // Raised as after a real cancel: the status request must still go through, although this
        // same flag cuts short the requests of a run.
        run.annulation->store(true);
        run.avancement.jeton = c.jeton;
        run.avancement.ouvertureEnvoyee = c.ouverture;
        run.avancement.finalisationEnvoyee = c.finalisation;
        // The description has no path: the sizes in the message come from the status reply, and
        // the original file is not needed any more.
        const ResultatEnvoi r = rapportAnnulation(description(QString()), run.session, run.rappels, run.avancement);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.reprenable, c.drapeaux);
        EXPECT_EQ(r.numeroUtile, c.drapeaux);
        EXPECT_EQ(r.annulationTardive, c.tardive);
        // One status request when there is a token, none otherwise. The row answered 500 shows
        // that it is not tried again, so that a cancel does not drag on.
        EXPECT_EQ(serveur.etapes().size(), c.jeton.isEmpty() ? 0 : 1);
    }
}

TEST_F(EnvoiEtapesTest, CancelBeforeTheOpenRequestSendsNothing) {
    ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
    Course run(serveur.adresse());
    // The preparation step is announced before the opening request, so the flag is already up when
    // the run reaches the point of sending it.
    run.rappels.etape = [&](const QString& t) {
        if (t == QString::fromUtf8("Préparation du fichier")) run.annulation->store(true);
    };
    EXPECT_EQ(run.executer(description(fichier(dossier, 10240))).code, 2);
    // The record still has neither a token nor a sent opening, which selects the "nothing sent"
    // wording without asking the server.
    EXPECT_EQ(rapportAnnulation(description(QString()), run.session, run.rappels, run.avancement).message,
              QString::fromUtf8("Envoi annulé. Rien n'est parti."));
    EXPECT_TRUE(serveur.requetes().isEmpty());
}

TEST_F(EnvoiEtapesTest, CancelDuringARequestIsHonouredWithin100Ms) {
    // The rule has no request number, so the reply to the first chunk is already held and the
    // cancel falls in the middle of a request.
    ServeurRetour serveur(script(4096, {regle("morceau", {{"delai", 20}, {"statut", 200}})}), ServeurRetour::Mode::Partage);
    Course run(serveur.adresse());
    QElapsedTimer horloge;
    run.rappels.progression = [&](qint64 envoyes, qint64) {
        // The first report has 0 bytes and comes before any chunk. The test on the flag makes the
        // clock start once, at the first bytes sent, even if other reports follow.
        if (envoyes > 0 && !run.annulation->load()) {
            run.annulation->store(true);
            horloge.start();
        }
    };
    const ResultatEnvoi r = run.executer(description(fichier(dossier, 10240)));
    EXPECT_EQ(r.code, 2);
    // Measured up to the return of the run, so it includes dropping the request whose reply is
    // still held.
    EXPECT_LT(horloge.elapsed(), 100);
}

TEST_F(EnvoiEtapesTest, CancelAfterTheLastChunkTellsTheWholeFileIsThere) {
    ServeurRetour serveur(script(4096), ServeurRetour::Mode::Partage);
    Course run(serveur.adresse());
    // Raised once the last chunk is acknowledged: the bytes of a chunk
    // handed to the connection are counted before the server answers.
    run.rappels.etape = [&](const QString& e) {
        // The step is announced before its request leaves, so the run stops between the last
        // acknowledged chunk and the finalisation.
        if (e == QStringLiteral("Finalisation")) run.annulation->store(true);
    };
    EXPECT_EQ(run.executer(description(fichier(dossier, 10240))).code, 2);
    // The report asks the server, which holds all three chunks. As the finalisation was not sent,
    // the wording is the one for a cancel after the last chunk.
    const ResultatEnvoi r = rapportAnnulation(description(QString()), run.session, run.rappels, run.avancement);
    EXPECT_TRUE(r.message.startsWith(QString::fromUtf8("L'annulation est arrivée après le dernier morceau")))
        << r.message.toStdString();
    EXPECT_FALSE(run.avancement.finalisationEnvoyee);
}
