#pragma once
// The develop view's canvas state that is not a widget: the zoom (a fixed
// level or a continuous factor), the focus point the zoomed image is
// centred on, the zoom tile and the 1:1 render on display, and the
// geometry drawn from them; the pan and pointer state; the blurred window
// background and the reduced copies kept for painting. The view lays out,
// paints and routes events; it reads and changes this state through the
// canvas. Interface thread only, except EtatChargement::publier and the
// static flouFond.

#include <QBasicMutex>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

class QWidget;

namespace vantorel {

// Loading stages of one opened photo, shared with its background jobs.
// Track 0: the preview; track 1: the full resolution. Stages 1 to 7 are in
// progress, 8 to 12 are final (texts: toile::libelleEtape).
struct EtatChargement {
    std::atomic<int32_t> etapeApercu{0};
    std::atomic<int32_t> etapePleineRes{0};
    std::atomic<int64_t> changementApercuMs{0};
    std::atomic<int64_t> changementPleineResMs{0};
    std::atomic<int64_t> tailleTelechargement{0};  // bytes, 0 when unknown
    std::atomic<bool> arretDemande{false};
    QBasicMutex verrou;
    QList<std::pair<int32_t, int32_t>> publiees;  // (track, stage), in order

    // Any thread: records a stage change of a track (1: full resolution,
    // any other value: preview).
    void publier(int piste, int etape);
};

// The preference of the blurred window background ("apparence/fondFlouRetouche").
bool fondFlouRetoucheRegle();

// The blurred window background last made, and what it was made from.
struct CacheFondFlou {
    QImage image;
    QImage vide;
    qint64 cle = 0;
    QSize taille{-1, -1};
    double ratio = 0.0;
    quint64 photoGen = 0;
    int reconstructions = 0;
};

// A reduced copy of a displayed image, for painting at a smaller size.
struct CacheMiniature {
    qint64 cleSource = 0;
    QSize taille{-1, -1};
    QImage image;
};

class DevelopCanvas {
public:
    // ---- Zoom: level 0 fits, 1 is 100 %, 2 is 200 %, 3 is 400 %; a
    // continuous factor above 0 wins over the level.
    int niveauZoom() const { return niveau_; }
    double zoomContinu() const { return continu_; }
    void poserNiveauZoom(int niveau) { niveau_ = niveau; }
    void poserZoomContinu(double facteur) { continu_ = facteur; }
    void poserZoom(int niveau, double continu) {
        niveau_ = niveau;
        continu_ = continu;
    }
    // Zoomed in (a level or a factor), crop mode aside.
    bool zoomDemande() const { return niveau_ > 0 || continu_ > 0.0; }
    // Display pixels per reference pixel, `ajuste` being the fit factor.
    double facteurZoom(double ajuste) const;
    QString libelleZoom() const;

    // ---- Focus: the normalised image point shown at the centre of the
    // free zone while zoomed.
    QPointF focus() const { return {focusX_, focusY_}; }
    void poserFocus(QPointF f) {
        focusX_ = f.x();
        focusY_ = f.y();
    }
    // Moves the focus against a pan of `d` widget pixels, at `facteur` on a
    // reference image of `reference` pixels; false (nothing moved) when the
    // displayed image is empty.
    bool decalerFocus(QPointF d, double facteur, QSize reference);
    // Sets the focus so that the normalised image point `point` stays under
    // the widget point `ancre` (the centre of `libre` without one) at
    // `facteur` on a reference image of `reference` pixels.
    void ancrerFocus(QPointF point, const QPointF* ancre, const QRect& libre, double facteur, QSize reference);
    // Where the zoomed image is drawn in the free zone `libre`.
    QRectF rectZoom(double facteur, const QRect& libre, QSize reference) const;

    // ---- The zoom tile on display: the visible part rendered from the
    // full-resolution master while the 1:1 render is stale.
    const QImage& tuile() const { return tuile_; }
    // Its rectangle in the crop box (x, y, width, height, 0..1).
    const std::array<double, 4>& rectTuile() const { return rectTuile_; }
    // The settings revision it was rendered for (0: none since the master changed).
    quint64 revisionTuile() const { return revisionTuile_; }
    // Rendered with the exact settings (not the simplified tile settings).
    bool tuileFidele() const { return tuileFidele_; }
    void poserTuile(const QImage& tuile, const std::array<double, 4>& rect) {
        tuile_ = tuile;
        rectTuile_ = rect;
    }
    void poserTuile(const QImage& tuile, const std::array<double, 4>& rect, quint64 revision, bool fidele);
    // The tile leaves the screen; its revision stays for the acceptance of the next.
    void effacerTuile() { tuile_ = QImage(); }
    // The tile and its revision go (another master).
    void oublierTuile() {
        tuile_ = QImage();
        revisionTuile_ = 0;
    }

