// The sources panel's entries: what choosing one does, the people page and the
// sub-pages, what is remembered per catalogue, and the restriction an entry
// puts on the grid.

#include "ui/library/views/sources_panel.h"

#include "catalog/catalog.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/library/views/volet_personnes.h"

#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidgetItemIterator>

namespace vantorel {

// Folds, opens or selects according to the row. The calendar row opens its page and the section
// header (id -100) folds or unfolds; both return before navigationDemandee and choisirItem. Other
// rows announce the navigation first, then become the current entry.
void SourcesPanel::onItemClicked(QTreeWidgetItem* item, int) {
    if (item == nullptr) return;
    if (item->data(0, rolesvolet::Cle).toString() == QLatin1String("calendrier")) {
        ouvrirCalendrier();
        return;
    }
    if (item->data(0, rolesvolet::Id).toLongLong() == -100) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    emit navigationDemandee();
    choisirItem(item, true);
}

// Makes a row the current entry, stores it in the settings and works out its restriction. With
// `emettre` false the state changes without collectionSelected or restrictionChoisie, but
// personnesEntrees still goes out for the people entry.
void SourcesPanel::choisirItem(QTreeWidgetItem* item, bool emettre) {
    if (item == nullptr) return;
    const int genre = item->data(0, rolesvolet::Genre).toInt();
    const qint64 id = item->data(0, rolesvolet::Id).toLongLong();
    const QString cle = item->data(0, rolesvolet::Cle).toString();
    // A collection is passed on by its id, so the restriction is reset. A row without a Genre
    // value reads as 0 and lands here too: a row that acts through its key needs a negative one.
    if (id == -1 || genre >= 0) {
        collectionCourante_ = id;
        cleCourante_ = id == -1 ? QStringLiteral("toutes") : cle;
        restriction_ = RestrictionVolet{};
        memoriserEntree();
        if (emettre) emit collectionSelected(id);
        return;
    }
    if (cle.isEmpty() || cle == QLatin1String("calendrier")) return;
    // Read before cleCourante_ is overwritten: ouvrirPersonnes needs the entry to go back to.
    const QString precedente = cleCourante_;
    collectionCourante_ = -1;
    cleCourante_ = cle;
    memoriserEntree();
    const bool personnes = cle == QLatin1String("personnes");
    if (personnes) {
        // Refreshed before restrictionPour reads the people's photos from the same page.
        personnes_->actualiser();
        ouvrirPersonnes(precedente);
    }
    restriction_ = restrictionPour(cle);
    if (emettre) emit restrictionChoisie(restriction_);
    if (personnes) emit personnesEntrees();
}

void SourcesPanel::ouvrirPersonnes(const QString& precedente) {
    // When the page is already shown, entreeRetour_ keeps the entry noted when it was opened.
    if (pile_->currentWidget() == personnes_) return;
    // A people key is no way back, as it would lead to the page being left. The empty string makes
    // rendreEntree fall back to "toutes".
    entreeRetour_ = (precedente == QLatin1String("personnes") || precedente.startsWith(QLatin1String("personne:")))
                        ? QString()
                        : precedente;
    pile_->setCurrentWidget(personnes_);
}

void SourcesPanel::onPersonneChoisie(qint64 id) {
    emit navigationDemandee();
    cleCourante_ = QStringLiteral("personne:") + QString::number(id);
    collectionCourante_ = -1;
    memoriserEntree();
    // The choice goes out as restrictionRecomptee, and not at all when the result equals the
    // stored restriction.
    emettreRestrictionSiChangee();
}

// Selects an entry by its key. Returns false, with nothing changed, when no row has the key or the
// person is not among those displayed.
bool SourcesPanel::choisirEntree(const QString& cle) {
    if (cle.startsWith(QLatin1String("personne:"))) {
        // Skips the 9 characters of "personne:", so "personne:42" gives 42; text that is not a
        // number gives 0.
        const qint64 id = cle.mid(9).toLongLong();
        if (!personnes_->personnesAffichees().contains(id)) return false;
        if (QTreeWidgetItem* item = itemParCle(QStringLiteral("personnes"))) tree_->setCurrentItem(item);
        ouvrirPersonnes(cleCourante_);
        personnes_->choisirPersonne(id);
        emit personnesEntrees();
        return true;
    }
    QTreeWidgetItem* item = itemParCle(cle);
    if (item == nullptr) return false;
    if (cle == QLatin1String("calendrier") || cle.startsWith(QLatin1String("calendrier:")))
        ouvrirCalendrier();
    else if (calendrierOuvert())
        fermerCalendrier();
    // Unfolds the ancestors so that the chosen row can be seen.
    for (QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) p->setExpanded(true);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    choisirItem(item, true);
    return true;
}

void SourcesPanel::rendreEntree(const QString& cle) {
    QTreeWidgetItem* item = nullptr;
    // People keys are not looked up: choosing one would reopen the page just left. They fall back
    // to "toutes", like a key whose row no longer exists.
    if (cle != QLatin1String("personnes") && !cle.startsWith(QLatin1String("personne:"))) item = itemParCle(cle);
    if (item == nullptr) item = itemParCle(QStringLiteral("toutes"));
    if (item == nullptr) return;
    tree_->setCurrentItem(item);
    choisirItem(item, true);
}

// Closes the open sub-page and returns true, or returns false when the library (page 0) is already
// shown.
bool SourcesPanel::revenirALaBibliotheque() {
    if (pile_->currentIndex() == 0) return false;
    if (calendrierOuvert()) {
        fermerCalendrier();
        return true;
    }
    if (pile_->currentWidget() == personnes_) {
        // Takes the way back and empties it in one step, so that it serves once. The entry is
        // restored before personnesQuittees goes out.
        const QString entree = std::exchange(entreeRetour_, QString());
        pile_->setCurrentIndex(0);
        rendreEntree(entree);
        emit personnesQuittees();
        return true;
    }
    pile_->setCurrentIndex(0);
    return true;
}

bool SourcesPanel::sousPageOuverte() const { return pile_->currentIndex() != 0; }

bool SourcesPanel::personnesOuvertes() const { return pile_->currentWidget() == personnes_; }

// Goes back to the whole catalogue and rebuilds the tree. Unlike choisirItem, it emits neither
// collectionSelected nor restrictionChoisie itself.
void SourcesPanel::selectAllPhotos() {
    if (calendrierOuvert()) fermerCalendrier();
    collectionCourante_ = -1;
    cleCourante_ = QStringLiteral("toutes");
    entreeRetour_.clear();
    restriction_ = RestrictionVolet{};
    if (pile_->currentWidget() == personnes_) pile_->setCurrentIndex(0);
    memoriserEntree();
    buildTree();
}

// Same reset as selectAllPhotos, but the tree is kept and left with no current or selected row,
// and whichever sub-page is open gives way to page 0.
void SourcesPanel::quitterEntree() {
    if (calendrierOuvert()) fermerCalendrier();
    collectionCourante_ = -1;
    cleCourante_ = QStringLiteral("toutes");
    entreeRetour_.clear();
    restriction_ = RestrictionVolet{};
    pile_->setCurrentIndex(0);
    memoriserEntree();
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();
}

void SourcesPanel::deplierAlbums() {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->data(0, rolesvolet::Id).toLongLong() == -100) item->setExpanded(true);
    }
}

