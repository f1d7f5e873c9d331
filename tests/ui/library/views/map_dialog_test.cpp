/*
 * Runs the map dialog against a tile server on the local machine and checks how tiles are
 * requested, kept and refused, how the view is framed and zoomed, and where pins come from. The
 * fixture writes the server's address into the settings, each test chooses the server's answers,
 * and painting the dialog makes it ask for the tiles it lacks. Requests and replies need the event
 * loop, so the tests paint and process events in turn until enVol() is back to zero. Positions
 * given to poserVue are in tile units at the given zoom, 256 pixels to a tile.
 */
#include "ui/library/views/map_dialog.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

#include "catalog/catalog.h"
#include "metadata/geotag.h"
#include "metadata/sidecar.h"
#include "tests/support/attente_gtest.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// Builds the PNG in memory. The side is a parameter because a valid image of the wrong size, such
// as 512, is one of the refused cases.
QByteArray carteTuilePng(int cote, QRgb couleur = qRgb(170, 200, 160)) {
    QImage image(cote, cote, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// A local tile server: records each request's path and User-Agent, answers
// through `repondre` after `delaiMs`, and counts the requests open at once.
class ServeurTuiles : public QObject {
public:
    // The defaults describe a success with an empty body, so a test fills in only what matters to
    // it.
    struct Reponse {
        int statut = 200;
        QByteArray corps;
        QByteArray entetes;  // extra header lines, each ending in \r\n
    };
    std::function<Reponse(const QString& chemin)> repondre;
    QStringList chemins;
    QStringList agents;
    int ouvertes = 0;
    int maxOuvertes = 0;
    int delaiMs = 30;

    // No port is given, so the system picks a free one and parallel runs do not collide; adresse()
    // reads it back. Several connections may be waiting for one signal, hence the loop.
    ServeurTuiles() {
        EXPECT_TRUE(serveur_.listen(QHostAddress::LocalHost));
        connect(&serveur_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = serveur_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { lire(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString adresse() const { return QStringLiteral("http://127.0.0.1:%1").arg(serveur_.serverPort()); }

private:
    void lire(QTcpSocket* s) {
        // A request may arrive in several pieces, so bytes are gathered per socket until the blank
        // line that ends the headers. What follows it stays in the buffer for the next request on
        // the same connection.
        QByteArray& tampon = tampons_[s];
        tampon += s->readAll();
        const int fin = int(tampon.indexOf("\r\n\r\n"));
        if (fin < 0) return;
        const QList<QByteArray> lignes = tampon.left(fin).split('\n');
        tampon.remove(0, fin + 4);
        // The request line reads like "GET /5/31/11.png HTTP/1.1", and its second word is the
        // path. The value() calls give an empty string when a part is absent.
        const QString chemin = QString::fromLatin1(lignes.value(0).split(' ').value(1));
        QString agent;
        for (const QByteArray& l : lignes)
            if (l.toLower().startsWith("user-agent:")) agent = QString::fromUtf8(l.mid(11).trimmed());
        chemins << chemin;
        agents << agent;
        ++ouvertes;
        maxOuvertes = std::max(maxOuvertes, ouvertes);
        // The delay keeps requests open long enough to overlap, which makes the maximum
        // meaningful. The socket is the timer's context, so nothing is written to one that was
        // deleted meanwhile.
        QTimer::singleShot(delaiMs, s, [this, s, chemin] {
            // Counted as closed before the reply is sent; otherwise a request that this reply
            // triggers could be counted together with the one just answered.
            --ouvertes;
            const Reponse r = repondre ? repondre(chemin) : Reponse{404, {}, {}};
            // The content length tells the client where the body ends while the connection stays
            // open. The extra headers bring their own line endings and so fit in unchanged.
            QByteArray texte = "HTTP/1.1 " + QByteArray::number(r.statut) + " X\r\nContent-Type: image/png\r\n" +
                               r.entetes + "Content-Length: " + QByteArray::number(r.corps.size()) + "\r\n\r\n" +
                               r.corps;
            s->write(texte);
        });
    }
    QTcpServer serveur_;
    QHash<QTcpSocket*, QByteArray> tampons_;
};

class CarteTest : public VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        // Must be set before a test builds its dialog. The trailing slash makes the requested
        // paths start at the root, as in "/5/31/11.png".
        QSettings().setValue(QStringLiteral("carte/serveurTuiles"), serveur.adresse() + QStringLiteral("/"));
    }
    void TearDown() override {
        QSettings().remove(QStringLiteral("carte/serveurTuiles"));
        VuesTest::TearDown();
    }
    // Paints the dialog as the screen would, `fois` times, letting the
    // network's events run between paints; returns the downloads the paints
    // started (a paint asks its missing tiles at once).
    static int peindre(MapDialog& carte, int fois) {
        // Only rises in the number of downloads are added up, measured right around the paint, so
        // replies that arrive while events run do not lower the total.
        int demandes = 0;
        for (int i = 0; i < fois; ++i) {
            const int avant = carte.enVol();
            carte.grab();
            demandes += std::max(0, carte.enVol() - avant);
            QCoreApplication::processEvents();
        }
        return demandes;
    }
    ServeurTuiles serveur;
};

TEST_F(CarteTest, TilesComeFromTheServerBoundedWellFormedAndOnce) {
    serveur.repondre = [](const QString&) { return ServeurTuiles::Reponse{200, carteTuilePng(256), {}}; };
    MapDialog carte({{48.1, -1.7, QStringLiteral("a.arw")}});
    // Half of the 860-pixel width is 1.68 tiles, so the left edge lies near -0.68, in column -1.
    // Zoom 5 has 32 columns, and -1 wraps to 31, the column looked for below.
    carte.poserVue(5, QPointF(1.0, 11.0));  // the left edge crosses the antimeridian
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        carte.grab();
        return serveur.chemins.size() >= 12 && carte.enVol() == 0;
    }, 20000));
    EXPECT_EQ(peindre(carte, 5), 0) << "tiles held are not asked again";
    EXPECT_LE(serveur.maxOuvertes, MapDialog::kMaxEnVol);
    const QRegularExpression forme(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    for (int i = 0; i < serveur.chemins.size(); ++i) {
        SCOPED_TRACE(serveur.chemins[i].toStdString());
        const auto m = forme.match(serveur.chemins[i]);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(1).toInt(), 5);
        EXPECT_LT(m.captured(2).toInt(), 32) << "columns wrap into the world";
        EXPECT_EQ(serveur.agents[i], QStringLiteral("Ardelune Studio (carte du catalogue ; usage personnel)"));
    }
    EXPECT_EQ(serveur.chemins.removeDuplicates(), 0) << "each tile asked once";
    EXPECT_TRUE(serveur.chemins.contains(QStringLiteral("/5/31/11.png")));
    EXPECT_TRUE(carte.tuilePresente(QStringLiteral("5/31/11")));
}

TEST_F(CarteTest, AFailedTileIsAskedAgainOnlyAfterADelay) {
    serveur.repondre = [](const QString&) { return ServeurTuiles::Reponse{500, "non", {}}; };
    MapDialog carte({});
    carte.resize(300, 250);
    carte.poserVue(3, QPointF(4.0, 3.0));
    // The paint belongs inside the wait, since it is what starts the requests. An empty list of
    // paths would also satisfy enVol() == 0, so at least one request is required.
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        carte.grab();
        return !serveur.chemins.isEmpty() && carte.enVol() == 0;
    }, 20000));
    const int premiers = int(serveur.chemins.size());
    EXPECT_EQ(peindre(carte, 30), 0) << "paints within the delay ask nothing";
    EXPECT_EQ(serveur.chemins.size(), premiers);
    // Past the delay, the next paint asks again.
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        carte.grab();
        return serveur.chemins.size() >= 2 * premiers && carte.enVol() == 0;
    }, 20000));
    EXPECT_EQ(peindre(carte, 10), 0) << "the second delay is longer";
    EXPECT_EQ(serveur.chemins.size(), 2 * premiers);
}

