/*
 * Draws a pannable, zoomable tile map with pins, and lets painting drive the downloads. The view
 * is a zoom plus a centre in tile units at that zoom, one unit being 256 pixels. paintEvent draws
 * the tiles it holds and calls requestTile for the visible ones it lacks; a reply ends in
 * terminer, which stores the image and repaints, or records a failure. Failures arm a single timer
 * whose only action is another repaint, so a tile is retried when a later paint still needs it.
 */
#include "ui/library/views/map_dialog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "metadata/geotag.h"
#include "metadata/sidecar.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

constexpr double kCarteLatMax = 85.0511;
constexpr double kCartePi = 3.14159265358979323846;

// Projects onto a world 2^z tiles wide, with y growing southwards. The clamp keeps the logarithm
// finite at the poles. At z = 1, latitude 0 and longitude 0 give (1, 1), the middle of a 2 x 2
// world; latitude 85.0511 gives a y close to 0.
QPointF carteProjection(double lat, double lon, int z) {
    const double phi = std::clamp(lat, -kCarteLatMax, kCarteLatMax) * kCartePi / 180.0;
    const double n = std::ldexp(1.0, z);
    return {(lon + 180.0) / 360.0 * n, (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kCartePi) / 2.0 * n};
}

QString carteCle(int z, int x, int y) { return QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y); }

// Seconds of a Retry-After header (the date form is not used by tile
// servers); -1 when absent or unreadable.
qint64 carteRetryAfterMs(const QNetworkReply* r) {
    bool ok = false;
    const qint64 s = r->rawHeader("Retry-After").trimmed().toLongLong(&ok);
    return ok && s >= 0 ? std::min<qint64>(s, 3600) * 1000 : -1;
}

}  // namespace

QString MapDialog::serveurParDefaut() { return QStringLiteral("https://tile.openstreetmap.org"); }

MapDialog::MapDialog(const QList<Pin>& pins, QWidget* parent) : QDialog(parent), pins_(pins) {
    setWindowTitle(tr("Carte"));
    resize(860, 620);
    setMouseTracking(false);
    reseau_ = new QNetworkAccessManager(this);
    tuiles_.setMaxCost(kBudgetTuiles);
    horloge_.start();
    reessai_.setSingleShot(true);
    connect(&reessai_, &QTimer::timeout, this, [this] { update(); });
    centerOnPins();
}

