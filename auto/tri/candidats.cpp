/*
 * Picks out the photos that are much less sharp than their series or whose detected faces all have
 * closed eyes, and words the reasons. Valid analyses are joined to their photos, grouped by minute
 * of capture, then each photo is compared with the median of its group, or of the whole selection
 * when the group is too small. Medians are computed on first use and shared by the series. The
 * groups point into entrees, which in turn points into the caller's vectors, so none of these may
 * change during the call.
 */
#include "auto/tri/candidats.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "metadata/formulation_comptes.h"

namespace vantorel::tri {

namespace {

struct Entree {
    const PhotoATrier* photo;
    const AnalysePhoto* analyse;
    QString minute;
    int groupe = -1;  // index of its minute group, -1 without a key
};

// Seconds are cut off, not rounded: 10:15:03 and 10:15:42 share a key, 10:15:59 and 10:16:00 do
// not. An empty or unparsable date gives an empty key, and the photo joins no group.
QString cleMinute(const QString& prisLe) {
    if (prisLe.isEmpty()) return {};
    const QDateTime t = QDateTime::fromString(prisLe, Qt::ISODate);
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm")) : QString();
}

// The median of one series and whether it compares faces.
struct Mediane {
    bool visages = false;
    int valeurs = 0;
    double valeur = 0;
};

Mediane medianeDe(const std::vector<const Entree*>& serie) {
    Mediane m;
    // Faces are compared only if every photo of the series has a measured confident one; a single
    // photo without it moves the whole series to centre sharpness, so the two kinds of measure
    // never mix.
    m.visages = std::all_of(serie.begin(), serie.end(), [](const Entree* e) { return netteteVisages(*e->analyse) >= 0.0; });
    std::vector<double> v;
    v.reserve(serie.size());
    for (const Entree* e : serie) {
        const double x = m.visages ? netteteVisages(*e->analyse) : e->analyse->netteteCentre;
        // Negative values mean "not measured" and are left out, so valeurs can be lower than the
        // size of the series.
        if (x >= 0.0) v.push_back(x);
    }
    std::sort(v.begin(), v.end());
    m.valeurs = int(v.size());
    // An even count takes the mean of the middle two: 10, 20, 30, 40 gives 25.
    if (!v.empty()) m.valeur = v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    return m;
}

}  // namespace

std::vector<Candidat> proposerCandidats(const std::vector<PhotoATrier>& photos,
                                        const std::vector<AnalysePhoto>& analyses,
                                        const std::set<PaireGardee>& gardees) {
    std::unordered_map<qint64, const AnalysePhoto*> parId;
    for (const AnalysePhoto& a : analyses)
        if (a.valide) parId[a.photoId] = &a;

    std::vector<Entree> entrees;
    entrees.reserve(photos.size());
    for (const PhotoATrier& p : photos) {
        const auto it = parId.find(p.id);
        if (it != parId.end()) entrees.push_back(Entree{&p, it->second, cleMinute(p.dateCapture)});
    }
    QHash<QString, int> indexGroupe;
    std::vector<std::vector<const Entree*>> groupes;
    for (Entree& e : entrees) {
        if (e.minute.isEmpty()) continue;
        const auto it = indexGroupe.constFind(e.minute);
        if (it == indexGroupe.constEnd()) {
            e.groupe = int(groupes.size());
            indexGroupe.insert(e.minute, e.groupe);
            groupes.emplace_back();
        } else {
            e.groupe = it.value();
        }
        // Stores an address inside entrees, which must not grow from here on.
        groupes[size_t(e.groupe)].push_back(&e);
    }
    std::vector<const Entree*> selection;
    selection.reserve(entrees.size());
    for (const Entree& e : entrees) selection.push_back(&e);

    // Each series' median once: index 0 the selection, g + 1 the minute group g.
    std::vector<std::optional<Mediane>> medianes(groupes.size() + 1);

    std::vector<Candidat> candidats;
    for (const Entree& e : entrees) {
        const AnalysePhoto& a = *e.analyse;
        // A photo already kept is not proposed but still counts in its series' median. The
        // fingerprint is part of the pair, so a file whose content changed can be proposed again.
        if (gardees.count(PaireGardee(a.photoId, a.empreinte)) != 0) continue;
        // Two photos of the same minute are too few for a group, and both are then compared with
        // the whole selection.
        const bool memeMinute = e.groupe >= 0 && groupes[size_t(e.groupe)].size() >= 3;
        const std::vector<const Entree*>& serie = memeMinute ? groupes[size_t(e.groupe)] : selection;
        Candidat c;
        c.memeMinute = memeMinute;
        c.tailleSerie = int32_t(serie.size());
        bool tresFlou = false;
        bool surVisages = false;
        if (serie.size() >= 2) {
            std::optional<Mediane>& m = medianes[memeMinute ? size_t(e.groupe) + 1 : 0];
            if (!m) m = medianeDe(serie);
            surVisages = m->visages;
            const double propre = surVisages ? netteteVisages(a) : a.netteteCentre;
            // The floor on the median keeps the division away from zero and from series with
            // almost no detail. With a median of 40, a sharpness of 12 gives 0.30, less sharp, and
            // 5 gives 0.125, very blurred as well.
            if (m->valeurs >= 2 && m->valeur >= 0.5 && propre >= 0.0) {
                c.rapportMediane = propre / m->valeur;
                c.moinsNet = c.rapportMediane < 0.35;
                tresFlou = c.rapportMediane < 0.15;
            }
        }
        bool yeuxSurs = false;
        if (a.yeuxEvalues) {
            int confiants = 0;
            bool tousFermes = true;
            yeuxSurs = true;
            for (const MesureVisage& v : a.visages) {
                if (v.score < kScoreConfiant) continue;
                ++confiants;
                // One open eye on one confident face is enough to clear the flag.
                tousFermes = tousFermes && v.droit.ferme && v.gauche.ferme;
                // Certainty asks for more than oeilFerme does: both ratios under half of its
                // limits, and a score of at least 0.9.
                yeuxSurs = yeuxSurs && v.score >= 0.9f && v.droit.ouverture < 0.09f && v.gauche.ouverture < 0.09f &&
                           v.droit.iris < 0.225f && v.gauche.iris < 0.225f;
            }
            // Both flags start true, so without this count a photo with no confident face would
            // pass for one with closed eyes.
            if (confiants > 0) {
                c.yeuxFermes = tousFermes;
                c.visagesYeuxFermes = tousFermes ? confiants : 0;
            }
            yeuxSurs = yeuxSurs && confiants > 0;
        }
        if (!c.moinsNet && !c.yeuxFermes) continue;

        c.photoId = a.photoId;
        c.empreinte = a.empreinte;
        c.categorie = categorieDe(a);
        QStringList lignes;
        if (c.moinsNet) {
            const QString quoi = surVisages ? QCoreApplication::translate("TriAssiste", "Visage")
                                            : QCoreApplication::translate("TriAssiste", "Centre de l'image");
            const QString ou = memeMinute ? QCoreApplication::translate("TriAssiste", "de la même minute")
                                          : QCoreApplication::translate("TriAssiste", "de la sélection");
            // The four-string arg() substitutes in a single pass, so a "%" sequence inside an
            // inserted text is not expanded again. This is why the count is turned into a string
            // first.
            lignes << QCoreApplication::translate("TriAssiste", "%1 moins net que sa série%2: %3 de la médiane (%4 photos %5)")
                          .arg(quoi, espaceInsecable(), textePourcentage(int(std::lround(c.rapportMediane * 100.0))),
                               QString::number(c.tailleSerie), ou);
        }
        if (c.yeuxFermes) {
            lignes << (c.visagesYeuxFermes == 1
                           ? QCoreApplication::translate("TriAssiste", "Yeux fermés%1: le visage détecté").arg(espaceInsecable())
                           : QCoreApplication::translate("TriAssiste", "Yeux fermés%1: les %2 visages détectés")
                                 .arg(espaceInsecable(), QString::number(c.visagesYeuxFermes)));
        }
        c.motif = lignes.join(QLatin1Char('\n'));
        // Tells the reader that the absence of a closed-eye line does not mean the eyes were found
        // open.
        if (!a.yeuxEvalues) c.noteYeux = texteYeuxNonEvalues();
        // Closed eyes alone never recommend a rejection, in line with motifQualifie.
        c.rejetRecommande = c.moinsNet;
        // Either reason can make the confidence strong, so a moderately blurred photo with surely
        // closed eyes gets 1. For closed eyes alone the wording below stays a hint, but the value
        // still counts in the sort.
        c.confianceForte = ((c.moinsNet && tresFlou) || (c.yeuxFermes && yeuxSurs)) ? 1 : 0;
        c.confiance = c.moinsNet ? (c.confianceForte != 0 ? QCoreApplication::translate("TriAssiste", "Confiance forte")
                                                          : QCoreApplication::translate("TriAssiste", "Confiance moyenne"))
                                 : QCoreApplication::translate("TriAssiste", "Indice, sans recommandation de rejet");
        candidats.push_back(std::move(c));
    }
    // Recommended rejections come first, strong ones ahead within each half. The sort is stable,
    // so ties keep the order of photos.
    std::stable_sort(candidats.begin(), candidats.end(), [](const Candidat& x, const Candidat& y) {
        if (x.rejetRecommande != y.rejetRecommande) return x.rejetRecommande;
        return x.confianceForte > y.confianceForte;
    });
    return candidats;
}

}  // namespace vantorel::tri
