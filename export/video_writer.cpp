/*
 * Passes the writer's operations on to an engine created by the video module, which the first
 * successful ouvrir obtains and later ones reuse. Until that engine exists, the writing calls fail
 * with one shared message, while abandonner does nothing and imagesEcrites gives 0. The waiting
 * limit and the encoder settings are kept here too, since they can be set before there is an
 * engine. The engine is given reserverTemporaireVideo to obtain its temporary output, and
 * lireInfosVideo asks the same module without any writer.
 */
#include "export/video_writer.h"

#include <QImage>

#include <utility>

#include "export/output_names.h"
#include "export/video_module.h"

namespace vantorel::video {
namespace {

// The module writes through the descriptor of a name the program reserved.
class TemporaireReserve final : public detail::TemporaireVideo {
public:
    explicit TemporaireReserve(exporter::detail::NomReserve nom) : nom_(std::move(nom)) {}
    int descripteur() const override { return nom_.descripteur(); }
    bool finaliser(QString* raison) override { return nom_.finaliser(nullptr, raison); }

private:
    exporter::detail::NomReserve nom_;
};

// A failed reservation gives null; a successful one is moved into the wrapper, which owns it from
// then on.
std::unique_ptr<detail::TemporaireVideo> reserverTemporaireVideo(const QString& chemin, QString* raison) {
    auto nom = exporter::detail::NomReserve::pourChemin(chemin, raison);
    if (!nom) return nullptr;
    return std::make_unique<TemporaireReserve>(std::move(*nom));
}

bool videoSansMoteur(QString* erreur) {
    if (erreur != nullptr) *erreur = QStringLiteral("Aucun fichier vidéo ouvert.");
    return false;
}

}  // namespace

EcrivainVideo::EcrivainVideo() : delai_(detail::kDelaiAttenteVideoDefaut) {}

EcrivainVideo::~EcrivainVideo() { abandonner(); }

bool EcrivainVideo::estOuvert() const { return moteur_ != nullptr && moteur_->estOuvert(); }

// Passed at once to an existing engine, unlike the settings, which wait for the next ouvrir.
void EcrivainVideo::definirDelaiAttente(std::chrono::milliseconds delai) {
    delai_ = delai;
    if (moteur_) moteur_->definirDelaiAttente(delai);
}

bool EcrivainVideo::ouvrir(const QString& chemin, int largeur, int hauteur, int cadence, QString* erreur) {
    // When the module can't be had, moteur_ stays null, so a later call asks for it again.
    if (!moteur_) {
        QString raison;
        const detail::ModuleVideo* module = detail::moduleVideo(&raison);
        if (module == nullptr) {
            if (erreur != nullptr) *erreur = raison;
            return false;
        }
        moteur_ = module->creerEcrivain(&reserverTemporaireVideo);
        moteur_->definirDelaiAttente(delai_);
    }
    // Handed over at each opening, so a change made while a video is being written is not passed
    // on until the next one.
    moteur_->definirReglages(reglages_);
    return moteur_->ouvrir(chemin, largeur, hauteur, cadence, erreur);
}

bool EcrivainVideo::demarrerSession(QString* erreur) {
    return moteur_ ? moteur_->demarrerSession(erreur) : videoSansMoteur(erreur);
}

bool EcrivainVideo::ajouterPisteAudio(const QString& fichierSon, double dureeSecondes, QString* erreur) {
    return moteur_ ? moteur_->ajouterPisteAudio(fichierSon, dureeSecondes, erreur) : videoSansMoteur(erreur);
}

bool EcrivainVideo::ecrireImage(const QImage& image, QString* erreur) {
    return moteur_ ? moteur_->ecrireImage(image, erreur) : videoSansMoteur(erreur);
}

bool EcrivainVideo::repeterImage(QString* erreur) {
    return moteur_ ? moteur_->repeterImage(erreur) : videoSansMoteur(erreur);
}

void EcrivainVideo::definirReglages(const ReglagesEncodage& reglages) { reglages_ = reglages; }

bool EcrivainVideo::finaliser(QString* erreur) { return moteur_ ? moteur_->finaliser(erreur) : videoSansMoteur(erreur); }

void EcrivainVideo::abandonner() {
    if (moteur_) moteur_->abandonner();
}

int64_t EcrivainVideo::imagesEcrites() const { return moteur_ ? moteur_->imagesEcrites() : 0; }

InfosVideo lireInfosVideo(const QString& chemin) {
    QString raison;
    const detail::ModuleVideo* module = detail::moduleVideo(&raison);
    if (module == nullptr) {
        InfosVideo infos;
        infos.erreur = raison;
        return infos;
    }
    return module->lireInfos(chemin);
}

}  // namespace vantorel::video
