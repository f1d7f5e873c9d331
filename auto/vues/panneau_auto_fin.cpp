// The end of an Auto pass: the culling decisions applied to the catalogue's
// flags with their undo record saved first, the review rows, and the status
// text of a culling or batch pass.
#include "auto/vues/panneau_auto.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTreeWidget>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/magasin_culling.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

const QString kSeparateurLigne = QStringLiteral("  \u00b7  ");

}  // namespace

// Gives "s" from 2 upwards, and nothing for 0, 1 or a negative count. The suffix is also empty
// when the interface language property is "en", whatever the count. Without an application object
// the language counts as not English.
QString PanneauAuto::pluriel(int n) {
    const QCoreApplication* a = QCoreApplication::instance();
    const bool anglais = a != nullptr && a->property("arlLangueInterface").toString() == QLatin1String("en");
    return n >= 2 && !anglais ? QStringLiteral("s") : QString();
}

// Takes over the rows. With a tree, its old rows are deleted and the new ones belong to it, while
// the list keeps its pointers so the caller can still walk them. Without a tree, the rows are
// deleted here and the list is emptied, so no dangling pointer is left behind.
void PanneauAuto::remplacerLignes(QList<QTreeWidgetItem*>* lignes) {
    if (arbreRaisons != nullptr) {
        arbreRaisons->clear();
        arbreRaisons->addTopLevelItems(*lignes);
        return;
    }
    qDeleteAll(*lignes);
    lignes->clear();
}

// Folds the name, verdict and reasons into column 0, as in "a.jpg  ·  Rejetée" with the reasons on
// a second line. The name comes from the data role and not from the text of column 0, which this
// method overwrites, so it can be called again after column 1 or 2 has changed.
void PanneauAuto::composerLigneRaison(QTreeWidgetItem* ligne) {
    if (ligne == nullptr) return;
    const QString nom = ligne->data(0, Qt::UserRole + 2).toString();
    const QString avis = ligne->text(1);
    const QString motifs = ligne->text(2);
    QString texte = nom;
    if (!avis.isEmpty()) {
        if (!nom.isEmpty()) texte += kSeparateurLigne;
        texte += avis;
    }
    if (!motifs.isEmpty()) texte += QLatin1Char('\n') + motifs;
    ligne->setText(0, texte);
    ligne->setToolTip(0, bulleEnTexte(motifs));
}

