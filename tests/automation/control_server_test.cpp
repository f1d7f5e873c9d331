// The control server on a real Unix socket: lines cut from the byte stream,
// refusals answered and journaled without reaching the handler, one server
// per support folder, the bounds of a line, and clients that leave early.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSettings>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "automation/control_server.h"
#include "tests/automation/control_test_support.h"

namespace vantorel::controle {
namespace {

using namespace testautomation;

// A raw client of the socket; reads without blocking.
class Client {
public:
    // Connects while the descriptor still blocks, then switches it to non-blocking. The server
    // runs on this same thread, and a Unix stream connection completes in the listener's queue
    // without waiting for it to be accepted. The address is zeroed first, which leaves a null
    // after the copied path.
    explicit Client(const QString& chemin) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray c = QFile::encodeName(chemin);
        std::memcpy(a.sun_path, c.constData(), size_t(c.size()));
        connecte_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Client() { fermer(); }
    // Sends all of it before the server reads anything, when the socket's
    // buffer can hold it; false otherwise.
    bool envoyerDUnBloc(const QByteArray& octets) {
        const int taille = int(octets.size());
        // The forced form can exceed the system's limit but needs privilege; the ordinary one is
        // the fallback and is silently capped.
        if (::setsockopt(fd_, SOL_SOCKET, SO_SNDBUFFORCE, &taille, sizeof taille) != 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &taille, sizeof taille);
        // A single call with no event loop in between, so the server can't have read a part of it
        // before the rest is queued.
        const ssize_t n = ::send(fd_, octets.constData(), size_t(octets.size()), MSG_NOSIGNAL);
        if (n == octets.size()) return true;
        // The remainder is still sent, so the stream doesn't stop in the middle of the data, but
        // the answer stays false because the server may now see it in pieces.
        if (n > 0) envoyer(octets.mid(n));
        return false;
    }
    bool connecte() const { return connecte_; }
    // Sends everything, letting events run whenever the socket's buffer is full: with the server
    // on the same thread, a blocking send would wait for a reader that never gets its turn.
    // MSG_NOSIGNAL turns a closed peer into an error instead of a signal that would end the
    // process; on such an error the rest is dropped.
    void envoyer(const QByteArray& octets) {
        qsizetype fait = 0;
        while (fait < octets.size()) {
            const ssize_t n = ::send(fd_, octets.constData() + fait, size_t(octets.size() - fait), MSG_NOSIGNAL);
            if (n > 0) {
                fait += n;
            } else if (n < 0 && errno == EAGAIN) {
                QCoreApplication::processEvents();  // the server reads meanwhile
            } else {
                return;
            }
        }
    }
    // Takes what has arrived; false once the server closed the connection.
    bool lire() {
        char tampon[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, tampon, sizeof tampon, 0);
            if (n > 0) {
                recu_.append(tampon, n);
                continue;
            }
            // Zero means an orderly close. Errors that only mean "nothing now" or "interrupted"
            // leave the connection open; others, such as a reset, count as closed. The flag is
            // never cleared again.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) ferme_ = true;
            return !ferme_;
        }
    }
    // Parses everything received since the connection, not just what is new, so an index keeps
    // naming the same reply from one call to the next.
    QList<QJsonObject> reponses() {
        lire();
        QList<QJsonObject> r;
        for (const QByteArray& l : recu_.split('\n'))
            if (!l.isEmpty()) r << QJsonDocument::fromJson(l).object();
        return r;
    }
    bool attendreReponses(int n) {
        return attendre([&] { return reponses().size() >= n; });
    }
    // Bytes that arrive before the close are still stored while waiting, so recu() can afterwards
    // show whether a reply came first.
    bool attendreFermeture() {
        return attendre([&] { return !lire(); });
    }
    const QByteArray& recu() const { return recu_; }
    void fermer() {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second call harmless, including the one from the destructor.
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connecte_ = false;
    bool ferme_ = false;
    QByteArray recu_;
};

// Runs a real server on the fixture's folder with a handler driven by the command name: "echoue"
// fails, "plus_tard" keeps its reply for the test to give later, and anything else succeeds and
// echoes its name. What the handler saw is in recues, so a refusal can be proved by its absence
// there.
class ServeurControleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Control is closed by default, and every request would then be refused before reaching
        // the handler.
        poserPilotageAutorise(true);
        serveur = std::make_unique<ServeurControle>([this](const Requete& r, ServeurControle::Reponse rep) {
            recues.push_back(r);
            if (r.commande == "plus_tard") {
                // The reply is moved out of the call, so it can be given after the client has gone
                // or the server has stopped.
                enAttente.push_back(std::move(rep));
                return;
            }
            if (r.commande == "echoue")
                rep(false, QStringLiteral("Échec demandé."));
            else
                rep(true, QJsonObject{{"commande", r.commande}});
        });
        QString message;
        ASSERT_TRUE(serveur->demarrer(&message)) << message.toStdString();
        jeton = jetonLocal();
        ASSERT_EQ(jeton.size(), 64);
    }
    void TearDown() override {
        // The handler captures the fixture, so the server goes first, while the vectors it fills
        // still exist.
        serveur.reset();
        QSettings().remove("controle");
    }
    // A null token means "use the right one"; a string that is empty but not null would be sent as
    // it is. The line feed is included, so the result is a complete request.
    QByteArray requete(const QString& commande, int id, const QString& jetonDonne = QString()) const {
        return QJsonDocument(QJsonObject{{"id", id},
                                         {"commande", commande},
                                         {"jeton", jetonDonne.isNull() ? jeton : jetonDonne},
                                         {"client", "essai"}})
                   .toJson(QJsonDocument::Compact) +
               "\n";
    }
    // The same text serves for a missing token, a wrong one and another user's process, so the
    // reply doesn't tell which check failed.
    QString messageJeton() const {
        return QStringLiteral("Jeton local absent ou invalide : le serveur MCP de Ardelune le lit dans %1.")
            .arg(cheminJeton());
    }

