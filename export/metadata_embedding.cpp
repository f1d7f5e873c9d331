/*
 * Composes the XMP metadata of an exported image from what the original holds and what the export
 * request sets, then delivers it in one of four forms: into a file, into bytes still in memory, as
 * a small TIFF block, or as a bare packet for AVIF. The routes meet in composerMetadonnees, which
 * returns the tree that the backend or paquetXmpAvif then writes out. A thread-local slot can hold
 * a read of the original started in advance; it serves a composition that runs on the same thread
 * while the LectureAnticipeeMetadonnees object lives. Trees are dropped as soon as they are
 * serialised, because holding one keeps libexiv2 from other tasks.
 */
#include "export/metadata_embedding.h"

#include <exiv2/basicio.hpp>
#include <exiv2/error.hpp>
#include <exiv2/image.hpp>

#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/compute/diag_export.h"
#include "engine/compute/voie_serie.h"
#include "export/assemblage_octets.h"
#include "export/iptc_iim.h"
#include "export/output_names.h"
#include "export/output_render.h"
#include "export/webp_chunks.h"
#include "metadata/exiv2_xmp.h"
#include "metadata/xmp_sync.h"

namespace vantorel::exporter {

namespace {

using MetaOriginal = std::shared_ptr<const metadata::OriginalMetadata>;

// This thread's read-ahead, owned by the LectureAnticipeeMetadonnees that
// started it. The reading lane writes only `lu`, which attendre() hands over.
struct LectureEnCours {
    bool active = false;
    std::string chemin;
    std::shared_ptr<MetaOriginal> lu;
    std::unique_ptr<engine::VoieSerie> lecture;  // after `lu`: it ends first
    // True once `resultat` has been taken from `lu`. Later compositions on this thread then reuse
    // it without waiting on the lane again.
    bool prise = false;
    MetaOriginal resultat;
};

LectureEnCours& lectureEnCours() {
    // One slot per thread, so no lock guards it. A composition on another thread finds its own
    // slot inactive and reads the original itself.
    thread_local LectureEnCours slot;
    return slot;
}

// The read-ahead result for `chemin` when this thread has one; `trouvee`
// tells whether the read-ahead read that file (its result may be null).
MetaOriginal resultatAnticipe(const std::string& chemin, bool* trouvee) {
    *trouvee = false;
    LectureEnCours& slot = lectureEnCours();
    // Paths are compared as plain strings: another spelling of the same file misses the slot, and
    // the caller reads the file directly.
    if (!slot.active || slot.chemin != chemin) return nullptr;
    // `*slot.lu` may be read only after attendre() returns, since the lane writes it until then.
    if (!slot.prise) {
        slot.lecture->attendre();
        slot.resultat = *slot.lu;
        slot.prise = true;
    }
    *trouvee = true;
    return slot.resultat;
}

// A regular file this process can open for reading.
bool metaFichierLisible(const std::string& chemin) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test below
    // then turns such a path down.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

// The items of the bag at "<prefix>:<name>" followed by those of `ajouts`
// it lacks, in order.
void ajouterAuSac(Exiv2::XmpData& x, const metadata::XmpNamespace& ns, std::string_view nom,
                  const std::vector<std::string>& ajouts) {
    if (ajouts.empty()) return;
    const std::string chemin = std::string(ns.prefix) + ":" + std::string(nom);
    std::vector<std::string> sac = metadata::readXmpList(x, chemin);
    const std::size_t avant = sac.size();
    // The search runs on the growing list, so repeats inside `ajouts` are dropped too: a bag {a,
    // b} with additions {b, c, c, ""} becomes {a, b, c}.
    for (const std::string& mot : ajouts)
        if (!mot.empty() && std::find(sac.begin(), sac.end(), mot) == sac.end()) sac.push_back(mot);
    // The size changes only if something was added; otherwise the property is left exactly as the
    // original had it.
    if (sac.size() != avant) metadata::setXmpArray(x, ns.uri, ns.prefix, nom, chemin, sac, false);
}

// A NUL inside the string would end the path early in the c_str() calls, so the system would act
// on another file than the one named.
bool metaCheminValide(const std::string& chemin) { return !chemin.empty() && chemin.find('\0') == std::string::npos; }

// Writes the pieces to "<chemin>.iiometa" and renames it over `chemin` in
// one step (an export's temporary file is rewritten in place, `ancien` put
// back on failure). False with the reason.
bool remplacerParIiometa(const std::string& chemin, const detail::Assemblage& contenu, std::string_view ancien,
                         std::string* raison) {
    // An export's temporary file: rewritten through the descriptor that created it.
    if (detail::descripteurTemporaire(chemin) >= 0) return detail::reecrireTemporaire(chemin, contenu.morceaux(), ancien, raison);
    // The suffix keeps the temporary file in the target's own directory, where the rename can
    // replace the target in one step.
    const std::string temporaire = chemin + ".iiometa";
    ::unlink(temporaire.c_str());
    // O_EXCL makes the open fail if something recreated the name after the unlink, and O_NOFOLLOW
    // refuses a symbolic link there, so the bytes go into a file created by this call.
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *raison = errno != 0 ? std::strerror(errno) : "écriture refusée par le système";
        return false;
    }
    // Cleared so that a write failing without setting errno is told apart from one that does; the
    // first gets the general text below. The value is copied right after the write because close()
    // and unlink() may change it.
    errno = 0;
    const bool ecrit = detail::ecrireMorceaux(fd, contenu.morceaux());
    const int erreurEcriture = errno;
    // close() stands first in the condition so that the descriptor is released even when the write
    // failed. Its own failure counts as a failed write, since some file systems report a lost
    // write only there.
    if (::close(fd) != 0 || !ecrit) {
        ::unlink(temporaire.c_str());
        *raison = erreurEcriture != 0 ? std::strerror(erreurEcriture) : "écriture refusée par le système";
        return false;
    }
    if (std::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        ::unlink(temporaire.c_str());
        *raison = "remplacement du fichier impossible";
        return false;
    }
    return true;
}

// The one embedding backend: libexiv2 standing in for the platform's image
// metadata interface. No state.
class ImageIOEmbedBackend final : public metadata::EmbedBackend {
public:
    metadata::BackendKind kind() const override { return metadata::BackendKind::ImageIO; }
    bool available() const override { return true; }
    bool ready() const override { return true; }