MapDialog::~MapDialog() {
    for (QNetworkReply* r : std::as_const(enCours_)) {
        // Detach before aborting: abort() emits finished at once, and terminer would then remove
        // entries from enCours_ while this loop walks it.
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void MapDialog::centerOnPins() {
    if (pins_.isEmpty()) {
        zoom_ = 5;
        centre_ = carteProjection(46.6, 2.4, zoom_);
        return;
    }
    double latMin = pins_.front().latitude, latMax = latMin, lonMin = pins_.front().longitude, lonMax = lonMin;
    for (const Pin& p : std::as_const(pins_)) {
        latMin = std::min(latMin, p.latitude);
        latMax = std::max(latMax, p.latitude);
        lonMin = std::min(lonMin, p.longitude);
        lonMax = std::max(lonMax, p.longitude);
    }
    int z = 2;
    // Looks for the closest zoom at which the pins' box fits in 800 x 560 pixels, which leaves 30
    // on each side of the initial 860 x 620 window. A single pin has a zero-sized box and gets
    // zoom 14; a box that fits at none of 14 to 3 keeps 2.
    for (int essai = 14; essai >= 3; --essai) {
        const QPointF a = carteProjection(latMax, lonMin, essai), b = carteProjection(latMin, lonMax, essai);
        if ((b.x() - a.x()) * 256.0 < 800.0 && (b.y() - a.y()) * 256.0 < 560.0) {
            z = essai;
            break;
        }
    }
    zoom_ = z;
    centre_ = carteProjection((latMin + latMax) / 2.0, (lonMin + lonMax) / 2.0, z);
}

QPointF MapDialog::worldFromLatLon(double latitude, double longitude) const {
    return carteProjection(latitude, longitude, zoom_);
}

// The centre is taken as it is, in tile units of the clamped zoom. A caller that changes the zoom
// must rescale it first, since each level doubles the coordinates.
void MapDialog::poserVue(int zoom, const QPointF& centre) {
    zoom_ = std::clamp(zoom, 2, 17);
    centre_ = centre;
    update();
}

QPointF MapDialog::demiFenetre() const { return {width() / 2.0 / 256.0, height() / 2.0 / 256.0}; }

QPointF MapDialog::pointDe(const Pin& pin) const {
    return (worldFromLatLon(pin.latitude, pin.longitude) - (centre_ - demiFenetre())) * 256.0;
}

void MapDialog::requestTile(int z, int x, int y) {
    const int n = 1 << z;
    if (y < 0 || y >= n) return;
    // Columns wrap around the globe: at zoom 2, column -1 becomes 3 and shares the key of the real
    // column 3. Rows do not wrap, hence the return above.
    x = ((x % n) + n) % n;
    const QString cle = carteCle(z, x, y);
    if (tuiles_.contains(cle) || enCours_.contains(cle)) return;
    const qint64 maintenant = horloge_.elapsed();
    // A request held back still arms the timer, otherwise nothing would repaint the map when the
    // wait ends.
    if (maintenant < pauseJusqua_) return prevoirReessai(pauseJusqua_);
    const auto echec = echecs_.constFind(cle);
    if (echec != echecs_.cend() && maintenant < echec->prochainEssai) return prevoirReessai(echec->prochainEssai);
    // No timer is needed here: the end of a running download brings a repaint, directly on success
    // or through the retry timer on failure, and that paint asks again.
    if (enCours_.size() >= kMaxEnVol) return;
    QString base = QSettings().value(QStringLiteral("carte/serveurTuiles"), serveurParDefaut()).toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QNetworkRequest requete(QUrl(base + QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y)));
    requete.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1 (carte du catalogue ; usage personnel)").arg(QStringLiteral("Ardelune Studio")));
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reponse = reseau_->get(requete);
    enCours_.insert(cle, reponse);
    // A body announced or growing past the limit is cut short.
    connect(reponse, &QNetworkReply::downloadProgress, this, [reponse](qint64 recu, qint64 total) {
        // The total is -1 while the length is unknown, so the bytes received are tested as well.
        // The abort ends in terminer as an ordinary failure, and the tile backs off.
        if (recu > kMaxOctetsTuile || total > kMaxOctetsTuile) reponse->abort();
    });
    connect(reponse, &QNetworkReply::finished, this, [this, cle, reponse] { terminer(cle, reponse); });
}

bool MapDialog::accepterTuile(const QString& cle, const QByteArray& corps) {
    if (corps.isEmpty() || corps.size() > kMaxOctetsTuile) return false;
    QBuffer tampon;
    tampon.setData(corps);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    // The dimensions come from the image header, so an oversized picture is refused before its
    // pixels are decoded.
    if (lecteur.size() != QSize(256, 256)) return false;
    auto image = std::make_unique<QImage>(lecteur.read());
    if (image->isNull() || image->size() != QSize(256, 256)) return false;
    // The cost is read before release(), because arguments of one call have no fixed order and the
    // pointer might already be given up. The cache then owns the image. At 4 bytes a pixel a tile
    // costs 262,144 bytes, so 256 of them fill the budget.
    const qint64 cout = image->sizeInBytes();
    tuiles_.insert(cle, image.release(), cout);
    return true;
}

void MapDialog::terminer(const QString& cle, QNetworkReply* reponse) {
    reponse->deleteLater();
    // A reply that is no longer the one registered under its key is ignored. The key is removed
    // before the outcome is handled, because requestTile turns away a tile that is still in
    // flight.
    if (enCours_.value(cle) != reponse) return;
    enCours_.remove(cle);
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (statut == 429 || statut == 503) {
        echouer(cle, true, carteRetryAfterMs(reponse));
        return;
    }
    if (reponse->error() != QNetworkReply::NoError || !accepterTuile(cle, reponse->readAll())) {
        echouer(cle, false, -1);
        return;
    }
    echecs_.remove(cle);
    update();
}

void MapDialog::echouer(const QString& cle, bool ralentir, qint64 retryAfterMs) {
    Echec& e = echecs_[cle];
    ++e.nombre;
    // Doubles with each failure in a row: 2000, 4000, 8000 ms, up to 256,000 at the eighth, then
    // 300,000 from the ninth. Limiting the shift to 20 keeps a long run of failures from
    // overflowing it.
    const qint64 delai = std::min(kDernierDelaiMs, kPremierDelaiMs << std::min(e.nombre - 1, 20));
    const qint64 maintenant = horloge_.elapsed();
    // The longer wait wins; an absent header counts as -1 and never does. A first failure with
    // Retry-After 60 waits 60,000 ms rather than 2000.
    e.prochainEssai = maintenant + std::max(delai, retryAfterMs);
    // The server asks to slow down: every tile waits, not only this one.
    if (ralentir) pauseJusqua_ = std::max(pauseJusqua_, e.prochainEssai);
    prevoirReessai(e.prochainEssai);
}

void MapDialog::prevoirReessai(qint64 quand) {
    // One timer serves all the waiting tiles, so while it runs it is only moved earlier; the
    // repaint it causes arms it again for visible tiles still waiting. The extra 10 ms aim it just
    // past the deadline.
    const qint64 dans = std::max<qint64>(quand - horloge_.elapsed(), 0) + 10;
    if (!reessai_.isActive() || reessai_.remainingTime() > dans) reessai_.start(int(std::min<qint64>(dans, INT_MAX)));
}

void MapDialog::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = theme::detail::gJetons;
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), j.deep);
    const QPointF demi = demiFenetre();
    const QPointF hautGauche = centre_ - demi;
    const int n = 1 << zoom_;
    // The floor matters left of column 0: a coordinate of -0.3 belongs to tile -1, while a plain
    // cast would give 0 and leave a strip without tiles.
    for (int y = int(std::floor(hautGauche.y())); y <= int(std::floor(centre_.y() + demi.y())); ++y) {
        for (int x = int(std::floor(hautGauche.x())); x <= int(std::floor(centre_.x() + demi.x())); ++x) {
            const QRectF cible((x - hautGauche.x()) * 256.0, (y - hautGauche.y()) * 256.0, 256.0, 256.0);
            const QImage* tuile =
                y >= 0 && y < n ? tuiles_.object(carteCle(zoom_, ((x % n) + n) % n, y)) : nullptr;
            if (tuile != nullptr) {
                p.drawImage(cible, *tuile);
            } else {
                p.fillRect(cible, j.input);
                p.setPen(QPen(j.bord, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(cible);
                requestTile(zoom_, x, y);
            }
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor sombre = theme::detail::gTheme == 0 ? QColor(0x13, 0x13, 0x16) : QColor(0x1d, 0x1d, 0x1d);
    const QRect zoneVisible = rect().adjusted(-40, -40, 40, 40);
    for (const Pin& pin : std::as_const(pins_)) {
        const QPointF pt = pointDe(pin);
        if (!zoneVisible.contains(pt.toPoint())) continue;
        p.setPen(QPen(sombre, 2));
        p.setBrush(j.acc);
        p.drawLine(pt, pt + QPointF(0, -8));
        p.drawEllipse(pt + QPointF(0, -14), 7.0, 7.0);
        if (!pin.libelle.isEmpty()) {
            p.setPen(QPen(sombre, 1));
            p.drawText(pt + QPointF(10, -10), pin.libelle);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    QColor bande = j.panel;
    bande.setAlpha(225);
    p.fillRect(QRect(0, H - 22, W, 22), bande);
    p.setPen(j.txtdim);
    const int nombre = int(pins_.size());
    p.drawText(QRect(QPoint(8, H - 22), QPoint(W - 9, H - 1)), Qt::AlignLeft | Qt::AlignVCenter,
               tr("© les contributeurs d'OpenStreetMap  ·  zoom %1  ·  %2 %3")
                   .arg(zoom_)
                   .arg(compteEtNom(nombre, tr("photo")), accorderAdjectif(nombre, tr("géolocalisée"))));
}

void MapDialog::wheelEvent(QWheelEvent* e) {
    const int avant = zoom_;
    const int apres = std::clamp(e->angleDelta().y() > 0 ? avant + 1 : avant - 1, 2, 17);
    if (apres == avant) return;
    // c is the pointer's offset from the centre, in tiles. The world point under the pointer,
    // centre + c, is scaled by the zoom change and c is taken off again, so that point stays put.
    // Zooming in with centre (10, 10) and c (1, 0) gives (11, 10) * 2 - (1, 0) = (21, 20).
    const QPointF c = (e->position() - QPointF(width() / 2.0, height() / 2.0)) / 256.0;
    centre_ = (centre_ + c) * std::ldexp(1.0, apres - avant) - c;
    zoom_ = apres;
    update();
}

void MapDialog::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    glisse_ = 1;
    dernierPoint_ = e->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void MapDialog::mouseMoveEvent(QMouseEvent* e) {
    if (glisse_ != 1) return;
    const QPoint pos = e->position().toPoint();
    centre_ -= QPointF(pos - dernierPoint_) / 256.0;
    dernierPoint_ = pos;
    update();
}

void MapDialog::mouseReleaseEvent(QMouseEvent*) {
    glisse_ = 0;
    setCursor(Qt::ArrowCursor);
}

QList<MapDialog::Pin> collectMapPins(Catalog* catalogue, const QList<PhotoRecord>& photos) {
    QList<MapDialog::Pin> pins;
    for (const PhotoRecord& r : photos) {
        MapDialog::Pin pin;
        pin.libelle = QString::fromStdString(r.file_name);
        if (catalogue != nullptr && r.id >= 0) {
            if (const auto position = catalogue->photoPosition(r.id)) {
                pin.latitude = position->lat;
                pin.longitude = position->lon;
                pins.append(pin);
                continue;
            }
        }
        if (const auto gps = geo::readGpsFromSidecar(metadata::sidecarPathFor(r.file_path), nullptr)) {
            pin.latitude = gps->latitude;
            pin.longitude = gps->longitude;
            pins.append(pin);
        }
    }
    return pins;
}

void MapDialog::poserPins(const QList<Pin>& pins) {
    pins_ = pins;
    centerOnPins();
    update();
}

MapDialog* MapDialog::demo() {
    static QTemporaryDir dossierDemo;  // removed at exit
    static std::atomic<int> numero{0};
    auto* dialogue = new MapDialog({});
    if (!dossierDemo.isValid()) return dialogue;
    // A folder of its own for each demonstration: its catalogue and photos.
    const QString dossier = QDir(dossierDemo.path()).filePath(QStringLiteral("demo-%1").arg(++numero));
    if (!QDir().mkpath(dossier)) return dialogue;
    // The dialog may be closed before the task ends. The task only carries this guarded pointer;
    // it is tested and used in the queued call, on the application object's thread, where the
    // dialog lives.
    const QPointer<MapDialog> garde(dialogue);
    taches::lancer(taches::Pool::Ecritures, [dossier, garde] {
        const std::unique_ptr<Catalog> catalogue =
            Catalog::open(QDir(dossier).filePath(QStringLiteral("demo.vtcat")).toStdString());
        QList<PhotoRecord> photos;
        for (const char* nom : {"BASE-SEULE.arw", "SIDECAR-SEUL.arw"}) {
            const QString chemin = QDir(dossier).filePath(QString::fromLatin1(nom));
            QFile f(chemin);
            if (f.open(QIODevice::WriteOnly)) f.write("RAW");
            PhotoRecord r;
            r.file_path = chemin.toStdString();
            r.file_name = nom;
            r.ext = "arw";
            photos.append(r);
        }
        if (catalogue) {
            // The first photo gets a stored position, the second a row without one and a sidecar
            // below, so the two pins take the two branches of collectMapPins.
            if (const auto id = catalogue->addPhoto(photos[0])) {
                photos[0].id = *id;
                catalogue->setPhotoPosition(*id, 48.1147, -1.6794, 40.0, "gpx");
            }
            if (const auto id = catalogue->addPhoto(photos[1])) photos[1].id = *id;
        }
        geo::GpsCoord sidecar;
        sidecar.latitude = 48.6493;
        sidecar.longitude = -2.0257;
        geo::writeGpsToSidecar(metadata::sidecarPathFor(photos[1].file_path), sidecar, nullptr);
        const QList<Pin> pins = collectMapPins(catalogue.get(), photos);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [garde, pins] {
                if (garde) garde->poserPins(pins);
            },
            Qt::QueuedConnection);
    });
    return dialogue;
}

}  // namespace vantorel

#include "moc_map_dialog.cpp"