    // ---- The 1:1 render on display, and whether it matches the settings.
    const QImage& pleineRes() const { return pleineRes_; }
    bool pleineResValide() const { return pleineResValide_; }
    void poserPleineRes(const QImage& image, bool valide) {
        pleineRes_ = image;
        pleineResValide_ = valide;
    }
    void effacerPleineRes() { pleineRes_ = QImage(); }
    // The 1:1 render has the framing of `affichee`, the preview on display.
    bool pleineResAuCadre(QSize affichee) const;
    // The size zoom factors refer to: the 1:1 render's when it matches the
    // preview's framing, else twice the preview's.
    QSize tailleReference(QSize affichee) const;
    void invaliderPleineRes() { pleineResValide_ = false; }

    // ---- Overlays computed from the displayed render: the clipping
    // overlay, the focus map and the dust tool's defects view.
    const QImage& masqueEcretage() const { return masqueEcretage_; }
    const QImage& masqueFocus() const { return masqueFocus_; }
    const QImage& masqueDefauts() const { return masqueDefauts_; }
    void poserMasqueEcretage(const QImage& masque) { masqueEcretage_ = masque; }
    void poserMasqueFocus(const QImage& masque) { masqueFocus_ = masque; }
    void poserMasqueDefauts(const QImage& masque) { masqueDefauts_ = masque; }

    // ---- The blurred scene published behind the floating glass panels,
    // and the key of what it was built from (empty: none).
    const QImage& sceneVerre() const { return sceneVerre_; }
    const QString& cleSceneVerre() const { return cleSceneVerre_; }
    void poserSceneVerre(const QImage& scene) { sceneVerre_ = scene; }
    void poserCleSceneVerre(const QString& cle) { cleSceneVerre_ = cle; }
    // After the photo is drawn in `vue`: rebuilds and publishes the blurred
    // scene behind the floating panels, a quarter of `vue`'s size, when glass
    // is on and what it shows changed (`image`'s `source` drawn at `cible`);
    // true when a new scene was published (the panels repaint). Publishes the
    // unchanged scene again when another view took the glass meanwhile.
    bool majSceneVerre(QWidget* vue, const QImage& image, const QRectF& cible, const QRectF& source);

    // ---- Loading stages of the open photo and the loading text shown.
    const std::shared_ptr<EtatChargement>& chargement() const { return chargement_; }
    void poserChargement(std::shared_ptr<EtatChargement> etat) { chargement_ = std::move(etat); }
    // The stage changes published so far, (track, stage) in order; none
    // without a photo.
    QList<std::pair<int, int>> etapesPubliees() const;
    // The stop button of a download was pressed: the open photo's jobs are
    // asked to stop; false (nothing asked) without a photo.
    bool demanderArretChargement();
    // A loading stage in progress as the status bar sees it: the preview's,
    // or the 1:1 render's when zoomed beyond fit (`auDelaAjuste`).
    bool etapeStatutEnCours(bool auDelaAjuste) const;
    const QString& texteChargement() const { return texteChargement_; }
    void poserTexteChargement(const QString& texte) { texteChargement_ = texte; }
    // The last status text handed on to the window (relayerStatut).
    const QString& dernierStatutRelaye() const { return dernierStatutRelaye_; }
    void poserDernierStatutRelaye(const QString& texte) { dernierStatutRelaye_ = texte; }

    // ---- Pan: a drag of the zoomed image, from an anchor in widget pixels.
    bool panEnCours() const { return panEnCours_; }
    void commencerPan(QPoint ancre) {
        panEnCours_ = true;
        ancrePan_ = ancre;
    }
    void arreterPan() { panEnCours_ = false; }
    // The pointer's move since the anchor, which moves to `pointeur`.
    QPoint avancerPan(QPoint pointeur) {
        const QPoint d = pointeur - ancrePan_;
        ancrePan_ = pointeur;
        return d;
    }
    // The hand tool is the cursor tool: a left drag pans.
    bool outilMain() const { return outilMain_; }
    void poserOutilMain(bool actif) { outilMain_ = actif; }

