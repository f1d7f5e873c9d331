/*
 * Runs one import from the list of files to the final report. run() gathers and sorts the files,
 * checks the space and opens a history entry, then takes the files one by one: examinerSource
 * looks at the content, lireMetaFichier reads the metadata, copierFichier copies when asked, and
 * flush stores the record and hands it to completer. A Passe object carries the counters, messages
 * and stop reasons of the run through these steps. SuiteFichier tells the loop whether to insert
 * the photo, skip it or stop. Results leave as signals, and every exit of run() emits finished.
 */
#include "import/import_worker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QSettings>

#include <cstdio>

#include "catalog/catalog.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/proxy/proxy_store.h"
#include "import/copie_verifiee.h"
#include "import/import_logic.h"
#include "metadata/formulation_comptes.h"
#include "metadata/metadata_backend.h"

namespace vantorel {

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks of this worker, or the French
// source text appears untranslated.
QString trTravail(const char* texte) { return QCoreApplication::translate("ImportWorker", texte); }

// One message of the loop: the source file's name, then the text (which
// opens with the no-break space before its colon).
QString ligneFichier(const QString& chemin, const QString& texte) { return QFileInfo(chemin).fileName() + texte; }

// Removes the temporary copies that interrupted imports left in `dossier`,
// once per run and folder.
void nettoyerDossierUneFois(QSet<QString>& nettoyes, const QString& dossier) {
    // Folders are remembered by the text of their path, so calling this for each file of a run
    // costs one set lookup once the folder has been done.
    if (dossier.isEmpty() || nettoyes.contains(dossier)) return;
    nettoyes.insert(dossier);
    retirerTemporairesCopieAbandonnes(dossier);
}

// The metadata the catalogue keeps, in one shape for RAW files and other images. While presente is
// false the other values are mere defaults, and recordDuFichier leaves them out.
struct MetaFichier {
    bool presente = false;
    QString capture;
    std::string make, model, lens;
    float iso = 0, aperture = 0, shutter = 0, focal = 0;
    int width = 0, height = 0, orientation = 1;
};

// Failure is not reported: the photo is still imported, with a record that holds only its file
// details.
MetaFichier lireMetaFichier(const QString& chemin) {
    MetaFichier m;
    const std::string c = chemin.toStdString();
    std::string erreur;
    // A RAW file whose metadata cannot be read does not fall through to the EXIF reader; the two
    // branches exclude each other.
    if (RawDecoder::isRawFile(c)) {
        if (const std::optional<RawMetadata> r = RawDecoder::readMetadata(c, &erreur)) {
            m.presente = true;
            m.capture = QString::fromStdString(r->captureTime);
            m.make = r->make;
            m.model = r->model;
            m.lens = r->lens;
            m.iso = r->iso;
            m.aperture = r->aperture;
            m.shutter = r->shutter;
            m.focal = r->focalLength;
            m.width = r->width;
            m.height = r->height;
            m.orientation = r->orientation;
        }
    } else if (MetadataReader::available()) {
        if (const std::optional<metadata::ExifInfo> e = MetadataReader::read(c, &erreur)) {
            m.presente = true;
            m.capture = QString::fromStdString(e->dateTimeOriginal);
            m.make = e->make;
            m.model = e->model;
            m.lens = e->lens;
            m.iso = e->iso;
            m.aperture = e->fNumber;
            m.shutter = e->exposureTime;
            m.focal = e->focalLength;
            m.width = e->width;
            m.height = e->height;
            m.orientation = e->orientation;
        }
    }
    return m;
}

// Takes name, size and path from where the photo ends up, while m was read from the source. For a
// copy renamed on arrival the catalogue thus holds the new name, with the suffix in lower case.
PhotoRecord recordDuFichier(const QString& final, const MetaFichier& m) {
    const QFileInfo info(final);
    PhotoRecord r;
    r.file_path = info.absoluteFilePath().toStdString();
    r.file_name = info.fileName().toStdString();
    r.ext = info.suffix().toLower().toStdString();
    r.file_size = info.size();
    if (m.presente) {
        r.captured_at = m.capture.toStdString();
        r.camera_make = m.make;
        r.camera_model = m.model;
        r.lens = m.lens;
        r.iso = m.iso;
        r.aperture = m.aperture;
        r.shutter = m.shutter;
        r.focal_len = m.focal;
        r.width = m.width;
        r.height = m.height;
        r.orientation = m.orientation;
    }
    return r;
}

}  // namespace

