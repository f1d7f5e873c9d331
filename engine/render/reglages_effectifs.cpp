/*
 * Settles the settings a photo renders with: stored text that holds an edit is parsed as it is,
 * and blank text gets settings built here. The build runs in a fixed order: preset or defaults,
 * new-photo version, RAW defaults, catalogue camera default, then the version 13 camera
 * preparation, which needs the version left by the earlier steps. Preparations are shared by the
 * process in a mutex-guarded list, keyed by path, size and modification time.
 */
#include "engine/render/reglages_effectifs.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>

#include "catalog/catalog.h"
#include "catalog/photo_record.h"
#include "engine/compute/engine_options.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"
#include "engine/ops/camera/camera_preparation.h"

namespace vantorel {

namespace {

// A camera rendering prepared for one file, or the reason it was refused.
struct RenduBoitierPrepare {
    std::string chemin;
    std::uintmax_t taille = 0;
    std::filesystem::file_time_type date{};
    bool accepte = false;
    engine::CameraProfile profil;
    std::string message;
};

// The last preparations, newest first: opening, previewing and exporting
// the same photo read its RAW file once.
constexpr std::size_t kPreparationsGardees = 32;

std::mutex& verrouPreparations() {
    static std::mutex* verrou = new std::mutex;  // outlives every render thread
    return *verrou;
}

// Hold verrouPreparations() for as long as the returned list, or a reference into it, is in use.
std::list<RenduBoitierPrepare>& preparationsGardees() {
    static auto* liste = new std::list<RenduBoitierPrepare>;
    return *liste;
}

// The lock is released while the file is prepared, so a slow read does not hold up other photos;
// two threads may then prepare the same file, and the later one replaces the entry. Size and date
// are taken before the read, so a file rewritten meanwhile misses on its next lookup.
RenduBoitierPrepare preparerRenduBoitierGarde(const std::string& chemin) {
    RenduBoitierPrepare r;
    r.chemin = chemin;
    std::error_code ec;
    r.taille = std::filesystem::file_size(chemin, ec);
    const bool identifie = !ec;
    if (identifie) r.date = std::filesystem::last_write_time(chemin, ec);
    const bool gardable = identifie && !ec;
    if (gardable) {
        std::lock_guard<std::mutex> verrou(verrouPreparations());
        auto& liste = preparationsGardees();
        for (auto it = liste.begin(); it != liste.end(); ++it) {
            if (it->chemin == chemin && it->taille == r.taille && it->date == r.date) {
                // Moves the hit to the front without copying it; the returned copy is made while
                // the lock is still held.
                liste.splice(liste.begin(), liste, it);
                return liste.front();
            }
        }
    }
    r.accepte = engine::ops::preparerRenduBoitier(chemin, &r.profil, &r.message);
    // Refusals are kept too, with their message, so a refused file is not read again until its
    // size or date changes.
    if (gardable) {
        std::lock_guard<std::mutex> verrou(verrouPreparations());
        auto& liste = preparationsGardees();
        // Drops stale entries for this path; with one insertion per call, a single pop_back then
        // keeps the limit.
        liste.remove_if([&](const RenduBoitierPrepare& p) { return p.chemin == chemin; });
        liste.push_front(r);
        if (liste.size() > kPreparationsGardees) liste.pop_back();
    }
    return r;
}

}  // namespace

bool reglagesDeveloppementVierges(const std::string& json) {
    if (json.empty() || json == "{}") return true;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    // Text that fails to parse gives a null document, which is not an object, so it counts as an
    // edit.
    if (!doc.isObject()) return false;
    QJsonObject objet = doc.object();
    objet.remove(QStringLiteral("profilLook"));
    return objet.isEmpty();
}

int versionRenduPourNouveauxImports() { return engine::engineOptions().newPhotoRenderVersion; }

ReglagesEffectifs reglagesEffectifsVierges(const PhotoRecord& photo, Catalog* catalogue,
                                           const engine::DevelopParams* preset) {
    ReglagesEffectifs r;
    engine::DevelopParams& p = r.params;
    if (preset != nullptr) p = *preset;
    const std::string& chemin = photo.file_path.str();
    const bool brut = !chemin.empty() && RawDecoder::isRawFile(chemin);
    const int version = versionRenduPourNouveauxImports();

    if ((brut || preset != nullptr) && version >= 2) p.renderVersion = version;
    if (brut) {
        // Either sharpening already set by the preset keeps both as they are.
        if (p.captureSharpen.amount == 0 && p.detail.sharpenAmount == 0) {
            // ISO 250 gives 100, ISO 251 gives 50, and an ISO of 0 also gives 50.
            p.captureSharpen.amount = photo.iso > 0 && photo.iso <= 250 ? 100 : 50;
            p.captureSharpenRadius = 1.0;
        }
        if (p.detail.colorNoise == 0 && !p.detail.autoNoise && !p.detail.profiledNoise && !p.detail.neuralNoise)
            p.detail.colorNoise = 25;
    }

    if (catalogue != nullptr && !photo.camera_model.empty()) {
        if (auto defaut = catalogue->bestCameraDefaultFor(photo.camera_model.str(), photo.lens.str(), photo.iso)) {
            engine::DevelopParams lu;
            if (engine::fromJson(defaut->params_json, &lu, nullptr)) {
                // Merged after the RAW defaults, so the groups in the mask override them; a
                // default that does not parse is skipped and leaves the flag false.
                engine::mergeDevelopParams(&p, lu, unsigned(defaut->groups_mask));
                r.defautBoitierApplique = true;
            }
        }
    }

    // Version 13 renders through the camera rendering prepared from the file.
    if (p.renderVersion == 13 && p.cameraProfile.boitierTramevoile.empty()) {
        // A rendered image has no sensor data to prepare from: version 9, silently.
        RenduBoitierPrepare prepare;
        if (brut) prepare = preparerRenduBoitierGarde(chemin);
        if (prepare.accepte) {
            p.cameraProfile = std::move(prepare.profil);
        } else {
            p.renderVersion = 9;
            r.avertissement = std::move(prepare.message);
        }
    }

    return r;
}

bool reglagesPourRendu(const PhotoRecord& photo, engine::DevelopParams* out, std::string* error) {
    if (out == nullptr) return false;
    const std::string& texte = photo.develop_params.str();
    if (reglagesDeveloppementVierges(texte)) {
        *out = reglagesEffectifsVierges(photo, nullptr).params;
        return true;
    }
    // Parsed into a local so that *out stays untouched when the text is refused.
    engine::DevelopParams lu;
    if (!engine::fromJson(texte, &lu, error)) return false;
    *out = std::move(lu);
    return true;
}

}  // namespace vantorel
