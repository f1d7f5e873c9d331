/*
 * Talks to the review server over real loopback sockets and compares status lines, headers and
 * bodies as bytes. The fixture opens a catalogue with one photo, gives the server two captures and
 * starts it on a free port; tests then send raw requests, mostly through requete(), which fills in
 * the session token. The port and token are those of the last demarrer(), so a test that stops the
 * server must call it again before the next request. The last test calls the request parser alone,
 * without sockets.
 */
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/tether/tether_support.h"
#include "tether/requete_revue.h"
#include "tether/review_page.h"
#include "tether/review_server.h"

using namespace vantorel;
using namespace vantorel::tether;

namespace {

// Sends bytes on a new connection and reads until the server closes it.
QByteArray echange(quint16 port, const QByteArray& octets) {
    // The waits below run no event loop in this thread, so they rely on the server answering from
    // another one.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return "(connexion impossible)";
    s.write(octets);
    s.flush();
    QByteArray recu;
    const QDeadlineTimer limite(10000);
    while (!limite.hasExpired()) {
        // The closed connection alone does not end the loop: bytes that arrived before the close
        // are still to be read. A server that does not close is given up after 10 s.
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0) break;
        if (s.bytesAvailable() == 0) s.waitForReadyRead(200);
        recu += s.readAll();
    }
    return recu;
}

QByteArray corpsDe(const QByteArray& reponse) { return reponse.mid(reponse.indexOf("\r\n\r\n") + 4); }
QByteArray ligneDe(const QByteArray& reponse) { return reponse.left(reponse.indexOf("\r\n")); }

class ServeurRevue : public ::testing::Test {
protected:
    void SetUp() override {
        arl_tether::application();
        ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
        std::string erreur;
        catalogue = Catalog::open(dir.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
        ASSERT_NE(catalogue, nullptr) << erreur;
        PhotoRecord r;
        r.file_path = std::string("/photos/a.jpg");
        r.file_name = std::string("a.jpg");
        r.ext = std::string("jpg");
        const auto id = catalogue->addPhoto(r, &erreur);
        ASSERT_TRUE(id.has_value()) << erreur;
        photo = *id;
        serveur = std::make_unique<ReviewServer>();
        serveur->setCatalog(catalogue);
        // Ten bytes, two of them not ASCII, to show that the thumbnail is sent as it was given.
        // The second capture has no thumbnail and an id absent from the catalogue.
        serveur->addCapture(photo, QByteArray("\xff\xd8vignette", 10), QStringLiteral("a.jpg"), false);
        serveur->addCapture(photo + 100, QByteArray(), QStringLiteral("a<b>c"), false);
        demarrer();
    }
    // Also used by the tests after stop(): a new start can change the port and does change the
    // token, so both are read back here.
    void demarrer() {
        QSignalSpy demarre(serveur.get(), &ReviewServer::started);
        QSignalSpy erreurs(serveur.get(), &ReviewServer::errorOccurred);
        serveur->start(0);
        ASSERT_TRUE(arl_tether::auMoins(demarre, 1, 5000)) << (erreurs.isEmpty() ? std::string("(sans erreur)")
                                                              : erreurs.at(0).at(0).toString().toStdString());
        port = serveur->port();
        jeton = serveur->sessionToken().toLatin1();
        ASSERT_EQ(jeton.size(), 32);
    }
    QByteArray requete(QByteArray texte) const {
        // Replaces %T everywhere, after the caller has counted the body; the two characters become
        // 32, so they belong in the request line.
        texte.replace("%T", jeton);
        return echange(port, texte);
    }
    QTemporaryDir dir;
    std::shared_ptr<Catalog> catalogue;
    std::int64_t photo = 0;
    std::unique_ptr<ReviewServer> serveur;
    quint16 port = 0;
    QByteArray jeton;
};

TEST_F(ServeurRevue, HeaderOrderIsExact) {
    EXPECT_EQ(requete("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"),
              QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nCache-Control: "
                         "no-store\r\nConnection: close\r\n\r\nok"));
}

struct CasRoute {
    const char* requete;
    const char* ligne;
    const char* type;
    const char* corps;  // null: not compared
};