QTreeWidgetItem* SourcesPanel::itemParCle(const QString& cle) const {
    // Rows without a key read as an empty string, so an empty key would match the first of them.
    if (cle.isEmpty()) return nullptr;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, rolesvolet::Cle).toString() == cle) return *it;
    return nullptr;
}

// Keeps a single pair, the entry and the path of the catalogue it belongs to; the next call
// replaces both. Nothing is written without a catalogue.
void SourcesPanel::memoriserEntree() {
    if (!catalog_) return;
    QSettings reglages;
    reglages.setValue(QStringLiteral("volet/entree"), cleCourante_);
    reglages.setValue(QStringLiteral("volet/entreeCatalogue"), cheminCatalogue_);
}

// Applies the remembered entry once the data it depends on is there. Until then it returns with
// entreeEnAttente_ untouched, so it can be called again after the count or the folder loading
// ends.
void SourcesPanel::restaurerEntreeEnAttente() {
    if (entreeEnAttente_.isEmpty() || !catalog_) return;
    const QString& e = entreeEnAttente_;
    if ((e == QLatin1String("retouches") || e == QLatin1String("imports") || e.startsWith(QLatin1String("calendrier:"))) &&
        !decompte_.calcule)
        return;
    if (e == QLatin1String("introuvables") && dossiers_ != nullptr && dossiers_->chargementEnCours()) return;
    // Emptied before choisirEntree, so the entry is tried once even if its row is gone. `e` refers
    // to the member and is empty from here on.
    const QString entree = std::exchange(entreeEnAttente_, QString());
    if (entree != QLatin1String("toutes")) choisirEntree(entree);
}

