#pragma once
// Two photos side by side (A and B), or one alone for review: each side shows
// its faithful preview first, then the full render of its original (fast
// decode, its settings and look). Fitted or at one preview pixel per screen
// pixel with one pan shared by both sides. Keys rate, flag, switch sides or,
// in review, ask for the neighbouring photo. Interface thread only; loads on
// the interactive renders pool, the newest per side and kind, checked by
// generation and side version on their return.

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "ui/library/views/image_affichee.h"
#include "ui/tasks/taches.h"

class QFileSystemWatcher;

namespace vantorel {

namespace resources {
class CatalogResources;
}

class CompareView : public QWidget {
    Q_OBJECT

public:
    struct Cote {
        qint64 id = -1;
        QString nom;
        QString chemin;
        std::string reglages;
        std::shared_ptr<const resources::CatalogResources> ressources;
        float iso = 0.0f;
        int note = 0;
        int drapeau = 0;
        QString erreur;
        QImage image;
        bool complet = false;  // image is the full render
        qint64 version = 0;    // results of older versions are dropped
    };

    struct ResultatCompare {
        QImage image;
        QString erreur;
        std::shared_ptr<const resources::CatalogResources> ressources;
        quint64 generationRessources = 0;
        int generation = 0;
        qint64 version = 0;
        // `image` at the size its side draws it (tailleAffichee logical
        // pixels at ratio dpr), made off the UI thread; null when not made.
        QImage affichee;
        QSize tailleAffichee;
        qreal dpr = 1;
    };

    enum Etat { EnAttente = 0, Apercu = 1, Complet = 2, Indisponible = 3 };

    static constexpr int kCoteApercu = 1600;

    explicit CompareView(QWidget* parent = nullptr);
    // Waits for the four tasks still running.
    ~CompareView() override;

    // Height in px kept free at the bottom for a floating toolbar; 0 gives the
    // plain layout, a positive value the panel layout.
    int reserveBas = 0;

    void setPhotos(const PhotoRecord& a, const PhotoRecord& b);
    // Review mode: one photo, Left and Right ask for its neighbours.
    void setPhoto(const PhotoRecord& photo);
    void poserPhotos(const PhotoRecord& a, const PhotoRecord& b, bool unePhoto);
    // Takes the rating and flag of a shown record.
    void updatePhoto(const PhotoRecord& photo);
    // Reads the faithful preview of a photo likely shown next, in the
    // background after the sides' own work; a side later set to that photo
    // (same file, settings and resources) shows it at once. The last few are
    // kept; a change of a watched file drops them.
    void prechargerApercu(const PhotoRecord& photo);
    bool apercuEnReserve(qint64 id) const;

    Etat etatCote(int cote) const;
    bool renduEnCours(int cote) const;
    static QString texteDeRepli(Etat etat);
    QRect halfRect(int cote) const;
    // Where side `cote` draws its picture (null without one).
    QRect rectImage(int cote) const;
    // The caption band at the bottom of a side (name, label, stars).
    QRect bandeLegende(int cote) const;
    // The mode line's plate at the top centre, which the split line stops under.
    QRect rectIndication() const;
    // Keeps the shared pan within the limits of the images shown.
    void clampPan();
    void majAttente();
    double angleAttente() const;

    void loadSide(int cote);
    // Starts the full renders held back by loadSide until the previews read
    // ahead were painted.
    void lancerCompletsDifferes();
    bool completDiffere(int cote) const { return completDiffere_[std::size_t(cote & 1)]; }
    void onPreviewReady(int cote, const ResultatCompare& r);
    void onFullReady(int cote, const ResultatCompare& r);

    // Two photos of the test material, 1400 x 800, owned by the caller.
    static CompareView* demo();

    const Cote& cote(int i) const { return cotes_[std::size_t(i & 1)]; }
    // What side i last drew or has ready to draw, at its drawn size.
    const QImage& imageDessinee(int i) const { return affichages_[std::size_t(i & 1)].image(); }
    bool unePhoto() const { return unePhoto_; }
    bool ajuste() const { return ajuste_; }
    QPoint decalage() const { return decalage_; }
    void poserDecalage(const QPoint& d) { decalage_ = d; }
    int coteActif() const { return coteActif_; }
    int generation() const { return generation_; }
    QFileSystemWatcher* surveillance() const { return surveillant_; }

    // The full render of one side, as the view's task makes it. Any thread.
    static ResultatCompare rendreComplet(const QString& chemin, const std::string& reglages,
                                         const std::shared_ptr<const resources::CatalogResources>& ressources,
                                         qint64 id, float iso);

signals:
    void navigationDemandee(int delta);
    void ratingRequested(qint64 photoId, int rating);
    void flagRequested(qint64 photoId, int flag);
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct ApercuReserve {
        qint64 id = -1;
        QString chemin;
        std::string reglages;
        std::shared_ptr<const resources::CatalogResources> ressources;
        quint64 generationRessources = 0;
        QImage image;
        QImage affichee;  // as in ResultatCompare
        QSize tailleAffichee;
        qreal dpr = 1;
    };
    static constexpr std::size_t kApercusReserve = 4;
    // Fills r's drawn copy for a side of `cadre` logical pixels.
    static void preparerAffichage(ResultatCompare& r, QSize cadre, qreal dpr);

    static ResultatCompare lireApercu(const QString& chemin, const std::string& reglages,
                                      const std::shared_ptr<const resources::CatalogResources>& ressources, qint64 id);
    static bool memePhoto(const Cote& c, const PhotoRecord& r);
    static bool reserveValable(const ApercuReserve& e, const PhotoRecord& r);
    void fichiersModifies();
    bool prendre(int cote, const ResultatCompare& r) const;
    bool attend(int cote) const;
    void peindreCote(QPainter& p, int cote, bool survolee);
    void lancerComplet(int cote);
    QString texteIndication() const;
    QFont policeIndication() const;

    bool unePhoto_ = false;
    std::array<Cote, 2> cotes_;
    // Per side, what it draws at its drawn size.
    std::array<affichage::ImageAffichee, 2> affichages_;
    // Per side, a full render waiting for the first paint of the preview.
    std::array<bool, 2> completDiffere_{};
    std::array<qint64, 2> versionDifferee_{};
    QTimer minuterieComplets_;
    // Per side, the faithful preview and the full render; true until the
    // newest answer is received. The task objects wait for their work.
    std::array<std::unique_ptr<taches::DerniereTache>, 2> tachesApercu_;
    std::array<std::unique_ptr<taches::DerniereTache>, 2> tachesComplet_;
    // Previews read ahead, oldest first; answers of an older generation are dropped.
    std::vector<ApercuReserve> reserve_;
    int generationReserve_ = 0;
    std::unique_ptr<taches::GroupeTaches> tachesReserve_;
    std::array<bool, 2> apercuEnVol_{};
    std::array<bool, 2> completEnVol_{};
    QFileSystemWatcher* surveillant_ = nullptr;
    int generation_ = 0;
    int coteActif_ = 0;
    bool ajuste_ = true;
    QPoint decalage_;
    bool glisse_ = false;
    QPoint dernierPoint_;
    QTimer minuterieAttente_;
    QElapsedTimer horlogeAttente_;
};

}  // namespace vantorel