    // Declared first so that it is destroyed last, after the server that uses its path.
    DossierControle dossier;
    std::unique_ptr<ServeurControle> serveur;
    std::vector<Requete> recues;
    std::vector<ServeurControle::Reponse> enAttente;
    QString jeton;
};


TEST_F(ServeurControleTest, LinesAreCutFromTheStreamAndAnsweredInOrder) {
    EXPECT_TRUE(serveur->actif());
    EXPECT_EQ(modeDe(cheminSocket()), 0600u);
    EXPECT_EQ(modeDe(dossier.chemin()), 0700u);
    Client c(cheminSocket());
    ASSERT_TRUE(c.connecte());
    c.envoyer(requete("un", 1) + "  \r\n\n" + requete("echoue", 2));  // two lines and blank ones in one write
    ASSERT_TRUE(c.attendreReponses(2));
    auto r = c.reponses();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], (QJsonObject{{"id", 1}, {"ok", true}, {"resultat", QJsonObject{{"commande", "un"}}}}));
    EXPECT_EQ(r[1], (QJsonObject{{"erreur", "Échec demandé."}, {"id", 2}, {"ok", false}}));
    EXPECT_EQ(recues.size(), 2u);

    // One line in two writes: handled once, when its line feed arrives.
    const QByteArray trois = requete("trois", 3);
    c.envoyer(trois.left(10));
    // A second client gives a point in time to check from: its reply proves the server has been
    // processing events since the half line was sent. Without it, the count below could pass
    // merely because nothing had been read yet.
    Client temoin(cheminSocket());
    temoin.envoyer(requete("temoin", 30));
    ASSERT_TRUE(temoin.attendreReponses(1));  // the server has read the first half meanwhile
    EXPECT_EQ(c.reponses().size(), 2);
    c.envoyer(trois.mid(10));
    ASSERT_TRUE(c.attendreReponses(3));
    // "un", "echoue", "temoin" and "trois": the split line counts once.
    EXPECT_EQ(recues.size(), 4u);
    EXPECT_EQ(c.reponses()[2]["id"], 3);

    const auto journal = lignesJournal();
    ASSERT_EQ(journal.size(), 4) << "blank lines leave no entry";
    EXPECT_EQ(journal[1]["detail"], "Échec demandé.");
    EXPECT_EQ(journal[1]["client"], "essai");
    QFile texte(cheminJournal());
    ASSERT_TRUE(texte.open(QIODevice::ReadOnly));
    EXPECT_FALSE(texte.readAll().contains(jeton.toLatin1())) << "the journal never holds the token";
}

