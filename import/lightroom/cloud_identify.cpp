/*
 * Decides which master photo is which cloud photo by comparing string keys built from file names,
 * capture dates and SHA-256 digests. The constructor files the cloud photos under these keys,
 * readCatalogue then counts the same keys on the catalogue side and hashes originals, and identify
 * compares both sides. A key proves an identity only when one photo stands on each side, so
 * identify gives sound answers only after a readCatalogue that ran to its end. The maps hold
 * pointers into the caller's cloud vector.
 */
#include "import/lightroom/cloud_identify.h"

#include <QCoreApplication>

#include <stdexcept>

#include "import/lightroom/cloud_match.h"

namespace vantorel::lrcat {

namespace {

std::string texteIdentite(const char* s) { return QCoreApplication::translate("LightroomCloud", s).toStdString(); }

// Takes lower-case hexadecimal only: the digest becomes part of a map key and is compared as text,
// so an upper-case one would never match.
bool empreinteSha256Valide(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The date part of a key: "_", a line feed and the normalised date.
std::string cleDateCloud(const std::string& date) { return cloudMatchKey("_", date); }

}  // namespace

CloudIdentifier::CloudIdentifier(const std::vector<CloudPhoto>& cloud) {
    for (const CloudPhoto& p : cloud) {
        const std::string nom = cloudMatchKey(p.fileName, p.captureDate);
        // An empty key means no usable name or date; filing such photos together would make
        // strangers look alike.
        if (nom.empty()) continue;
        byName_[nom].push_back(&p);
        cloudDates_[cleDateCloud(p.captureDate)] = true;
        // The digest route needs a date that came from EXIF, so other photos can be matched by
        // name only or not at all.
        if (p.captureDateFromExif && empreinteSha256Valide(p.sha256)) byDigest_[p.sha256 + cleDateCloud(p.captureDate)].push_back(&p);
    }
}

bool CloudIdentifier::readCatalogue(const std::vector<PhotoRecord>& catalogue, const Progress& progress,
                                    const std::function<bool()>& cancel) {
    // All names are counted before the slow file reading, virtual copies left out, since they
    // share their master's file. The counts add up, so a second call on the same object would
    // double them.
    for (const PhotoRecord& r : catalogue)
        if (r.master_id < 0) ++catalogueNames_[cloudMatchKey(r.file_name.str(), r.captured_at.str())];
    const int total = int(catalogue.size());
    int k = 0;
    for (const PhotoRecord& r : catalogue) {
        if (cancel && cancel()) return false;
        if (progress)
            progress(++k, total,
                     texteIdentite(QT_TRANSLATE_NOOP("LightroomCloud", "Identification des originaux Lightroom")));
        if (r.master_id >= 0) continue;
        const std::string date = cleDateCloud(r.captured_at.str());
        const bool memeDate = !date.empty() && cloudDates_.count(date);
        try {
            // A master of another date can match nothing: a stat tells it is there.
            const FileFingerprint f = fileFingerprint(r.file_path.str(), memeDate);
            // The file exists but is neither hashed nor stored, so fingerprint() returns null for
            // this photo.
            if (!memeDate) continue;
            bytesHashed_ += f.size;
            // Two masters that are byte copies with the same date bring this count to 2, which
            // closes the digest route to both.
            ++catalogueDigests_[f.sha256 + date];
            fingerprints_[r.id] = f;
        } catch (const std::runtime_error&) {
            missing_.push_back(r.file_path.str());
        }
    }
    return true;
}

const FileFingerprint* CloudIdentifier::fingerprint(std::int64_t photoId) const {
    const auto it = fingerprints_.find(photoId);
    return it == fingerprints_.end() ? nullptr : &it->second;
}

CloudMatch CloudIdentifier::identify(const PhotoRecord& master) const {
    CloudMatch m;
    const std::string nom = cloudMatchKey(master.file_name.str(), master.captured_at.str());
    if (nom.empty()) {
        m.error = texteIdentite(QT_TRANSLATE_NOOP("LightroomCloud", "Date de prise de vue absente ou invalide"));
        return m;
    }
    const FileFingerprint* empreinte = fingerprint(master.id);
    const auto nomsCatalogue = catalogueNames_.find(nom);
    const int memesNoms = nomsCatalogue == catalogueNames_.end() ? 0 : nomsCatalogue->second;
    const auto nomsCloud = byName_.find(nom);
    const std::size_t memesNomsCloud = nomsCloud == byName_.end() ? 0 : nomsCloud->second.size();

    // A name unique on both sides settles the matter: a failed check here refuses the photo
    // without trying the digest route. The identity stays filled in on refusal.
    if (memesNoms == 1 && memesNomsCloud == 1) {
        const CloudPhoto* c = nomsCloud->second.front();
        m.identity = "filename-exif-date";
        if (!c->captureDateFromExif || cleDateCloud(c->captureDate).empty())
            m.error = texteIdentite(QT_TRANSLATE_NOOP("LightroomCloud",
                                              "Date Lightroom sans provenance EXIF valide, remplacement refusé"));
        else if (!empreinte || (empreinteSha256Valide(c->sha256) && c->sha256 != empreinte->sha256))
            m.error =
                texteIdentite(QT_TRANSLATE_NOOP("LightroomCloud", "Empreinte de l'original différente ou non vérifiable"));
        else
            m.photo = c;
        return m;
    }

    // Reached when the name is missing or repeated on one side, for example after a rename: 0
    // cloud photos of that name, but 1 cloud photo and 1 master sharing digest and date, gives a
    // match.
    if (empreinte) {
        const std::string cle = empreinte->sha256 + cleDateCloud(master.captured_at.str());
        const auto cloud = byDigest_.find(cle);
        const auto compte = catalogueDigests_.find(cle);
        if (cloud != byDigest_.end() && cloud->second.size() == 1 && compte != catalogueDigests_.end() &&
            compte->second == 1) {
            m.photo = cloud->second.front();
            m.identity = "sha256-exif-date";
            m.labelSuffix = " [SHA256 + date EXIF\u00a0; nom Lightroom\u00a0: " + m.photo->fileName + "]";
            return m;
        }
        // Separates doubt from absence. One cloud name shared by 2 masters, with no digest match,
        // is ambiguous; no cloud photo under either key falls through to the last error.
        const bool aucunCandidat =
            cloud == byDigest_.end() && (memesNomsCloud == 0 || (memesNomsCloud == 1 && memesNoms == 1));
        if (!aucunCandidat) {
            m.error = texteIdentite(QT_TRANSLATE_NOOP("LightroomCloud", "Correspondance Lightroom ambiguë"));
            m.ambiguous = true;
            return m;
        }
    }
    m.error = texteIdentite(QT_TRANSLATE_NOOP("LightroomCloud", "Aucune identité Lightroom prouvée"));
    return m;
}

}  // namespace vantorel::lrcat
