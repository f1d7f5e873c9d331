#pragma once
// The before/after comparison of the develop page: the before state (the
// photo unedited, settings frozen from the current ones, or another photo
// developed with its own settings as a reference), the background render
// that makes its image, whether it shows over the whole canvas or side by
// side, and which before and reference results it keeps.
//
// The owner hands it what the render reads of the page (poserSource), paints
// the before image, and answers its signals. UI thread.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "ui/develop/rendu_avant.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/tasks/taches.h"

class QPainter;
class QRect;
class QRectF;
class QSize;

namespace vantorel {

class OutilAvantApres : public OutilDeveloppement {
    Q_OBJECT

public:
    // Split of the side-by-side display: 0 none, 1 left/right, 2 top/bottom.
    using Split = int;

    // What the before render reads of the page's render state; a member
    // left empty reads as no base, epoch 0, no resources.
    struct Source {
        // The decoded base of the open photo, null until it is loaded.
        std::function<std::shared_ptr<ImageBuffer>()> base;
        // The refusal epoch of the page's renders: a result asked under
        // another is dropped.
        std::function<quint64()> epoqueRefus;
        // The restored resources the open photo's renders are bound to.
        std::function<std::shared_ptr<const resources::CatalogResources>()> ressources;
    };

    explicit OutilAvantApres(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilAvantApres(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilAvantApres() override;

    QString identifiant() const override { return QStringLiteral("before-after"); }
    void poserSource(Source source) { source_ = std::move(source); }
    // Whether crop mode is on (side by side is then off), and an image as
    // painted on screen at a size (proofed and reduced).
    void poserRecadrage(std::function<bool()> recadrage) { recadrage_ = std::move(recadrage); }
    void poserEcran(std::function<QImage(const QImage&, const QSize&)> ecran) { ecran_ = std::move(ecran); }

    // ---- The before state
    // The before image, null until rendered (or when the render was refused).
    const QImage& image() const { return image_; }
    // A render of the default settings is the before image of an unedited photo.
    void poserImage(const QImage& image) { image_ = image; }
    // Settings frozen as the before state; none: the photo unedited.
    const std::optional<engine::DevelopParams>& reglagesAvant() const { return reglagesAvant_; }
    // The reference photo's file name, empty when no reference is the before state.
    const QString& libelle() const { return libelle_; }
    // The before image shows over the whole canvas instead of the render.
    bool actif() const { return actif_; }
    void poserActif(bool actif) { actif_ = actif; }
    // The before image is on the canvas now: on, made, and crop mode off.
    bool montre() const { return actif_ && !image_.isNull() && !(recadrage_ && recadrage_()); }
    Split mode() const { return mode_; }
    void poserMode(Split mode) { mode_ = mode; }
    // A before or reference image was asked for since the photo opened.
    bool demande() const { return demande_; }
    // The latest before or reference request has not come back yet.
    bool enCours() const { return enCours_; }
    // Before and reference results that came back, kept or dropped.
    quint64 recus() const { return recus_; }
    // Image, whole-canvas display and split at once, without a render.
    void poserEtat(const QImage& image, bool actif, Split mode);

    // ---- Operations
    // Renders the before image of the open photo (its frozen settings, else
    // its blank ones); nothing without a photo or a base.
    void rendre();
    // Freezes the current settings as the before state (ends a reference).
    void copierCourant();
    // The frozen (or blank) settings become the current ones, committed,
    // and the current ones the frozen; refused while a reference is shown.
    void permuter();
    // Flips the whole-canvas before display, ending the side-by-side one;
    // false (nothing changed) without a photo.
    bool basculer();
    // Chooses the side-by-side split (0 ends it) while the view is zoomed
    // in (`zoome`) or not; returns the status text it shows, empty for none.
    QString choisirCoteACote(Split s, bool zoome);
    // basculer() with the canvas status cleared; affichageChange when it flipped.
    void basculerAffichage();
    // choisirCoteACote() for the canvas as it is zoomed now, its text the
    // render status; affichageChange.
    void montrerCoteACote(Split s);
    // Another photo, developed with its own stored settings, as the before image.
    void poserReference(const PhotoRecord& record);
    // A before (`reference` false) or reference result of request `serie`;
    // `ressources` and `generation` are the open photo's resources when it
    // was asked for.
    void recevoir(const ResultatImageLook& r, quint64 serie,
                  const std::shared_ptr<const resources::CatalogResources>& ressources, quint64 generation,
                  const QString& libelle, bool reference);
    // The result belongs to the open photo and the current refusal epoch.
    bool garde(const ResultatImageLook& r) const;

    // ---- Side by side on the canvas
    // A split chosen, crop mode off, the canvas fitted, and both images there.
    bool coteACoteActif() const;
    // The before and after halves of `r`, each with its caption, and the
    // divider; `dpr` the canvas's device pixel ratio.
    void peindreCoteACote(QPainter& p, const QRect& r, double dpr) const;
    // The "Avant" caption at the foot of the before image shown alone over
    // `rectImage`.
    void peindreLegendeAvant(QPainter& p, const QRectF& rectImage) const;
    // What a photo opened or closed clears: the before image, frozen
    // settings, reference, request and both displays.
    void oublierPhoto();

signals:
    void repeindre();
    // The whole-canvas or side-by-side display was switched by the page.
    void affichageChange();
    // The before display changed (whole canvas or its image).
    void etatChange();
    // The latest request came back, with an image or without one.
    void attenteFinie();
    // A status text for the canvas (the before image is unavailable).
    void messageRendu(const QString& message);
    // The open photo's own resources changed: its renders are refused.
    void renduRefuse(const std::string& raison);
    // Swapping replaced the live settings: the controls and the render follow.
    void reglagesPermutes();

private:
    void relierSession();
    // The latest request ended: attenteFinie once.
    void finirAttente();
    std::shared_ptr<ImageBuffer> base() const;
    quint64 epoqueRefus() const;
    std::shared_ptr<const resources::CatalogResources> ressources() const;

    Source source_;
    std::function<bool()> recadrage_;
    std::function<QImage(const QImage&, const QSize&)> ecran_;
    std::optional<engine::DevelopParams> reglagesAvant_;
    QImage image_;
    bool actif_ = false;
    bool demande_ = false;
    bool enCours_ = false;
    Split mode_ = 0;
    QString libelle_;
    quint64 serie_ = 0;
    quint64 recus_ = 0;
    // The before and reference renders: each result comes back through the
    // event loop, checked against serie_; a render still running when the
    // tool goes is left to end on its own.
    taches::GroupeTaches rendus_{this, taches::Pool::RendusInteractifs};
};

}  // namespace vantorel