TEST_F(CarteTest, ATooManyRequestsAnswerHoldsEveryTileBack) {
    serveur.repondre = [](const QString&) {
        return ServeurTuiles::Reponse{429, "lent", "Retry-After: 30\r\n"};
    };
    MapDialog carte({});
    carte.poserVue(6, QPointF(30.0, 20.0));
    // The pause comes from the first 429 reply, so only downloads already started by then may
    // reach the server. That is why the total stays within the limit on simultaneous requests.
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        carte.grab();
        return carte.enPause() && carte.enVol() == 0;
    }, 20000));
    const int avant = int(serveur.chemins.size());
    EXPECT_LE(avant, MapDialog::kMaxEnVol);
    carte.poserVue(6, QPointF(40.0, 25.0));  // other tiles wait too
    EXPECT_EQ(peindre(carte, 20), 0);
    EXPECT_EQ(serveur.chemins.size(), avant);
}

TEST_F(CarteTest, RepliesOfTheWrongSizeOrTooLargeAreRefusedAndTilesStayWithinBudget) {
    MapDialog carte({});
    EXPECT_FALSE(carte.accepterTuile(QStringLiteral("1/0/0"), carteTuilePng(512)));
    EXPECT_FALSE(carte.accepterTuile(QStringLiteral("1/0/0"), QByteArray("pas une image")));
    // A valid tile followed by padding: it is refused for its length, as the same image without
    // the padding is accepted below.
    QByteArray enorme = carteTuilePng(256);
    enorme.append(QByteArray(int(MapDialog::kMaxOctetsTuile), '\0'));
    EXPECT_FALSE(carte.accepterTuile(QStringLiteral("1/0/0"), enorme));
    EXPECT_FALSE(carte.tuilePresente(QStringLiteral("1/0/0")));
    const QByteArray bonne = carteTuilePng(256);
    // At 4 bytes a pixel a tile takes 262,144 bytes, so 300 of them come to 75 MiB. The number
    // must exceed the budget for the first tile to be dropped while the last one stays.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(carte.accepterTuile(QStringLiteral("9/%1/0").arg(i), bonne));
    EXPECT_LE(carte.octetsTuiles(), MapDialog::kBudgetTuiles);
    EXPECT_FALSE(carte.tuilePresente(QStringLiteral("9/0/0")));
    EXPECT_TRUE(carte.tuilePresente(QStringLiteral("9/299/0")));

    // Through the server: an oversized body is cut short and not kept.
    serveur.repondre = [&](const QString&) { return ServeurTuiles::Reponse{200, enorme, {}}; };
    carte.resize(200, 200);
    // A window of 200 pixels covers 0.78 of a tile, from 1.11 to 1.89 in both directions, so tile
    // 2/1/1 is the only one in view.
    carte.poserVue(2, QPointF(1.5, 1.5));
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        carte.grab();
        return !serveur.chemins.isEmpty() && carte.enVol() == 0;
    }, 20000));
    EXPECT_FALSE(carte.tuilePresente(QStringLiteral("2/1/1")));
}

