/*
 * Runs a gallery from photos to published site on a pool thread: export, reduced images, proof
 * numbers, archive, pages, then upload and deletion. start() hands the run its own copies of
 * photos and options; cancel_ is polled between steps, and each way out of run() goes through
 * finish(). running_ bars a second start, while active_ tells the destructor and the next start
 * when the task has really let go of the object. The images must exist before the archive and the
 * pages are made from them.
 */
#include "publish/job/gallery_job.h"

#include "catalog/catalog.h"
#include "engine/compute/diag_export.h"
#include "export/export_photo.h"
#include "export/metadata_embedding.h"
#include "publish/gallery_watermark.h"
#include "publish/gallery_zip.h"
#include "publish/job/gallery_readback.h"
#include "publish/republish.h"
#include "ui/tasks/taches.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>

#include <algorithm>

namespace vantorel {

namespace {

QString trJob(const char* text) { return QCoreApplication::translate("GalleryJob", text); }

QString texte(const SharedText& t) { return QString::fromStdString(t.str()); }

// Below which folder of the gallery a relative path lies; the upload order.
int classeEnvoi(const QString& rel) {
    // Access files come first in the list, ahead of the images they cover, and index.html (7)
    // last, after everything it can refer to; 6 is for whatever matches no other case.
    if (rel.endsWith(QLatin1String(".htaccess")) || rel.endsWith(QLatin1String(".htpasswd"))) return 0;
    if (rel.startsWith(QLatin1String("assets/"))) return 1;
    if (rel.startsWith(QLatin1String("thumbs/"))) return 2;
    if (rel.startsWith(QLatin1String("large/"))) return 3;
    if (rel.startsWith(QLatin1String("originals/"))) return 4;
    if (rel == QLatin1String("gallery.zip")) return 5;
    if (rel == QLatin1String("index.html")) return 7;
    return 6;
}

// Each ends in "/", so cutting the prefix off a relative path leaves the bare file name.
const QLatin1String kPrefixesImages[] = {QLatin1String("thumbs/"), QLatin1String("large/"), QLatin1String("originals/")};

// Never enlarges: an image already inside the square comes back as it is. 6000 x 3000 with a side
// of 640 gives 640 x 320.
QImage reduitDans(const QImage& image, int cote) {
    if (image.width() <= cote && image.height() <= cote) return image;
    return image.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The folder is made first because QFile::open creates none. A short write counts as a failure.
bool ecrireFichier(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

GalleryJob::GalleryJob(QObject* parent) : QObject(parent) {}

// The task holds `this`, so the object must outlive it: the run is told to stop, then waited for.
GalleryJob::~GalleryJob() {
    cancel_.cancel();
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return active_.load() == 0; });
}

void GalleryJob::start(const QList<PhotoRecord>& photos, const Options& options) {
    bool attendu = false;
    // A call during a run is dropped, without a signal.
    if (!running_.compare_exchange_strong(attendu, true)) return;
    // The previous run has sent its end and is about to return.
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return active_.load() == 0; });
    active_.store(1);
    rendered_.clear();
    cancel_.reset();
    // Handed to the pool under the lock, which the run takes first: what this
    // thread wrote before is ordered before the run for a thread checker too
    // (the pool's own hand-off is inside Qt). The copies move into the run,
    // so that they are gone (their shared data released) before the end is
    // told; the task keeps empty husks.
    taches::lancer(taches::Pool::Exports, [this, photos, options]() mutable {
        { const std::lock_guard<std::mutex> debut(mutex_); }
        run(std::move(photos), std::move(options));
        // Notified with the lock held, so a waiting destructor cannot go on and destroy ended_
        // between the store and the notification.
        const std::lock_guard<std::mutex> fin(mutex_);
        active_.store(0);
        ended_.notify_all();
    });
}

void GalleryJob::cancel() { cancel_.cancel(); }

// Empty from the start of a run until its render loop ends, then the photos that came through,
// also after a cancel.
QList<qint64> GalleryJob::renderedPhotoIds() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return rendered_;
}

// running_ is cleared before the signal, since a start() made in answer to it would otherwise be
// dropped.
void GalleryJob::finish(bool ok, const QString& dir, const QString& url, const QList<QString>& messages) {
    running_.store(false);
    emit finished(ok, dir, url, messages);
}

