// The Auto panel's batch passes (crop and retouching): the start, the pass
// and its workers on the thumbnails' pool, the writing of each result as it arrives, the
// stop and the reaction to a catalogue change.
#include "auto/vues/panneau_auto.h"

#include <QComboBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <optional>
#include <thread>

#include "auto/reference_auto.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

std::atomic<int> nombreFilsPourTests{0};

void ajouterSiAbsent(QList<qint64>* liste, qint64 id) {
    if (!liste->contains(id)) liste->append(id);
}

QList<qint64> sansDoublons(const QList<qint64>& ids) {
    QList<qint64> uniques;
    uniques.reserve(ids.size());
    QSet<qint64> vus;
    for (qint64 id : ids)
        if (!vus.contains(id)) {
            vus.insert(id);
            uniques.append(id);
        }
    return uniques;
}

// One photo's result, or (with `fin`) the end of the pass.
struct ResultatLot {
    bool fin = false;
    qint64 id = 0;
    QString avant, apres;
    QList<QString> notes;
    bool ok = false;
};

// What the workers of one batch pass share.
struct TravailLot {
    std::shared_ptr<EtatPassage> etat;
    std::vector<PhotoRecord> photos;
    CalculParPhoto calcul;
    QString noteConservee;
    std::atomic<std::size_t> suivant{0};
};

void calculerPhotos(TravailLot& t, int fils, const taches::Envois<ResultatLot>& envois) {
    std::optional<ThumbnailLoader::LimiteOpenMp> limite;
    if (fils > 1) limite.emplace(1);
    for (std::size_t i = t.suivant.fetch_add(1); i < t.photos.size(); i = t.suivant.fetch_add(1)) {
        if (t.etat->arret.load()) return;
        const PhotoRecord& r = t.photos[i];
        const std::string& stocke = r.develop_params.str();
        engine::DevelopParams reglages;
        ResultatLot res;
        res.id = r.id;
        res.ok = true;
        if (!stocke.empty() && stocke != "{}") {
            std::string erreur;
            res.ok = engine::fromJson(stocke, &reglages, &erreur);
        }
        if (res.ok) res.ok = t.calcul(r, &reglages, &res.notes);
        res.avant = QString::fromStdString(stocke);
        if (res.ok) {
            res.apres = QString::fromStdString(engine::toJson(reglages));
            if (PanneauAuto::jsonCanonique(res.apres) == PanneauAuto::jsonCanonique(res.avant)) {
                res.apres.clear();
                ++(res.notes.contains(t.noteConservee) ? t.etat->conservees : t.etat->dejaAuRendu);
            }
        } else {
            ++t.etat->illisibles;
        }
        envois.envoyer(std::move(res));
    }
}

// The pass's own thread is one worker; the others run on the same pool.
void executerLot(TravailLot& t, const taches::Envois<ResultatLot>& envois) {
    const int demandes = nombreFilsPourTests.load();
    const int n = demandes >= 1 ? demandes : PanneauAuto::nombreFilsLot(std::thread::hardware_concurrency());
    taches::enParallele(taches::Pool::Vignettes, n, [&t, n, &envois](int) { calculerPhotos(t, n, envois); });
    ResultatLot fin;
    fin.fin = true;
    envois.envoyer(std::move(fin));
}

}  // namespace

void PanneauAuto::imposerNombreFils(int n) { nombreFilsPourTests.store(std::max(n, 0)); }

int PanneauAuto::nombreFilsLot(unsigned h) { return h < 3 ? 1 : int(std::min(h / 3, 4u)); }

void PanneauAuto::appliquer() {
    const int portee = comboPortee != nullptr ? comboPortee->currentIndex() : 0;
    const auto& fournisseur = portee == 1   ? contexte.photosListees
                              : portee == 2 ? contexte.dernierImport
                                            : contexte.selection;
    appliquerA(fournisseur ? fournisseur() : QList<qint64>());
}