// Everything one run changes, created fresh in run() and passed by reference to the helpers, so no
// count leaks into another run.
struct ImportWorker::Passe {
    // A photo waiting for the catalogue. Both paths are kept because completer needs the source as
    // well as the place where the photo now lies; they are equal for an import in place.
    struct EnAttente {
        PhotoRecord record;
        QString source;
        QString final;
    };
    int added = 0;
    int duplicates = 0;
    QList<QString> messages;
    // Catalogue id and final path of each photo newly added, without duplicates; feeds the
    // previews and the photosAjoutees signal.
    QList<QPair<qint64, QString>> addedPhotos;
    // checksumFailed also counts copies rejected for their size when verification is off.
    int copied = 0, checksumOk = 0, checksumFailed = 0;
    bool cancelled = false;
    bool carte = false;
    // Kept apart from cancelled: both end the loop, but a lost card is reported in its own words
    // and does not emit the cancelled signal.
    bool carteDeconnectee = false;
    import_logic::BilanCarte bilan;
    std::vector<EnAttente> pending;
    QSet<QString> dossiersNettoyes;
};

ImportWorker::ImportWorker(std::shared_ptr<Catalog> c, ImportOptions o)
    : catalog(std::move(c)), options(std::move(o)) {
    // Qt must know these types before a queued signal can carry them to another thread. The static
    // makes the registration happen once per process, before any worker exists that could emit
    // them.
    static const bool enregistre = [] {
        qRegisterMetaType<BilanReglagesLightroom>();
        qRegisterMetaType<import_logic::BilanCarte>();
        return true;
    }();
    Q_UNUSED(enregistre);
}

// Shorthand for scanning a folder with its subfolders. The other options keep their defaults, so
// the photos are referenced in place and not copied.
ImportWorker::ImportWorker(std::shared_ptr<Catalog> c, const QString& sourceFolder)
    : ImportWorker(std::move(c), [&] {
          ImportOptions o;
          o.sourceFolder = sourceFolder;
          o.recursive = true;
          return o;
      }()) {}

ImportWorker::~ImportWorker() = default;