    // ---- The pointer: a press that began over a floating overlay (its
    // moves and release belong to it), its last position over the canvas,
    // and whether it is inside the image zone.
    bool appuiSurcouche() const { return appuiSurcouche_; }
    void poserAppuiSurcouche(bool surcouche) { appuiSurcouche_ = surcouche; }
    QPointF dernierPointeur() const { return dernierPointeur_; }
    void poserDernierPointeur(QPointF p) { dernierPointeur_ = p; }
    bool pointeurDansZone() const { return pointeurDansZone_; }
    void poserPointeurDansZone(bool dedans) { pointeurDansZone_ = dedans; }
    // The image zone last announced to the window (zoneImageChangee).
    const QRect& placementPanneau() const { return placementPanneau_; }
    void poserPlacementPanneau(const QRect& zone) { placementPanneau_ = zone; }

    // ---- The blurred window background of the light theme
    // ("apparence/fondFlouRetouche").
    bool fondFlouActif() const { return fondFlouActif_; }
    void poserFondFlouActif(bool actif) { fondFlouActif_ = actif; }
    // The background of a window of `taille` device pixels at ratio `dpr`
    // made from `source`: rebuilt when the source, the size, the ratio or the
    // photo (`photoGen`) changed, except that during a gesture preview
    // (`geste`) a new source keeps the last one. Empty for a null source.
    const QImage& fondFlou(const QImage& source, QSize taille, double dpr, quint64 photoGen, bool geste);
    // How many times it was rebuilt.
    int reconstructionsFondFlou() const { return cacheFondFlou_.reconstructions; }
    // The blurred, veiled background of a window of tw x th device pixels
    // made from `source` (RGB32; null for a null source or an empty size).
    // Any thread.
    static QImage flouFond(const QImage& source, int tw, int th, double dpr);

    // ---- Reduced copies for painting: `image` scaled to `cible` with
    // smoothing, the last two kept; `image` itself when `cible` is empty or
    // not smaller.
    const QImage& minifiee(const QImage& image, const QSize& cible) const;
    void oublierMiniatures();
    // Keeps `reduite`, made off this thread exactly as minifiee() makes it,
    // as `image`'s copy at its size.
    void deposerMiniature(const QImage& image, const QImage& reduite);
    // The reduced copies minifiee() made itself (tests).
    int miniaturesCalculees() const { return miniaturesCalculees_; }
    // The size minifiee() is asked for when `image` is painted fitted into
    // `zone` at `dpr`, and the copy it gives (`image` itself when not smaller).
    static QSize tailleMiniature(QSize image, const QRect& zone, double dpr);
    static QImage reduire(const QImage& image, const QSize& cible);

private:
    int niveau_ = 0;
    double continu_ = 0.0;
    double focusX_ = 0.5;
    double focusY_ = 0.5;
    QImage tuile_;
    std::array<double, 4> rectTuile_{0.0, 0.0, 0.0, 0.0};
    quint64 revisionTuile_ = 0;
    bool tuileFidele_ = false;
    QImage pleineRes_;
    bool pleineResValide_ = false;
    QImage masqueEcretage_;
    QImage masqueFocus_;
    QImage masqueDefauts_;
    QImage sceneVerre_;
    QString cleSceneVerre_;
    std::shared_ptr<EtatChargement> chargement_;
    QString texteChargement_;
    QString dernierStatutRelaye_;
    bool panEnCours_ = false;
    QPoint ancrePan_{0, 0};
    bool outilMain_ = false;
    bool appuiSurcouche_ = false;
    QPointF dernierPointeur_{0.0, 0.0};
    bool pointeurDansZone_ = false;
    QRect placementPanneau_{0, 0, -1, -1};
    bool fondFlouActif_ = false;
    CacheFondFlou cacheFondFlou_;
    mutable std::array<CacheMiniature, 2> cacheMiniature_;
    mutable int cacheMiniatureSuivant_ = 0;  // slot of cacheMiniature_ written next
    mutable int miniaturesCalculees_ = 0;
};

}  // namespace vantorel