// Runs once the measures are complete: it decides, saves the undo record, sets the flags, then
// replaces the review and the status text. Each early return comes before the first flag is set.
void PanneauAuto::finCulling(quint64 generation, bool arrete, bool visagesDisponibles) {
    // A pass that has been replaced carries an older generation, and its end must not touch the
    // state of the newer one.
    if (generation != generationPassage || !etatPassage) return;
    const EtatPassage& e = *etatPassage;
    auto dire = [this](const QString& m) {
        if (contexte.message) contexte.message(m);
    };
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    // The photo ids only have meaning in the catalogue the pass started on; in another one the
    // same ids could designate other photos.
    if (c == nullptr || QString::fromStdString(c->catalogPath()) != cataloguePassage) {
        libellePassage = tr("Culling annulé%1: le catalogue a changé.").arg(theme::kNbsp);
        majEtat();
        return;
    }
    if (arrete) {
        libellePassage = tr("Culling arrêté%1: aucun drapeau posé.").arg(theme::kNbsp);
        dire(libellePassage);
        majEtat();
        return;
    }
    const QList<autotri::DecisionCulling> decisions = autotri::decider(e.photosCulling, e.mesures, e.reglagesCulling);
    const QString cheminMemoire = autotri::MagasinCulling::cheminPourCatalogue(cataloguePassage);
    autotri::MagasinCulling memoire;
    memoire.charger(cheminMemoire);

    // The rows and entries first; the flags only once their undo record is saved.
    QMap<qint32, QList<qint64>> groupes;
    // The rows stay outside the tree until the record is saved, so a failed save can delete them
    // and leave the displayed review as it was.
    QList<QTreeWidgetItem*> lignes;
    QList<qint64> verifier;
    struct Pose {
        autotri::MagasinCulling::Entree entree;
        // False when the photo already carries the flag decided: the entry is still recorded and
        // counted, but the catalogue is not written for it.
        bool ecrire = false;
        QStringList raisons;
    };
    QList<Pose> poses;
    int aVoir = 0;
    // The names and flags of the decided photos in two queries.
    std::vector<std::int64_t> idsDecides;
    idsDecides.reserve(std::size_t(decisions.size()));
    for (const autotri::DecisionCulling& d : decisions) idsDecides.push_back(d.id);
    QHash<qint64, std::string> noms;
    for (Catalog::PhotoPath& p : c->photoPathsByIds(idsDecides)) noms.insert(p.id, std::move(p.file_name));
    QHash<qint64, int> drapeaux;
    for (const auto& [id, drapeau] : c->flagsByIds(idsDecides)) drapeaux.insert(id, drapeau);
    for (const autotri::DecisionCulling& d : decisions) {
        const auto nomLu = noms.constFind(d.id);
        const auto drapeauLu = drapeaux.constFind(d.id);
        // A photo missing from either query gets no row, no group and no entry.
        if (nomLu == noms.cend() || drapeauLu == drapeaux.cend()) continue;
        const int drapeau = drapeauLu.value();
        const QString nom = QString::fromStdString(nomLu.value());
        const QString motifs = d.raisons.join(QStringLiteral(", "));
        if (d.verdict == 0) verifier.append(d.id);
        auto* ligne = new QTreeWidgetItem;
        ligne->setText(1, d.verdict == 1 ? tr("Retenue") : d.verdict == -1 ? tr("Rejetée") : tr("À vérifier"));
        ligne->setText(2, motifs);
        ligne->setToolTip(2, bulleEnTexte(motifs));
        // The data roles of column 0 are the photo id, then the burst number (negative outside a
        // burst), then the bare file name that composerLigneRaison reads.
        ligne->setData(0, Qt::UserRole, d.id);
        ligne->setData(0, Qt::UserRole + 1, d.rafale);
        ligne->setData(0, Qt::UserRole + 2, nom);
        composerLigneRaison(ligne);
        lignes.append(ligne);
        if (d.rafale >= 0) groupes[d.rafale].append(d.id);
        if (d.verdict == 0) {
            ++aVoir;
            continue;
        }
        // The flag differs from the one noted for the pass, where an absent entry counts as 0, so
        // it was changed in the meantime and is kept. With 0 before, 1 now and a verdict of -1,
        // the photo stays at 1 and gets no entry, though its row and burst group remain.
        if (drapeau != e.drapeauxAvant.value(d.id, 0)) {
            ligne->setText(1, tr("Choix manuel conservé"));
            // The row was already composed with the verdict, so column 0 has to be built again
            // from the new text.
            composerLigneRaison(ligne);
            continue;
        }
        Pose p;
        p.entree.id = d.id;
        p.entree.avant = drapeau;
        p.entree.pose = d.verdict;
        // Read before poserPassage records the new reasons, so the entry carries the reason held
        // until then.
        p.entree.raisonAvant = memoire.raisons.value(d.id);
        if (d.verdict == -1) p.entree.raison = motifs;
        p.ecrire = drapeau != d.verdict;
        p.raisons = d.raisons;
        poses.append(p);
    }

    // Reloads the store before each save, so that the second call, after a refusal, does not build
    // on what the first one left in memory.
    auto enregistrerPoses = [&](const QList<Pose>& retenues) {
        memoire.charger(cheminMemoire);
        memoire.poserMesures(e.mesures);
        QList<autotri::MagasinCulling::Entree> entrees;
        for (const Pose& p : retenues) entrees.append(p.entree);
        memoire.poserPassage(entrees);
        return memoire.enregistrer();
    };
    // No flag has been set yet, so a failed save leaves the catalogue unchanged rather than
    // holding flags without an undo record. The rows still belong to this method and must be
    // deleted here.
    if (!enregistrerPoses(poses)) {
        qDeleteAll(lignes);
        libellePassage = tr("Le suivi du tri n’a pas pu être enregistré.");
        dire(libellePassage);
        majEtat();
        return;
    }
    // The flags of each verdict in one transaction; when one is refused (or
    // a photo comes twice), photo by photo, so that only the refused ones
    // stay unset.
    QSet<qint64> aEcrire;
    int nEcritures = 0;
    for (const Pose& p : poses)
        if (p.ecrire) {
            aEcrire.insert(p.entree.id);
            ++nEcritures;
        }
    // A photo decided twice makes the set smaller than the count: ids 7, 7 and 9 give 2 against 3,
    // and the grouped writing is given up from the start.
    bool groupees = aEcrire.size() == nEcritures;
    for (const int pose : {1, -1}) {
        std::vector<std::int64_t> aPoser;
        for (const Pose& p : poses)
            if (p.ecrire && p.entree.pose == pose) aPoser.push_back(p.entree.id);
        // Once one group is refused, the next one is not tried. The loop below then goes over
        // every photo to write, including those of a group that succeeded, which merely receive
        // the same flag again.
        if (groupees && !aPoser.empty() && !c->setFlagOfPhotos(aPoser, pose)) groupees = false;
    }
    QList<Pose> posees;
    bool refus = false;
    for (const Pose& p : poses) {
        // setFlag is reached only when the grouped writing was not complete. Entries with nothing
        // to write pass straight through to the list of flags set.
        if (p.ecrire && !groupees && !c->setFlag(p.entree.id, p.entree.pose)) {
            refus = true;
            continue;
        }
        posees.append(p);
    }
    // A refused flag leaves the record: what was saved is narrowed to the flags set.
    if (refus) enregistrerPoses(posees);

    // The review's members are replaced only from here on; the early returns above leave them as
    // they were.
    groupesRafales = groupes;
    drapeauxPoses.clear();
    aVerifier = verifier;
    remplacerLignes(&lignes);
    QList<qint64> enregistrees;
    int retenuesN = 0, rejetees = 0, floues = 0, yeux = 0, sombres = 0, brulees = 0, doublons = 0;
    for (const Pose& p : posees) {
        drapeauxPoses.insert(p.entree.id, p.entree.pose);
        enregistrees.append(p.entree.id);
        if (p.entree.pose == 1) {
            ++retenuesN;
            continue;
        }
        ++rejetees;
        // One photo can have several reasons, so the details may add up to more than the
        // rejections: a photo both blurred and too dark adds one to each of the two counts.
        floues += p.raisons.contains(autotri::raisonFloue()) ? 1 : 0;
        yeux += p.raisons.contains(autotri::raisonYeuxFermes()) ? 1 : 0;
        sombres += p.raisons.contains(autotri::raisonSombre()) ? 1 : 0;
        brulees += p.raisons.contains(autotri::raisonBrulee()) ? 1 : 0;
        doublons += p.raisons.contains(autotri::raisonRafale()) ? 1 : 0;
    }

    // The undo record of the last batch pass is stacked before it is cleared, otherwise a culling
    // would lose it. Beyond kPassagesGardes the oldest records go first.
    if (dernierPassageValide && !ecritures.isEmpty()) {
        passages.append(PassagePrecedent{modeDernierPassage, ecritures});
        while (passages.size() > kPassagesGardes) passages.removeFirst();
    }
    ecritures.clear();
    dernierPassageValide = false;
    revueActive = true;
    if (arbreRaisons != nullptr) {
        arbreRaisons->setCurrentItem(nullptr);
        // Selects the first row that belongs to a burst; without one, no row stays current. The
        // pointers are still valid because the tree now owns these rows.
        for (QTreeWidgetItem* l : std::as_const(lignes))
            if (l->data(0, Qt::UserRole + 1).toInt() >= 0) {
                arbreRaisons->setCurrentItem(l);
                break;
            }
    }

    QStringList details;
    if (floues != 0) details << compteEtNom(floues, tr("floue"));
    if (yeux != 0) details << tr("%1 aux yeux fermés").arg(yeux);
    if (sombres != 0) details << compteEtNom(sombres, tr("trop sombre"));
    if (brulees != 0) details << compteEtNom(brulees, tr("brûlée"));
    if (doublons != 0) details << compteEtNom(doublons, tr("doublon"));
    QString texte = tr("Culling%1: %2, %3")
                        .arg(theme::kNbsp, compteEtNom(retenuesN, tr("retenue")), compteEtNom(rejetees, tr("rejetée")));
    if (!details.isEmpty()) texte += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (aVoir != 0) texte += tr(", %1 à vérifier").arg(aVoir);
    texte += QLatin1Char('.');
    // The missing face models are mentioned only when the settings asked for the eyes to be
    // evaluated.
    if (!visagesDisponibles && e.reglagesCulling.yeux)
        texte += QLatin1Char(' ') + tr("Yeux non évalués%1: paquet de modèles des visages absent.").arg(theme::kNbsp);
    libellePassage = texte;
    oublierLectures();

    // Includes the photos whose flag already matched the verdict, not just those written.
    if (contexte.photosModifiees) contexte.photosModifiees(enregistrees);
    emit albumRejeteesActualise();
    // Sends every id that has a reason in the store as last recorded, not only those of this pass.
    if (contexte.rejetsActualises) contexte.rejetsActualises(QList<qint64>(memoire.raisons.keyBegin(), memoire.raisons.keyEnd()));
    dire(libellePassage);
    majEtat();
}

