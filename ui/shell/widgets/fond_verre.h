#pragma once
// Glass backdrop: a heavy blur and a tone curve turn a photo into a large,
// soft backdrop, computed in the background and cached by key, with what is
// needed to stretch it over a host widget. Interface thread only, except the
// free functions, which any thread may call.

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "ui/tasks/taches.h"

class QPainter;

namespace vantorel::fondverre {

// Scales the image to fit 192 x 192 (smooth, aspect kept), makes it opaque
// 32-bit RGB, pads it by round(0.18 x its longer side) on every side with the
// edge pixels repeated, and blurs it with three box passes of radius 16 on
// red, green and blue (sum / 33 truncated, alpha 255). The result keeps the
// padded size. A null image gives a null image.
QImage flouter(const QImage& image);

// Tone curve of the backdrop: v -> int(offset + slope x v + 0.5) on red,
// green and blue, with 165 + 0.35 v in the light theme (`clair`), 0.45 v
// otherwise; opaque 32-bit RGB. A null image gives a null image.
QImage tonner(const QImage& image, bool clair);

} // namespace vantorel::fondverre

namespace vantorel {

class FondVerre : public QObject {
    Q_OBJECT
public:
    // `hote` is the parent and the widget whose size the backdrop covers.
    explicit FondVerre(QWidget* hote);
    ~FondVerre() override;

    // Registers a surface (a null widget is ignored); `epargnerEnfants` asks
    // repaints to spare its visible child widgets. Re-registering updates the
    // flag.
    void inscrire(QWidget* surface, bool epargnerEnfants);
    // Appends an exclusion (kept for whoever paints the backdrop).
    void exclure(QWidget* widget, std::function<QRect()> zone);
    // Once, when an application exists: this object filters the application's
    // events (it lets them all pass).
    void suivreLesSurgissantes();
    bool fonduEnCours() const;

    // Shows the backdrop of `cle`: a key already shown does nothing, a cached
    // key is shown at once, otherwise `image` is blurred on the global thread
    // pool (unless that key is being computed) and shown when it comes back,
    // if no newer request came meanwhile. `forcer` always starts a new blur
    // (a null image does nothing).
    void montrer(long long cle, const QImage& image, bool forcer = false);
    // A background result for ticket `jeton`: cached, and shown when the
    // ticket is still the current one.
    void adopter(unsigned long long jeton, long long cle, const QImage& flou);
    // No backdrop.
    void aucune();
    // Makes `flou` the current backdrop (toned for the current theme) at full
    // opacity, repaints the visible surfaces and emits fondChange. The bool has
    // no effect.
    void poserFlou(const QImage& flou, bool fondu = false);
    // Asks every visible surface to repaint (sparing visible child widgets
    // where asked).
    void repeindreSurfaces();
    // The same backdrop toned again for the current theme.
    void actualiser();
    // Stretches `image` over the host with 15 % to spare, in `pixmap` at the
    // host's device pixel ratio; the pixmap is rebuilt only when the host
    // outgrows `taille` or shrinks below two thirds of it.
    void etire(const QImage& image, QPixmap& pixmap, QSize& taille);
    // Paints nothing: the backdrop is painted by whoever uses this object.
    void peindreSous(QPainter& painter, QWidget* widget, const QRect& zone);
    // The part of the stretched toned backdrop that covers the host; null when
    // there is none.
    QImage fondSousHote();

    // State, for the painting code and the tests.
    const QImage& flou() const { return flou_; }
    const QImage& ton() const { return ton_; }
    QColor couleurMoyenne() const { return couleurMoyenne_; }
    long long cleAffichee() const { return cleAffichee_; }
    long long cleEnCours() const { return cleEnCours_; }
    unsigned long long jeton() const { return jeton_; }
    int calculsLances() const { return calculsLances_; }
    bool clair() const { return clair_; }
    double opacite() const { return opacite_; }
    bool enCache(long long cle) const { return flous_.contains(cle); }
    int tailleCache() const { return flous_.size(); }
    int nombreExclusions() const { return int(exclusions_.size()); }
    bool surfaceInscrite(QWidget* surface) const { return surfaces_.contains(surface); }
    QSize tailleEtirement() const { return tailleEtirement_; }

signals:
    void fondChange();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    struct Exclusion {
        QPointer<QWidget> widget;
        std::function<QRect()> zone;
    };

    QPointer<QWidget> hote_;
    QHash<QWidget*, bool> surfaces_;
    QList<Exclusion> exclusions_;
    QCache<long long, QImage> flous_{24};
    QImage flou_;
    QImage flouPrecedent_;
    QImage ton_;
    QImage tonPrecedent_;
    QPixmap etirement_;
    QPixmap etirementPrecedent_;
    QSize tailleEtirement_{-1, -1};
    QSize tailleEtirementPrecedent_{-1, -1};
    QColor couleurMoyenne_;
    long long cleAffichee_ = -1;
    long long cleEnCours_ = -1;
    unsigned long long jeton_ = 0;
    int calculsLances_ = 0;
    bool clair_ = false;
    bool filtreApplication_ = false;
    double opacite_ = 1.0;
    QVariantAnimation fondu_;
    // The blurs, each delivered (cached) even when no longer the current
    // one; destroyed first, waiting for the running one.
    taches::GroupeTaches calculsFlou_{this, taches::Pool::RendusInteractifs};
};

} // namespace vantorel