    // WebP files get the serialised packet injected as it is; other types are read whole,
    // rewritten in memory and put back through remplacerParIiometa. `avis` carries notices that do
    // not stop the export, `erreur` the reason of a false return.
    bool embed(const metadata::EmbedRequest& d, std::string* erreur, std::string* avis) const override {
        if (avis) avis->clear();
        auto echec = [erreur](const std::string& raison) {
            noterEchecMetadonnees(erreur, raison);
            return false;
        };
        std::optional<detail::SourceOriginal> source;
        if (!sourcePour(d, source, erreur)) return false;
        if (estUnWebP(d.targetPath)) {
            std::unique_ptr<metadata::MetadataTree> arbre = composerPour(d, source, "image/webp", erreur, avis);
            if (!arbre) return false;
            const auto paquet = metadata::serialiseXmpPacket(arbre->xmp, nullptr);
            arbre.reset();
            if (!paquet) return true;  // nothing to write
            std::string raison;
            if (!injecterMetadonneesWebP(d.targetPath, *paquet, std::string(), &raison)) return echec(raison);
            return true;
        }
        std::string octets;
        if (!detail::lireFichierEntier(d.targetPath, octets) || octets.empty()) return echec("fichier exporté illisible");
        // Holds views into `octets`, so that string must stay alive and unchanged until the pieces
        // are written.
        detail::Assemblage contenu;
        std::string raisonIptc;
        if (!reecrireOctets(d, source, octets, contenu, erreur, avis, &raisonIptc)) return false;
        // `octets` was rewritten in place: no former content to put back.
        std::string raison;
        if (!remplacerParIiometa(d.targetPath, contenu, {}, &raison)) return echec(raison);
        // Tested after the replacement: when the IIM block alone is refused, the file on disk
        // already carries the XMP, and the false return reports just the missing part.
        if (!raisonIptc.empty()) return echec(raisonIptc);
        return true;
    }

