/*
 * Declares the concrete writer behind the abstract MoteurEcrivainVideo interface, plus a function
 * that returns an InfosVideo for a path. The working state sits behind the incomplete type Etat,
 * so no FFmpeg type appears here. The writer cannot be copied, since it is the sole owner of that
 * state.
 */
#pragma once
// The video module's writer and reader on FFmpeg (see export/video_writer.h
// for what they do and export/video_module.h for how the program opens them).

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

#include "export/video_module.h"
#include "export/video_writer.h"

namespace vantorel::video {

class EcrivainFfmpeg final : public detail::MoteurEcrivainVideo {
public:
    explicit EcrivainFfmpeg(detail::ReserverTemporaireVideo reserver);
    ~EcrivainFfmpeg() override;  // abandonner()
    EcrivainFfmpeg(const EcrivainFfmpeg&) = delete;
    EcrivainFfmpeg& operator=(const EcrivainFfmpeg&) = delete;

    bool estOuvert() const override;
    bool ouvrir(const QString& chemin, int largeur, int hauteur, int cadence, QString* erreur) override;
    bool ajouterPisteAudio(const QString& fichierSon, double dureeSecondes, QString* erreur) override;
    bool ecrireImage(const QImage& image, QString* erreur) override;
    bool repeterImage(QString* erreur) override;
    void definirReglages(const ReglagesEncodage& reglages) override;
    bool finaliser(QString* erreur) override;
    void abandonner() override;
    bool demarrerSession(QString* erreur) override;
    void definirDelaiAttente(std::chrono::milliseconds delai) override;
    int64_t imagesEcrites() const override { return imagesEcrites_; }

private:
    // Incomplete here: the constructor and destructor must be defined where Etat is complete,
    // because unique_ptr needs the full type to delete it.
    struct Etat;
    bool echouer(QString* erreur, const QString& message, bool abandon);
    bool envoyerImage(int numero, QString* erreur);
    bool envoyerSon(double jusqua, bool fin, QString* erreur);

    detail::ReserverTemporaireVideo reserver_;
    std::unique_ptr<Etat> etat_;
    int64_t imagesEcrites_ = 0;
    // Has no initialiser here, unlike imagesEcrites_, so the constructor has to set it before it
    // is read.
    std::chrono::milliseconds delai_;
    ReglagesEncodage reglages_;
};

InfosVideo lireInfosFfmpeg(const QString& chemin);

}  // namespace vantorel::video
