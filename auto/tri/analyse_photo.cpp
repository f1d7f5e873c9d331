/*
 * Turns one image into an AnalysePhoto in two stages that can run on different threads.
 * mesurerNettete reduces the image and scores its centre; mesurerVisages then runs the detector on
 * that same reduced image and appends one record per face, with eyes measured by mesurerOeil.
 * mesurerImage chains the two. The remaining functions derive a subject sharpness, a category or
 * display text from a finished record and keep no state between calls.
 */
#include "auto/tri/analyse_photo.h"

#include <QCoreApplication>
#include <QRectF>

#include <cmath>

#include "ai/face_regions.h"
#include "auto/imganalysis.h"

namespace vantorel::tri {

namespace {

// Points are stored three values apiece and only the first two enter the distance. An index
// outside the mesh gives 0, which mesurerOeil then sees as a degenerate length.
float distance(const ai::Visage& v, int a, int b) {
    if (a < 0 || b < 0 || a >= ai::kPointsMaillage || b >= ai::kPointsMaillage) return 0.0f;
    const float dx = v.points[size_t(3 * a)] - v.points[size_t(3 * b)];
    const float dy = v.points[size_t(3 * a + 1)] - v.points[size_t(3 * b + 1)];
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// A confident face whose sharpness stayed at its default -1 does not raise the result, so -1 also
// covers faces that could not be measured.
double netteteVisages(const AnalysePhoto& analyse) {
    double meilleure = -1.0;
    for (const MesureVisage& v : analyse.visages)
        if (v.score >= kScoreConfiant && v.nettete > meilleure) meilleure = v.nettete;
    return meilleure;
}

double AnalysePhoto::netteteSujet() const {
    // A face sharpness of exactly 0 is a real measure and still wins over the centre; only a
    // negative value falls back.
    const double visages = netteteVisages(*this);
    return visages >= 0.0 ? visages : netteteCentre;
}

Categorie categorieDe(const AnalysePhoto& analyse) {
    int n = 0;
    for (const MesureVisage& v : analyse.visages)
        if (v.score >= kScoreConfiant) ++n;
    return n == 0 ? Categorie::SansVisage : (n == 1 ? Categorie::Portrait : Categorie::Groupe);
}

const char* nomCategorie(Categorie categorie) {
    switch (categorie) {
    case Categorie::SansVisage: return "sans visage";
    case Categorie::Portrait: return "portrait";
    case Categorie::Groupe: return "groupe";
    }
    return "?";
}

bool motifQualifie(Motif motif, Categorie) { return motif == Motif::MoinsNet; }

const QString& espaceInsecable() {
    static const QString espace(QChar(0x00A0));
    return espace;
}

QString texteYeuxNonEvalues() {
    return QCoreApplication::translate("TriAssiste", "Yeux%1: non évalués (modèle de repères absent)")
        .arg(espaceInsecable());
}

MesureOeil mesurerOeil(const ai::Visage& visage, bool droit) {
    const std::vector<int>& contour =
        ai::indicesDeRegion(droit ? ai::RegionVisage::OeilDroit : ai::RegionVisage::OeilGauche);
    const std::vector<int>& iris = ai::indicesDeRegion(droit ? ai::RegionVisage::IrisDroit : ai::RegionVisage::IrisGauche);
    MesureOeil m;
    // An eye that cannot be measured keeps the default record, whose ferme is false, so it never
    // counts as closed.
    if (contour.size() < 16 || iris.size() < 5) return m;
    const float largeur = distance(visage, contour[0], contour[8]);
    // Written as a negated comparison so that a NaN width is refused too, before it is used as a
    // divisor.
    if (!(largeur > 0.001f)) return m;
    // Lower lid entries 3, 4, 5 face upper lid entries 13, 12, 11.
    const float ouverture = (distance(visage, contour[3], contour[13]) + distance(visage, contour[4], contour[12]) +
                             distance(visage, contour[5], contour[11])) /
                            3.0f;
    // Four radii from iris[0] summed and halved give the mean diameter: four radii of 5 give 10.
    const float diametre = (distance(visage, iris[0], iris[1]) + distance(visage, iris[0], iris[2]) +
                            distance(visage, iris[0], iris[3]) + distance(visage, iris[0], iris[4])) /
                           2.0f;
    m.ouverture = ouverture / largeur;
    // With no usable iris the ratio is 0, which passes the iris half of oeilFerme and leaves the
    // lid ratio to decide. Normally both count: width 30, opening 3 and iris 10 give 0.1 and 0.3,
    // a closed eye.
    m.iris = diametre > 0.001f ? ouverture / diametre : 0.0f;
    m.ferme = oeilFerme(m.ouverture, m.iris);
    return m;
}

QImage ramenerPourAnalyse(const QImage& image) {
    if (image.isNull()) return {};
    QImage r = image;
    // Smaller images are never enlarged, and a second pass over a reduced image changes nothing:
    // 4000x3000 becomes 1024x768 and then stays so.
    if (std::max(image.width(), image.height()) > 1024)
        r = image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return r.convertToFormat(QImage::Format_RGB888);
}

ai::PlanF32 planDepuisImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    ai::PlanF32 plan;
    if (rgb.isNull()) return plan;
    plan.width = rgb.width();
    plan.height = rgb.height();
    plan.channels = 3;
    plan.data.resize(size_t(plan.width) * size_t(plan.height) * 3);
    float* out = plan.data.data();
    for (int y = 0; y < rgb.height(); ++y) {
        // QImage pads its rows to four bytes while the plan is packed, so each row is fetched anew
        // rather than read as one block.
        const uchar* ligne = rgb.constScanLine(y);
        for (int i = 0; i < rgb.width() * 3; ++i) *out++ = float(ligne[i]) / 255.0f;
    }
    return plan;
}

AnalysePhoto mesurerNettete(const QImage& image, QImage* reduite) {
    AnalysePhoto a;
    const QImage r = ramenerPourAnalyse(image);
    if (r.isNull()) {
        a.erreur = QCoreApplication::translate("TriAssiste", "image vide");
        return a;
    }
    a.valide = true;
    a.largeur = r.width();
    a.hauteur = r.height();
    a.netteteCentre = imganalysis::laplacianVarianceCentrePonderee(r);
    if (reduite != nullptr) *reduite = r;
    return a;
}

void mesurerVisages(AnalysePhoto& a, const QImage& reduite, const DetectionVisages& detecteur) {
    std::vector<ai::Visage> visages;
    std::string erreur;
    // A detector failure leaves the record valid with its centre sharpness; only yeuxEvalues stays
    // false.
    if (!detecteur(planDepuisImage(reduite), &visages, &erreur)) {
        a.erreur = QString::fromStdString(erreur);
        return;
    }
    // Set even when no face is found, which tells "no face" apart from "not evaluated".
    a.yeuxEvalues = true;
    const double w = reduite.width(), h = reduite.height();
    for (const ai::Visage& v : visages) {
        MesureVisage m;
        // Pixel positions become fractions of the reduced image, so a left edge at 256 of 1024
        // gives 0.25. The image must not be empty, which mesurerImage ensures by testing valide
        // first.
        m.x = double(v.gauche) / w;
        m.y = double(v.haut) / h;
        m.w = double(v.droite - v.gauche) / w;
        m.h = double(v.bas - v.haut) / h;
        m.score = v.score;
        m.nettete = imganalysis::laplacianVarianceRegion(reduite, QRectF(m.x, m.y, m.w, m.h));
        m.droit = mesurerOeil(v, true);
        m.gauche = mesurerOeil(v, false);
        a.visages.push_back(m);
    }
}

AnalysePhoto mesurerImage(const QImage& image, const DetectionVisages* detecteur) {
    // A pointer to an empty std::function counts as no detector, since calling it would throw.
    const bool visages = detecteur != nullptr && *detecteur;
    QImage r;
    AnalysePhoto a = mesurerNettete(image, visages ? &r : nullptr);
    if (a.valide && visages) mesurerVisages(a, r, *detecteur);
    return a;
}

}  // namespace vantorel::tri