    // The original as a source of metadata, checked; false with the failure.
    static bool sourcePour(const metadata::EmbedRequest& d, std::optional<detail::SourceOriginal>& source,
                           std::string* erreur) {
        // The original's path matters only when its metadata are wanted. With noMetadata, `source`
        // stays empty and composerMetadonnees starts from an empty tree.
        if (!metaCheminValide(d.targetPath) || (!d.noMetadata && !metaCheminValide(d.originalPath))) {
            noterEchecMetadonnees(erreur, "chemin invalide");
            return false;
        }
        diag::ChronoEtape etape("metadonnees.ouverture_original");
        if (!d.noMetadata) {
            if (!metaFichierLisible(d.originalPath)) {
                noterEchecMetadonnees(erreur, "original illisible");
                return false;
            }
            source = detail::SourceOriginal{d.originalPath};
        }
        return true;
    }

    // The tree for `d` with dc:format naming what was written (`mime`, when
    // known), whatever the request assumed.
    static std::unique_ptr<metadata::MetadataTree> composerPour(const metadata::EmbedRequest& d,
                                                                const std::optional<detail::SourceOriginal>& source,
                                                                const std::string& mime, std::string* erreur,
                                                                std::string* avis) {
        // The request is const and shared with the caller, so the format is corrected on a copy.
        // If the request says "image/jpeg" but the bytes were recognised as PNG, dc:format follows
        // the bytes.
        metadata::EmbedRequest demande = d;
        if (!mime.empty()) demande.format = mime;
        QString message, notice;
        std::unique_ptr<metadata::MetadataTree> arbre;
        {
            diag::ChronoEtape etape("metadonnees.paquet_depuis_original");
            arbre = detail::composerMetadonnees(demande, source ? &*source : nullptr, &message, &notice);
        }
        if (!arbre) {
            noterEchecMetadonnees(erreur, message.toStdString());
            return nullptr;
        }
        if (avis) *avis = notice.toStdString();
        return arbre;
    }

    // The metadata written into the image file held in `octets` (any type
    // but WebP). On success `contenu` holds the new file (views into
    // `octets`, rewritten in place) and a failure of the JPEG IIM block
    // alone is in `raisonIptc`; on failure `octets` are unchanged.
    static bool reecrireOctets(const metadata::EmbedRequest& d, const std::optional<detail::SourceOriginal>& source,
                               std::string& octets, detail::Assemblage& contenu, std::string* erreur,
                               std::string* avis, std::string* raisonIptc) {
        auto echec = [erreur](const std::string& raison) {
            noterEchecMetadonnees(erreur, raison);
            return false;
        };
        // The type comes from the bytes, not from the file name or the request. It decides
        // dc:format and whether an IIM block is built.
        const int type = metadata::imageTypeOf(octets);
        if (type == 0) return echec("format de sortie inconnu");
        std::unique_ptr<metadata::MetadataTree> arbre = composerPour(d, source, metadata::mimeTypeOf(type), erreur, avis);
        if (!arbre) return false;

        std::string raison, bloc;
        {
            diag::ChronoEtape etape("metadonnees.reecriture_imageio");
            // Each outcome but Done leaves through echec, before any piece is added to `contenu`;
            // the caller then writes nothing back.
            switch (metadata::rewriteImageMetadata(octets, arbre->xmp, &raison)) {
                case metadata::ImageRewrite::Done: break;
                case metadata::ImageRewrite::Unreadable: return echec("fichier exporté illisible");
                case metadata::ImageRewrite::UnknownType: return echec("format de sortie inconnu");
                case metadata::ImageRewrite::NotWritable: return echec("le format de sortie ne les accepte pas");
                case metadata::ImageRewrite::Failed:
                    return echec(raison.empty() ? std::string("écriture refusée par le système") : raison);
            }
            // The texts are read from the composed tree rather than from the request, so values
            // inherited from the original reach the IIM block too. This has to happen before the
            // tree is released below. With noMetadata no block is built, even when the tree
            // carries the generative mention.
            if (metadata::isJpegType(type) && !d.noMetadata)
                bloc = blocIptcPhotoshop(texteXmp(arbre->xmp, "dc:title"), texteXmp(arbre->xmp, "dc:description"),
                                         texteXmp(arbre->xmp, "dc:rights"), texteXmp(arbre->xmp, "dc:creator"),
                                         metadata::readXmpList(arbre->xmp, "dc:subject"));
        }
        arbre.reset();  // libexiv2 is free for the other tasks

        // The IIM block goes into the same rewrite: one file written, one rename.
        if (!bloc.empty()) {
            diag::ChronoEtape etape("metadonnees.iptc_iim");
            // Two outcomes land here: a Photoshop segment already present, which leaves
            // `raisonIptc` empty, and a failure, which fills it. Both drop the assembly, and the
            // rewritten `octets` then become the whole content.
            if (detail::insererIptcJpeg(octets, bloc, contenu, raisonIptc) != detail::InsertionIptc::Inseree)
                contenu = detail::Assemblage();
        }
        // PNG, TIFF and the other types without an IIM block also come this way, so on success
        // `contenu` holds the complete file as a single view.
        if (contenu.taille() == 0) contenu.vue(octets);
        return true;
    }

public:
    // The metadata block of a TIFF not yet written: the tree reecrireOctets
    // would write into it, as its own small TIFF.
    bool blocTiff(const metadata::EmbedRequest& d, std::string& bloc, std::string* erreur, std::string* avis) const {
        if (avis) avis->clear();
        std::optional<detail::SourceOriginal> source;
        if (!sourcePour(d, source, erreur)) return false;
        // There are no bytes to recognise yet, so the type is given outright.
        std::unique_ptr<metadata::MetadataTree> arbre = composerPour(d, source, "image/tiff", erreur, avis);
        if (!arbre) return false;
        diag::ChronoEtape etape("metadonnees.bloc_tiff");
        std::string raison;
        if (!metadata::tiffMetadataBlock(arbre->xmp, bloc, &raison)) {
            // A failed call hands back an empty block, not a partly filled one.
            bloc.clear();
            noterEchecMetadonnees(erreur, raison.empty() ? std::string("écriture refusée par le système") : raison);
            return false;
        }
        return true;
    }

