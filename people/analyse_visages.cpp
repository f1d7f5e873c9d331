/*
 * Finds the faces of a photo file and describes each by a box, five points, a quality and an
 * identity vector. chargerImagePourVisages decodes the file, or the embedded preview of a raw
 * file, into an upright RGB plane of bounded size; analyserImage runs the detector on that plane
 * and the encoder on each face found. analyser joins the two steps, and fonction wraps analyser as
 * a callable. Boxes and points leave as fractions of the plane's size, so they do not depend on
 * the scale used for the analysis.
 */
#include "people/analyse_visages.h"

#include <algorithm>
#include <mutex>

#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include "ai/face_models.h"
#include "ai/identite.h"
#include "ai/reserve_modeles.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/file_access.h"

namespace vantorel::people {

namespace {

// 2 GiB, the size limit handed over when an image file is opened.
constexpr std::uint64_t kOctetsMaxImage = std::uint64_t(2) << 30;
// 268,435,456 pixels, for example 16384 x 16384, which is still accepted because the test is a
// strict "greater than".
constexpr qint64 kPixelsMaxImage = qint64(1) << 28;
// Qt counts this limit in MiB, so one decoded image may take up to 1 GiB.
constexpr int kLimiteAllocationMio = 1024;

void analyseEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
}

// Qt's reader limit is process-wide: set once.
void poserLimiteAllocation() {
    static std::once_flag une;
    std::call_once(une, [] { QImageReader::setAllocationLimit(kLimiteAllocationMio); });
}

// Reads with the orientation applied and the size bounded; the reader scales
// while decoding where it can (JPEG's DCT scaling). *transformee: the file
// recorded an orientation of its own.
QImage lireBorne(QImageReader& lecteur, bool* transformee) {
    lecteur.setAutoTransform(true);
    // The size comes from the header, before any pixels are decoded, so an oversized image is
    // refused without the cost of decoding it. It is the size before rotation; as the target box
    // is square, a quarter turn still fits.
    const QSize taille = lecteur.size();
    // Some formats give no size in advance. The image is then read at full size and
    // chargerImagePourVisages scales it down.
    if (taille.isValid()) {
        if (qint64(taille.width()) * qint64(taille.height()) > kPixelsMaxImage) return {};
        if (std::max(taille.width(), taille.height()) > kCoteMaxAnalyse)
            lecteur.setScaledSize(taille.scaled(kCoteMaxAnalyse, kCoteMaxAnalyse, Qt::KeepAspectRatio));
    }
    QImage image = lecteur.read();
    *transformee = lecteur.transformation() != QImageIOHandler::TransformationNone;
    return image;
}

// *absent is only ever set to true here, so the caller must initialise it. It tells a missing
// preview, whose message is already written, from one that fails to decode and returns a null
// image.
QImage lireApercuRaw(const std::string& chemin, std::string* erreur, bool* absent) {
    int orientation = 1;
    const auto octets = RawDecoder::extractEmbeddedJpeg(chemin, nullptr, &orientation);
    if (!octets) {
        *absent = true;
        analyseEchec(erreur, "aperçu intégré absent : " + chemin);
        return {};
    }
    // fromRawData does not copy: octets must stay alive until the image has been read.
    QByteArray donnees = QByteArray::fromRawData(reinterpret_cast<const char*>(octets->data()),
                                                 qsizetype(octets->size()));
    QBuffer tampon(&donnees);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon, "jpg");
    bool transformee = false;
    QImage image = lireBorne(lecteur, &transformee);
    // An orientation recorded in the preview has already been applied by the reader; turning again
    // would rotate the image twice.
    if (image.isNull() || transformee) return image;
    // The preview records no orientation: the camera's turns it.
    const int angle = orientation == 3 ? 180 : orientation == 6 ? 90 : orientation == 8 ? -90 : 0;
    return angle == 0 ? image : image.transformed(QTransform().rotate(angle));
}

QImage lireFichierImage(const std::string& chemin) {
    auto fichier = engine::ouvrirFichierRegulier(chemin, kOctetsMaxImage);
    if (!fichier.ouvert()) return {};
    QFile f;
    // From here the descriptor belongs to this function. AutoCloseHandle passes it to the QFile if
    // open succeeds; if not, it has to be closed by hand.
    const int fd = fichier.liberer();
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // Declared after f, the reader is destroyed before the file it reads from.
    QImageReader lecteur(&f);
    bool transformee = false;
    return lireBorne(lecteur, &transformee);
}

}  // namespace

