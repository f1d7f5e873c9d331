/*
 * Turns a flat list of folders with photo counts into rows for a tree. The common root is found
 * first, then each path is cleaned of repeated slashes below it, and its count is added to the
 * root and to every level down to the folder itself. Sorting the level keys then gives the rows,
 * parents before children. The sums are keyed by views into the cleaned paths and the root, so
 * those strings must stay unchanged until the rows are built.
 */
#include "ui/library/arbre_dossiers.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringView>

#include <algorithm>

namespace vantorel {

// The search starts before the final "/": "/a/b/" gives "/a/". A key with a single component, such
// as "photos/", gives the empty key, which is that of an empty root.
QString cleParentDossier(const QString& cle) {
    const qsizetype derniere = cle.lastIndexOf(QLatin1Char('/'), cle.size() - 2);
    return derniere < 0 ? QString() : cle.left(derniere + 1);
}

ArbreDossiers construireArbreDossiers(const std::vector<std::pair<std::string, std::int64_t>>& dossiers,
                                      const std::vector<bool>& manquants) {
    ArbreDossiers arbre;
    if (dossiers.empty()) return arbre;
    std::vector<QString> chemins;
    chemins.reserve(dossiers.size());
    for (const auto& d : dossiers) {
        chemins.push_back(QString::fromStdString(d.first));
        arbre.total += d.second;
    }

    // Longest common prefix, character by character, cut after its last "/".
    QString commun = chemins.front();
    for (const QString& c : chemins) {
        qsizetype n = 0;
        const qsizetype fin = std::min(commun.size(), c.size());
        while (n < fin && commun[n] == c[n]) ++n;
        commun.truncate(n);
        if (commun.isEmpty()) break;
    }
    // The cut keeps whole components: "/p/2021/" and "/p/2023/" share "/p/202", which gives the
    // root "/p/". A single folder is its own root.
    const qsizetype barre = commun.lastIndexOf(QLatin1Char('/'));
    arbre.racine = barre < 0 ? QString() : commun.left(barre + 1);

    // Each level's key is a prefix of its folder's path once repeated "/" are
    // folded: the totals are summed over views into those paths (no copy per
    // level), and the distinct keys sorted once.
    struct SommesDossier {
        qint64 photos = 0;
        qint64 absentes = 0;
    };
    std::vector<QString> normalises;
    normalises.reserve(chemins.size());
    for (const QString& c : chemins) {
        QString n = arbre.racine;
        n.reserve(c.size() + 1);
        const QStringView reste = QStringView(c).mid(arbre.racine.size());
        for (qsizetype i = 0; i < reste.size(); ++i) {
            // Drops a "/" that follows another or the root itself: with root "/p/",
            // "/p//2021//05/" becomes "/p/2021/05/". Otherwise one folder could get two keys, or a
            // level with an empty name.
            if (reste[i] == QLatin1Char('/') && (n.isEmpty() || n.size() == arbre.racine.size() ||
                                                 n.back() == QLatin1Char('/')))
                continue;
            n.append(reste[i]);
        }
        if (n.size() > arbre.racine.size() && n.back() != QLatin1Char('/')) n.append(QLatin1Char('/'));
        normalises.push_back(std::move(n));
    }
    QHash<QStringView, SommesDossier> sommes;
    sommes.reserve(qsizetype(dossiers.size()) * 2);
    for (std::size_t i = 0; i < dossiers.size(); ++i) {
        const qint64 n = dossiers[i].second;
        // A folder beyond the end of `manquants` counts as present.
        const qint64 absentes = i < manquants.size() && manquants[i] ? n : 0;
        const QString& chemin = normalises[i];
        // The root is counted here and the loop below starts after its final "/", so it is not
        // counted twice. This reference must not be used after the next insertion, which may move
        // the table's entries.
        SommesDossier& r = sommes[QStringView(arbre.racine)];
        r.photos += n;
        r.absentes += absentes;
        for (qsizetype j = arbre.racine.size(); j < chemin.size(); ++j) {
            if (chemin[j] != QLatin1Char('/')) continue;
            // Ten photos in "/p/2021/05/" under root "/p/" add 10 to "/p/2021/" and 10 to
            // "/p/2021/05/".
            SommesDossier& s = sommes[QStringView(chemin).left(j + 1)];
            s.photos += n;
            s.absentes += absentes;
        }
    }
    std::vector<QStringView> cles;
    cles.reserve(std::size_t(sommes.size()));
    for (auto it = sommes.cbegin(); it != sommes.cend(); ++it) cles.push_back(it.key());
    // A prefix sorts before any longer key that starts with it, which puts parents first.
    std::sort(cles.begin(), cles.end(), [](QStringView a, QStringView b) { return a.compare(b) < 0; });

    arbre.noeuds.reserve(cles.size());
    for (const QStringView vue : cles) {
        const SommesDossier& somme = sommes.value(vue);
        NoeudDossier noeud;
        noeud.cle = vue.toString();
        noeud.photos = somme.photos;
        // 10 missing photos out of 12 leave the row unmarked, and a folder with no photos is not
        // marked either.
        noeud.introuvable = somme.absentes > 0 && somme.absentes == somme.photos;
        if (noeud.cle == arbre.racine) {
            noeud.racine = true;
            noeud.libelle = arbre.racine.isEmpty()
                                ? QCoreApplication::translate("vantorel::FoldersPanel", "(racine)")
                                : arbre.racine;
        } else {
            // "/p/2021/" gives "2021". Without another "/", lastIndexOf returns -1 and the whole
            // name is kept.
            const QStringView sansBarre = vue.left(vue.size() - 1);
            noeud.libelle = sansBarre.mid(sansBarre.lastIndexOf(QLatin1Char('/')) + 1).toString();
            noeud.cleParent = cleParentDossier(noeud.cle);
        }
        arbre.noeuds.push_back(std::move(noeud));
    }
    return arbre;
}

} // namespace vantorel