void GalleryJob::run(QList<PhotoRecord> photos, Options o) {
    gallery::GalleryConfig& c = o.config;
    QList<QString> m;
    const bool filigrane = c.watermarkEnabled && !c.watermarkText.isEmpty();
    const QString slug = c.slug.isEmpty() ? gallery::slugify(c.title) : c.slug;

    QDir().mkpath(o.localDir);
    QString nom = slug;
    // Takes the first free name: with "paris" and "paris-2" present, the gallery goes to
    // "paris-3". Each run thus writes into a new folder.
    for (int k = 2; QFileInfo::exists(o.localDir + QLatin1Char('/') + nom); ++k) nom = slug + QStringLiteral("-%1").arg(k);
    const QString d = o.localDir + QLatin1Char('/') + nom;
    // A republished gallery keeps its remote folder even when the local one got a suffix: local
    // "paris-2" can go to remote "paris".
    const QString r = o.republish && !o.remoteFolder.isEmpty() ? o.remoteFolder : nom;

    QStringList dossiers = {d + QStringLiteral("/large"), d + QStringLiteral("/thumbs")};
    if (c.downloadMode == 2) dossiers << d + QStringLiteral("/originals");
    for (const QString& dossier : dossiers) {
        if (!QDir().mkpath(dossier)) {
            m << trJob("Création du dossier local impossible\u00a0: %1").arg(d);
            return finish(false, d, QString(), m);
        }
    }

    QList<gallery::GalleryPhoto> rendues;
    QList<qint64> ids;
    const int n = static_cast<int>(photos.size());
    exporter::ExportSettings s;
    s.format = exporter::ExportSettings::Jpeg;
    s.depth = 8;
    s.resolutionPpp = 300;
    s.profile = 0;
    s.metadata = 2;
    s.overwrite = false;
    // With originals offered, the export is the full-size file and the large image is made from it
    // later. Otherwise the export is itself the large image, already reduced and sharpened.
    if (c.downloadMode == 2) {
        s.destinationDir = d + QStringLiteral("/originals");
        s.quality = 92;
        s.resizeMode = 0;
        s.outputSharpening = 0;
    } else {
        s.destinationDir = d + QStringLiteral("/large");
        s.quality = 90;
        s.resizeMode = 1;
        s.resizeEdge = o.largeEdge;
        s.outputSharpening = 25;
    }

    // One photo after its export: the large image and the thumbnail from the
    // exported file. Stops between its steps once cancelled (the run then
    // keeps no photo).
    struct Suite {
        int index = -1;
        QString outputPath;
        bool ok = false;
        gallery::GalleryPhoto photo;
        QList<QString> messages;
    };
    // t.ok is set only at the very end, so any early return leaves a photo that recueillir() drops
    // while keeping its messages.
    const auto terminer = [&](Suite& t) {
        const PhotoRecord& photo = photos.at(t.index);
        // The job's own steps of this photo timed beside the export's.
        const diag::PorteePhoto portee(photo.file_name.empty() ? photo.file_path : photo.file_name);
        // Taken from the path the export returned, not from the photo's file name, as the two can
        // differ.
        const QString name = QFileInfo(t.outputPath).fileName();
        diag::ChronoEtape chronoRelecture("galerie.relecture");
        // Originals are read back at the scale the large image needs.
        QImage large = gallery::readBackJpeg(t.outputPath, c.downloadMode == 2 ? o.largeEdge : 0, &cancel_);
        // Tested before the null image, so that a cancel is not reported as a failed reading.
        if (cancel_.cancelled()) return;
        if (large.isNull()) {
            t.messages << trJob("%1\u00a0: relecture du rendu impossible").arg(name);
            return;
        }
        chronoRelecture.fin();
        diag::ChronoEtape chronoReduction("galerie.reductions");
        if (c.downloadMode == 2) large = reduitDans(large, o.largeEdge);
        // Made from the large image before any watermark is drawn, so each size gets its own mark
        // and the thumbnail does not carry a shrunken one as well.
        const QImage vignette = reduitDans(large, 640);
        chronoReduction.fin();
        QString erreurMeta;
        // Written watermarked when asked, then given the photo's metadata.
        const auto ecrire = [&](const QImage& image, const QString& dossier, int qualite) {
            const QString chemin = d + dossier + name;
            diag::ChronoEtape chronoFiligrane("galerie.filigrane");
            const QImage ecrite = filigrane ? gallery::applyWatermark(image, c) : image;
            chronoFiligrane.fin();
            diag::ChronoEtape chronoEcriture("galerie.ecriture_jpeg");
            if (!ecrite.save(chemin, "JPEG", qualite)) return false;
            chronoEcriture.fin();
            diag::ChronoEtape chronoMeta("galerie.metadonnees");
            const QString w = exporter::incrusterMetadonnees(photo, s, chemin, ecrite.width(), ecrite.height());
            // A metadata problem becomes a message and does not lose the photo. The second image's
            // message replaces the first's.
            if (!w.isEmpty()) erreurMeta = w;
            return true;
        };
        // Without originals or watermark, the exported file already is the large image and is not
        // compressed a second time. With a watermark alone, the marked image replaces the export
        // under the same path. The originals do not pass through here, so they get no watermark.
        if ((c.downloadMode == 2 || filigrane) && !ecrire(large, QStringLiteral("/large/"), 90)) {
            t.messages << trJob("%1\u00a0: écriture de la taille web impossible").arg(name);
            return;
        }
        if (cancel_.cancelled()) return;
        if (!ecrire(vignette, QStringLiteral("/thumbs/"), 82)) {
            t.messages << trJob("%1\u00a0: écriture de la vignette impossible").arg(name);
            return;
        }
        if (!erreurMeta.isEmpty()) t.messages << QStringLiteral("%1\u00a0: %2").arg(name, erreurMeta);
        t.photo.largeName = name;
        t.photo.thumbName = name;
        if (c.downloadMode == 2) t.photo.originalName = name;
        t.photo.caption = photo.caption.str().empty() ? texte(photo.title) : texte(photo.caption);
        t.photo.width = large.width();
        t.photo.height = large.height();
        t.photo.photoId = photo.id;
        t.ok = true;
    };
    // Appends to rendues and ids together, so that the same index means the same photo in both;
    // planHomonyms() relies on this. The reset keeps one photo's state out of the next.
    const auto recueillir = [&](Suite& t) {
        if (t.index < 0) return;
        m << t.messages;
        if (t.ok) {
            rendues << t.photo;
            ids << t.photo.photoId;
        }
        t = Suite();
    };
    // One photo after the other: run beside the next export, a photo's own
    // steps slowed the export's row passes more than they saved.
    Suite enCours;
    for (int i = 0; i < n; ++i) {
        if (cancel_.cancelled()) break;
        emit progress(trJob("Rendu"), i, n);
        const PhotoRecord& photo = photos.at(i);
        const exporter::ExportResult e = exporter::exportPhoto(photo, s, &cancel_, nullptr);
        // A failed export costs only its own photo: the message is kept and the loop goes on. A
        // cancel adds no message per photo.
        if (!e.ok) {
            if (!cancel_.cancelled()) m << QStringLiteral("%1\u00a0: %2").arg(texte(photo.file_name), e.error);
            continue;
        }
        enCours.index = i;
        enCours.outputPath = e.outputPath;
        terminer(enCours);
        recueillir(enCours);
    }
    {
        // Stored before the cancel test, so the ids are available whichever way the run ends.
        const std::lock_guard<std::mutex> lock(mutex_);
        rendered_ = ids;
    }
    if (cancel_.cancelled() || rendues.isEmpty()) {
        m << (cancel_.cancelled() ? trJob("Création de la galerie annulée") : trJob("Aucune photo n'a pu être rendue"));
        return finish(false, d, QString(), m);
    }

    QHash<qint64, int> existants;
    if (o.catalog != nullptr)
        for (const Catalog::GalleryProofNumberRecord& p : o.catalog->galleryProofNumbers(r.toStdString()))
            existants.insert(p.photoId, p.proofNumber);
    // Numbers are stored under the remote folder, which is how a republished gallery finds its
    // earlier ones. Only the newly assigned ones are written back to the catalog.
    const publish::ProofNumbering numeros = publish::assignProofNumbers(existants, ids);
    for (gallery::GalleryPhoto& g : rendues) g.proofNumber = numeros.numbers.value(g.photoId, 0);
    if (o.catalog != nullptr)
        for (const publish::ProofAssignment& a : numeros.assigned)
            o.catalog->setGalleryProofNumber(r.toStdString(), a.photoId, a.number);

    if (c.zipAll && !cancel_.cancelled()) {
        const int k = static_cast<int>(rendues.size());
        emit progress(trJob("Archive"), 0, k);
        const QString cheminZip = d + QStringLiteral("/gallery.zip");
        QFile zip(cheminZip);
        bool echec = false;
        if (!zip.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m << trJob("Création de gallery.zip impossible");
            echec = true;
        } else {
            gallery::ZipWriter w(&zip);
            // A cancel leaves the loop without setting echec; the run still ends as cancelled
            // further down.
            for (int j = 0; j < k && !cancel_.cancelled() && !echec; ++j) {
                const QString& name = rendues.at(j).largeName;
                QFile source(d + (c.downloadMode == 2 ? QStringLiteral("/originals/") : QStringLiteral("/large/")) + name);
                if (!source.open(QIODevice::ReadOnly) || !w.addFile(name, &source)) {
                    echec = true;
                    break;
                }
                emit progress(trJob("Archive"), j + 1, k);
            }
            if (!echec && !w.finish()) echec = true;
            if (echec && !w.error().isEmpty()) m << w.error();
            zip.close();
        }
        // A failed archive does not stop the gallery. The partial file is removed, so the upload
        // cannot pick it up, and zipAll is cleared before generate() reads the options.
        if (echec) {
            QFile::remove(cheminZip);
            c.zipAll = false;
        }
    }

    emit progress(trJob("Écriture"), 0, 0);
    // The pages are generated for the remote folder's name, not the local one. c belongs to this
    // run, so the caller's options do not change.
    c.slug = r;
    if (c.passwordEnabled) {
        QString chemin = c.serverPath;
        while (chemin.endsWith(QLatin1Char('/'))) chemin.chop(1);
        c.serverPath = chemin + QLatin1Char('/') + r;
    }
    QByteArray police, licence;
    loadGalleryFont(&police, &licence);
    const gallery::GeneratedSite site = gallery::generate(c, rendues, police, licence);
    if (!site.error.isEmpty()) {
        m << site.error;
        return finish(false, d, QString(), m);
    }
    const int f = static_cast<int>(site.files.size());
    emit progress(trJob("Écriture"), 0, f);
    for (int j = 0; j < f && !cancel_.cancelled(); ++j) {
        const QString chemin = d + QLatin1Char('/') + site.files.at(j).path;
        if (!ecrireFichier(chemin, site.files.at(j).data)) {
            m << trJob("Écriture impossible\u00a0: %1 (disque plein\u00a0?)").arg(chemin);
            return finish(false, d, QString(), m);
        }
        emit progress(trJob("Écriture"), j + 1, f);
    }

    // A gallery that stays local ends here, successful and without an address.
    if (!o.publishRemote || cancel_.cancelled()) return finish(!cancel_.cancelled(), d, QString(), m);

    QSet<QString> aEnvoyer;
    QList<QString> aSupprimer;
    // A first publication sends everything. A republication sends the images asked for plus those
    // planHomonyms() adds, by file name.
    if (o.republish) {
        for (const gallery::GalleryPhoto& g : rendues)
            if (o.uploadPhotoIds.contains(g.photoId)) aEnvoyer.insert(g.largeName);
        const HomonymPlan plan = planHomonyms(photos, rendues, ids, o.deletePaths, r, c.downloadMode == 2);
        aEnvoyer.unite(plan.uploadNames);
        aSupprimer = plan.deletePaths;
    }
    QList<publish::FileToUpload> envois;
    // Hidden is needed for ".htaccess" and ".htpasswd", which a listing on Unix otherwise leaves
    // out.
    QDirIterator it(d, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString local = it.next();
        const QString rel = QDir(d).relativeFilePath(local);
        if (o.republish) {
            bool image = false, garde = true;
            // Only files under the three image folders are filtered: "thumbs/a.jpg" is looked up
            // as "a.jpg". Pages, assets and the archive are sent on every republication.
            for (const QLatin1String& prefixe : kPrefixesImages) {
                if (!rel.startsWith(prefixe)) continue;
                image = true;
                garde = aEnvoyer.contains(rel.mid(prefixe.size()));
            }
            if (image && !garde) continue;
        }
        envois.append({local, r + QLatin1Char('/') + rel});
    }
    // Skips the folder and its slash: with r = "paris", "paris/index.html" is classed as
    // "index.html".
    const qsizetype debutRel = r.size() + 1;
    std::sort(envois.begin(), envois.end(), [debutRel](const publish::FileToUpload& a, const publish::FileToUpload& b) {
        const QString ra = a.remotePath.mid(debutRel), rb = b.remotePath.mid(debutRel);
        const int ca = classeEnvoi(ra), cb = classeEnvoi(rb);
        // Within a class the path decides, so the order does not depend on how the disk lists its
        // files.
        return ca != cb ? ca < cb : ra < rb;
    });

    QString erreur;
    const auto rapporter = [this](const QString& etape) {
        return [this, etape](int fait, int total, const QString&) { emit progress(etape, fait, total); };
    };
    if (!publish::uploadFiles(o.target, envois, rapporter(trJob("Publication")), &cancel_, &erreur, {3, 2000})) {
        m << erreur;
        return finish(false, d, QString(), m);
    }
    // Deletion waits for a successful upload, so a failed one removes nothing from the server.
    if (o.republish && !aSupprimer.isEmpty() && !cancel_.cancelled()
        && !publish::deleteFiles(o.target, aSupprimer, rapporter(trJob("Suppression")), &cancel_, &erreur)) {
        m << erreur;
        return finish(false, d, QString(), m);
    }
    QString base = o.publicBaseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QString adresse = base.isEmpty() ? QString() : base + QLatin1Char('/') + r + QLatin1Char('/');
    finish(!cancel_.cancelled(), d, adresse, m);
}