// Fills the plane with interleaved RGB floats from 0 to 1, row after row without padding. The
// plane is written only after every check has passed, so a failure leaves it as it was.
bool chargerImagePourVisages(const std::string& chemin, ai::PlanF32* plan, std::string* erreur) {
    poserLimiteAllocation();
    QImage image;
    if (RawDecoder::isRawFile(chemin)) {
        bool absent = false;
        image = lireApercuRaw(chemin, erreur, &absent);
        // Returns before the null test below, which would replace the message about the missing
        // preview with the general one.
        if (absent) return false;
    } else {
        image = lireFichierImage(chemin);
    }
    if (image.isNull()) {
        analyseEchec(erreur, "image illisible : " + chemin);
        return false;
    }
    if (std::max(image.width(), image.height()) > kCoteMaxAnalyse)
        image = image.scaled(kCoteMaxAnalyse, kCoteMaxAnalyse, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // RGB888 gives three bytes per pixel in the order the plane needs, whatever the source format
    // was.
    image = image.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) {
        analyseEchec(erreur, "image illisible : " + chemin);
        return false;
    }
    // The 256 possible quotients are computed once and looked up per byte: 0 gives 0, 51 gives 0.2
    // and 255 gives 1.
    float parOctet[256];
    for (int i = 0; i < 256; ++i) parOctet[i] = float(i) / 255.0f;
    const int w = image.width();
    const int h = image.height();
    plan->width = w;
    plan->height = h;
    plan->channels = 3;
    plan->data.resize(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        // Qt pads each row to a multiple of 4 bytes: a width of 5 takes 16 bytes for 15 of pixels.
        // Rows are therefore copied one by one rather than as one block.
        const uchar* ligne = image.constScanLine(y);
        float* sortie = plan->data.data() + std::size_t(y) * std::size_t(w) * 3;
        for (int i = 0; i < 3 * w; ++i) sortie[i] = parOctet[ligne[i]];
    }
    return true;
}

AnalyseurPhoto::AnalyseurPhoto(std::shared_ptr<ai::DetecteurVisage> detecteur,
                               std::shared_ptr<ai::EncodeurIdentite> encodeur)
    : detecteur_(std::move(detecteur)), encodeur_(std::move(encodeur)) {}

AnalyseurPhoto::~AnalyseurPhoto() = default;

// Both models come from the shared reserve. The encoder is requested only once the detector is
// there, and null is returned if either is missing.
std::unique_ptr<AnalyseurPhoto> AnalyseurPhoto::creer(const ai::ModelStore& magasin, std::string* erreur) {
    auto detecteur = ai::ReserveModeles::instance()->detecteurVisage(magasin, erreur, nullptr);
    if (!detecteur) return nullptr;
    auto encodeur = ai::ReserveModeles::instance()->identite(magasin, erreur, nullptr);
    if (!encodeur) return nullptr;
    return std::unique_ptr<AnalyseurPhoto>(new AnalyseurPhoto(std::move(detecteur), std::move(encodeur)));
}

// All or nothing: one face that cannot be encoded empties the list and fails the call. An image
// without faces succeeds with an empty list.
bool AnalyseurPhoto::analyserImage(const ai::PlanF32& plan, std::vector<VisageAnalyse>* visages,
                                   std::string* erreur) {
    visages->clear();
    std::vector<ai::Visage> trouves;
    if (!detecteur_->detecter(plan, &trouves, erreur, maxVisages)) return false;
    const float w = float(plan.width);
    const float h = float(plan.height);
    for (const ai::Visage& f : trouves) {
        const std::array<float, 10> points = ai::cinqPointsDuVisage(f);
        VisageAnalyse a;
        // The weaker score decides: 0.9 and 0.6 give a quality of 0.6.
        a.qualite = std::min(f.score, f.scoreMaillage);
        // The encoder gets the points in pixels of the plane, so this call uses them before the
        // division below.
        if (!encodeur_->encoder(plan, points, &a.vecteur, erreur)) {
            visages->clear();
            return false;
        }
        // On a plane 2000 pixels wide, a left edge at 500 becomes 0.25.
        a.x0 = f.gauche / w;
        a.y0 = f.haut / h;
        a.x1 = f.droite / w;
        a.y1 = f.bas / h;
        // The array holds x at even and y at odd indices, divided by the width and the height
        // respectively.
        for (int k = 0; k < 5; ++k) {
            a.points[2 * k] = points[2 * k] / w;
            a.points[2 * k + 1] = points[2 * k + 1] / h;
        }
        visages->push_back(std::move(a));
    }
    return true;
}

bool AnalyseurPhoto::analyser(const std::string& chemin, std::vector<VisageAnalyse>* visages, std::string* erreur) {
    ai::PlanF32 plan;
    if (!chargerImagePourVisages(chemin, &plan, erreur)) return false;
    return analyserImage(plan, visages, erreur);
}

// The callable captures this and shares no ownership, so the analyser must outlive every copy of
// it.
FonctionAnalyse AnalyseurPhoto::fonction() {
    return [this](const std::string& chemin, std::vector<VisageAnalyse>* visages, std::string* erreur) {
        return analyser(chemin, visages, erreur);
    };
}

}  // namespace vantorel::people