    // embed() on the bytes of a file not yet written: `octets` become the
    // completed file, or stay as they are on failure.
    bool embedEnMemoire(const metadata::EmbedRequest& d, std::string& octets, std::string* erreur,
                        std::string* avis) const {
        if (avis) avis->clear();
        std::optional<detail::SourceOriginal> source;
        if (!sourcePour(d, source, erreur)) return false;
        if (octets.empty()) {
            noterEchecMetadonnees(erreur, "fichier exporté illisible");
            return false;
        }
        detail::Assemblage contenu;
        std::string raisonIptc;
        if (!reecrireOctets(d, source, octets, contenu, erreur, avis, &raisonIptc)) return false;
        // A single piece that starts at octets.data() means `octets` already is the finished file
        // and no copy is needed. Otherwise the pieces point into `octets`, so enChaine() must
        // build the joined string before the assignment replaces their storage.
        if (contenu.morceaux().size() != 1 || contenu.morceaux().front().data() != octets.data())
            octets = contenu.enChaine();
        // By now `octets` hold the new XMP. A refused IIM block returns false but does not take
        // that XMP out again.
        if (!raisonIptc.empty()) {
            noterEchecMetadonnees(erreur, raisonIptc);
            return false;
        }
        return true;
    }
};

// A function-local static is built once, on first use, even with several threads calling. The
// object is const and has no fields, so threads can share it.
const ImageIOEmbedBackend& dorsaleImageIO() {
    static const ImageIOEmbedBackend instance;
    return instance;
}

struct LigneAvif {
    std::string_view chemin;
    const char* libelle;
};
// Each row pairs a property looked up in both packets with the French words shown for it. The
// order of the rows is the order of the names in the warning.
constexpr std::array<LigneAvif, 7> kLignesAvif = {{
    {"Iptc4xmpExt:DigitalSourceType", "mention de retouche générative"},
    {"dc:creator", "auteur"},
    {"dc:rights", "droits"},
    {"dc:title", "titre"},
    {"dc:description", "légende"},
    {"dc:subject", "mots-clés"},
    {"exif:DateTimeOriginal", "date de prise de vue"},
}};

}  // namespace

