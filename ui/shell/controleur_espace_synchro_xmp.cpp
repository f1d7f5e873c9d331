// XMP sidecar writing in the background, and the order of every task that
// writes sidecars: two tasks that share a sidecar never run at once, the
// later one waits for the earlier (a task waits behind any earlier one that
// still waits on one of its sidecars, so that they end in request order).
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_synchro.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "metadata/sidecar.h"
#include "metadata/xmp_sync.h"
#include "ui/shell/widgets/theme.h"

#include <QException>
#include <QMessageBox>
#include <QSet>

namespace vantorel {

namespace {

// Lines beyond these are left out of the error box.
constexpr int kLignesErreurXmp = 10;

// The reason of a job's exception; one thrown inside a pool task arrives
// wrapped, with the original inside.
QString raisonEchec(const std::exception& e) {
    if (const auto* enveloppe = dynamic_cast<const QUnhandledException*>(&e); enveloppe && enveloppe->exception()) {
        try {
            std::rethrow_exception(enveloppe->exception());
        } catch (const std::exception& origine) {
            return raisonEchec(origine);
        } catch (...) {
            return MainWindow::tr("erreur inattendue");
        }
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return MainWindow::tr("mémoire insuffisante");
    const QString texte = QString::fromLocal8Bit(e.what()).trimmed();
    return texte.isEmpty() ? MainWindow::tr("erreur inattendue") : texte;
}

} // namespace

void ControleurEspaceSynchro::signalerEchecTache(const QString& tache, const std::exception& e) {
    const QString raison = raisonEchec(e);
    d->etat->updateStatus(tr("%1%2: échec (%3)").arg(tache, theme::kNbsp, raison), Important);
    // The reason is shown as it is, never as markup.
    QMessageBox boite(QMessageBox::Warning, tache, tr("La tâche a échoué%1: %2").arg(theme::kNbsp, raison), QMessageBox::Ok,
                      fenetre_);
    boite.setTextFormat(Qt::PlainText);
    boite.exec();
}

void ControleurEspaceSynchro::writeXmpSidecarsForSelection() {
    if (!d->catalog) return;
    const QList<PhotoRecord> photos = d->bibliotheque->selectedRecords();
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Sidecars XMP%1: aucune photo sélectionnée").arg(theme::kNbsp));
        return;
    }
    writeXmpSidecarsFor(photos);
}

void ControleurEspaceSynchro::writeXmpSidecarsFor(const QList<PhotoRecord>& photos) {
    if (!d->catalog || photos.isEmpty()) return;
    d->etat->updateStatus(tr("Écriture de %1 XMP…").arg(compteEtNom(int(photos.size()), tr("sidecar"))));
    QStringList sidecars;
    sidecars.reserve(photos.size());
    for (const PhotoRecord& p : photos) sidecars << QString::fromStdString(metadata::sidecarPathFor(p.file_path.str()));
    // The job writes into the catalogue's photos it started with, whatever
    // the window holds by then.
    std::shared_ptr<Catalog> tenu = d->catalog;
    auto jeton = d->tachesFenetre.ouvrir(tr("Écriture des sidecars XMP"));
    lancerTacheSidecars(sidecars, [this, tenu, photos, jeton](std::function<void()> fin) {
        d->travaux(taches::Pool::Ecritures).lancerAvecEchec(
            [tenu, photos](const CancelToken&) { return XmpSync::writeSidecars(*tenu, photos); },
            [this, fin, jeton](const XmpSync::WriteReport& bilan) {
            fin();
            d->etat->updateStatus(tr("Sidecars XMP%1: %2 %3, %4 %5")
                             .arg(theme::kNbsp)
                             .arg(bilan.written)
                             .arg(accorderAdjectif(bilan.written, tr("écrit")))
                             .arg(bilan.unchanged)
                             .arg(accorderAdjectif(bilan.unchanged, tr("inchangé"))));
            if (bilan.errors.isEmpty()) return;
            // File names are shown as they are, never as markup.
            QMessageBox boite(QMessageBox::Warning, tr("Erreurs d'écriture XMP"),
                              bilan.errors.mid(0, kLignesErreurXmp).join(QLatin1Char('\n')), QMessageBox::Ok, fenetre_);
            boite.setTextFormat(Qt::PlainText);
            boite.exec();
            },
            [this, fin, jeton](const std::exception& e) {
                fin();
                signalerEchecTache(tr("Écriture des sidecars XMP"), e);
            });
    });
}

void ControleurEspaceSynchro::lancerTacheSidecars(const QStringList& sidecars,
                                     std::function<void(std::function<void()>)> demarrer) {
    const QSet<QString> uniques(sidecars.cbegin(), sidecars.cend());
    d->sorties->tachesSidecarsEnAttente.push_back({QStringList(uniques.cbegin(), uniques.cend()), std::move(demarrer)});
    demarrerTachesSidecarsPretes();
}

void ControleurEspaceSynchro::demarrerTachesSidecarsPretes() {
    std::vector<ControleurSorties::TacheSidecars> pretes;
    QSet<QString> retenus;  // sidecars of earlier tasks that still wait
    for (auto it = d->sorties->tachesSidecarsEnAttente.begin(); it != d->sorties->tachesSidecarsEnAttente.end();) {
        bool libre = true;
        for (const QString& s : it->sidecars)
            if (d->sorties->sidecarsOccupes.contains(s) || retenus.contains(s)) {
                libre = false;
                break;
            }
        if (!libre) {
            for (const QString& s : it->sidecars) retenus.insert(s);
            ++it;
            continue;
        }
        for (const QString& s : it->sidecars) ++d->sorties->sidecarsOccupes[s];
        pretes.push_back(std::move(*it));
        it = d->sorties->tachesSidecarsEnAttente.erase(it);
    }
    for (ControleurSorties::TacheSidecars& t : pretes)
        t.demarrer([this, tenus = t.sidecars] {
            for (const QString& s : tenus)
                if (--d->sorties->sidecarsOccupes[s] <= 0) d->sorties->sidecarsOccupes.remove(s);
            demarrerTachesSidecarsPretes();
        });
}

} // namespace vantorel
