#pragma once
// The video module: the MP4 writer and reader built on FFmpeg live in a
// shared library of their own (export/video/, <build>/plugins/video/), opened
// with dlopen the first time a video is written or read, so that a process
// that never touches a video never loads FFmpeg's codec tree. What the
// program and the module share is this header: plain abstract classes and
// one C entry point, "arl_module_video".

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class QImage;

namespace vantorel::video {

struct InfosVideo;
struct ReglagesEncodage;

namespace detail {

// The temporary file of a video being written, reserved by the program (its
// process-wide set of names in flight): the module writes through the
// descriptor; finaliser renames it over the path; destroying it unfinished
// removes it.
class TemporaireVideo {
public:
    virtual ~TemporaireVideo() = default;
    virtual int descripteur() const = 0;
    virtual bool finaliser(QString* raison) = 0;
};

// How long one wait on the encoders or the file system may go without
// progress, unless the writer is told otherwise.
inline constexpr std::chrono::milliseconds kDelaiAttenteVideoDefaut{60000};

// Null with the system's reason when the file cannot be reserved.
using ReserverTemporaireVideo = std::unique_ptr<TemporaireVideo> (*)(const QString& chemin, QString* raison);

// One writer of the module; the calls and their messages are EcrivainVideo's.
class MoteurEcrivainVideo {
public:
    virtual ~MoteurEcrivainVideo() = default;
    virtual bool estOuvert() const = 0;
    virtual bool ouvrir(const QString& chemin, int largeur, int hauteur, int cadence, QString* erreur) = 0;
    virtual bool ajouterPisteAudio(const QString& fichierSon, double dureeSecondes, QString* erreur) = 0;
    virtual bool ecrireImage(const QImage& image, QString* erreur) = 0;
    virtual bool repeterImage(QString* erreur) = 0;
    virtual void definirReglages(const ReglagesEncodage& reglages) = 0;
    virtual bool finaliser(QString* erreur) = 0;
    virtual void abandonner() = 0;
    virtual bool demarrerSession(QString* erreur) = 0;
    virtual void definirDelaiAttente(std::chrono::milliseconds delai) = 0;
    virtual int64_t imagesEcrites() const = 0;
};

// What "arl_module_video" returns. kVersionModuleVideo changes with any
// change of this header, so that a module of another build is refused.
inline constexpr int kVersionModuleVideo = 2;
struct ModuleVideo {
    int version = 0;
    std::unique_ptr<MoteurEcrivainVideo> (*creerEcrivain)(ReserverTemporaireVideo reserver) = nullptr;
    InfosVideo (*lireInfos)(const QString& chemin) = nullptr;
};
using PointEntreeModuleVideo = const ModuleVideo* (*)();

// The module at `chemin`, opened once per path and kept for the process; null
// with a French reason when it is missing, unreadable or of another version.
const ModuleVideo* chargerModuleVideo(const QString& chemin, QString* raison);

// The module beside the program: <program folder>/../plugins/video/ in the
// build, <program folder>/../lib/ardelune-studio/plugins/video/ installed.
const ModuleVideo* moduleVideo(QString* raison);

// Whether this process has opened the video module beside the program.
bool moduleVideoCharge();

}  // namespace detail
}  // namespace vantorel::video