// Callers pass the bare reason; the opening and the final period are added here. "original
// illisible" becomes "Métadonnées non recopiées : original illisible."
void noterEchecMetadonnees(std::string* erreur, const std::string& raison) {
    if (erreur) *erreur = "Métadonnées non recopiées\u00a0: " + raison + ".";
}

// Falls back to the first item when the property reads as no text but has a list. Further items
// are dropped: {"A", "B"} gives "A".
std::string texteXmp(const Exiv2::XmpData& arbre, std::string_view chemin) {
    std::string texte = metadata::readXmpText(arbre, chemin);
    if (texte.empty()) {
        const auto liste = metadata::readXmpList(arbre, chemin);
        if (!liste.empty()) texte = liste.front();
    }
    return texte;
}

// Any other kind gives null. incrusterMetadonneesDansFichier uses the result without a test, which
// holds because it asks for ImageIO.
const metadata::EmbedBackend* dorsaleMetadonneesPour(metadata::BackendKind kind) {
    return kind == metadata::BackendKind::ImageIO ? &dorsaleImageIO() : nullptr;
}

QString incrusterMetadonnees(const PhotoRecord& photo, const ExportSettings& reglages, const QString& chemin,
                             int largeur, int hauteur) {
    bool generative = false;
    const std::string& json = photo.develop_params;
    // The key with its quotes is 10 characters long, so shorter text cannot contain it. The search
    // spares most of the cost of a full parse when the key is absent; the parse then decides,
    // because the key may be there with an empty list. Settings that fail to parse count as not
    // generative.
    if (json.size() >= 10 && json.find("\"genFills\"") != std::string::npos) {
        engine::DevelopParams reglagesDev;
        generative = engine::fromJson(json, &reglagesDev, nullptr) && !reglagesDev.genFills.empty();
    }
    return detail::incrusterMetadonneesDansFichier(photo, reglages, chemin, largeur, hauteur, generative);
}

// Compares the packet meant for the file with what can be read back from it. The test is on
// presence, not on values, and a property absent from the expected packet is not reported.
QString avertissementMetadonneesAvif(const QByteArray& paquetXmp, const QString& chemin) {
    if (paquetXmp.isEmpty()) return {};
    // What the file kept, read before the expected tree takes libexiv2.
    std::string trouve;
    bool lu = false;
    if (const auto fichier = metadata::readOriginalMetadata(chemin.toStdString(), nullptr)) {
        trouve = fichier->xmpPacket;
        lu = true;
    }
    QStringList manquants;
    {
        metadata::MetadataTree attendu;
        if (!metadata::parseXmpPacket(std::string(paquetXmp.constData(), std::size_t(paquetXmp.size())), attendu.xmp))
            return {};
        Exiv2::XmpData present;
        // An unreadable file, an empty packet and one that does not parse all leave `lu` false,
        // and every listed property that was expected is then named as missing.
        lu = lu && !trouve.empty() && metadata::parseXmpPacket(trouve, present);
        for (const LigneAvif& ligne : kLignesAvif)
            if (metadata::hasXmpProperty(attendu.xmp, ligne.chemin) &&
                !(lu && metadata::hasXmpProperty(present, ligne.chemin)))
                manquants << QString::fromUtf8(ligne.libelle);
    }
    if (manquants.isEmpty()) return {};
    return QStringLiteral("Métadonnées non appliquées dans le fichier AVIF\u00a0: %1.").arg(manquants.join(QStringLiteral(", ")));
}

