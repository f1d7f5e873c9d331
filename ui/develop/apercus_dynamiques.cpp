/*
 * Runs a batch of preview builds and words its outcome. The build function wraps a store; the
 * worker loop calls it item by item, sorts each outcome into a shared counter or the failure list,
 * then raises the finished mark. Counters are atomic and the list is locked, so another thread can
 * read the progress meanwhile. A cancel takes effect between items: a build under way is finished
 * first.
 */
#include "ui/develop/apercus_dynamiques.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>
#include <string>

#include "engine/proxy/proxy_store.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel::apercus {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

}  // namespace

Construction constructionParMagasin(std::shared_ptr<proxy::MagasinProxys> magasin) {
    // The closure owns a share of the store, which therefore lives at least as long as the
    // closure.
    return [magasin = std::move(magasin)](const Article& a, QString* erreur, bool* construit) {
        if (!magasin) {
            *erreur = tr("aucun magasin d'aperçus");
            return false;
        }
        std::string texte;
        proxy::MesureConstruction mesure;
        const bool ok = magasin->construire(a.photoId, a.chemin.toStdString(), a.versionRendu, &texte, &mesure,
                                            kGrandCote);
        *construit = ok && mesure.construit;
        if (!ok) *erreur = QString::fromStdString(texte);
        return ok;
    };
}

void executer(const std::vector<Article>& articles, Progression& progression, const std::atomic<bool>& annule,
              const Construction& construire) {
    for (const Article& a : articles) {
        if (annule.load()) break;
        QString erreur;
        bool construit = false;
        bool ok = false;
        // Caught per item, so that one throwing build becomes a failure line and the remaining
        // items still run.
        try {
            ok = construire(a, &erreur, &construit);
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        } catch (...) {
            erreur = tr("erreur inattendue");
        }
        if (ok) {
            (construit ? progression.construits : progression.aJour).fetch_add(1);
        } else {
            std::lock_guard lock(progression.verrou);
            progression.echecs << QFileInfo(a.chemin).fileName() + theme::kNbsp + QStringLiteral(": ") + erreur;
        }
        // Counted last: a reader that sees this item as processed finds its outcome already
        // recorded.
        progression.traites.fetch_add(1);
    }
    progression.fini.store(true);
}

QString texteBilan(int construits, int aJour, const QStringList& echecs, bool annule) {
    // With 3, 2, no failure and no cancel, the counts read 3 built and 2 up to date, closed by the
    // full stop.
    QString t = compteEtNom(construits, tr("aperçu")) + QLatin1Char(' ') + accorderAdjectif(construits, tr("construit")) +
                QStringLiteral(", ") + QString::number(aJour) + tr(" déjà à jour");
    if (!echecs.isEmpty())
        t += QStringLiteral(", ") + compteEtNom(int(echecs.size()), tr("échec")) + QStringLiteral(" (") + echecs.first() +
             QLatin1Char(')');
    if (annule) t += tr(", construction arrêtée");
    return t + QLatin1Char('.');
}

}  // namespace vantorel::apercus