TEST_F(CarteTest, FramingCentreAndWheelKeepPinsInPlace) {
    serveur.repondre = [](const QString&) { return ServeurTuiles::Reponse{404, {}, {}}; };
    MapDialog seule({{48.1147, -1.6794, QStringLiteral("x")}});
    EXPECT_EQ(seule.zoom(), 14);
    // The centre is the window's middle: 860 x 620 puts the pin at (430, 310),
    // not a fraction of a tile away.
    const QPointF p = seule.pointDe(seule.pins().front());
    EXPECT_NEAR(p.x(), 430.0, 1e-6);
    EXPECT_NEAR(p.y(), 310.0, 1e-6);
    MapDialog monde({{60, -170, {}}, {-40, 170, {}}});
    EXPECT_EQ(monde.zoom(), 2);
    MapDialog vide({});
    EXPECT_EQ(vide.zoom(), 5);

    const QPointF curseur(200.5, 150.0);
    // Moving the centre by the pixel offset divided by 256 puts the pin under the cursor: (229.5,
    // 160) pixels are about (0.90, 0.63) tiles.
    seule.poserVue(14, seule.centre() + (QPointF(430, 310) - curseur) / 256.0);  // the pin under the cursor
    ASSERT_NEAR(seule.pointDe(seule.pins().front()).x(), curseur.x(), 1e-6);
    // The zoom goes 14, 15, 16, 17, stays at 17 for the fourth step and returns to 16. The point
    // under the cursor must not move, even across the step that hits the limit.
    for (int pas : {120, 120, 120, 120, -120}) {
        QWheelEvent roue(curseur, seule.mapToGlobal(curseur), {}, QPoint(0, pas), Qt::NoButton, {}, Qt::NoScrollPhase,
                         false);
        QApplication::sendEvent(&seule, &roue);
    }
    EXPECT_EQ(seule.zoom(), 16);  // 17 at most, then one step out
    const QPointF apres = seule.pointDe(seule.pins().front());
    EXPECT_NEAR(apres.x(), curseur.x(), 1e-6);
    EXPECT_NEAR(apres.y(), curseur.y(), 1e-6);
    QWheelEvent horizontale(curseur, curseur, {}, QPoint(120, 0), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&seule, &horizontale);
    EXPECT_EQ(seule.zoom(), 15) << "no vertical delta zooms out";
}