TEST_F(ServeurRevue, RoutesAndTexts) {
    const std::string id = std::to_string(photo);
    const QByteArray thumb = "GET /thumb/" + QByteArray::fromStdString(id);
    // The table also fixes the order of the checks. A malformed request gets 400 before its token
    // is looked at; a missing or wrong token gets 403 before the method is judged; a wrong method
    // gets 405 before the path is (POST /x). Content-Length takes digits only, 05 being 5, and a
    // repeated header passes only when the values agree. Ids and lengths of 19 digits are refused.
    const CasRoute cas[] = {
        {"GET /health HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "text/plain", "ok"},
        {"POST /health HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "text/plain", "jeton de seance absent ou invalide"},
        {"POST /health?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "text/plain",
         "methode non autorisee (revue en lecture seule)"},
        {"GET /list HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "text/plain", "jeton de seance absent ou invalide"},
        {"GET /list?t=00000000000000000000000000000000 HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "text/plain",
         nullptr},
        {"GET /?t=%Tx HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "text/plain", nullptr},
        {"GET /note?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "text/plain", "ressource introuvable"},
        {"HEAD /?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "text/plain", nullptr},
        {"GET /LIST?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "text/plain", "ressource introuvable"},
        {"GET /thumb/x1.jpg?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "text/plain", "vignette introuvable"},
        {"GET /thumb/9999999.jpg?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "text/plain", "vignette introuvable"},
        {"GET /thumb/1234567890123456789?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "text/plain",
         "vignette introuvable"},
        {"GET /index.html?t=%T HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "text/html; charset=utf-8", nullptr},
        {"GET  /health HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", "text/plain", "requete invalide"},
        {"GET health HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", "text/plain", "requete invalide"},
        {"GET /health HTTP/2\r\n\r\n", "HTTP/1.1 400 Bad Request", "text/plain", "requete invalide"},
        {"GET /health HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 411 Length Required", "text/plain",
         "corps fragmente non pris en charge"},
        {"POST /x?t=%T HTTP/1.1\r\nContent-Length: 05\r\n\r\nabcde", "HTTP/1.1 405 Method Not Allowed", "text/plain",
         nullptr},
        {"POST /x?t=%T HTTP/1.1\r\nContent-Length: +5\r\n\r\nabcde", "HTTP/1.1 400 Bad Request", "text/plain",
         "longueur de corps invalide"},
        {"POST /x?t=%T HTTP/1.1\r\nContent-Length: 1234567890123456789\r\n\r\n", "HTTP/1.1 400 Bad Request",
         "text/plain", "longueur de corps invalide"},
        {"POST /x?t=%T HTTP/1.1\r\nContent-Length: 5 5\r\n\r\nabcde", "HTTP/1.1 400 Bad Request", "text/plain",
         "longueur de corps invalide"},
        {"POST /x?t=%T HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 6\r\n\r\nabcdef", "HTTP/1.1 400 Bad Request",
         "text/plain", "longueur de corps invalide"},
        {"POST /x?t=%T HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nabcde",
         "HTTP/1.1 405 Method Not Allowed", "text/plain", nullptr},
    };
    for (const auto& c : cas) {
        const QByteArray r = requete(c.requete);
        EXPECT_EQ(ligneDe(r), QByteArray(c.ligne)) << c.requete;
        EXPECT_TRUE(r.contains("\r\nContent-Type: " + QByteArray(c.type) + "\r\n")) << c.requete;
        if (c.corps) EXPECT_EQ(corpsDe(r), QByteArray(c.corps)) << c.requete;
    }
    // The extension is not looked at: .png and none at all give the same bytes.
    const QByteArray v = requete(thumb + ".png?t=%T HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ligneDe(v), QByteArray("HTTP/1.1 200 OK"));
    EXPECT_EQ(corpsDe(v), QByteArray("\xff\xd8vignette", 10));
    EXPECT_EQ(corpsDe(requete(thumb + "?t=%T HTTP/1.1\r\n\r\n")), QByteArray("\xff\xd8vignette", 10));
}

TEST_F(ServeurRevue, BodyAndHeaderLimits) {
    const QByteArray debut = "POST /x?t=%T HTTP/1.1\r\nContent-Length: ";
    // The limit of 1024 bytes is included: that body gets as far as the method check, one byte
    // more is refused for its length.
    EXPECT_EQ(ligneDe(requete(debut + "1024\r\n\r\n" + QByteArray(1024, 'a'))), "HTTP/1.1 405 Method Not Allowed");
    const QByteArray trop = requete(debut + "1025\r\n\r\n" + QByteArray(1025, 'a'));
    EXPECT_EQ(ligneDe(trop), "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(corpsDe(trop), "corps trop long");
    // A header of exactly 8192 bytes before the blank line, then 8193.
    const auto entete = [](int taille) {
        // The opening text is 25 bytes, so a size of 8192 takes 8167 letters. The blank line's
        // four bytes are not counted.
        QByteArray h = "GET /health HTTP/1.1\r\nX: ";
        h += QByteArray(taille - h.size(), 'a');
        return h + "\r\n\r\n";
    };
    EXPECT_EQ(ligneDe(requete(entete(8192))), "HTTP/1.1 200 OK");
    const QByteArray long_ = requete(entete(8193));
    EXPECT_EQ(ligneDe(long_), "HTTP/1.1 431 Request Header Fields Too Large");
    EXPECT_EQ(corpsDe(long_), "en-tetes trop longs");
    // 9025 bytes with no blank line: the refusal comes once the limit is passed, without waiting
    // for the end of the header.
    EXPECT_EQ(ligneDe(requete("GET /health HTTP/1.1\r\nX: " + QByteArray(9000, 'a'))),
              "HTTP/1.1 431 Request Header Fields Too Large");
}

TEST_F(ServeurRevue, ARequestInPiecesIsAnsweredOnceComplete) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(s.waitForConnected(5000));
    QSignalSpy notes(serveur.get(), &ReviewServer::noteChanged);
    const QByteArray corps = "id=" + QByteArray::number(photo) + "&heart=1";
    // The cuts fall inside a header name and inside the body, after 3 bytes. What follows the
    // announced length is dropped.
    s.write("POST /note?t=" + jeton + " HTTP/1.1\r\nConte");
    s.flush();
    s.write("nt-Length: " + QByteArray::number(corps.size()) + "\r\n\r\n" + corps.left(3));
    s.flush();
    s.write(corps.mid(3) + "ignored after the body");
    s.flush();
    QByteArray recu;
    while (s.waitForReadyRead(5000)) recu += s.readAll();
    recu += s.readAll();
    EXPECT_EQ(ligneDe(recu), "HTTP/1.1 200 OK");
    // QJsonObject keeps its keys sorted, so the answer reads heart, id, ok whatever order they
    // were set in.
    EXPECT_EQ(corpsDe(recu), "{\"heart\":true,\"id\":" + QByteArray::number(photo) + ",\"ok\":true}");
    // The answer can reach the socket before the signal reaches this thread, hence the wait.
    ASSERT_TRUE(arl_tether::attendreQue([&] { return (notes.count()) == (1); }, 5000));
    EXPECT_EQ(notes.at(0).at(1).toInt(), 1);
    EXPECT_EQ(catalogue->photoById(photo)->flag, 1);
}

TEST_F(ServeurRevue, StrictNoteBody) {
    const QByteArray id = QByteArray::number(photo);
    // Each body breaks a rule: a trailing or leading &, a value other than 0 or 1, a repeated,
    // missing or extra key, a key without value, a negative id, an encoded digit (%31 is 1, but
    // nothing is decoded), an empty body.
    const QByteArray invalides[] = {"id=" + id + "&heart=1&", "id=" + id + "&heart=true", "id=" + id + "&id=" + id + "&heart=1",
                                    "heart=1",  "id=" + id + "&heart=1&x=2", "id=" + id + "&heart", "id=-1&heart=1",
                                    "id=%31&heart=1", "&id=" + id + "&heart=1", ""};
    for (const QByteArray& b : invalides) {
        const QByteArray r = requete("POST /note?t=%T HTTP/1.1\r\nContent-Length: " + QByteArray::number(b.size()) +
                                     "\r\n\r\n" + b);
        EXPECT_EQ(ligneDe(r), "HTTP/1.1 400 Bad Request") << b.constData();
        EXPECT_EQ(corpsDe(r), "{\"ok\":false}") << b.constData();
    }
    // 17 bytes, the length written in the request below. The form is right, so an unknown id gives
    // 404 and not 400.
    const QByteArray inconnu = "id=424242&heart=1";
    const QByteArray r = requete("POST /note?t=%T HTTP/1.1\r\nContent-Length: 17\r\n\r\n" + inconnu);
    EXPECT_EQ(ligneDe(r), "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(r.contains("Content-Type: application/json\r\n"));
    const QByteArray efface = "heart=0&id=" + id;
    const QByteArray z = requete("POST /note?t=%T HTTP/1.1\r\nContent-Length: " + QByteArray::number(efface.size()) +
                                 "\r\n\r\n" + efface);
    EXPECT_EQ(corpsDe(z), "{\"heart\":false,\"id\":" + id + ",\"ok\":true}");
}

TEST_F(ServeurRevue, NoteOnAReadOnlyCatalogueIsRefused) {
    // The server is stopped while its catalogue is exchanged. The first, writable one stays open
    // in the fixture and is used at the end to check that the flag did not move.
    serveur->stop();
    std::string erreur;
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(dir.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    ASSERT_NE(lecture, nullptr) << erreur;
    serveur->setCatalog(lecture);
    demarrer();
    QSignalSpy notes(serveur.get(), &ReviewServer::noteChanged);
    const QByteArray b = "id=" + QByteArray::number(photo) + "&heart=1";
    const QByteArray r = requete("POST /note?t=%T HTTP/1.1\r\nContent-Length: " + QByteArray::number(b.size()) +
                                 "\r\n\r\n" + b);
    EXPECT_EQ(ligneDe(r), "HTTP/1.1 500 Server Error");
    // heart repeats what was asked, not the state kept; ok tells that the change was not made.
    EXPECT_EQ(corpsDe(r), "{\"heart\":true,\"id\":" + QByteArray::number(photo) + ",\"ok\":false}");
    EXPECT_EQ(notes.count(), 0);
    EXPECT_FALSE(serveur->captures().at(0).heart);
    EXPECT_EQ(catalogue->photoById(photo)->flag, 0);
}

TEST_F(ServeurRevue, ListIsNewestFirstAndOldTokenRefusedAfterRestart) {
    const QByteArray l = corpsDe(requete("GET /list?t=%T HTTP/1.1\r\n\r\n"));
    // The angle brackets of the caption go out as they are: the page inserts it as text.
    EXPECT_EQ(l, "[{\"caption\":\"a<b>c\",\"heart\":false,\"id\":" + QByteArray::number(photo + 100) +
                     "},{\"caption\":\"a.jpg\",\"heart\":false,\"id\":" + QByteArray::number(photo) + "}]");
    EXPECT_EQ(serveur->urlForHost(QStringLiteral("127.0.0.1")),
              QStringLiteral("http://127.0.0.1:%1/?t=%2").arg(port).arg(QString::fromLatin1(jeton)));
    const QByteArray ancien = jeton;
    QSignalSpy arrete(serveur.get(), &ReviewServer::stopped);
    serveur->stop();
    // Read without waiting: stopped has been emitted by the time stop() returns. Port, token and
    // addresses are emptied too, so an old address is not handed out while nothing listens.
    EXPECT_EQ(arrete.count(), 1);
    EXPECT_FALSE(serveur->isRunning());
    EXPECT_EQ(serveur->port(), 0);
    EXPECT_TRUE(serveur->sessionToken().isEmpty());
    EXPECT_TRUE(serveur->lanUrl().isEmpty());
    EXPECT_TRUE(serveur->urlForHost(QStringLiteral("127.0.0.1")).isEmpty());
    demarrer();
    EXPECT_NE(jeton, ancien);
    // Sent with echange(), since requete() would put in the new token.
    EXPECT_EQ(ligneDe(echange(port, "GET /list?t=" + ancien + " HTTP/1.1\r\n\r\n")), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(corpsDe(requete("GET /list?t=%T HTTP/1.1\r\n\r\n")), l);
    const QByteArray page = corpsDe(requete("GET /?t=%T HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(page.contains("var TOKEN=\"" + jeton + "\""));
    EXPECT_TRUE(page.contains("<title>Revue des captures</title>"));
}

TEST_F(ServeurRevue, ThirtyThirdConnectionGets503AndTimeOutCloses) {
    std::vector<std::unique_ptr<QTcpSocket>> ouvertes;
    // Each connection keeps its place by sending a header without the blank line that would end
    // it.
    for (int i = 0; i < ReviewServer::kConnexionsMax; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(s->waitForConnected(5000));
        s->write("GET /health HTTP/1.1\r\n");
        s->flush();
        ouvertes.push_back(std::move(s));
    }
    const QByteArray r = echange(port, "GET /health HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ligneDe(r), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(corpsDe(r), "trop de connexions simultanees");
    QTcpSocket& premiere = *ouvertes.front();
    // Completing the first request shows that connections already accepted are still served while
    // the server is full.
    premiere.write("\r\n");
    premiere.flush();
    QByteArray recu;
    while (premiere.waitForReadyRead(5000)) recu += premiere.readAll();
    EXPECT_EQ(corpsDe(recu), "ok");
    ouvertes.clear();
    // The time-out counts from the acceptance and closes without an answer.
    serveur->stop();
    serveur->setRequestTimeoutMs(300);
    demarrer();
    QTcpSocket lent;
    lent.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(lent.waitForConnected(5000));
    lent.write("GET /health HT");
    lent.flush();
    QElapsedTimer montre;
    // The watch starts a little after the server began its 300 ms, so only 200 is asked as the
    // lower bound.
    montre.start();
    // The state comes first because waitForDisconnected() returns false on a socket already
    // closed.
    EXPECT_TRUE(lent.state() == QAbstractSocket::UnconnectedState || lent.waitForDisconnected(5000));
    EXPECT_GE(montre.elapsed(), 200);
    EXPECT_TRUE(lent.readAll().isEmpty());
}

// Without a bind address the server listens on the local network's address
// and on 127.0.0.1, never on every interface: another loopback address is
// refused.
TEST(ServeurRevueAdresse, DefaultBindsTheChosenAddressAndLoopbackOnly) {
    arl_tether::application();
    // A null address asks for the default choice. s takes it when built, so the loopback setting
    // can be restored at once for the tests that follow.
    ReviewServer::setDefaultBindAddress(QHostAddress());
    ReviewServer s;
    ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
    QSignalSpy demarre(&s, &ReviewServer::started);
    s.start(0);
    ASSERT_TRUE(arl_tether::auMoins(demarre, 1, 5000));
    EXPECT_EQ(ligneDe(echange(s.port(), "GET /health HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
    QTcpSocket autre;
    autre.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), s.port());
    EXPECT_FALSE(autre.waitForConnected(5000));
    const QString lan = ReviewServer::localIPv4();
    if (!lan.isEmpty()) {
        QTcpSocket reseau;
        reseau.connectToHost(QHostAddress(lan), s.port());
        EXPECT_TRUE(reseau.waitForConnected(5000)) << lan.toStdString();
        EXPECT_EQ(s.lanUrl(), s.urlForHost(lan));
    }
}

TEST(LectureRequete, PureReadingOfTheLimits) {
    // One line end is not yet the blank line, so the reader waits for more.
    EXPECT_EQ(lireRequete("GET / HTTP/1.1\r\n").etat, LectureRequete::Attendre);
    EXPECT_EQ(lireRequete(QByteArray(8192, 'a')).etat, LectureRequete::Attendre);
    EXPECT_EQ(lireRequete(QByteArray(8193, 'a')).status, 431);
    // The target keeps its query, and the body stops at the 3 announced bytes.
    const LectureRequete l = lireRequete("POST /n?x HTTP/1.0\r\nContent-Length: 3\r\n\r\nabcdef");
    ASSERT_EQ(l.etat, LectureRequete::Traiter);
    EXPECT_EQ(l.methode, "POST");
    EXPECT_EQ(l.cible, QStringLiteral("/n?x"));
    EXPECT_EQ(l.corps, "abc");
    EXPECT_EQ(lireRequete("POST /n HTTP/1.1\r\nContent-Length: 3\r\n\r\nab").etat, LectureRequete::Attendre);
    // 18 digits always fit in a signed 64-bit integer, whose largest value has 19; a number of 19
    // digits may not, so that length is refused.
    EXPECT_TRUE(chiffresSeulement("123456789012345678"));
    EXPECT_FALSE(chiffresSeulement("1234567890123456789"));
}

}  // namespace
