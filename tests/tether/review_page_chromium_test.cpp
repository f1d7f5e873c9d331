/*
 * Loads the review page in a real headless Chromium, because what is tested is the work of the
 * page's script. One test starts the browser once and searches the DOM it prints. The other keeps
 * it running and drives it with DevTools commands: it finds the page's target, opens a session on
 * it, clicks the heart, then follows the change from the server's signal to the catalogue and back
 * to the button. Without Chromium installed both are skipped.
 */
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "catalog/catalog.h"

#include "tests/tether/tether_support.h"
#include "tether/review_server.h"

using namespace vantorel::tether;

namespace {

// The page as a headless Chromium draws it once its script has run: the
// captions inserted as text, newest first.
TEST(ReviewPageChromium, CaptionsAreTextAndNewestFirst) {
    arl_tether::application();
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium absent";
    // Set before s is built, since a server takes the default when it is constructed. Loopback
    // keeps the test off the network.
    ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
    ReviewServer s;
    s.addCapture(11, QByteArray(), QStringLiteral("premiere.jpg"), false);
    s.addCapture(12, QByteArray(), QStringLiteral("a<b>c"), true);
    QSignalSpy demarre(&s, &ReviewServer::started);
    s.start(0);
    ASSERT_TRUE(arl_tether::auMoins(demarre, 1, 5000));
    QTemporaryDir profil;
    QProcess p;
    // A profile of its own keeps the run apart from a Chromium already in use. The virtual time
    // budget lets the page's script fetch and draw before the DOM is printed.
    p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--user-data-dir=") + profil.path(), QStringLiteral("--virtual-time-budget=3000"),
                       QStringLiteral("--dump-dom"), s.urlForHost(QStringLiteral("127.0.0.1"))});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray dom = p.readAllStandardOutput();
    // A printed DOM escapes angle brackets that are text; had the caption been inserted as markup,
    // a real b element would stand here.
    const qsizetype recente = dom.indexOf("<span class=\"cap\">a&lt;b&gt;c</span>");
    const qsizetype ancienne = dom.indexOf("<span class=\"cap\">premiere.jpg</span>");
    ASSERT_GE(recente, 0) << dom.constData();
    ASSERT_GE(ancienne, 0);
    EXPECT_LT(recente, ancienne);
    EXPECT_FALSE(dom.contains("<b>c"));
    EXPECT_TRUE(dom.contains("class=\"heart on\""));
    EXPECT_TRUE(dom.contains("/thumb/12.jpg?t=" + s.sessionToken().toLatin1()));
    EXPECT_FALSE(dom.contains("En attente des premieres captures..."));
}

}  // namespace

namespace {

// A headless Chromium driven through its DevTools pipe (file descriptors 3
// and 4, messages ended by a zero byte).
class ChromiumPilote {
public:
    // Chromium reads commands on descriptor 3 and writes answers on 4. The pipes are opened
    // close-on-exec so that it does not inherit their other ends; the copies made by dup2 do not
    // carry that flag and stay open. The copying runs in the child, between fork and exec.
    bool lancer(const QString& chromium, const QString& profil, const QString& url) {
        if (::pipe2(versChrome_, O_CLOEXEC) != 0 || ::pipe2(depuisChrome_, O_CLOEXEC) != 0) return false;
        const int lire = versChrome_[0], ecrire = depuisChrome_[1];
        p_.setChildProcessModifier([lire, ecrire] {
            ::dup2(lire, 3);
            ::dup2(ecrire, 4);
        });
        p_.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                            QStringLiteral("--user-data-dir=") + profil, QStringLiteral("--remote-debugging-pipe"), url});
        ::close(versChrome_[0]);
        ::close(depuisChrome_[1]);
        // This side's copies of the child's ends are closed by now: otherwise the end of Chromium
        // would not show as an end of file in commande().
        return p_.waitForStarted(30000);
    }
    ~ChromiumPilote() {
        ::close(versChrome_[1]);
        ::close(depuisChrome_[0]);
        p_.kill();
        p_.waitForFinished(30000);
    }
    // Sends a command and returns its answer (events in between are dropped).
    QJsonObject commande(const QString& methode, const QJsonObject& params, const QString& session = {}) {
        QJsonObject m{{QStringLiteral("id"), ++id_}, {QStringLiteral("method"), methode}, {QStringLiteral("params"), params}};
        if (!session.isEmpty()) m.insert(QStringLiteral("sessionId"), session);
        QByteArray octets = QJsonDocument(m).toJson(QJsonDocument::Compact);
        octets.append('\0');
        if (::write(versChrome_[1], octets.constData(), octets.size()) != octets.size()) return {};
        const QDeadlineTimer limite(30000);
        while (!limite.hasExpired()) {
            // One read can bring part of a message or several, so the rest stays in tampon_ for
            // the next turn or the next command. Events carry no id, which toInt() turns into 0;
            // ids start at 1, so an event is not taken for the answer.
            const qsizetype fin = tampon_.indexOf('\0');
            if (fin >= 0) {
                const QJsonObject r = QJsonDocument::fromJson(tampon_.left(fin)).object();
                tampon_.remove(0, fin + 1);
                if (r.value(QStringLiteral("id")).toInt() == id_) return r;
                continue;
            }
            // Waits in slices of 200 ms so that the 30 s limit is looked at even when Chromium is
            // silent.
            pollfd pf{depuisChrome_[0], POLLIN, 0};
            if (::poll(&pf, 1, 200) > 0) {
                char lu[65536];
                const ssize_t n = ::read(depuisChrome_[0], lu, sizeof lu);
                if (n <= 0) return {};
                tampon_.append(lu, n);
            }
        }
        return {};
    }