// Builds the closing text of a batch pass from its counters. A part other than the count of photos
// written appears only when its counter is not zero.
void PanneauAuto::finLot(quint64 generation, bool arrete, int illisibles, int dejaAuRendu, int conservees) {
    if (generation != generationPassage || !etatPassage) return;
    const EtatPassage& e = *etatPassage;
    // lancerLot stacked the previous undo record and started an empty one. When this pass wrote
    // nothing, the previous record and its mode come back, so that undo still applies to the last
    // pass that changed photos.
    if (ecritures.isEmpty() && !passages.isEmpty()) {
        const PassagePrecedent p = passages.takeLast();
        modeDernierPassage = Mode(p.mode);
        ecritures = p.ecritures;
    }
    QString texte = tr("%1%2: %3 %4")
                        .arg(nomMode(modePassage), theme::kNbsp, compteEtNom(e.ecrites, tr("photo")),
                             accorderAdjectif(e.ecrites, tr("réglée")));
    if (e.nonEcrites != 0) texte += tr(", %1 non enregistrée%2").arg(e.nonEcrites).arg(pluriel(e.nonEcrites));
    if (e.suivisNonEcrits != 0) texte += tr(", %1 suivis Auto non enregistrés").arg(e.suivisNonEcrits);
    if (illisibles != 0) texte += tr(", %1 illisible%2").arg(illisibles).arg(pluriel(illisibles));
    if (dejaAuRendu != 0) texte += tr(", %1 déjà au rendu Auto").arg(dejaAuRendu);
    if (conservees != 0)
        texte += tr(", %1 conservée%2%3: retouches manuelles").arg(conservees).arg(pluriel(conservees), theme::kNbsp);
    if (e.laissees != 0)
        texte += tr(", %1 laissée%2 (retouchée%2 pendant le calcul)").arg(e.laissees).arg(pluriel(e.laissees));
    if (arrete) {
        texte += tr(", arrêté avant la fin");
        // The counters are unsigned, so the comparison keeps the difference from wrapping round.
        // With 100 photos and 60 received, the text says 40.
        texte += tr(" (%1 non traitées)").arg(e.total > e.recues ? e.total - e.recues : 0u);
    }
    texte += QLatin1Char('.');
    if (conservees == 1)
        texte += QLatin1Char(' ') + tr("Pour la refaire, décochez « Préserver les photos déjà retouchées » dans Photos.");
    else if (conservees > 1)
        texte += QLatin1Char(' ') + tr("Pour les refaire, décochez « Préserver les photos déjà retouchées » dans Photos.");
    // Set by lancerLot when stacking the previous record pushed older ones out.
    if (passagesOublies > 0)
        texte += QLatin1Char(' ') + tr("Les passages plus anciens que les %1 derniers ne s’annulent plus ici%2: "
                                       "l’historique de chaque photo les garde.")
                                        .arg(kPassagesGardes)
                                        .arg(theme::kNbsp);
    libellePassage = texte;
    if (contexte.message) contexte.message(libellePassage);
    majEtat();
}

}  // namespace vantorel
