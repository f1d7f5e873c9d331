#pragma once
// Soft proofing of the develop page: the current target and its options, the
// transforms built in the background (the last four kept), the images proofed
// off the paint (the last four kept), and the floating button that names the
// target, shows the out-of-gamut share and, while hovered, lets the working
// render show through.
//
// The owner places the button (placer, on placementDemande) and repaints on
// repeindre. UI thread.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "engine/color/soft_proof.h"
#include "ui/develop/tools/epreuvage/epreuvage.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/tasks/taches.h"

class QToolButton;
class QWidget;

namespace vantorel {

class DevelopSession;

class OutilEpreuvage : public OutilDeveloppement {
    Q_OBJECT

public:
    // A recently proofed image.
    struct ImageEpreuvee {
        qint64 cleSource = 0;
        QByteArray cleTransformation;
        QSize taille{-1, -1};
        QImage image;
        qint64 horsGamut = 0;
    };

    // Whether the current proofing profile supports paper simulation.
    struct CapacitePapier {
        bool possible = false;
        QString raison;
    };

    // The button is made a child of `hote`, hidden until proofing is on.
    OutilEpreuvage(DevelopSession& session, QWidget* hote);
    ~OutilEpreuvage() override;

    QString identifiant() const override { return QStringLiteral("proofing"); }

    // Reads the saved target and its options (sRGB when it cannot be had).
    void relireReglages();
    bool choisirCible(epreuvage::Cible cible, QString* erreur = nullptr);
    bool choisirFichierIcc(const QString& chemin, QString* erreur = nullptr);
    void reglerIntention(int intention);
    void reglerAlerteGamut(bool alerte);
    void reglerSimulationPapier(bool papier);
    void sauverReglages() const;
    void activer(bool actif);

    // The options the transform of the current target is built from.
    EpreuvageEcran::Options options() const;
    // The image to paint for `image`: its proofed copy once made (off the
    // paint), else the image itself. `mesurer`: a whole-image source whose
    // out-of-gamut share the button shows.
    QImage versEcran(const QImage& image, bool mesurer);

    bool actif() const { return actif_; }
    epreuvage::Cible cible() const { return cible_; }
    const QString& erreur() const { return erreur_; }
    const QString& nomCible() const { return nomCible_; }
    const QString& cleCible() const { return cleCible_; }
    const epreuvage::ReglagesCible& reglages() const { return reglages_; }
    const CapacitePapier& capacitePapier() const { return capacitePapier_; }
    QToolButton* bouton() const;
    // The share of out-of-gamut pixels of the last measured image, -1 when unknown.
    double partHorsGamut() const { return partHorsGamut_; }
    // A transform is being built.
    bool enPreparation() const { return preparation_; }
    bool aUneEpreuve() const { return epreuveCourante_ != nullptr; }
    // The transform in use, null when none.
    const std::shared_ptr<const EpreuvageEcran>& epreuve() const { return epreuveCourante_; }
    // Proofing on, a transform in use, none being built, and it is the
    // transform of the current options.
    bool prete() const;
    // No image proof is running or waiting.
    bool imagesFinies() const { return !travailEnCours_ && !travailSuivant_; }
    // Transforms built and images proofed so far.
    int nombreConstructions() const { return constructions_; }
    int nombreImagesEpreuvees() const { return imagesFaites_; }
    // The width the button takes over the image zone's right edge, 0 when hidden.
    int largeur() const;
    // Places the button in the top right corner of `zone`.
    void placer(const QRect& zone);

    // What the owner gives for placing: the image zone, and what follows a
    // placing while proofing is on (the overlays' order).
    struct Liens {
        std::function<QRect()> zone;
        std::function<void()> surcouches;
    };
    // Sets the links; placementDemande then places the button on its own.
    void poserLiens(Liens liens);
    // Places the button in the links' zone.
    void placerDansZone();

signals:
    void activeChange(bool actif);
    void placementDemande();
    void repeindre();

private:
    // An image proof made off the paint: what it was asked for and its result.
    struct Travail {
        QImage source;
        qint64 cleSource = 0;
        QByteArray cleTransformation;
        std::shared_ptr<const EpreuvageEcran> epreuve;
        bool mesurer = false;
    };

    void construireBouton(QWidget* hote);

    Liens liens_;
    void majCommandes();
    void majEpreuve();
    void surEpreuveConstruite(quint64 serie, const QByteArray& cle, const std::shared_ptr<const EpreuvageEcran>& epreuve,
                              const QString& message);
    void surSurvol(bool dedans);
    void lancerEpreuveImage(Travail travail);
    void surEpreuveImage(ImageEpreuvee r);

    QPointer<QToolButton> bouton_;
    int largeurBouton_ = 0;

    bool actif_ = false;
    bool survol_ = false;
    bool preparation_ = false;
    epreuvage::Cible cible_ = 0;
    QString fichierIcc_;
    QString cleCible_;
    QByteArray profil_;
    QString nomCible_;
    epreuvage::ReglagesCible reglages_;
    CapacitePapier capacitePapier_;
    QString erreur_;

    // Transforms: the one in use, the last ones built by key, and the number
    // of the newest request (an older one's result is dropped).
    std::shared_ptr<const EpreuvageEcran> epreuveCourante_;
    QHash<QByteArray, std::shared_ptr<const EpreuvageEcran>> cacheEpreuves_;
    QList<QByteArray> ordreCacheEpreuves_;
    quint64 serie_ = 0;
    int constructions_ = 0;

    // Images: the last four proofed, the proof running and the newest waiting.
    std::array<ImageEpreuvee, 4> imagesEpreuvees_;
    int prochaineImage_ = 0;
    double partHorsGamut_ = -1.0;
    std::optional<Travail> travailEnCours_;
    std::optional<Travail> travailSuivant_;
    QImage derniereImage_;  // shown for a new image of the same shape until its proof is ready
    QByteArray cleDerniereImage_;
    int imagesFaites_ = 0;

    taches::DerniereTache tacheConstruction_;
    taches::DerniereTache tacheImage_;
};

}  // namespace vantorel
