#pragma once
// The film simulations of the develop view as one column of rows (a small
// thumbnail and the film's name) under foldable, nestable group headers. The
// grid paints itself, takes a height for its width and leaves scrolling to the
// enclosing scroll area; it knows nothing of files or rendering: the panel
// hands it entries and thumbnails. Folded groups are kept in the settings
// under the key given at construction. Interface thread only.

#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vantorel {

// The interface font at a pixel size and weight: the system font outside the
// classic theme, else Hanken Grotesk.
QFont policeTheme(int pixels, int poids);

struct CaseFilm {
    QString id;
    QString libelle;
    QString infobulle;  // empty: no tooltip
};

struct GroupeFilms {
    QString cle;
    QString titre;
    QList<CaseFilm> cases;
    QList<GroupeFilms> sousGroupes;  // shown after the group's own films
};

class GrilleFilms : public QWidget {
    Q_OBJECT

public:
    struct Zone {
        QRect rect;
        bool entete = false;
        int niveau = 0;
        QString cle;
        QString id, libelle, infobulle;
    };

    GrilleFilms(const QString& cleReglage, QWidget* parent = nullptr);

    void definir(const QList<CaseFilm>& cases, const QList<GroupeFilms>& groupes);
    void setCourant(const QString& id);
    QString courant() const { return courantValide_ ? courant_ : QString(); }
    void setRatio(double ratio);
    double ratio() const { return ratio_; }
    void setVignette(const QString& id, const QImage& image);
    void effacerVignettes();
    void redisposer();
    void basculer(const QString& cle);

    QList<QString> idsAffiches() const;
    QList<QString> idsVisibles() const;
    QStringList clesEntetes() const;
    QString titreEntete(const QString& cle) const;
    bool estDeplie(const QString& cle) const;
    int largeurVignette() const;
    QRect rectCase(const QString& id) const;
    QRect rectEntete(const QString& cle) const;
    QRect rectVignette(const QString& id) const;
    QRect rectVignetteDe(const Zone& zone) const;
    std::optional<Zone> zoneCase(const QString& id) const;
    std::optional<Zone> zoneEn(const QPoint& point) const;
    const QList<Zone>& zones() const { return zones_; }
    // The layout at a width; the total height. Zones are collected when given.
    int disposer(int largeur, QList<Zone>* zones) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void caseSurvolee(QString id);
    void survolHorsCase();
    void caseChoisie(QString id);
    void menuDemande(QString id, QPoint positionGlobale);
    void vignettesAttendues(QList<QString> ids);
    void grandCoteVignetteChange(int pixelsPhysiques);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void relayout();
    void signalerGrandCote();
    void survoler(const QPoint& point);
    void deplacerCourant(int dx, int dy);
    void amenerEnVue(const QRect& rect);
    QString cleSurvol(const Zone& zone) const;
    QSize tailleVignette() const;
    void disposerCases(const QList<CaseFilm>& cases, int niveau, int largeur, int& y, QList<Zone>* zones) const;
    void disposerGroupe(const GroupeFilms& groupe, int niveau, int largeur, int& y, QList<Zone>* zones) const;

    QString cleReglage_;
    QList<CaseFilm> cases_;
    QList<GroupeFilms> groupes_;
    QStringList replies_;
    QHash<QString, QImage> vignettes_;
    // Paint caches: thumbnails cropped, scaled and rounded to their rectangle
    // at the device ratio, and the elided names of the layout.
    mutable QHash<QString, QImage> vignettesPretes_;
    mutable QHash<QString, QStaticText> libellesElides_;
    QImage vignettePrete(const QString& id, const QRect& rect) const;
    static QColor couleurContour();
    QList<Zone> zones_;
    int hauteur_ = 0;
    int dernierGrandCote_ = 0;
    double ratio_ = 1.5;
    QString courant_;
    bool courantValide_ = false;
    QString survol_;
    QString appui_;
    bool survolClavier_ = false;
};

}  // namespace vantorel
