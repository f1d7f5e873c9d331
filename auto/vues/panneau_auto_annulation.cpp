// Undo of the Auto panel's last pass of its current mode: a batch pass's
// settings put back where the photo still holds what the pass wrote, or a
// culling pass's flags in one conditional transaction. What the user changed
// since is left as it is and counted.
#include "auto/vues/panneau_auto.h"

#include <QCoreApplication>
#include <QTreeWidget>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/magasin_culling.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

bool PanneauAuto::annulerDernierPassage() {
    finirLectureParcours();
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (passeEnCours || c == nullptr || c->refuseIfReadOnly()) return false;
    int restaurees = 0, echouees = 0, laissees = 0;
    QList<qint64> rendues;
    bool memoireEnregistree = true;
    // The last earlier pass becomes the current writes.
    auto remonter = [this] {
        const PassagePrecedent p = passages.takeLast();
        modeDernierPassage = Mode(p.mode);
        ecritures = p.ecritures;
    };

    if (mode == Editing || mode == Retouching) {
        const int i = dernierLotDuMode(mode);
        if (i < 0) return false;
        const bool courant = i == passages.size();
        const QList<EcritureAuto> cible = courant ? ecritures : passages[i].ecritures;
        std::vector<std::int64_t> demandes;
        demandes.reserve(std::size_t(cible.size()));
        for (const EcritureAuto& w : cible) demandes.push_back(w.id);
        QHash<qint64, std::string> actuels;
        for (const PhotoRecord& r : c->photosByIds(demandes)) actuels.insert(r.id, r.develop_params.str());
        // One conditional write per photo, all in one transaction.
        std::vector<Catalog::DevelopHistoryWrite> ecrits;
        std::vector<const EcritureAuto*> sources;
        for (const EcritureAuto& w : cible) {
            const auto it = actuels.constFind(w.id);
            if (it == actuels.cend()) {
                ++laissees;
                continue;
            }
            const bool intact =
                w.ecrit.toStdString() == *it || jsonCanonique(QString::fromStdString(*it)) == jsonCanonique(w.ecrit);
            if (!intact) {
                ++laissees;
                continue;
            }
            ecrits.push_back({w.id, w.avant.toStdString(), *it});
            sources.push_back(&w);
        }
        const std::string libelle =
            (mode == Editing ? tr("Annulation du recadrage") : tr("Annulation du rendu")).toStdString();
        std::vector<catalog_records::DevelopWriteOutcome> issues;
        if (!ecrits.empty()) issues = c->setDevelopParamsWithHistoryBatch(ecrits, libelle, -1);
        QList<EcritureAuto> restantes;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            if (k < issues.size() && issues[k] == catalog_records::DevelopWriteOutcome::Written) {
                rendues.append(sources[k]->id);
                ++restaurees;
            } else {
                restantes.append(*sources[k]);
                ++echouees;
            }
        }
        if (courant)
            ecritures = restantes;
        else
            passages[i].ecritures = restantes;
        if (restantes.isEmpty()) {
            if (!courant) {
                passages.removeAt(i);
            } else if (!passages.isEmpty()) {
                remonter();
            } else {
                dernierPassageValide = false;
            }
        }
    } else {
        const QString cheminMemoire =
            autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(c->catalogPath()));
        autotri::MagasinCulling memoire;
        memoire.charger(cheminMemoire);
        if (memoire.dernierPassage.isEmpty()) return false;
        std::vector<std::int64_t> demandes;
        for (const autotri::MagasinCulling::Entree& e : std::as_const(memoire.dernierPassage)) demandes.push_back(e.id);
        QHash<qint64, int> drapeaux;
        for (const PhotoRecord& r : c->photosByIds(demandes)) drapeaux.insert(r.id, r.flag);
        std::vector<Catalog::FlagChange> changements;
        QList<autotri::MagasinCulling::Entree> manuelles;
        for (const autotri::MagasinCulling::Entree& e : std::as_const(memoire.dernierPassage)) {
            const auto it = drapeaux.constFind(e.id);
            if (it != drapeaux.cend() && *it == e.pose) {
                changements.push_back({e.id, e.pose, e.avant});
                continue;
            }
            autotri::MagasinCulling::Entree m = e;
            m.raison.clear();
            manuelles.append(m);
            ++laissees;
        }
        if (!changements.empty() && c->setFlagsIfUnchanged(changements)) {
            for (const Catalog::FlagChange& f : changements) rendues.append(f.photoId);
            restaurees = int(changements.size());
            memoire.oublierDernierPassage();
            revueActive = false;
            aVerifier.clear();
            if (arbreRaisons != nullptr) arbreRaisons->clear();
            groupesRafales.clear();
            drapeauxPoses.clear();
            if (!dernierPassageValide && !passages.isEmpty()) {
                remonter();
                dernierPassageValide = true;
            }
        } else {
            echouees = int(changements.size());
        }
        memoire.poserChoixManuels(manuelles);
        memoireEnregistree = memoire.enregistrer();
        oublierLectures();
        emit albumRejeteesActualise();
        if (contexte.rejetsActualises)
            contexte.rejetsActualises(QList<qint64>(memoire.raisons.keyBegin(), memoire.raisons.keyEnd()));
    }

    QString texte = (echouees != 0 ? tr("Annulation incomplète%1: %2 %3") : tr("Dernier passage annulé%1: %2 %3"))
                        .arg(theme::kNbsp, compteEtNom(restaurees, tr("photo")), accorderAdjectif(restaurees, tr("rendue")));
    if (echouees != 0) texte += tr(", %1 non restaurées, vous pouvez réessayer").arg(echouees);
    if (laissees != 0) texte += tr(", %1 modifiée%2 depuis, laissée%2").arg(laissees).arg(pluriel(laissees));
    texte += QLatin1Char('.');
    if (!memoireEnregistree)
        texte += QLatin1Char('\n') + tr("Le suivi Auto n’a pas pu être enregistré. Gardez ce catalogue ouvert pour "
                                        "conserver son annulation.");
    libellePassage = texte;
    if (contexte.photosModifiees && !rendues.isEmpty()) contexte.photosModifiees(rendues);

    if (mode == modePassage) {
        const QSet<qint64> parties(rendues.cbegin(), rendues.cend());
        for (QList<qint64>* liste : {&modifiees, &resultats, &photosDernierPassage, &echecs, &aVerifier})
            liste->removeIf([&parties](qint64 id) { return parties.contains(id); });
        if (echouees == 0) {
            for (QList<qint64>* liste : {&modifiees, &resultats, &photosDernierPassage, &echecs, &aVerifier})
                liste->clear();
            if (arbreRaisons != nullptr) arbreRaisons->clear();
            if (barreRevue != nullptr) barreRevue->hide();
            emit revueQuittee();
        } else if (barreRevue != nullptr && !barreRevue->isHidden()) {
            montrerRelecture(comboRelecture->currentIndex());
        }
        selectionRevue(-1);
    }
    sauverParcoursEnFond(false);
    if (contexte.message) contexte.message(libellePassage);
    majEtat();
    return true;
}

}  // namespace vantorel
