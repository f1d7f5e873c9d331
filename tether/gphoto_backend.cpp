/*
 * Drives a camera through libgphoto2: finds those plugged in, opens one, fires the shutter and
 * copies its shots into a local folder. trigger(), nextEvent() and capturePreview() only report an
 * error until connect() has succeeded. A shot reaches nextEvent() either as an event from the
 * camera or through the pending queue filled by trigger(), and both ways end in telecharger(). The
 * library handles are plain C pointers kept in one Etat, so each exit path has to release them by
 * hand.
 */
#include "tether/gphoto_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQueue>

#include <gphoto2/gphoto2.h>
#include <gphoto2/gphoto2-version.h>
#include <unistd.h>

#include "tether/nommage_reception.h"

namespace vantorel::tether {

// connected is true only between a successful gp_camera_init() and disconnect(), while camera may
// outlive disconnect() until the next connect() or the destructor frees it.
struct GphotoCameraBackend::Etat {
    Camera* camera = nullptr;
    GPContext* context = nullptr;
    bool connected = false;
    QString model;
    QString downloadDir;
    int liveView = LiveViewInconnu;
    bool canTrigger = false;
    // Folder and name, on the camera, of shots taken by the blocking capture in trigger() and not
    // yet downloaded.
    QQueue<QPair<QString, QString>> pending;
};

namespace {

void poser(QString* error, const QString& texte) {
    if (error) *error = texte;
}

CameraEvent erreur(const QString& message) {
    CameraEvent e;
    e.kind = CameraEvent::Erreur;
    e.message = message;
    return e;
}

}  // namespace

QString suffixeGphoto(int code) {
    const char* d = gp_result_as_string(code);
    if (d == nullptr || *d == 0) return {};
    return QStringLiteral(" (%1)").arg(QString::fromUtf8(d));
}

GphotoCameraBackend::GphotoCameraBackend() : d_(std::make_unique<Etat>()) { d_->context = gp_context_new(); }

// gp_camera_exit() runs only for an initialised camera, and the context goes last because closing
// the camera still uses it.
GphotoCameraBackend::~GphotoCameraBackend() {
    if (d_->camera != nullptr) {
        if (d_->connected) gp_camera_exit(d_->camera, d_->context);
        gp_camera_free(d_->camera);
    }
    if (d_->context != nullptr) gp_context_unref(d_->context);
}

QString GphotoCameraBackend::name() const { return QStringLiteral("libgphoto2"); }

// Gives pairs of model and port. A failure returns an empty list with *error set, whereas finding
// no camera returns an empty list with *error empty.
QList<CameraDetectee> GphotoCameraBackend::detect(QString* error) {
    if (error) error->clear();
    QList<CameraDetectee> out;
    CameraList* liste = nullptr;
    if (gp_list_new(&liste) < GP_OK || liste == nullptr) {
        poser(error, QStringLiteral("detection impossible (memoire libgphoto2)"));
        return out;
    }
    const int r = gp_camera_autodetect(liste, d_->context);
    if (r < GP_OK) {
        poser(error, QStringLiteral("detection des boitiers en echec") + suffixeGphoto(r));
        gp_list_free(liste);
        return out;
    }
    const int n = gp_list_count(liste);
    for (int i = 0; i < n; ++i) {
        const char* nom = nullptr;
        const char* valeur = nullptr;
        // The list owns both strings, so they are copied into QString before gp_list_free().
        gp_list_get_name(liste, i, &nom);
        gp_list_get_value(liste, i, &valeur);
        out.append({nom ? QString::fromUtf8(nom) : QString(), valeur ? QString::fromUtf8(valeur) : QString()});
    }
    gp_list_free(liste);
    return out;
}

// While connected, returns true at once and keeps the current port and folder: changing either
// takes a disconnect() first. Otherwise the folder is created first, so a bad folder fails without
// opening the camera.
bool GphotoCameraBackend::connect(const QString& port, const QString& downloadDir, QString* error) {
    if (error) error->clear();
    if (d_->connected) return true;
    if (downloadDir.isEmpty() || !QDir().mkpath(downloadDir)) {
        poser(error, QStringLiteral("dossier de reception introuvable ou non creable : ") + downloadDir);
        return false;
    }
    d_->downloadDir = downloadDir;
    // A camera kept by disconnect() is replaced by a new one, so no port or abilities set earlier
    // carry over.
    if (d_->camera != nullptr) {
        gp_camera_free(d_->camera);
        d_->camera = nullptr;
    }
    if (gp_camera_new(&d_->camera) < GP_OK || d_->camera == nullptr) {
        d_->camera = nullptr;
        poser(error, QStringLiteral("creation du contexte boitier impossible"));
        return false;
    }
    // With an empty port this block is skipped and gp_camera_init() picks the camera itself.
    // Otherwise the abilities and the port are set by hand, so that with two cameras plugged in
    // the requested one is opened.
    if (!port.isEmpty()) {
        CameraAbilitiesList* capacites = nullptr;
        GPPortInfoList* ports = nullptr;
        gp_abilities_list_new(&capacites);
        if (capacites) gp_abilities_list_load(capacites, d_->context);
        gp_port_info_list_new(&ports);
        if (ports) gp_port_info_list_load(ports);
        QString modele;
        // Abilities are looked up by model name while the caller gives only a port, so a fresh
        // detection finds the model on that port. No match leaves the abilities unset.
        for (const auto& c : detect(nullptr))
            if (c.second == port) modele = c.first;
        if (!modele.isEmpty() && capacites) {
            const int i = gp_abilities_list_lookup_model(capacites, modele.toUtf8().constData());
            CameraAbilities a;
            if (i >= 0 && gp_abilities_list_get_abilities(capacites, i, &a) >= GP_OK)
                gp_camera_set_abilities(d_->camera, a);
        }
        if (ports) {
            const int p = gp_port_info_list_lookup_path(ports, port.toUtf8().constData());
            GPPortInfo info;
            if (p >= 0 && gp_port_info_list_get_info(ports, p, &info) >= GP_OK) gp_camera_set_port_info(d_->camera, info);
        }
        if (capacites) gp_abilities_list_free(capacites);
        if (ports) gp_port_info_list_free(ports);
    }
    const int r = gp_camera_init(d_->camera, d_->context);
    if (r < GP_OK) {
        gp_camera_free(d_->camera);
        d_->camera = nullptr;
        poser(error, QStringLiteral("connexion au boitier impossible (cable ? boitier en mode « PC Remote » ? deja "
                                    "utilise par une autre application ?)") +
                         suffixeGphoto(r));
        return false;
    }
    d_->connected = true;
    CameraAbilities a;
    // Unreadable abilities do not undo the connection: live view is declared absent and trigger()
    // uses the blocking capture.
    if (gp_camera_get_abilities(d_->camera, &a) < GP_OK) {
        d_->model = QStringLiteral("boitier");
        d_->liveView = LiveViewNon;
        d_->canTrigger = false;
    } else {
        d_->model = QString::fromUtf8(a.model);
        d_->liveView = (a.operations & GP_OPERATION_CAPTURE_PREVIEW) ? LiveViewOui : LiveViewNon;
        d_->canTrigger = (a.operations & GP_OPERATION_TRIGGER_CAPTURE) != 0;
    }
    return true;
}

bool GphotoCameraBackend::isConnected() const { return d_->connected; }

QString GphotoCameraBackend::connectedModel() const { return d_->connected ? d_->model : QString(); }

int GphotoCameraBackend::liveView() const { return d_->liveView; }

bool GphotoCameraBackend::trigger(QString* error) {
    if (error) error->clear();
    if (!d_->connected) {
        poser(error, QStringLiteral("declenchement impossible : aucun boitier connecte"));
        return false;
    }
    // This call does not wait for the image: the camera announces the file later, as the
    // GP_EVENT_FILE_ADDED that nextEvent() handles.
    if (d_->canTrigger) {
        const int r = gp_camera_trigger_capture(d_->camera, d_->context);
        if (r < GP_OK) {
            poser(error, QStringLiteral("declenchement refuse par le boitier") + suffixeGphoto(r));
            return false;
        }
        return true;
    }
    CameraFilePath chemin{};
    const int r = gp_camera_capture(d_->camera, GP_CAPTURE_IMAGE, &chemin, d_->context);
    if (r < GP_OK) {
        poser(error, QStringLiteral("prise de vue refusee par le boitier") + suffixeGphoto(r));
        return false;
    }
    // The blocking capture returns the file's place on the camera directly, so it is queued here
    // for nextEvent() to download.
    d_->pending.enqueue({QString::fromUtf8(chemin.folder), QString::fromUtf8(chemin.name)});
    return true;
}

namespace {

// Fetches the whole file into memory, reserves a local name, then writes it. The name comes from
// baseName or, when that is empty, from the camera: DSC01.ARW then becomes DSC01.arw. A Fichier
// event means the file was written and synced; every other exit returns an Erreur event.
CameraEvent telecharger(Camera* camera, GPContext* context, const QString& dossierRecu, const QString& dossier,
                        const QString& nom, const QString& baseName) {
    CameraFile* fichier = nullptr;
    if (gp_file_new(&fichier) < GP_OK || fichier == nullptr)
        return erreur(QStringLiteral("telechargement de la capture en echec") + suffixeGphoto(GP_ERROR_NO_MEMORY));
    const int r = gp_camera_file_get(camera, dossier.toUtf8().constData(), nom.toUtf8().constData(),
                                     GP_FILE_TYPE_NORMAL, fichier, context);
    if (r < GP_OK) {
        gp_file_free(fichier);
        return erreur(QStringLiteral("telechargement de la capture en echec") + suffixeGphoto(r));
    }
    const QString ext = extensionSure(nom);
    QString base = baseName;
    if (base.isEmpty()) base = QFileInfo(nom).completeBaseName();
    int fd = -1;
    QString raison;
    // Reserved only after the transfer succeeded, so a failed transfer leaves no empty file
    // behind.
    const QString chemin = reserverNomRecu(dossierRecu, base, ext, &fd, &raison);
    if (chemin.isEmpty()) {
        gp_file_free(fichier);
        return erreur(QStringLiteral("ecriture du fichier recu en echec (disque plein ?) (%1)").arg(raison));
    }
    const char* donnees = nullptr;
    unsigned long taille = 0;
    const int g = gp_file_get_data_and_size(fichier, &donnees, &taille);
    const bool ok = g >= GP_OK && ecrireTout(fd, donnees, static_cast<qint64>(taille));
    ::close(fd);
    // donnees points into fichier, so the write has to finish before this call.
    gp_file_free(fichier);
    if (!ok) {
        QFile::remove(chemin);
        return erreur(QStringLiteral("ecriture du fichier recu en echec (disque plein ?)") +
                      suffixeGphoto(g < GP_OK ? g : GP_ERROR_IO_WRITE));
    }
    CameraEvent e;
    e.kind = CameraEvent::Fichier;
    e.path = chemin;
    return e;
}

}  // namespace

// Returns at most one file a call, and Rien on a timeout or an event of another type. The pending
// queue goes first, without waiting for timeoutMs.
CameraEvent GphotoCameraBackend::nextEvent(int timeoutMs, const QString& baseName) {
    if (!d_->connected) return erreur(QStringLiteral("aucun boitier connecte"));
    if (!d_->pending.isEmpty()) {
        const auto [dossier, nom] = d_->pending.dequeue();
        return telecharger(d_->camera, d_->context, d_->downloadDir, dossier, nom, baseName);
    }
    CameraEventType type = GP_EVENT_UNKNOWN;
    void* donnees = nullptr;
    const int r = gp_camera_wait_for_event(d_->camera, timeoutMs, &type, &donnees, d_->context);
    if (r < GP_OK) {
        free(donnees);
        return erreur(QStringLiteral("ecoute du boitier interrompue") + suffixeGphoto(r));
    }
    CameraEvent e;
    e.kind = CameraEvent::Rien;
    if (type == GP_EVENT_FILE_ADDED && donnees != nullptr) {
        const auto* chemin = static_cast<CameraFilePath*>(donnees);
        // The library hands over donnees as allocated memory that the caller frees, so folder and
        // name are copied before free().
        const QString dossier = QString::fromUtf8(chemin->folder);
        const QString nom = QString::fromUtf8(chemin->name);
        free(donnees);
        return telecharger(d_->camera, d_->context, d_->downloadDir, dossier, nom, baseName);
    }
    free(donnees);
    return e;
}

// *image is written only on success; a failure leaves the previous frame in place.
bool GphotoCameraBackend::capturePreview(QImage* image, QString* error) {
    if (error) error->clear();
    if (image == nullptr || !d_->connected) {
        poser(error, QStringLiteral("aperçu impossible : aucun boitier connecte"));
        return false;
    }
    if (d_->liveView != LiveViewOui) {
        poser(error, QStringLiteral("ce boitier n'expose pas de Live View"));
        return false;
    }
    CameraFile* fichier = nullptr;
    if (gp_file_new(&fichier) < GP_OK || fichier == nullptr) {
        poser(error, QStringLiteral("aperçu Live View indisponible") + suffixeGphoto(GP_ERROR_NO_MEMORY));
        return false;
    }
    const int r = gp_camera_capture_preview(d_->camera, fichier, d_->context);
    if (r < GP_OK) {
        gp_file_free(fichier);
        poser(error, QStringLiteral("aperçu Live View indisponible") + suffixeGphoto(r));
        return false;
    }
    const char* donnees = nullptr;
    unsigned long taille = 0;
    QImage trame;
    if (gp_file_get_data_and_size(fichier, &donnees, &taille) >= GP_OK && donnees != nullptr && taille > 0)
        trame.loadFromData(reinterpret_cast<const uchar*>(donnees), static_cast<int>(taille));
    gp_file_free(fichier);
    if (trame.isNull()) {
        poser(error, QStringLiteral("trame Live View illisible (format inattendu)"));
        return false;
    }
    *image = trame;
    return true;
}

// Closes the session but keeps the camera handle for connect() or the destructor to free. The
// queue is cleared because its paths belong to the closed session.
void GphotoCameraBackend::disconnect() {
    if (d_->camera != nullptr && d_->connected) gp_camera_exit(d_->camera, d_->context);
    d_->connected = false;
    d_->pending.clear();
}

bool gphotoAvailable() { return true; }

QString gphotoVersion() {
    const char** v = gp_library_version(GP_VERSION_SHORT);
    if (v == nullptr || v[0] == nullptr) return QStringLiteral("inconnue");
    return QString::fromUtf8(v[0]);
}

}  // namespace vantorel::tether