void SourcesPanel::memoriserDeploiement(QTreeWidgetItem* item, bool deplie) {
    if (item->data(0, rolesvolet::Id).toLongLong() == -100)
        QSettings().setValue(QStringLiteral("sections/sidebar-collections"), deplie);
    else if (item->data(0, rolesvolet::Cle).toString() == QLatin1String("calendrier"))
        QSettings().setValue(QStringLiteral("volet/groupe/calendrier"), deplie);
    // Runs for other rows too: folding changes the height the tree asks of its layout.
    tree_->updateGeometry();
}

// The qualified name reaches the free function; without it the method would call itself without
// end.
QByteArray SourcesPanel::bornePourJours(int jours) { return vantorel::bornePourJours(jours); }

// Builds the restriction for a key from the current counts, people and folders. A key that matches
// no branch comes back with just `cle` filled in.
RestrictionVolet SourcesPanel::restrictionPour(const QString& cle) const {
    RestrictionVolet r;
    r.cle = cle;
    if (cle == QLatin1String("imports")) {
        r.genre = 1;
        // Until the count is done, the last 30 days stand in for its bound.
        r.borneImport = decompte_.calcule ? decompte_.borne : bornePourJours(30);
        r.libelle = tr("Derniers imports");
    } else if (cle == QLatin1String("retouches")) {
        r.genre = 2;
        r.ids = decompte_.retouches;
        r.libelle = tr("Dernières retouches");
    } else if (cle.startsWith(QLatin1String("calendrier:"))) {
        r.genre = 3;
        // "calendrier:" takes 11 characters. "calendrier:2023-05" leaves "2023-05" as the date
        // prefix and splits into "2023" and "05", labelled with the name of month 5 and the year;
        // "calendrier:2023" is labelled "2023".
        const QString reste = cle.mid(11);
        r.prefixeDate = reste.toUtf8();
        const QStringList parties = reste.split(QLatin1Char('-'));
        if (parties.size() == 2) {
            bool ok = false;
            const int mois = parties[1].toInt(&ok);
            r.libelle = tr("%1 %2").arg(nomDuMois(ok ? mois : 0), parties[0]);
        } else {
            r.libelle = parties.value(0);
        }
    } else if (cle == QLatin1String("personnes")) {
        r.genre = 4;
        r.ids = personnes_->photosDesPersonnes();
        r.libelle = tr("Personnes");
    } else if (cle.startsWith(QLatin1String("personne:"))) {
        const qint64 id = cle.mid(9).toLongLong();
        r.genre = 4;
        r.ids = personnes_->photosDePersonne(id);
        QString nom;
        r.libelle = personnes_->indexOuvert() && personnes_->personne(id, &nom) && !nom.isEmpty() ? nom
                                                                                                 : tr("Personne");
    } else if (cle == QLatin1String("rejetees")) {
        r.genre = 7;
        r.libelle = tr("Rejetées");
    } else if (cle == QLatin1String("introuvables")) {
        r.genre = 5;
        if (dossiers_ != nullptr) {
            for (const auto& dossier : dossiers_->dossiersIntrouvables()) {
                QByteArray chemin = QByteArray::fromStdString(dossier.dir_path);
                // The closing slash keeps the prefix "/photos/a" from also covering "/photos/ab".
                if (!chemin.isEmpty() && !chemin.endsWith('/')) chemin += '/';
                r.prefixesChemin.append(chemin);
            }
        }
        r.libelle = tr("Fichiers à retrouver");
    }
    return r;
}

// Recomputes the current entry's restriction after its data changed and announces it if it
// differs. "toutes" and albums have none to recompute.
void SourcesPanel::emettreRestrictionSiChangee() {
    if (cleCourante_ == QLatin1String("toutes") || cleCourante_.startsWith(QLatin1String("album:"))) return;
    const RestrictionVolet r = restrictionPour(cleCourante_);
    if (r.genre != 0 && r != restriction_) {
        // Stored before the signal, so that the next call compares with what was last announced.
        restriction_ = r;
        emit restrictionRecomptee(r);
    }
}

} // namespace vantorel