bool PanneauAuto::appliquerA(const QList<qint64>& demandes) {
    auto dire = [this](const QString& m) {
        if (contexte.message) contexte.message(m);
    };
    if (passeEnCours) {
        dire(tr("Un passage Auto est déjà en cours."));
        return false;
    }
    chargerParcoursSiNecessaire();
    const QList<qint64> ids = sansDoublons(demandes);
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    const bool lot = mode == Retouching || (mode == Editing && bool(modeEditing.calculer));
    if (c != nullptr && !c->refuseIfReadOnly() && !ids.isEmpty() && lot) {
        if (lancerLot(ids, mode)) return true;
        dire(tr("Auto%1: aucune des photos visées n'est dans le catalogue.").arg(theme::kNbsp));
        return false;
    }
    // The culling pass is not part of this build.
    if (c != nullptr && !c->refuseIfReadOnly() && !ids.isEmpty() && mode == Culling) return false;
    QString raison = raisonInactif();
    if (raison.isEmpty()) raison = tr("Auto%1: aucune photo visée.").arg(theme::kNbsp);
    dire(raison);
    return false;
}

bool PanneauAuto::lancerLot(const QList<qint64>& ids, int m) {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr) return false;
    std::vector<std::int64_t> demandes(ids.cbegin(), ids.cend());
    std::vector<PhotoRecord> photos = c->photosByIds(demandes);
    std::erase_if(photos, [](const PhotoRecord& r) { return r.id < 0; });
    if (photos.empty()) return false;

    // The review of the previous pass is given up only now that this one starts.
    photosDernierPassage = ids;
    resultats.clear();
    modifiees.clear();
    echecs.clear();
    aVerifier.clear();
    if (arbreRaisons != nullptr) arbreRaisons->clear();
    revueDuTri = false;
    revueActive = false;

    etatPassage = std::make_shared<EtatPassage>();
    etatPassage->total = unsigned(photos.size());
    ++generationPassage;
    modePassage = Mode(m);
    cataloguePassage = QString::fromStdString(c->catalogPath());
    if (dernierPassageValide && !ecritures.isEmpty()) {
        passages.append(PassagePrecedent{modeDernierPassage, ecritures});
        while (passages.size() > kPassagesGardes) passages.removeFirst();
    }
    ecritures.clear();
    dernierPassageValide = true;
    modeDernierPassage = Mode(m);
    libellePassage = tr("%1 de %2…").arg(nomMode(m), compteEtNom(int(photos.size()), tr("photo")));
    if (barreProgression != nullptr) {
        barreProgression->setRange(0, int(photos.size()));
        barreProgression->setValue(0);
    }

    auto travail = std::make_shared<TravailLot>();
    travail->etat = etatPassage;
    travail->calcul = calculPhoto(m, photos);
    travail->photos = std::move(photos);
    travail->noteConservee = tr("Cette photo conserve ses retouches manuelles.");
    passeEnCours = true;
    tacheLot->lancerParEtapes<ResultatLot>(
        [travail](const CancelToken&, const taches::Envois<ResultatLot>& envois) { executerLot(*travail, envois); },
        [this, g = generationPassage](ResultatLot r) {
            if (r.fin)
                finDuFil(g);
            else
                recevoirReglages(g, r.id, r.avant, r.apres, r.notes, r.ok);
        });
    majEtat();
    return true;
}