void loadGalleryFont(QByteArray* font, QByteArray* licence) {
    const QString dossier = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ardelune-studio/gallery-font");
    QFile f(dossier + QStringLiteral("/HankenGrotesk.ttf"));
    QFile l(dossier + QStringLiteral("/OFL.txt"));
    // Both or neither: if one file cannot be opened, the font and its licence both come back
    // empty.
    const bool ok = f.open(QIODevice::ReadOnly) && l.open(QIODevice::ReadOnly);
    if (font != nullptr) *font = ok ? f.readAll() : QByteArray();
    if (licence != nullptr) *licence = ok ? l.readAll() : QByteArray();
}

// Photos sharing a base name are told apart by suffixes such as "-2", which can pass from one
// photo to another between runs. For every such group this asks for a new upload of all its
// rendered images and lists the suffixed names no longer in use for deletion.
HomonymPlan planHomonyms(const QList<PhotoRecord>& records, const QList<gallery::GalleryPhoto>& rendered,
                         const QList<qint64>& renderedIds, const QList<QString>& planDeletePaths,
                         const QString& remoteFolder, bool originalsPublished) {
    QHash<QString, int> compte;
    QHash<QString, QStringList> bases;
    QList<QString> ordreCles;
    QHash<qint64, QString> cleDe;
    // Grouped without regard to case, so "IMG_1" and "img_1" share a count while both spellings
    // are kept. ordreCles holds the order of first sight, which a QHash does not.
    const auto noter = [&](const QString& base) {
        const QString cle = base.toLower();
        if (!compte.contains(cle)) ordreCles << cle;
        ++compte[cle];
        if (!bases[cle].contains(base)) bases[cle] << base;
        return cle;
    };
    for (const PhotoRecord& p : records) cleDe.insert(p.id, noter(QFileInfo(texte(p.file_name)).completeBaseName()));
    for (const QString& chemin : planDeletePaths) {
        // Only the "large" path counts, so that a photo listed under several folders is counted
        // once.
        const QStringList pieces = chemin.split(QLatin1Char('/'));
        if (pieces.size() >= 2 && pieces.at(pieces.size() - 2) == QLatin1String("large"))
            noter(QFileInfo(pieces.back()).completeBaseName());
    }
    QSet<QString> enUsage, courants;
    HomonymPlan plan;
    for (qsizetype i = 0; i < rendered.size(); ++i) {
        const QString& nom = rendered.at(i).largeName;
        enUsage.insert(nom);
        for (const QLatin1String& prefixe : kPrefixesImages) courants.insert(remoteFolder + QLatin1Char('/') + prefixe + nom);
        // More than one photo on the base name: the image is sent even if it was not asked for, as
        // the server may hold another photo under that name.
        if (i < renderedIds.size() && cleDe.contains(renderedIds.at(i)) && compte.value(cleDe.value(renderedIds.at(i))) > 1)
            plan.uploadNames.insert(nom);
    }
    QList<QString> perimes;
    for (const QString& cle : ordreCles) {
        const int n = compte.value(cle);
        if (n <= 1) continue;
        for (const QString& b : bases.value(cle)) {
            // A count of 2 for "IMG_1" tries "IMG_1.jpg" and "IMG_1-2.jpg"; if only the first was
            // rendered now, the second is listed as stale.
            for (int i = 1; i <= n; ++i) {
                const QString candidat = i == 1 ? b + QStringLiteral(".jpg") : b + QStringLiteral("-%1.jpg").arg(i);
                if (enUsage.contains(candidat)) continue;
                for (const QLatin1String& prefixe : kPrefixesImages) {
                    if (!originalsPublished && prefixe == QLatin1String("originals/")) continue;
                    perimes << remoteFolder + QLatin1Char('/') + prefixe + candidat;
                }
            }
        }
    }
    QSet<QString> pris;
    for (const QList<QString>* liste : std::initializer_list<const QList<QString>*>{&planDeletePaths, &perimes})
        for (const QString& chemin : *liste) {
            // Deletion runs after the upload, so a path this run's images use must stay off the
            // list, or the new file would be removed. pris drops paths found in both lists.
            if (courants.contains(chemin) || pris.contains(chemin)) continue;
            pris.insert(chemin);
            plan.deletePaths << chemin;
        }
    return plan;
}

}  // namespace vantorel
