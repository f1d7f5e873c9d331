#pragma once
// Where the selected photos were taken: one pin per geotagged photo over
// 256-pixel Web-Mercator tiles downloaded from a tile server (its base address
// is the setting "carte/serveurTuiles"). Downloads are bounded: at most 6 in
// flight, a failed tile asked again only after a growing delay, a 429 answer
// pausing every request, replies over 1 MB or not 256 x 256 refused, decoded
// tiles kept within 64 MiB (least recently drawn dropped first). Interface
// thread only.

#include <QCache>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <memory>

#include "catalog/photo_record.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace vantorel {

class Catalog;

class MapDialog : public QDialog {
    Q_OBJECT

public:
    struct Pin {
        double latitude = 0;   // degrees, north positive
        double longitude = 0;  // degrees, east positive
        QString libelle;       // the photo's file name
    };

    static constexpr int kMaxEnVol = 6;
    static constexpr qint64 kMaxOctetsTuile = 1000000;
    static constexpr qint64 kBudgetTuiles = 64LL * 1024 * 1024;
    static constexpr qint64 kPremierDelaiMs = 2000;
    static constexpr qint64 kDernierDelaiMs = 300000;

    // The server used when the setting is absent.
    static QString serveurParDefaut();

    explicit MapDialog(const QList<Pin>& pins, QWidget* parent = nullptr);
    ~MapDialog() override;

    // Frames the pins (zoom 14 down to 2); France at zoom 5 without pins.
    void centerOnPins();
    // Web-Mercator position at the current zoom, in tile units.
    QPointF worldFromLatLon(double latitude, double longitude) const;
    // Asks for one tile unless it is held, in flight, waiting out a failure
    // or a pause of the server, or 6 downloads already run.
    void requestTile(int zoom, int colonne, int rangee);
    // Keeps a downloaded tile when its body is at most 1 MB and decodes to
    // 256 x 256; false otherwise.
    bool accepterTuile(const QString& cle, const QByteArray& corps);

    int zoom() const { return zoom_; }
    QPointF centre() const { return centre_; }
    void poserVue(int zoom, const QPointF& centre);
    const QList<Pin>& pins() const { return pins_; }
    bool tuilePresente(const QString& cle) const { return tuiles_.contains(cle); }
    qint64 octetsTuiles() const { return tuiles_.totalCost(); }
    int enVol() const { return int(enCours_.size()); }
    // True while the server's 429 or 503 answer holds every request back.
    bool enPause() const { return horloge_.elapsed() < pauseJusqua_; }
    // Window point of a pin at the current view.
    QPointF pointDe(const Pin& pin) const;

    // Replaces the pins and frames them.
    void poserPins(const QList<Pin>& pins);

    // Two photos in a temporary catalogue: one placed by the catalogue, one by
    // its sidecar. Owned by the caller. The catalogue is written on the
    // writes' pool; the pins come once it is, on the dialog's thread.
    static MapDialog* demo();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Echec {
        int nombre = 0;
        qint64 prochainEssai = 0;  // on horloge_
    };
    void terminer(const QString& cle, QNetworkReply* reponse);
    void echouer(const QString& cle, bool ralentir, qint64 retryAfterMs);
    void prevoirReessai(qint64 quand);
    QPointF demiFenetre() const;

    QList<Pin> pins_;
    int zoom_ = 5;
    QPointF centre_;
    QNetworkAccessManager* reseau_ = nullptr;
    QCache<QString, QImage> tuiles_;
    QHash<QString, QNetworkReply*> enCours_;
    QHash<QString, Echec> echecs_;
    qint64 pauseJusqua_ = 0;
    QElapsedTimer horloge_;
    QTimer reessai_;
    int glisse_ = 0;
    QPoint dernierPoint_;
};

// Pins of the records: the catalogue's stored position first (when a
// catalogue is given and the id is valid), else the photo's XMP sidecar.
QList<MapDialog::Pin> collectMapPins(Catalog* catalogue, const QList<PhotoRecord>& photos);

}  // namespace vantorel