namespace detail {

metadata::EmbedRequest demandeIncrustation(const PhotoRecord& photo, const ExportSettings& reglages,
                                           const QString& chemin, int largeur, int hauteur) {
    metadata::EmbedRequest d;
    d.originalPath = photo.file_path;
    d.targetPath = chemin.toStdString();
    // reglages.metadata is read in three ways: 0 sets noMetadata below, 2 keeps the metadata but
    // strips the location, and other values keep both.
    d.stripGps = reglages.metadata == 2;
    d.title = photo.title;
    d.description = photo.caption;
    // The photo's own value wins; the export settings fill in only when it is empty. The creator
    // follows the same rule.
    d.rights = !photo.copyright.empty() ? photo.copyright.str() : reglages.copyright.toStdString();
    d.creator = !photo.creator.empty() ? photo.creator.str() : reglages.auteur.toStdString();
    d.width = largeur;
    d.height = hauteur;
    d.resolutionPpp = reglages.resolutionPpp;
    d.noMetadata = reglages.metadata == 0;
    d.sRgb = reglages.profile == 0;
    d.format = typeMimeDeSortie(reglages.format);
    // Without keyword paths both lists stay empty, and ajouterAuSac then leaves the original's
    // keywords alone.
    if (!photo.keyword_paths.empty()) {
        metadata::XmpData mots = XmpSync::xmpDataForPhoto(photo, photo.keyword_paths);
        d.keywords = std::move(mots.keywords);
        d.hierarchicalKeywords = std::move(mots.hierarchicalKeywords);
    }
    return d;
}

std::string typeMimeDeSortie(ExportSettings::Format format) {
    switch (format) {
        case ExportSettings::Tiff: return "image/tiff";
        case ExportSettings::Png: return "image/png";
        case ExportSettings::WebP: return "image/webp";
        case ExportSettings::Avif: return "image/avif";
        case ExportSettings::DngLineaire:
        case ExportSettings::DngMosaique: return "image/x-adobe-dng";
        // Shares its branch with the default, so a value outside the enumeration is labelled as
        // JPEG.
        case ExportSettings::Jpeg:
        default: return "image/jpeg";
    }
}

QString incrusterMetadonneesDansFichier(const PhotoRecord& photo, const ExportSettings& reglages,
                                        const QString& chemin, int largeur, int hauteur, bool retoucheGenerative) {
    // Turning metadata off does not silence the generative mention: with metadata == 0 and a
    // generative retouch the call goes on, and the tree holds DigitalSourceType alone.
    if (reglages.metadata == 0 && !retoucheGenerative) return {};
    metadata::EmbedRequest d = demandeIncrustation(photo, reglages, chemin, largeur, hauteur);
    if (retoucheGenerative) d.digitalSourceType = kSourceGenerative;
    std::string erreur, avis;
    const bool fait = dorsaleMetadonneesPour(metadata::BackendKind::ImageIO)->embed(d, &erreur, &avis);
    QString avertissements = QString::fromStdString(avis);
    // The notice comes first and the error is added to it, so one returned text can carry both. An
    // empty text means there is nothing to tell the user.
    if (!fait) ajouterAvertissement(avertissements, QString::fromStdString(erreur));
    return avertissements;
}

// Works like incrusterMetadonneesDansFichier but on `octets`. `chemin` still goes into the
// request, where sourcePour checks its form, though no file is opened at that path here.
QString incrusterMetadonneesEnMemoire(const PhotoRecord& photo, const ExportSettings& reglages, const QString& chemin,
                                      int largeur, int hauteur, bool retoucheGenerative, std::string& octets) {
    if (reglages.metadata == 0 && !retoucheGenerative) return {};
    metadata::EmbedRequest d = demandeIncrustation(photo, reglages, chemin, largeur, hauteur);
    if (retoucheGenerative) d.digitalSourceType = kSourceGenerative;
    std::string erreur, avis;
    const bool fait = dorsaleImageIO().embedEnMemoire(d, octets, &erreur, &avis);
    QString avertissements = QString::fromStdString(avis);
    if (!fait) ajouterAvertissement(avertissements, QString::fromStdString(erreur));
    return avertissements;
}

QString blocMetadonneesTiff(const PhotoRecord& photo, const ExportSettings& reglages, const QString& chemin,
                            int largeur, int hauteur, bool retoucheGenerative, std::string& bloc) {
    // Cleared before the early return, so a block left from an earlier call cannot end up in this
    // file.
    bloc.clear();
    if (reglages.metadata == 0 && !retoucheGenerative) return {};
    metadata::EmbedRequest d = demandeIncrustation(photo, reglages, chemin, largeur, hauteur);
    if (retoucheGenerative) d.digitalSourceType = kSourceGenerative;
    std::string erreur, avis;
    const bool fait = dorsaleImageIO().blocTiff(d, bloc, &erreur, &avis);
    QString avertissements = QString::fromStdString(avis);
    if (!fait) ajouterAvertissement(avertissements, QString::fromStdString(erreur));
    return avertissements;
}

// The general reader goes first because it can keep a full packet; the raw decoder yields just a
// summary and is tried only when that fails on a raw file. Null means that neither gave anything.
std::shared_ptr<const metadata::OriginalMetadata> lireMetadonneesOriginal(const std::string& chemin) {
    if (auto lu = metadata::readOriginalMetadata(chemin, nullptr)) return lu;
    return RawDecoder::isRawFile(chemin) ? metadonneesRaw(chemin) : nullptr;
}

std::shared_ptr<const metadata::OriginalMetadata> metadonneesRaw(const std::string& chemin) {
    const auto brut = RawDecoder::readMetadata(chemin, nullptr);
    if (!brut) return nullptr;
    metadata::ExifInfo resume;
    resume.make = brut->make;
    resume.model = brut->model;
    resume.lens = brut->lens;
    resume.iso = brut->iso;
    resume.fNumber = brut->aperture;
    resume.exposureTime = brut->shutter;
    resume.focalLength = brut->focalLength;
    resume.dateTimeOriginal = brut->captureTime;
    return metadata::originalMetadataFromSummary(resume);
}

std::unique_ptr<metadata::MetadataTree> composerMetadonnees(const metadata::EmbedRequest& d,
                                                             const SourceOriginal* source, QString* message,
                                                             QString* avis) {
    if (avis) avis->clear();
    // The original's metadata first: waiting for the reading thread while
    // holding libexiv2 would stop it.
    MetaOriginal original;
    if (!d.noMetadata && source != nullptr) {
        bool anticipee = false;
        // `anticipee` tells a read that found nothing from no read at all. In the first case
        // `original` stays null and the file is not read a second time.
        original = resultatAnticipe(source->chemin, &anticipee);
        if (!anticipee) original = lireMetadonneesOriginal(source->chemin);
    }
    std::unique_ptr<metadata::MetadataTree> arbre;
    try {
        // A null original is no failure: the tree starts empty and still receives the request's
        // values. The call fails here only when metadata were read but could not be turned into a
        // tree.
        arbre = original ? metadata::treeFromOriginal(*original) : std::make_unique<metadata::MetadataTree>();
    } catch (const std::exception&) {
        arbre.reset();
    }
    if (!arbre) {
        if (message) *message = QStringLiteral("métadonnées de l'original illisibles");
        return nullptr;
    }
    if (avis && original && !original->xmpNotice.empty())
        *avis = QString::fromStdString(original->xmpNotice) + QLatin1Char('.');
    Exiv2::XmpData& x = arbre->xmp;
    if (!d.noMetadata) {
        if (d.stripGps) metadata::removeLocationTags(x);
        metadata::removeXmpProperty(x, metadata::xmpKeyFor("tiff:PhotometricInterpretation"));
        // The original's dc:format names the original, not this file.
        metadata::removeXmpProperty(x, metadata::xmpKeyFor("dc:format"));
        if (!d.format.empty()) metadata::setXmpText(x, "dc:format", d.format);
        metadata::setXmpLangAlt(x, "dc:title", d.title);
        metadata::setXmpLangAlt(x, "dc:description", d.description);
        metadata::setXmpLangAlt(x, "dc:rights", d.rights);
        // An empty creator skips the call, so the one inherited from the original remains.
        if (!d.creator.empty())
            metadata::setXmpArray(x, metadata::kXmpNamespaces[0].uri, "dc", "creator", "dc:creator", {d.creator}, true);
        // The indexes into kXmpNamespaces must match that table's order: the entry used has to be
        // the namespace of the property named beside it.
        ajouterAuSac(x, metadata::kXmpNamespaces[0], "subject", d.keywords);
        ajouterAuSac(x, metadata::kXmpNamespaces[2], "hierarchicalSubject", d.hierarchicalKeywords);
        // Both sizes must be known, or the original's values stay. Orientation 1 means no rotation
        // in Exif; an inherited value would have viewers turn the exported picture by it.
        if (d.width > 0 && d.height > 0) {
            metadata::setXmpText(x, "exif:PixelXDimension", std::to_string(d.width));
            metadata::setXmpText(x, "exif:PixelYDimension", std::to_string(d.height));
            metadata::setXmpText(x, "tiff:Orientation", "1");
        }
        // XMP stores resolution as a fraction, so 300 is written "300/1". Unit 2 is the inch in
        // TIFF.
        if (d.resolutionPpp > 0) {
            const std::string r = std::to_string(d.resolutionPpp) + "/1";
            metadata::setXmpText(x, "tiff:XResolution", r);
            metadata::setXmpText(x, "tiff:YResolution", r);
            metadata::setXmpText(x, "tiff:ResolutionUnit", "2");
        }
        // Exif uses 1 for sRGB and 65535 for an uncalibrated space, which covers the other
        // profiles.
        metadata::setXmpText(x, "exif:ColorSpace", d.sRgb ? "1" : "65535");
    }
    // Stands outside the noMetadata test so that the mention is written in that mode too. A
    // refusal here fails the whole composition, whereas the results of the other settings above
    // are not checked.
    if (!d.digitalSourceType.empty() &&
        !metadata::setXmpText(x, "Iptc4xmpExt:DigitalSourceType", d.digitalSourceType)) {
        if (message) *message = QStringLiteral("mention de retouche générative refusée");
        return nullptr;
    }
    return arbre;
}

// Calls composerMetadonnees directly, so dc:format is the one in the request. `message` gets the
// bare reason, without the sentence that noterEchecMetadonnees builds.
QByteArray paquetXmpAvif(const metadata::EmbedRequest& d, QString* message, QString* avis) {
    if (avis) avis->clear();
    std::optional<SourceOriginal> source;
    if (!d.noMetadata) {
        if (!metaCheminValide(d.originalPath) || !metaFichierLisible(d.originalPath)) {
            if (message) *message = QStringLiteral("original illisible");
            return {};
        }
        source = SourceOriginal{d.originalPath};
    }
    auto arbre = composerMetadonnees(d, source ? &*source : nullptr, message, avis);
    if (!arbre) return {};
    std::string erreur;
    const auto paquet = metadata::serialiseXmpPacket(arbre->xmp, &erreur);
    if (!paquet) {
        if (message) *message = QString::fromStdString(erreur);
        return {};
    }
    // This constructor copies the bytes, which it must, since `paquet` ends with the function.
    return QByteArray(paquet->data(), qsizetype(paquet->size()));
}

LectureAnticipeeMetadonnees::LectureAnticipeeMetadonnees(std::string cheminOriginal, bool active) {
    LectureEnCours& slot = lectureEnCours();
    // A second object created on a thread whose slot is taken returns before claiming it, so the
    // first one's read goes on undisturbed.
    if (!active || cheminOriginal.empty() || slot.active) return;
    // libexiv2 starts on this thread, before any reading thread exists.
    metadata::registerXmpNamespaces();
    slot.active = true;
    slot.chemin = cheminOriginal;
    slot.prise = false;
    slot.resultat.reset();
    // The task holds its own share of this pointer, so the place it writes to outlives any change
    // to the slot.
    slot.lu = std::make_shared<MetaOriginal>();
    slot.lecture = std::make_unique<engine::VoieSerie>();
    proprietaire_ = true;
    // Without a thread of its own the lane reads here, at once.
    slot.lecture->confier([lu = slot.lu, chemin = std::move(cheminOriginal)] {
        // A read that throws ends as a null result, which composerMetadonnees treats like an
        // original without metadata.
        try {
            *lu = lireMetadonneesOriginal(chemin);
        } catch (const std::exception&) {
            lu->reset();
        }
    });
}

// Has to run on the thread that built the object, because the slot is looked up per thread. An
// object that did not claim the slot leaves it alone.
LectureAnticipeeMetadonnees::~LectureAnticipeeMetadonnees() {
    if (!proprietaire_) return;
    LectureEnCours& slot = lectureEnCours();
    slot.lecture.reset();  // waits for the read
    // Clearing the slot sets `active` back to false, so the next object on this thread can start a
    // read for another original.
    slot = LectureEnCours();
}

}  // namespace detail

}  // namespace vantorel::exporter