QStringList ImportWorker::gatherFiles(QStringList* refuses) const {
    const QList<QByteArray> lecteurs = formats::formatsLecteurImport();
    QStringList retenus;
    // Leaves *statut untouched for a RAW file, so callers set it to 1 first and read it only after
    // a refusal.
    const auto accepte = [&](const QString& chemin, int* statut) {
        if (RawDecoder::isRawFile(chemin.toStdString())) return true;
        *statut = formats::statutImageRendue(QFileInfo(chemin).suffix(), lecteurs);
        return *statut == 0;
    };
    // Explicit files win over the folder, and each refused one gets its own line because the user
    // picked it.
    if (!options.files.isEmpty()) {
        for (const QString& f : options.files) {
            int statut = 1;
            if (accepte(f, &statut)) {
                retenus << f;
            } else if (refuses != nullptr) {
                *refuses << ligneFichier(
                    f, QStringLiteral("\u00A0: ") +
                           (statut == 2 ? trTravail(QT_TRANSLATE_NOOP("ImportWorker",
                                                                      "format non disponible dans cette installation"))
                                        : trTravail(QT_TRANSLATE_NOOP("ImportWorker", "format non pris en charge"))));
            }
        }
    } else if (!options.sourceFolder.isEmpty()) {
        // Refusals of a scan are counted by suffix: forty unreadable .heic files make one line,
        // not forty. Files that are no image at all (status 1) are passed over in silence, since a
        // folder may well hold other things. The map also puts the lines in the order of the
        // suffixes.
        QMap<QString, int> indisponibles;
        // Hidden files are not listed, and links to folders are not entered, because neither is
        // asked for in the flags.
        QDirIterator it(options.sourceFolder, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                        options.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            const QString f = it.next();
            int statut = 1;
            if (accepte(f, &statut))
                retenus << f;
            else if (statut == 2)
                ++indisponibles[QFileInfo(f).suffix().toLower()];
        }
        if (refuses != nullptr)
            for (auto i = indisponibles.cbegin(); i != indisponibles.cend(); ++i)
                *refuses << compteEtNom(i.value(), trTravail(QT_TRANSLATE_NOOP("ImportWorker", "fichier"))) +
                                QStringLiteral(" .") + i.key() + QLatin1Char(' ') +
                                accorderAdjectif(i.value(), trTravail(QT_TRANSLATE_NOOP("ImportWorker", "refusé"))) +
                                QStringLiteral("\u00A0: ") +
                                trTravail(
                                    QT_TRANSLATE_NOOP("ImportWorker", "format non disponible dans cette installation"));
    }
    // The position in this list becomes {seq}, and a folder scan has no guaranteed order, so
    // sorting makes the numbering repeatable. It applies to explicit files too. The comparison is
    // case-sensitive: "/c/B.jpg" comes before "/c/a.jpg".
    std::sort(retenus.begin(), retenus.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return retenus;
}

bool ImportWorker::carteAbsente() const { return ::vantorel::carteAbsente(options.racineCarte); }

// Binds the run's options to the shared copy routine. The stop flag goes in by address, so that a
// cancel requested during a long copy can be seen before its end.
bool ImportWorker::copierParBlocs(const QString& source, const QString& cible, QByteArray& digest, QString& erreur,
                                  bool& carteDisparue, bool* sourceRefusee) {
    ContexteCopie contexte;
    contexte.arret = &annulationDemandee;
    contexte.verifierCopie = options.verifierCopie;
    contexte.racineCarte = options.racineCarte;
    return ::vantorel::copierParBlocs(source, cible, &digest, &erreur, &carteDisparue, contexte, sourceRefusee);
}

// Judges the file by its content before anything else opens it. Inserer lets it through, Sauter
// has already recorded the reason, and Arreter ends the run.
ImportWorker::SuiteFichier ImportWorker::examinerSource(Passe& p, const QString& source) {
    const char* raison = nullptr;
    switch (formats::examinerSourcePhoto(source)) {
    case formats::SourcePhoto::photo: return SuiteFichier::Inserer;
    case formats::SourcePhoto::illisible:
        // An unreadable file on a card may mean that the card is gone. This is asked first, since
        // otherwise each remaining file would be counted and reported as a failure of its own.
        if (p.carte && carteAbsente()) {
            p.carteDeconnectee = true;
            return SuiteFichier::Arreter;
        }
        raison = QT_TRANSLATE_NOOP("ImportWorker", "\u00A0: fichier illisible ou disparu, non importé");
        break;
    case formats::SourcePhoto::pasUnFichier:
        raison = QT_TRANSLATE_NOOP("ImportWorker",
                                   "\u00A0: pas un fichier ordinaire (tube, périphérique ou dossier), non importé");
        break;
    case formats::SourcePhoto::pasUnePhoto:
        raison = QT_TRANSLATE_NOOP("ImportWorker", "\u00A0: contenu non reconnu comme photo, non importé");
        break;
    }
    // Only the card summary has a count of failures; other imports show theirs through the
    // messages. raison is set here, as the cases that leave it null have returned.
    if (p.carte) ++p.bilan.enEchec;
    p.messages << ligneFichier(source, trTravail(raison));
    return SuiteFichier::Sauter;
}

// Returns false when the run must not start. files and bilan are passed for change, so run() takes
// its file count after this call.
bool ImportWorker::preparerCarte(QStringList& files, import_logic::BilanCarte& bilan, QStringList& extra) {
    if (catalog)
        return ::vantorel::preparerCarte(*catalog, files, bilan, extra, options.destination, options.espaceLibreImpose);
    // Without a catalogue nothing is known already: only the space is checked.
    bilan.aCopier = int(files.size());
    for (const QString& f : files) bilan.octetsACopier += QFileInfo(f).size();
    bilan.octetsLibres = options.espaceLibreImpose >= 0 ? options.espaceLibreImpose : espaceLibre(options.destination);
    // A negative figure means that the free space is unknown, and the import goes on. Exactly
    // enough is accepted: 5 GB needed with 5 GB free passes.
    if (bilan.octetsLibres < 0 || bilan.octetsLibres >= bilan.octetsACopier) return true;
    bilan.espaceInsuffisant = true;
    extra << import_logic::messageEspaceInsuffisant(bilan.octetsACopier, bilan.octetsLibres, QLocale());
    return false;
}

// Last step for a record the catalogue has accepted. A photo it already held counts as a duplicate
// and only has its Lightroom settings considered; a new one gets the extras of the run and joins
// addedPhotos.
void ImportWorker::completer(Passe& p, qint64 id, bool existait, const PhotoRecord& record, const QString& source,
                             const QString& final) {
    if (existait) {
        ++p.duplicates;
        reprendreLightroomSurPhotoExistante(id, source, record);
        return;
    }
    ++p.added;
    applyNewPhotoExtras(id, source, final, record, p.messages);
    p.addedPhotos.append({id, final});
}

// Stores the waiting records, as one batch first and one by one if the batch fails. Without a
// catalogue they are dropped, and nothing is counted as added.
void ImportWorker::flush(Passe& p) {
    if (p.pending.empty()) return;
    const int avant = p.added;
    if (catalog) {
        std::vector<PhotoRecord> records;
        records.reserve(p.pending.size());
        for (const Passe::EnAttente& e : p.pending) records.push_back(e.record);
        std::string erreurLot;
        const Catalog::BatchInsertResult r = catalog->addPhotosBatch(records, &erreurLot);
        // Answers are matched to records by index, so a result of another length cannot be used. A
        // single refused item does not fail the batch; it gives one message.
        if (r.ok && r.items.size() == p.pending.size()) {
            for (std::size_t k = 0; k < p.pending.size(); ++k) {
                const Passe::EnAttente& e = p.pending[k];
                const Catalog::BatchInsertItem& item = r.items[k];
                if (!item.error.empty())
                    p.messages << ligneFichier(e.final, QStringLiteral("\u00A0: ") + QString::fromStdString(item.error));
                else
                    completer(p, item.id, item.existing, e.record, e.source, e.final);
            }
        } else {
            // Inserting each record alone limits the damage of a bad one to its own message, while
            // the others still get in.
            for (const Passe::EnAttente& e : p.pending) {
                std::string erreur;
                bool existait = false;
                const std::optional<std::int64_t> id = catalog->addPhoto(e.record, &erreur, &existait);
                if (id)
                    completer(p, *id, existait, e.record, e.source, e.final);
                else
                    p.messages << ligneFichier(
                        e.final,
                        QStringLiteral("\u00A0: ") +
                            (erreur.empty() ? trTravail(QT_TRANSLATE_NOOP("ImportWorker", "erreur d'insertion"))
                                            : QString::fromStdString(erreur)));
            }
        }
    }
    // Cleared whatever the outcome, so a refused record is reported once and not tried again at
    // the next flush.
    p.pending.clear();
    // Carries the total of the run so far, not the size of this batch, and stays silent when the
    // batch brought only duplicates.
    if (p.added > avant) emit batchCommitted(p.added);
}

// Brings one file into the destination: choose a name, copy to a temporary file, check it, then
// rename. A partial or wrong copy thus never bears a final name. i is the 1-based place in the
// run, and final is changed only when Inserer is returned.
ImportWorker::SuiteFichier ImportWorker::copierFichier(Passe& p, int i, const QString& source, const QString& capture,
                                                     const import_logic::PlanOptions& plan,
                                                     const QString& dossierTemporaire, QString& final) {
    const QFileInfo infoSource(source);
    const auto sauter = [&](const QString& texte) {
        if (p.carte) ++p.bilan.enEchec;
        p.messages << ligneFichier(source, texte);
        return SuiteFichier::Sauter;
    };
    // Two names are kept. prevu is the ideal one and serves again for the rename; planned is the
    // free one found now, used for the folder and for messages.
    const QString prevu = import_logic::plannedPath(source, capture, infoSource.lastModified(), i, plan);
    const QString planned = import_logic::uniquePath(prevu);
    if (planned.isEmpty())
        return sauter(trTravail(
            QT_TRANSLATE_NOOP("ImportWorker", "\u00A0: aucun nom libre dans la destination, photo non copiée")));
    const QString dossierFinal = QFileInfo(planned).absolutePath();
    if (!QDir().mkpath(dossierFinal))
        return sauter(
            trTravail(QT_TRANSLATE_NOOP("ImportWorker", "\u00A0: dossier de destination impossible à créer (%1)"))
                .arg(dossierFinal));
    if (!p.carte) {
        nettoyerDossierUneFois(p.dossiersNettoyes, dossierFinal);
        // An interrupted run copied this very file to its name, and was
        // stopped before the catalogue took it: that copy serves.
        const QFileInfo dejaLa(prevu);
        // The cheap tests come first, so both files are hashed only when their sizes agree. The
        // path comparison keeps a source that already lies at its planned place from being taken
        // for its own copy.
        if (dejaLa.absoluteFilePath() != infoSource.absoluteFilePath() && dejaLa.isFile() && !dejaLa.isSymLink() &&
            dejaLa.size() == infoSource.size()) {
            const QString somme = import_logic::sha256File(prevu);
            if (!somme.isEmpty() && somme == import_logic::sha256File(source)) {
                // The existing copy goes into the catalogue, but p.copied stays as it is because
                // nothing was written.
                final = dejaLa.absoluteFilePath();
                return SuiteFichier::Inserer;
            }
        }
    }
    // The temporary file stays held (locked) until this file is done with.
    const TemporaireCopie tenu = p.carte ? TemporaireCopie() : creerFichierTemporaireCopie(dossierFinal);
    // The index in front keeps equal names from different card folders apart: the first file
    // becomes "0-IMG_0001.JPG", and one of the same name at place 101 becomes "100-IMG_0001.JPG".
    const QString copie = p.carte ? dossierTemporaire + QLatin1Char('/') + QString::number(i - 1) + QLatin1Char('-') +
                                        infoSource.fileName()
                                  : tenu.chemin();
    if (copie.isEmpty())
        return sauter(trTravail(QT_TRANSLATE_NOOP(
            "ImportWorker", "\u00A0: échec de la copie (dossier de destination en lecture seule\u00a0?)")));

    QByteArray digest;
    QString erreur;
    bool carteDisparue = false;
    bool sourceRefusee = false;
    if (!copierParBlocs(source, copie, digest, erreur, carteDisparue, &sourceRefusee)) {
        // The partial copy goes first, whatever the cause. Then the causes are asked in order:
        // card lost, cancel requested, and last a failure of this file alone, which lets the run
        // continue.
        QFile::remove(copie);
        if (p.carte && (carteDisparue || carteAbsente())) {
            p.carteDeconnectee = true;
            return SuiteFichier::Arreter;
        }
        if (annulationDemandee.load()) {
            p.cancelled = true;
            return SuiteFichier::Arreter;
        }
        // In copy mode the destination's failures keep the disk-full wording;
        // a refused source says why.
        return sauter(p.carte || sourceRefusee
                          ? QStringLiteral("\u00A0: ") + erreur
                          : trTravail(QT_TRANSLATE_NOOP(
                                "ImportWorker", "\u00A0: échec de la copie (disque plein ou droits insuffisants\u00a0?)")));
    }
    if (options.verifierCopie) {
        // Reads the copy back and compares it with the digest made while copying, so the source is
        // not read a second time. digest must be lower-case hex like the result of sha256File; an
        // unreadable copy gives an empty text and counts as different.
        const QString relu = import_logic::sha256File(copie);
        if (relu.isEmpty() || relu.toLatin1() != digest) {
            QFile::remove(copie);
            ++p.checksumFailed;
            return sauter(p.carte ? trTravail(QT_TRANSLATE_NOOP(
                                        "ImportWorker",
                                        "\u00A0: copie différente de la carte (somme SHA-256), copie retirée, "
                                        "carte intacte"))
                                  : trTravail(QT_TRANSLATE_NOOP(
                                        "ImportWorker",
                                        "\u00A0: copie différente de la source (somme SHA-256), copie retirée, "
                                        "source intacte")));
        }
        ++p.checksumOk;
    } else if (!p.carte && QFileInfo(copie).size() != infoSource.size()) {
        // Without verification the size is the only check made here, and only outside card
        // imports.
        QFile::remove(copie);
        ++p.checksumFailed;
        return sauter(trTravail(QT_TRANSLATE_NOOP(
            "ImportWorker", "\u00A0: copie incomplète (taille différente), copie retirée, source intacte")));
    }
    // Never over a file that appeared since the name was chosen: a clash
    // takes the next free number of the planned name.
    QString arrivee, erreurRenommage;
    // Passes prevu and not planned, so that a clash continues the numbering. From "a-1.jpg" the
    // next name would be "a-1-1.jpg"; from "a.jpg" it is "a-2.jpg".
    if (!import_logic::renommerSansEcraser(copie, prevu, &arrivee, &erreurRenommage)) {
        QFile::remove(copie);
        return sauter(
            trTravail(QT_TRANSLATE_NOOP("ImportWorker", "\u00A0: renommage impossible vers %1")).arg(planned));
    }
    // Counted after the rename, so the report covers only photos that reached their final name.
    ++p.copied;
    final = arrivee;
    if (p.carte) {
        ++p.bilan.copiees;
        if (options.verifierCopie) ++p.bilan.verifiees;
        emit copieCarteArrivee(arrivee);
    }
    return SuiteFichier::Inserer;
}

// Builds the previews of the photos just added, from their final paths. Needs a catalogue, which
// run() checks before the call. A preview that fails leaves a message and does not touch the
// import itself.
void ImportWorker::construireApercus(Passe& p) {
    const std::shared_ptr<proxy::MagasinProxys> magasin = proxy::magasinPourCatalogue(catalog->catalogPath());
    const int n = int(p.addedPhotos.size());
    bool arrete = false;
    if (magasin) {
        for (int k = 0; k < n; ++k) {
            // Setting p.cancelled here makes run() emit cancelled even though all the photos are
            // already in the catalogue.
            if (annulationDemandee.load()) {
                p.cancelled = true;
                arrete = true;
                break;
            }
            emit progressionApercus(k, n);
            std::string erreur;
            if (!magasin->construire(p.addedPhotos[k].first, p.addedPhotos[k].second.toStdString(),
                                     options.versionRendu, &erreur, nullptr, 2560))
                p.messages << ligneFichier(
                    p.addedPhotos[k].second,
                    trTravail(QT_TRANSLATE_NOOP("ImportWorker", "\u00A0: aperçu dynamique non construit (%1)"))
                        .arg(QString::fromStdString(erreur)));
        }
    }
    // Closes the progress at n of n, also when there is no preview store. After a cancel it is
    // left out, as the work did not finish.
    if (!arrete) emit progressionApercus(n, n);
}

void ImportWorker::run() {
    // The Lightroom counts live in the worker and not in Passe, so they are reset by hand at the
    // start of each run.
    bilanLightroom = BilanReglagesLightroom{};
    if (options.reprendreLightroom)
        looksArdelune =
            std::make_shared<const std::vector<lrcat::LookArdelune>>(looksArdeluneDuMagasin(options.dossierPresets));

    Passe p;
    p.carte = options.depuisCarte;
    QStringList refused;
    QStringList files = gatherFiles(&refused);

    if (p.carte) {
        p.bilan.verification = options.verifierCopie;
        p.bilan.destination = options.destination;
        p.bilan.octetsLibres = -1;
        // Taken before preparerCarte gets the list, so the summary tells how many photos the card
        // held and not how many were left to copy.
        p.bilan.trouvees = int(files.size());
        QStringList extra;
        // Stops before beginImport, so a card import refused here leaves no history entry to
        // close.
        if (!preparerCarte(files, p.bilan, extra)) {
            const QStringList tout = refused + extra;
            if (!tout.isEmpty()) emit importErrors(tout);
            emit bilanCarte(p.bilan);
            emit finished(0, p.bilan.dejaAuCatalogue, p.bilan.trouvees);
            return;
        }
        refused += extra;
    }
    const int count = int(files.size());

    // Copy mode: the files that an earlier import into this destination
    // copied already (one that was interrupted, or the same folder again),
    // by the copy the catalogue holds of each; not copied again.
    const QStringList dejaImportees = options.copyFiles && !p.carte && catalog && count > 0
                                          ? copiesDejaImportees(*catalog, files, options.destination)
                                          : QStringList();
    // The list is empty when the lookup did not apply, hence the bounds test. k counts from 0,
    // while the main loop counts from 1.
    const auto dejaImportee = [&](int k) { return k < dejaImportees.size() && !dejaImportees[k].isEmpty(); };

    if (options.copyFiles && !p.carte && count > 0) {
        // Only what will really be written is summed: of 100 files of 30 MB with 60 already
        // imported, 1200 MB are needed. A negative free space means unknown and does not stop the
        // run.
        qint64 somme = 0;
        for (int k = 0; k < count; ++k)
            if (!dejaImportee(k)) somme += QFileInfo(files[k]).size();
        const qint64 libres =
            options.espaceLibreImpose >= 0 ? options.espaceLibreImpose : espaceLibre(options.destination);
        if (libres >= 0 && libres < somme) {
            emit importErrors(refused + QStringList{import_logic::messageEspaceInsuffisant(somme, libres, QLocale())});
            emit finished(0, 0, count);
            return;
        }
    }

    // The history records the destination for a copy, and the scanned or recorded source folder
    // otherwise.
    const QString racineHistorique =
        options.copyFiles && !options.destination.isEmpty() ? options.destination : options.sourceFolder;
    const std::int64_t importId = catalog ? catalog->beginImport(racineHistorique.toStdString()) : -1;
    // A missing history entry is reported but does not stop the import. importId stays negative,
    // and the later finishImport is skipped.
    if (catalog && importId < 0)
        p.messages << trTravail(
            QT_TRANSLATE_NOOP("ImportWorker", "historique d'import indisponible (erreur d'écriture du catalogue)"));
    p.messages += refused;

    import_logic::PlanOptions plan;
    plan.copyFiles = options.copyFiles;
    plan.destination = options.destination;
    plan.organizeByDate = options.organizeByDate;
    plan.renamePattern = options.renamePattern;
    plan.seqWidth = 3;

    // What interrupted imports left in the destination, now that none holds it.
    if (options.copyFiles && count > 0) nettoyerDossierUneFois(p.dossiersNettoyes, options.destination);

    // The card's temporary folder: exactly the path mkdtemp made, held for
    // the run and removed at the end.
    TemporaireCopie tenuCarte;
    if (p.carte && count > 0) {
        // The temporary folder lies inside the destination, so the destination must exist first.
        // This placement also lets the final move be a plain rename as long as the dated folders
        // are on the same file system.
        QDir().mkpath(options.destination);
        tenuCarte = creerDossierTemporaireCopie(options.destination);
        if (tenuCarte.chemin().isEmpty()) {
            p.messages
                << trTravail(
                       QT_TRANSLATE_NOOP(
                           "ImportWorker",
                           "dossier temporaire impossible à créer dans la destination (%1)\u00a0: aucune photo copiée"))
                       .arg(options.destination);
            // Nothing can be copied without this folder, so every remaining photo counts as
            // failed. The history entry, already open by now, is closed with 0 photos.
            p.bilan.enEchec = count;
            emit importErrors(p.messages);
            emit bilanCarte(p.bilan);
            if (importId >= 0) catalog->finishImport(importId, 0);
            emit finished(0, p.bilan.dejaAuCatalogue, p.bilan.trouvees);
            return;
        }
    }
    const QString dossierTemporaire = tenuCarte.chemin();

    QElapsedTimer chrono;
    chrono.start();
    const auto emettreProgression = [&](int i) {
        // Sends at most one update every 120 ms, so that thousands of quick files don't flood the
        // receiver. The last file passes regardless, and the display ends on count of count.
        if (i != count && chrono.elapsed() < 120) return;
        emit progress(i, count);
        emit comptesValides(p.added, p.duplicates + p.bilan.dejaAuCatalogue, int(p.messages.size()));
        chrono.restart();
    };

    for (int i = 1; i <= count; ++i) {
        // Cancel and card loss are tested between files. Both leave the loop with break, so the
        // photos already stored are kept and the closing reports below still go out.
        if (annulationDemandee.load()) {
            p.cancelled = true;
            break;
        }
        if (p.carte && carteAbsente()) {
            p.carteDeconnectee = true;
            break;
        }
        const QString& source = files[i - 1];
        // Comes before examinerSource, so a photo already copied into this destination costs no
        // opening or reading of its source.
        if (dejaImportee(i - 1)) {
            ++p.duplicates;
            // The folder of the copy made before may hold that run's temporary.
            nettoyerDossierUneFois(p.dossiersNettoyes, QFileInfo(dejaImportees[i - 1]).absolutePath());
            emettreProgression(i);
            continue;
        }
        SuiteFichier suite = examinerSource(p, source);
        MetaFichier meta;
        QString final = source;  // in place
        if (suite == SuiteFichier::Inserer) {
            // Read only after examinerSource has accepted the file, so the metadata readers are
            // not handed a FIFO or a device. The capture time is needed before the copy, as it
            // decides the folder and the name.
            meta = lireMetaFichier(source);
            if (options.copyFiles) suite = copierFichier(p, i, source, meta.capture, plan, dossierTemporaire, final);
        }
        if (suite == SuiteFichier::Arreter) break;
        if (suite == SuiteFichier::Inserer) {
            p.pending.push_back({recordDuFichier(final, meta), source, final});
            flush(p);
            // Called once the photo's record has been handed to the catalogue, so the hook finds
            // the state after file i.
            if (apresFichier_) {
                flush(p);
                apresFichier_(i, count);
            }
        }
        emettreProgression(i);
    }
    flush(p);

    // Off unless the setting is turned on. A card pulled out midway does not prevent it, since the
    // previews are built from the copies.
    if (!p.cancelled && !p.addedPhotos.isEmpty() && catalog &&
        QSettings().value(QStringLiteral("import/apercusDynamiques"), false).toBool())
        construireApercus(p);

    if (importId >= 0) catalog->finishImport(importId, p.added);
    if (options.copyFiles) emit copyReport(p.copied, p.checksumOk, p.checksumFailed);
    if (p.carte) {
        p.bilan.arreteParUtilisateur = p.cancelled;
        p.bilan.carteDeconnectee = p.carteDeconnectee;
        if (p.carteDeconnectee)
            p.messages << import_logic::messageDeconnexion(p.bilan.copiees, p.bilan.verifiees, p.bilan.aCopier,
                                                           p.bilan.verification);
        // Added only now, because emettreProgression already adds dejaAuCatalogue to each of its
        // updates; doing it before the loop would count those photos twice there.
        p.duplicates += p.bilan.dejaAuCatalogue;
        emit bilanCarte(p.bilan);
    }
    if (!p.messages.isEmpty()) emit importErrors(p.messages);
    if (!p.addedPhotos.isEmpty()) {
        QList<qint64> ids;
        ids.reserve(p.addedPhotos.size());
        for (const auto& a : p.addedPhotos) ids << a.first;
        emit photosAjoutees(ids);
    }
    // Comes in addition to finished, which is still emitted below with the counts reached.
    if (p.cancelled) emit cancelled();
    if (bilanLightroom.reprises > 0 || bilanLightroom.dejaRetouchees > 0 || bilanLightroom.xmpNonTraduits > 0 ||
        bilanLightroom.optionDecochee > 0) {
        const QByteArray ligne = texteBilanReglagesLightroom(bilanLightroom).toLocal8Bit();
        std::fprintf(stderr, "import : %s\n", ligne.constData());
        emit reglagesLightroom(bilanLightroom);
    }
    emit finished(p.added, p.duplicates, count);
    // The test matters: QDir of an empty path means the current directory, which would be deleted
    // with its content. The path is empty whenever no card folder was made.
    if (!dossierTemporaire.isEmpty()) QDir(dossierTemporaire).removeRecursively();
}

}  // namespace vantorel

#include "moc_import_worker.cpp"