void PanneauAuto::recevoirReglages(quint64 generation, qint64 id, const QString& avant, const QString& apres,
                                   const QList<QString>& notes, bool ok) {
    if (generation != generationPassage || !etatPassage) return;
    EtatPassage& e = *etatPassage;
    ++e.recues;
    progression(int(e.recues), int(e.total));
    if (!ok) {
        ajouterSiAbsent(&echecs, id);
        ajouterSiAbsent(&aVerifier, id);
    }
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (!notes.isEmpty()) {
        ajouterSiAbsent(&aVerifier, id);
        if (c != nullptr && arbreRaisons != nullptr) {
            if (const std::optional<PhotoRecord> r = c->photoById(id)) {
                const QString nom = QString::fromStdString(r->file_name.str());
                auto* ligne = new QTreeWidgetItem(arbreRaisons);
                ligne->setText(0, nom);
                ligne->setText(1, modePassage == Editing ? tr("Recadrage à vérifier") : tr("Rendu à vérifier"));
                ligne->setText(2, notes.join(QStringLiteral(", ")));
                ligne->setData(0, Qt::UserRole, id);
                ligne->setData(0, Qt::UserRole + 2, nom);
            }
        }
    }
    if (!ok) return;
    if (apres.isEmpty()) {
        resultats.append(id);
        return;
    }
    if (c == nullptr || QString::fromStdString(c->catalogPath()) != cataloguePassage) return;
    const std::optional<PhotoRecord> r = c->photoById(id);
    if (!r) {
        ++e.laissees;
        return;
    }
    const std::string actuel = r->develop_params.str();
    if (jsonCanonique(QString::fromStdString(actuel)) != jsonCanonique(avant)) {
        ++e.laissees;
        resultats.append(id);
        return;
    }
    const QString libelle = modePassage == Retouching      ? QStringLiteral("Auto")
                            : !modeEditing.titre.isEmpty() ? modeEditing.titre
                                                           : QStringLiteral("Recadrage auto");
    if (!c->setDevelopParamsWithHistory(id, apres.toStdString(), libelle.toStdString(), actuel)) {
        ++e.nonEcrites;
        ajouterSiAbsent(&echecs, id);
        ajouterSiAbsent(&aVerifier, id);
        return;
    }
    if (modePassage == Retouching) {
        rendusEnAttente.emplace_back(id, apres.toStdString());
        if (!depuisRendus.isValid() || depuisRendus.hasExpired(1000)) noterRendus();
    }
    resultats.append(id);
    ecritures.append(EcritureAuto{id, avant, apres});
    modifiees.append(id);
    ++e.ecrites;
    if (contexte.photosModifiees) contexte.photosModifiees({id});
}

void PanneauAuto::progression(int fait, int total) {
    if (barreProgression == nullptr) return;
    if (barreProgression->maximum() != total) barreProgression->setRange(0, total);
    barreProgression->setValue(fait);
    if (total < 1) return;
    const QString nom = modePassage == Culling ? tr("Culling") : modePassage <= Retouching ? nomMode(modePassage) : QString();
    poserAideWidget(barreProgression, tr("%1%2: %3 sur %4").arg(nom, theme::kNbsp).arg(fait).arg(total));
}

void PanneauAuto::arreter() {
    if (etatPassage) etatPassage->arret.store(true);
    if (boutonArreter != nullptr) {
        boutonArreter->setEnabled(false);
        boutonArreter->setToolTip(tr("Annulation en cours…"));
    }
}

void PanneauAuto::noterRendus() {
    depuisRendus.start();
    if (rendusEnAttente.empty()) return;
    const std::vector<bool> issues = RendusAuto::noterEcritures(cataloguePassage, rendusEnAttente);
    rendusEnAttente.clear();
    if (etatPassage) etatPassage->suivisNonEcrits += int(std::count(issues.begin(), issues.end(), false));
}

void PanneauAuto::attendreFil() {
    if (!passeEnCours) return;
    if (etatPassage) etatPassage->arret.store(true);
    tacheLot->attendre();
    passeEnCours = false;
    noterRendus();
}

void PanneauAuto::finDuFil(quint64 generation) {
    if (generation != generationPassage || !passeEnCours) return;
    passeEnCours = false;
    noterRendus();
    majEtat();
}

void PanneauAuto::catalogueChange() {
    ++generationCatalogue;
    oublierLectures();
    if (chargeurVignettes != nullptr) chargeurVignettes->jeterDemandesEnAttente();
    if (barreRevue != nullptr) barreRevue->hide();
    emit revueQuittee();
    attendreFil();
    noterRendus();
    cheminParcours.clear();
    cataloguePassage.clear();
    etatPassage.reset();
    ++generationPassage;
    ecritures.clear();
    passages.clear();
    photosDernierPassage.clear();
    resultats.clear();
    modifiees.clear();
    echecs.clear();
    revueDuTri = false;
    aVerifier.clear();
    revueActive = false;
    libellePassage.clear();
    majEtat();
}

}  // namespace vantorel