TEST_F(ServeurControleTest, RefusalsNeverReachTheHandler) {
    Client c(cheminSocket());
    ASSERT_TRUE(c.connecte());
    QString faux = jeton;
    // Changes one character and keeps the length, so only a comparison of the contents can refuse
    // it.
    faux[10] = faux[10] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    c.envoyer("[1]\n");
    c.envoyer("{\"id\":4,\"commande\":\"sans_jeton\"}\n");
    c.envoyer(requete("faux_jeton", 5, faux));
    ASSERT_TRUE(c.attendreReponses(3));
    // Changed while the connection is open: the setting is consulted for each request, not just
    // when the server starts or a client connects.
    poserPilotageAutorise(false);  // the server still listens
    // Carries the right token, so the refusal can come only from the setting.
    c.envoyer(requete("ferme", 6));
    ASSERT_TRUE(c.attendreReponses(4));
    const auto r = c.reponses();
    EXPECT_EQ(r[0]["erreur"], "Requête illisible : un objet JSON par ligne est attendu.");
    EXPECT_EQ(r[0]["id"], QJsonValue::Null);
    EXPECT_EQ(r[1]["erreur"], messageJeton());
    EXPECT_EQ(r[1]["id"], 4);
    EXPECT_EQ(r[2]["erreur"], messageJeton());
    EXPECT_EQ(r[3]["erreur"], "Pilotage fermé : autorisez les assistants dans Réglages › Pilotage "
                              "(« Lecture seule » ou « Lecture et modification »).");
    EXPECT_TRUE(recues.empty());
    const auto journal = lignesJournal();
    // Refusals are journaled like handled requests, even the first line, which could not be
    // decoded.
    ASSERT_EQ(journal.size(), 4);
    EXPECT_EQ(journal[2]["commande"], "faux_jeton");
    EXPECT_FALSE(journal[2]["ok"].toBool());
}

TEST_F(ServeurControleTest, OneServerPerFolderAndALeftOverSocketReplaced) {
    // Started again: true, and the token is not read again.
    ecrireTexte(cheminJeton(), QByteArray(40, 'n') + "\n");
    EXPECT_TRUE(serveur->demarrer());
    Client c(cheminSocket());
    // The request carries the token read in SetUp while the file now holds another; its acceptance
    // shows that the running server still goes by the old one.
    c.envoyer(requete("encore", 1));
    ASSERT_TRUE(c.attendreReponses(1));
    EXPECT_TRUE(c.reponses()[0]["ok"].toBool());

    // Same folder, hence same socket path. Its start must fail without taking the path away from
    // the first server, which the next request on the existing connection confirms.
    ServeurControle second([](const Requete&, ServeurControle::Reponse rep) { rep(true, 1); });
    QString message;
    EXPECT_FALSE(second.demarrer(&message));
    EXPECT_EQ(message, QStringLiteral("Une autre fenêtre de Ardelune écoute déjà sur %1.").arg(cheminSocket()));
    EXPECT_FALSE(second.actif());
    c.envoyer(requete("toujours", 2));
    ASSERT_TRUE(c.attendreReponses(2)) << "the first keeps serving";

    // A socket file left by a process killed outright: bound, never unlinked.
    serveur->arreter();
    // An orderly stop removes the socket file, so the one found further down can only come from
    // the child.
    EXPECT_FALSE(QFile::exists(cheminSocket()));
    const pid_t enfant = ::fork();
    // The child binds and listens, then kills itself with a signal that can't be handled. No
    // cleanup code runs: the kernel closes the descriptor but the file stays on disk with nobody
    // listening behind it.
    if (enfant == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(cheminSocket());
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
        ::raise(SIGKILL);
        ::_exit(ok ? 0 : 1);
    }
    int etat = 0;
    ASSERT_EQ(::waitpid(enfant, &etat, 0), enfant);
    // Confirms that the child died from the signal and didn't reach _exit; the file's presence
    // then shows that its bind succeeded.
    ASSERT_TRUE(WIFSIGNALED(etat));
    ASSERT_TRUE(QFile::exists(cheminSocket()));
    // The object whose start was refused earlier is tried again: a failed start doesn't prevent a
    // later one, and the abandoned file doesn't pass for a live server.
    ASSERT_TRUE(second.demarrer(&message)) << message.toStdString();
    Client d(cheminSocket());
    ecrireTexte(cheminJeton(), QByteArray(40, 'n') + "\n");
    // The token file has held forty "n" since before this server started, so that is the token it
    // expects, not the one from SetUp.
    d.envoyer(requete("apres", 3, QString(40, QLatin1Char('n'))));
    ASSERT_TRUE(d.attendreReponses(1));
    EXPECT_TRUE(d.reponses()[0]["ok"].toBool()) << d.recu().toStdString();
}

