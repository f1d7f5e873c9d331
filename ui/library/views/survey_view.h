#pragma once
// A few photos (at most 12) side by side, each in one cell of the grid whose
// column count makes the previews largest, each with a faithful preview made
// in the background (from the preview cache when it is there, else rendered
// with the photo's settings) and checked by generation on its way back. The
// restored resources the photos depend on are watched: a change marks the
// cells for a new preparation. Interface thread only; previews on the
// interactive renders pool, the newest per cell.

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "ui/library/views/image_affichee.h"
#include "ui/tasks/taches.h"

class QFileSystemWatcher;
class QPainter;

namespace vantorel {

namespace resources {
class CatalogResources;
}

// What one preview task brings back.
struct ResultatApercuFidele {
    QImage image;     // null when none could be made
    QString message;  // the explanation of the preview service, may be empty
    std::shared_ptr<const resources::CatalogResources> ressources;
    quint64 generationRessources = 0;
    qint64 generation = 0;  // the view's generation when the load started
};

struct ImageRgb;

// An 8- or 16-bit sRGB picture as a QImage (a copy); null for a null picture.
QImage imageRgbVersQImage(const ImageRgb& rgb);

// The preview of a photo with its settings, at most `taille` pixels: the
// faithful preview cache first, else a render of the photo; null with a
// message when neither is possible. Any thread.
QImage apercuFideleOuRendu(const QString& chemin, const std::string& reglages, int taille, QString* message,
                           const std::shared_ptr<const resources::CatalogResources>& ressources, qint64 photoId,
                           quint64* generationRessources);

class SurveyView : public QWidget {
    Q_OBJECT

public:
    struct Cellule {
        qint64 photoId = -1;
        QString nomFichier;
        QString chemin;
        std::string reglages;
        std::shared_ptr<const resources::CatalogResources> ressources;
        int32_t note = 0;
        int32_t drapeau = 0;
        QString message;
        QImage apercu;
        // apercu at the size the cell draws it, made again when either changes.
        affichage::ImageAffichee affichee;
        double aspect = 1.5;
        bool charge = false;
        int generation = -1;
    };

    struct Grille {
        int colonnes = 1;
        int rangees = 1;
        int largeurCellule = 0;
        int hauteurCellule = 0;
    };

    // State of one cell; its fallback text by texteDeRepli.
    enum Etat { EnAttente = 0, NonRendue = 1, Prete = 2, Indisponible = 3 };

    static constexpr int kMaxPhotos = 12;
    static constexpr int kEcart = 12;
    static constexpr int kCoteApercu = 1400;

    explicit SurveyView(QWidget* parent = nullptr);
    // Waits for the preview tasks still running.
    ~SurveyView() override;

    // Shows the first 12 photos: a new generation, their cells, their loads.
    void setPhotos(const QList<PhotoRecord>& photos);
    // Takes the rating and flag of a changed record (nothing when not shown).
    void updatePhoto(const PhotoRecord& photo);
    // Removes a photo's cell, reloads the cells still waiting and emits
    // photoRetiree; false, nothing changed, when it is not shown.
    bool retirerPhoto(qint64 photoId);

    // Expected width over height of a photo's preview: 1.5 without
    // dimensions, else its upright size with its settings' crop applied.
    static double ratioAttendu(const PhotoRecord& photo);
    // Columns, rows and cell size that make the previews largest in a
    // width x height view with 12-pixel gaps.
    static Grille choisirGrille(const QList<double>& aspects, int largeur, int hauteur);

    void ensureWatchers(int count);
    void launchLoad(int index);
    void onPreviewReady(int index, const ResultatApercuFidele& r);
    void computeLayout();
    QRect cellRect(int index) const;

    Etat etatCellule(int index) const;
    // True while the load task bound to that index runs.
    bool rechercheEnCours(int index) const;
    static QString texteDeRepli(Etat etat);
    // The 16 x 16 removal square at a cell's bottom-right corner.
    QRect zoneRetrait(int index) const;
    // Cell whose removal cross (its square grown by 3 px) holds p, or -1.
    int croixAt(const QPoint& p) const;
    int cellAt(const QPoint& p) const;
    // Moves the focus by columns and rows within the grid.
    void moveFocus(int dx, int dy);
    void majSurvol(const QPoint& p);
    // Runs the spinner timer while a cell waits and the view is visible.
    void majAttente();
    // Spinner angle in degrees, one turn per 1.5 s; 0 with inert animations.
    double angleAttente() const;
    // Six photos of the test material, 1400 x 900, owned by the caller.
    static SurveyView* demo();

    const QList<Cellule>& cellules() const { return cells_; }
    int focusIndex() const { return focusIndex_; }
    int survolIndex() const { return hoverIndex_; }
    bool survolCroix() const { return survolRetrait_; }
    bool minuterieActive() const { return animation_.isActive(); }
    int generation() const { return generation_; }
    Grille grille() const { return grille_; }
    QFileSystemWatcher* surveillance() const { return surveillance_; }

signals:
    void ratingRequested(qint64 photoId, int rating);
    void flagRequested(qint64 photoId, int flag);
    void openInLoupe(qint64 photoId);
    void closed();
    void photoRetiree(qint64 photoId);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void preparerDeNouveau();
    void surveillerFichiers();
    void reconstruireInfobulle();
    bool gardeDoubleClic() const;
    void peindreCellule(QPainter& p, int i);

    QList<Cellule> cells_;
    // Per cell, its faithful preview (the newest request only) and whether
    // its answer is still awaited. The task objects wait for their work.
    std::vector<std::unique_ptr<taches::DerniereTache>> chargements_;
    std::vector<bool> enVol_;
    QTimer animation_;
    QElapsedTimer horlogeAnimation_;
    QFileSystemWatcher* surveillance_ = nullptr;
    int generation_ = 0;
    int focusIndex_ = -1;
    int hoverIndex_ = -1;
    bool survolRetrait_ = false;
    bool clicEnCours_ = false;
    QElapsedTimer horlogePointeur_;
    Grille grille_;
};

}  // namespace vantorel
