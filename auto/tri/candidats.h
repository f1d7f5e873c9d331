#pragma once
// Reject candidates from the analyses of a set of photos: clearly less sharp
// than their series (the photos of the same capture minute, or the whole
// selection), or every confident face with both eyes closed. Kept photos are
// never proposed. Pure and re-entrant.

#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "auto/tri/analyse_photo.h"
#include "auto/tri/magasin_tri.h"

namespace vantorel::tri {

struct Candidat {
    qint64 photoId = 0;
    std::string empreinte;
    bool moinsNet = false;
    bool yeuxFermes = false;
    Categorie categorie = Categorie::SansVisage;
    int32_t confianceForte = 0;
    bool rejetRecommande = false;
    double rapportMediane = 0;
    int32_t tailleSerie = 0;
    bool memeMinute = false;
    int32_t visagesYeuxFermes = 0;
    QString motif;
    QString confiance;
    QString noteYeux;
};

// Recommended rejections first, then strong confidence, then input order.
std::vector<Candidat> proposerCandidats(const std::vector<PhotoATrier>& photos,
                                        const std::vector<AnalysePhoto>& analyses,
                                        const std::set<PaireGardee>& gardees);

}  // namespace vantorel::tri