TEST_F(ServeurControleTest, ACompleteLinePastTheBoundIsRefusedAndTheConnectionStays) {
    // Arriving in pieces, such a line is an incomplete one past the bound
    // first (the connection is aborted): sent at once, it is read whole.
    Client c(cheminSocket());
    // Two mebibytes of blanks, an "x" and the line feed. The "x" keeps the line from being a blank
    // one, which would be skipped without a reply.
    if (!c.envoyerDUnBloc(QByteArray(2 * 1024 * 1024, ' ') + "x\n"))
        GTEST_SKIP() << "the socket's buffer cannot hold 2 MiB here (net.core.wmem_max)";
    ASSERT_TRUE(c.attendreReponses(1));
    EXPECT_EQ(c.reponses()[0]["erreur"], "Requête illisible : un objet JSON par ligne est attendu.");
    EXPECT_EQ(c.reponses()[0]["id"], QJsonValue::Null);
    // The oversized line must have been consumed entirely: a leftover byte would be glued to the
    // front of this request and spoil it.
    c.envoyer(requete("ensuite", 1));
    ASSERT_TRUE(c.attendreReponses(2));
    EXPECT_TRUE(c.reponses()[1]["ok"].toBool());
    // One entry for the refused line and one for the request after it.
    EXPECT_EQ(lignesJournal().size(), 2);
}

TEST_F(ServeurControleTest, TheMebibyteBoundOfALine) {
    // 1,048,576 bytes without a line feed stay buffered; one more aborts.
    Client d(cheminSocket());
    d.envoyer(QByteArray(int(kLigneMax), 'a'));
    ASSERT_TRUE(attendre([&] {
        // The connections are children of the server, which lets the test look at their unread
        // bytes. Waiting for the exact count ensures that the next byte is the one that crosses
        // the limit, not one still on its way.
        for (QLocalSocket* s : serveur->findChildren<QLocalSocket*>())
            if (s->bytesAvailable() == kLigneMax) return true;
        return false;
    })) << "the server holds them all";
    EXPECT_TRUE(d.lire()) << "still open";
    d.envoyer("b");
    EXPECT_TRUE(d.attendreFermeture());
    // With no line feed there is no request to answer, so the connection simply ends, unlike a
    // complete line that is too long, which gets a refusal.
    EXPECT_TRUE(d.recu().isEmpty()) << "no reply";
}