TEST_F(CarteTest, PinsComeFromTheCatalogueFirstThenTheSidecar) {
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue = Catalog::open(dossier.filePath(QStringLiteral("c.vtcat")).toStdString());
    ASSERT_TRUE(catalogue);
    QList<PhotoRecord> photos;
    // One photo for each case: a position in the catalogue only, in the sidecar only, in both, and
    // in neither.
    for (const char* nom : {"base.arw", "sidecar.arw", "les-deux.arw", "aucune.arw"}) {
        PhotoRecord r;
        r.file_name = nom;
        r.file_path = dossier.filePath(QString::fromLatin1(nom)).toStdString();
        r.ext = "arw";
        const auto id = catalogue->addPhoto(r);
        ASSERT_TRUE(id);
        r.id = *id;
        photos << r;
    }
    ASSERT_TRUE(catalogue->setPhotoPosition(photos[0].id, 48.1, -1.6, std::nullopt, "gpx"));
    ASSERT_TRUE(catalogue->setPhotoPosition(photos[2].id, 10.0, 20.0, std::nullopt, "gpx"));
    for (int i : {1, 2}) {
        geo::GpsCoord gps;
        gps.latitude = 48.6493;
        gps.longitude = -2.0257;
        std::string erreur;
        ASSERT_TRUE(geo::writeGpsToSidecar(metadata::sidecarPathFor(photos[i].file_path), gps, &erreur)) << erreur;
    }
    const QList<MapDialog::Pin> pins = collectMapPins(catalogue.get(), photos);
    // The photo without a position gives no pin, and the others keep the order of the list, which
    // the indexes below depend on.
    ASSERT_EQ(pins.size(), 3);
    EXPECT_EQ(pins[0].libelle, QStringLiteral("base.arw"));
    EXPECT_NEAR(pins[1].latitude, 48.6493, 1e-6);
    EXPECT_NEAR(pins[2].latitude, 10.0, 1e-9) << "the catalogue wins over the sidecar";
    // Without a catalogue only the sidecars remain, so the photo known to the catalogue alone
    // loses its pin and two are left.
    EXPECT_EQ(collectMapPins(nullptr, photos).size(), 2);

    // The demonstration's catalogue is written on the writes' pool, not here.
    std::unique_ptr<MapDialog> demo(MapDialog::demo());
    // The pins arrive after the dialog has been returned, so the check is repeated while events
    // run instead of being made once.
    QTRY_COMPARE_WITH_TIMEOUT(demo->pins().size(), 2, 10000);
}

}  // namespace
}  // namespace vantorel