private:
    QProcess p_;
    int versChrome_[2] = {-1, -1};
    int depuisChrome_[2] = {-1, -1};
    int id_ = 0;
    QByteArray tampon_;
};

// A tap on the heart in the page sets the pick flag of the photo in the
// catalogue, and the button turns on from the answer.
TEST(ReviewPageChromium, AHeartTappedSetsThePickFlag) {
    arl_tether::application();
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium absent";
    QTemporaryDir dir;
    std::string erreur;
    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(dir.filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    ASSERT_NE(c, nullptr) << erreur;
    vantorel::PhotoRecord r;
    r.file_path = std::string("/photos/a.jpg");
    r.file_name = std::string("a.jpg");
    r.ext = std::string("jpg");
    const auto id = c->addPhoto(r, &erreur);
    ASSERT_TRUE(id.has_value()) << erreur;
    ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
    ReviewServer s;
    s.setCatalog(c);
    s.addCapture(*id, QByteArray(), QStringLiteral("a.jpg"), false);
    QSignalSpy demarre(&s, &ReviewServer::started);
    QSignalSpy notes(&s, &ReviewServer::noteChanged);
    s.start(0);
    ASSERT_TRUE(arl_tether::auMoins(demarre, 1, 5000));
    ChromiumPilote pilote;
    ASSERT_TRUE(pilote.lancer(chromium, dir.filePath(QStringLiteral("profil")), s.urlForHost(QStringLiteral("127.0.0.1"))));
    QString page;
    QString session;
    const QDeadlineTimer limite(60000);
    // The page's target, then a session on it.
    while (page.isEmpty() && !limite.hasExpired()) {
        for (const auto v : pilote.commande(QStringLiteral("Target.getTargets"), {}).value(QStringLiteral("result"))
                                .toObject().value(QStringLiteral("targetInfos")).toArray())
            if (v.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page"))
                page = v.toObject().value(QStringLiteral("targetId")).toString();
    }
    ASSERT_FALSE(page.isEmpty());
    // With flatten, messages of the session travel on the same pipe and are told apart by
    // sessionId, which commande() adds when given.
    session = pilote.commande(QStringLiteral("Target.attachToTarget"),
                              {{QStringLiteral("targetId"), page}, {QStringLiteral("flatten"), true}})
                  .value(QStringLiteral("result")).toObject().value(QStringLiteral("sessionId")).toString();
    ASSERT_FALSE(session.isEmpty());
    // Unwraps the answer's result, then the evaluated object, then its value. A missing level
    // gives an undefined value, read as 0 or false, so the loops simply ask again.
    const auto evaluer = [&](const QString& js) {
        return pilote.commande(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), js}}, session)
            .value(QStringLiteral("result")).toObject().value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    };
    // The page's first refresh drew the heart; tap it.
    bool dessine = false;
    while (!dessine && !limite.hasExpired()) dessine = evaluer(QStringLiteral("document.querySelectorAll('.heart').length")).toInt() == 1;
    ASSERT_TRUE(dessine);
    evaluer(QStringLiteral("document.querySelector('.heart').click(), 1"));
    ASSERT_TRUE(arl_tether::auMoins(notes, 1, 30000));
    EXPECT_EQ(notes.at(0).at(0).toLongLong(), *id);
    EXPECT_EQ(notes.at(0).at(1).toInt(), 1);
    EXPECT_EQ(c->photoById(*id)->flag, 1);
    bool allume = false;
    // noteChanged does not mean the page has handled the answer yet, so the button is asked until
    // it turns on.
    while (!allume && !limite.hasExpired())
        allume = evaluer(QStringLiteral("document.querySelector('.heart').classList.contains('on')")).toBool();
    EXPECT_TRUE(allume);
}

}  // namespace
