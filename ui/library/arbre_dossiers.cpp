#include "ui/library/arbre_dossiers.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>

namespace vantorel {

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
    const qsizetype barre = commun.lastIndexOf(QLatin1Char('/'));
    arbre.racine = barre < 0 ? QString() : commun.left(barre + 1);

    QMap<QString, qint64> totaux;
    QMap<QString, qint64> absents;
    for (std::size_t i = 0; i < dossiers.size(); ++i) {
        const qint64 n = dossiers[i].second;
        const bool manque = i < manquants.size() && manquants[i];
        QString cle = arbre.racine;
        totaux[cle] += n;
        if (manque) absents[cle] += n;
        const QString reste = chemins[i].mid(arbre.racine.size());
        for (const QString& partie : reste.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            cle += partie + QLatin1Char('/');
            totaux[cle] += n;
            if (manque) absents[cle] += n;
        }
    }

    arbre.noeuds.reserve(std::size_t(totaux.size()));
    for (auto it = totaux.constBegin(); it != totaux.constEnd(); ++it) {
        NoeudDossier noeud;
        noeud.cle = it.key();
        noeud.photos = it.value();
        const qint64 manque = absents.value(it.key(), 0);
        noeud.introuvable = manque > 0 && manque == it.value();
        if (it.key() == arbre.racine) {
            noeud.racine = true;
            noeud.libelle = arbre.racine.isEmpty()
                                ? QCoreApplication::translate("vantorel::FoldersPanel", "(racine)")
                                : arbre.racine;
        } else {
            const QString sansBarre = it.key().left(it.key().size() - 1);
            noeud.libelle = sansBarre.mid(sansBarre.lastIndexOf(QLatin1Char('/')) + 1);
            noeud.cleParent = cleParentDossier(it.key());
        }
        arbre.noeuds.push_back(std::move(noeud));
    }
    return arbre;
}

} // namespace vantorel