TEST_F(ServeurControleTest, AClientGoneBeforeItsReplyLeavesOnlyTheJournalLine) {
    {
        Client c(cheminSocket());
        c.envoyer(requete("plus_tard", 9));
        // The handler must hold the request before the client leaves the scope; its destructor
        // closes the connection.
        ASSERT_TRUE(attendre([&] { return enAttente.size() == 1; }));
    }
    // The journal is still empty here because an entry is written when the reply is given, not
    // when the request arrives.
    ASSERT_TRUE(attendre([&] { return lignesJournal().isEmpty() && serveur->findChildren<QLocalSocket*>().isEmpty(); }))
        << "the connection is deleted once its client has gone";
    // Called after its connection has been deleted: the reply must not rely on that socket, yet it
    // still has to be recorded.
    enAttente[0](false, QStringLiteral("Export échoué."));
    const auto journal = lignesJournal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0]["commande"], "plus_tard");
    EXPECT_EQ(journal[0]["detail"], "Export échoué.");

    // Stopped with a reply pending: the reply is journaled only.
    Client d(cheminSocket());
    d.envoyer(requete("plus_tard", 10));
    ASSERT_TRUE(attendre([&] { return enAttente.size() == 2; }));
    serveur->arreter();
    EXPECT_FALSE(serveur->actif());
    // The server is stopped but the object still exists, and the pending reply remains callable:
    // it adds the second entry and sends nothing.
    enAttente[1](true, 1);
    EXPECT_EQ(lignesJournal().size(), 2);
    EXPECT_TRUE(d.attendreFermeture());
}

TEST_F(ServeurControleTest, AnotherUsersProcessIsRefusedLikeAWrongToken) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
    ::chmod(QFile::encodeName(cheminSocket()).constData(), 0666);  // past the file's own guard
    ::chmod(QFile::encodeName(dossier.chemin()).constData(), 0711);
    ::chmod(QFile::encodeName(dossier.racine()).constData(), 0711);
    // The child's result has to cross back to this process, and the pipe must exist before the
    // fork for both to share it.
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    // Built before the fork and with the right token, so the one thing wrong with this request is
    // the user who sends it.
    const QByteArray ligne = requete("autre_utilisateur", 1);
    const QByteArray chemin = QFile::encodeName(cheminSocket());
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        ::close(tube[0]);
        // The group goes first: once the process has given up root it may no longer change it.
        // Each exit code names the step that failed, so the status checked below points to the
        // cause.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, chemin.constData(), size_t(chemin.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(3);
        if (::write(fd, ligne.constData(), size_t(ligne.size())) != ligne.size()) ::_exit(4);
        char c;
        std::string reponse;
        while (::read(fd, &c, 1) == 1 && c != '\n') reponse += c;
        (void)!::write(tube[1], reponse.data(), reponse.size());
        ::_exit(0);
    }
    ::close(tube[1]);
    int etat = 0;
    // Polls instead of blocking: the child waits for a reply from the server, which lives in this
    // process and needs its events to run. A plain waitpid would leave the two waiting for each
    // other.
    ASSERT_TRUE(attendre([&] { return ::waitpid(enfant, &etat, WNOHANG) == enfant; }, 10000));
    ASSERT_TRUE(WIFEXITED(etat));
    ASSERT_EQ(WEXITSTATUS(etat), 0);
    QByteArray reponse;
    char tampon[4096];
    // Reads to the end of the pipe, which is reached only because this process has closed its own
    // writing end and the child has exited.
    for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) reponse.append(tampon, n);
    ::close(tube[0]);
    EXPECT_EQ(QJsonDocument::fromJson(reponse).object()["erreur"], messageJeton()) << reponse.toStdString();
    EXPECT_TRUE(recues.empty());
}

TEST(ServeurControle, ASocketPathTooLongFailsAtStart) {
    DossierControle d;
    // A Unix socket address holds about a hundred bytes of path on Linux, and this folder's name
    // alone has 110. As a file name it is still valid, so it is the socket that fails and not the
    // folder.
    qputenv("ARL_CONTROLE_DOSSIER", (d.racine() + "/" + QString(110, QLatin1Char('d'))).toUtf8());
    ServeurControle s([](const Requete&, ServeurControle::Reponse rep) { rep(true, 1); });
    QString message;
    EXPECT_FALSE(s.demarrer(&message));
    // Only the start is compared; the reason that follows the colon isn't fixed here.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Écoute impossible sur %1 : ").arg(cheminSocket())))
        << message.toStdString();
    EXPECT_FALSE(s.actif());
}

}  // namespace
}  // namespace vantorel::controle
