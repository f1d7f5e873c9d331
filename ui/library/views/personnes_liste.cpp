/*
 * Reduces the people index to what a page displays, then prepares the face thumbnails it still
 * needs. composerListe picks the people, their representative face and their photos;
 * vignettesAFaire reads that result to group the absent thumbnails by file, so one decoded image
 * can serve several faces; vignetteVisage cuts each square from the decoded plane. The functions
 * share no state and pass everything by value or const reference.
 */
#include "ui/library/views/personnes_liste.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "ai/image_tools.h"

namespace vantorel::personnes {

namespace {

// A sampling position truncated toward zero and clamped to 0..dernier; NaN
// gives 0 (a position from a stored box may be anything).
int indiceBorne(float position, int dernier) {
    // The negated test also catches NaN, and both bounds are checked before the conversion because
    // turning an out-of-range float into an int is undefined.
    if (!(position >= 0.0f)) return 0;
    if (position >= float(dernier)) return dernier;
    return int(position);
}

// Rounds to the nearest byte, so 0.5 gives 128; NaN and negatives give 0, and values from 1 up
// give 255.
unsigned char octetCanal(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<unsigned char>(v * 255.0f + 0.5f);
}

}  // namespace

bool visageVisible(const people::Visage& visage, bool montrerIncertains) {
    return montrerIncertains || visage.qualite >= 0.7f;
}

ListePersonnes composerListe(const std::vector<people::Personne>& personnes,
                             const std::vector<people::Visage>& membres, bool montrerIncertains) {
    struct Cumul {
        bool confirmeesSeulement = false;
        const people::Visage* montre = nullptr;
        QSet<qint64> visibles;  // photos of its visible faces
        QSet<qint64> retenues;  // photos of the faces that count for its state
    };
    ListePersonnes liste;
    QHash<qint64, Cumul> cumuls;
    cumuls.reserve(qsizetype(personnes.size()));
    for (const people::Personne& p : personnes)
        cumuls[p.id].confirmeesSeulement = p.etat == people::kPersonneConfirmee;
    liste.personneDuVisage.reserve(qsizetype(membres.size()));
    for (const people::Visage& v : membres) {
        // Recorded before the lookup, so a face whose person is not in personnes still has its
        // entry here.
        liste.personneDuVisage.insert(v.id, v.personne);
        const auto c = cumuls.find(v.personne);
        if (c == cumuls.end()) continue;
        if (!c->confirmeesSeulement || v.confirmee > 0) c->retenues.insert(v.photoId);
        if (!visageVisible(v, montrerIncertains)) continue;
        c->visibles.insert(v.photoId);
        // The strict comparison keeps the first face among equals, hence the lowest id given the
        // ascending order of membres. The pointer refers into membres, which must not change
        // during the call.
        if (c->montre == nullptr || v.qualite > c->montre->qualite) c->montre = &v;
    }
    for (const people::Personne& p : personnes) {
        Cumul& c = cumuls[p.id];
        if (c.montre == nullptr) continue;
        liste.affichees.push_back(p);
        liste.representatifs.insert(p.id, c.montre->id);
        liste.visagesMontres.insert(c.montre->id, *c.montre);
        // The two sets meet by photo, not by face. For a confirmed person with a confirmed face of
        // quality 0.5 in photo 7 and an unconfirmed one of 0.9 in photo 8, uncertain faces hidden,
        // the sets are {7} and {8}: the person is listed with no photo. A second, visible face in
        // photo 7 would bring that photo back.
        liste.photos.insert(p.id, c.retenues.intersect(c.visibles));
    }
    std::stable_sort(liste.affichees.begin(), liste.affichees.end(),
                     [](const people::Personne& a, const people::Personne& b) {
                         const bool ca = a.etat == people::kPersonneConfirmee;
                         const bool cb = b.etat == people::kPersonneConfirmee;
                         if (ca != cb) return ca;
                         // std::string compares its bytes as unsigned chars.
                         if (const int n = a.nom.compare(b.nom); n != 0) return n < 0;
                         return a.nbVisages > b.nbVisages;
                     });
    return liste;
}

std::vector<FichierVignettes> vignettesAFaire(const ListePersonnes& liste, const QHash<qint64, std::string>& chemins,
                                              const QHash<qint64, QImage>& faites) {
    std::vector<FichierVignettes> fichiers;
    std::map<std::string, std::size_t> rangs;
    for (const people::Personne& p : liste.affichees) {
        const qint64 visage = liste.representatifs.value(p.id, 0);
        if (visage == 0 || faites.contains(visage)) continue;
        const auto v = liste.visagesMontres.constFind(visage);
        if (v == liste.visagesMontres.constEnd()) continue;
        const auto chemin = chemins.constFind(v->photo);
        if (chemin == chemins.constEnd()) continue;
        // emplace leaves an existing path's rank alone, so paths A, B, A give ranks 0, 1, 0. Ranks
        // stay valid when push_back moves the elements, which pointers would not.
        const auto [rang, nouveau] = rangs.emplace(*chemin, fichiers.size());
        if (nouveau) fichiers.push_back({*chemin, {}});
        fichiers[rang->second].visages.push_back({visage, v->x0, v->y0, v->x1, v->y1});
    }
    return fichiers;
}

QImage vignetteVisage(const ai::PlanF32& plan, float x0, float y0, float x1, float y1) {
    const int W = plan.width, H = plan.height;
    // The raw reads below rely on this exact size; the product is computed in size_t so that large
    // dimensions do not overflow an int.
    if (W < 1 || H < 1 || plan.channels != 3 || plan.data.size() != std::size_t(W) * std::size_t(H) * 3) return {};
    // On a 1000 x 600 plane, a box from 0.4 to 0.5 across and 0.2 to 0.5 down is 100 x 180 pixels:
    // the side is 234 and the corner (333, 93).
    const float s = std::max((x1 - x0) * float(W), (y1 - y0) * float(H)) * 1.3f;
    // Also refuses NaN and a box inverted on both axes, whose side is negative.
    if (!(s >= 2.0f) || !std::isfinite(s)) return {};
    const float gauche = (x0 + x1) * 0.5f * float(W) - s * 0.5f;
    const float haut = (y0 + y1) * 0.5f * float(H) - s * 0.5f;
    // A finite side does not guarantee a finite centre: adding two huge equal coordinates can
    // overflow.
    if (!std::isfinite(gauche) || !std::isfinite(haut)) return {};
    // The columns are the same for every row, so they are computed once.
    int colonnes[kCoteVignette];
    for (int j = 0; j < kCoteVignette; ++j)
        colonnes[j] = indiceBorne(gauche + s * (float(j) + 0.5f) * (1.0f / kCoteVignette), W - 1);
    QImage image(kCoteVignette, kCoteVignette, QImage::Format_RGB888);
    for (int i = 0; i < kCoteVignette; ++i) {
        // Adding 0.5 samples the middle of each thumbnail cell: with a side of 128, at offsets 1,
        // 3, 5 and so on.
        const int rang = indiceBorne(haut + s * (float(i) + 0.5f) * (1.0f / kCoteVignette), H - 1);
        const float* source = plan.data.data() + std::size_t(rang) * std::size_t(W) * 3;
        uchar* ligne = image.scanLine(i);
        for (int j = 0; j < kCoteVignette; ++j)
            for (int k = 0; k < 3; ++k) ligne[3 * j + k] = octetCanal(source[std::size_t(colonnes[j]) * 3 + k]);
    }
    return image;
}

}  // namespace vantorel::personnes
