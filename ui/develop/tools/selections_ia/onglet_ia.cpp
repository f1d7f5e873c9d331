/*
 * Builds a column of collapsible cards and lends them widgets that live in other panels. Opening
 * requests from card headers and from callers meet in ouvrirCarte, which applies the solo rule,
 * stores the state in QSettings and signals the change. Borrowing works on two lists: emprunts_
 * says which widgets a card wants, and restitutions_ records where each one was taken from.
 * emprunterTout fills the second list and rendreTout empties it in reverse, so the two must
 * alternate; setActif, ajouterCarteEmpruntee and the destructor keep to that.
 */
#include "ui/develop/tools/selections_ia/onglet_ia.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QSettings>

#include <algorithm>

#include "ui/develop/tools/selections_ia/carte_ia.h"
#include "ui/develop/tools/selections_ia/rangee_ia.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

QString cleCarteIA(const QString& id) { return QStringLiteral("develop/carteIA/") + id; }

}  // namespace

OngletIA::OngletIA(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ongletIA"));
    const int espacement = verreflottant::actif() ? 6 : 0;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(espacement);

    filtre_ = new QComboBox(this);
    filtre_->setObjectName(QStringLiteral("iaFiltreUtilises"));
    filtre_->addItem(tr("Tous les outils"));
    filtre_->addItem(tr("Outils utilisés"));
    filtre_->setToolTip(tr("Montre tous les modules, ou seulement ceux dont un réglage est modifié."));
    // activated fires only on a choice made by the user, so the setCurrentIndex call in
    // setUtiliseesSeulement does not come back through here.
    connect(filtre_, &QComboBox::activated, this, [this](int i) { setUtiliseesSeulement(i == 1); });
    l->addWidget(filtre_);
    filtre_->hide();

    liste_ = new QWidget(this);
    liste_->setObjectName(QStringLiteral("iaListeModules"));
    listeLayout_ = new QVBoxLayout(liste_);
    listeLayout_->setContentsMargins(0, 0, 0, 0);
    listeLayout_->setSpacing(espacement);
    l->addWidget(liste_);
    l->addStretch(1);

    // The older form: the id of the one open card. QSettings::remove takes the
    // cards' own keys below it too, so those are written back.
    QSettings reglages;
    // With "develop/carteIA" holding "a" and "develop/carteIA/b" holding true, b is read aside,
    // both keys are removed, b is written back and "develop/carteIA/a" becomes true. The old key
    // is then gone, so later constructions skip this block.
    const QString ancienne = reglages.value(QStringLiteral("develop/carteIA")).toString();
    if (!ancienne.isEmpty()) {
        reglages.beginGroup(QStringLiteral("develop/carteIA"));
        QList<std::pair<QString, QVariant>> cartes;
        for (const QString& cle : reglages.childKeys()) cartes.append({cle, reglages.value(cle)});
        reglages.endGroup();
        reglages.remove(QStringLiteral("develop/carteIA"));
        for (const auto& [cle, valeur] : std::as_const(cartes)) reglages.setValue(cleCarteIA(cle), valeur);
        // Written after the restored keys, so the card named by the older setting ends up open
        // even if its own key said closed.
        reglages.setValue(cleCarteIA(ancienne), true);
    }
}

// Borrowed widgets are children of the cards at this point; left there, they would be deleted
// along with the tab instead of surviving in their own panels.
OngletIA::~OngletIA() { rendreTout(); }

CarteIA* OngletIA::ajouterCarte(const QString& id, const QString& titre, ToolRail::Icon icone,
                                const QString& infobulle, QWidget* contenu) {
    auto* c = new CarteIA(id, titre, icone, infobulle, liste_);
    if (contenu != nullptr) c->corpsLayout()->addWidget(contenu);
    listeLayout_->addWidget(c);
    cartes_.append(c);
    connect(c, &CarteIA::depliageDemande, this, [this, id](bool d) { ouvrirCarte(id, d); });
    connect(c, &CarteIA::modifieeChangee, this, &OngletIA::filtrerUtilisees);
    if (QSettings().value(cleCarteIA(id), false).toBool()) c->setDepliee(true);
    c->setVisible(!utiliseesSeulement_ || c->modifiee());
    return c;
}

CarteIA* OngletIA::ajouterCarteEmpruntee(const QString& id, const QString& titre, ToolRail::Icon icone,
                                         const QString& infobulle, const QList<QWidget*>& widgets) {
    CarteIA* c = ajouterCarte(id, titre, icone, infobulle, nullptr);
    Emprunt e;
    e.carte = c;
    for (QWidget* w : widgets)
        if (w != nullptr) e.widgets.append(w);
    emprunts_.append(e);
    // Everything is given back before borrowing again. Calling emprunterTout alone would find the
    // widgets already lent inside their cards and record the card as their place of origin.
    if (actif_) {
        rendreTout();
        emprunterTout();
    }
    return c;
}

void OngletIA::setActif(bool actif) {
    // A repeated activation must not borrow twice, for the same reason.
    if (actif == actif_) return;
    actif_ = actif;
    if (actif)
        emprunterTout();
    else
        rendreTout();
}

void OngletIA::setUtiliseesSeulement(bool seul) {
    utiliseesSeulement_ = seul;
    if (filtre_ != nullptr && filtre_->currentIndex() != (seul ? 1 : 0)) filtre_->setCurrentIndex(seul ? 1 : 0);
    filtrerUtilisees();
}

void OngletIA::filtrerUtilisees() {
    for (CarteIA* c : std::as_const(cartes_)) c->setVisible(!utiliseesSeulement_ || c->modifiee());
}

void OngletIA::ouvrirCarte(const QString& id, bool ouvrir) {
    CarteIA* c = carte(id);
    if (c == nullptr) return;
    // Such a card has no open state to store: opening clicks its header, and closing does nothing.
    if (c->accesDirect()) {
        if (ouvrir) c->entete()->click();
        return;
    }
    if (ouvrir && QSettings().value(QStringLiteral("sections/modeSolo"), false).toBool()) {
        // The inner calls pass false and so skip this block: the recursion goes one level deep,
        // and each closed card stores its state and emits its own signal.
        for (CarteIA* autre : std::as_const(cartes_))
            if (autre != c && autre->depliee()) ouvrirCarte(autre->id(), false);
    }
    const bool avant = c->depliee();
    c->setDepliee(ouvrir);
    QSettings().setValue(cleCarteIA(id), ouvrir);
    // Compared with the state read before setDepliee, so asking for the present state again
    // rewrites the setting but emits nothing.
    if (c->depliee() != avant) emit carteDeplieeChangee(id, ouvrir);
}

void OngletIA::deplier(const QString& id) {
    if (!id.isEmpty()) {
        ouvrirCarte(id, true);
        return;
    }
    // Walks a copy, because a slot on carteDeplieeChangee may reorder or extend cartes_ during the
    // loop.
    const QList<CarteIA*> toutes = cartes_;
    for (CarteIA* c : toutes) ouvrirCarte(c->id(), false);
}

void OngletIA::ordonner(const QList<QString>& ids) {
    auto rang = [&ids](const CarteIA* c) {
        // Unnamed ids all share the rank ids.size(), which puts them last. With ids {b, a} and
        // cards a, c, b, d the ranks are 1, 2, 0, 2, and the stable sort gives b, a, c, d.
        const qsizetype i = ids.indexOf(c->id());
        return i < 0 ? ids.size() : i;
    };
    std::stable_sort(cartes_.begin(), cartes_.end(),
                     [&rang](const CarteIA* a, const CarteIA* b) { return rang(a) < rang(b); });
    // addWidget appends, so all the cards are taken out first and then added in the sorted order.
    // removeWidget leaves their parent and visibility alone.
    for (CarteIA* c : std::as_const(cartes_)) listeLayout_->removeWidget(c);
    for (CarteIA* c : std::as_const(cartes_)) listeLayout_->addWidget(c);
}

CarteIA* OngletIA::carte(const QString& id) const {
    for (CarteIA* c : cartes_)
        if (c->id() == id) return c;
    return nullptr;
}

QList<QString> OngletIA::cartesDepliees() const {
    QList<QString> ids;
    for (const CarteIA* c : cartes_)
        if (c->depliee()) ids.append(c->id());
    return ids;
}

// The outputs are written only on success. A widget held by a grid or a form layout counts as not
// found, since index and stretch could not put it back there.
bool OngletIA::trouverDansBoite(QLayout* layout, QWidget* w, QBoxLayout** boite, int* index) {
    if (layout == nullptr) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* sous = item->layout()) {
            if (trouverDansBoite(sous, w, boite, index)) return true;
        } else if (item->widget() == w) {
            auto* b = qobject_cast<QBoxLayout*>(layout);
            if (b == nullptr) return false;
            *boite = b;
            *index = i;
            return true;
        }
    }
    return false;
}

void OngletIA::emprunterTout() {
    for (const Emprunt& e : std::as_const(emprunts_)) {
        for (const QPointer<QWidget>& w : e.widgets) {
            // Destroyed widgets and those without a parent are passed over, and stay listed for
            // the next activation.
            if (w.isNull() || w->parentWidget() == nullptr) continue;
            QBoxLayout* boite = nullptr;
            int index = -1;
            if (!trouverDansBoite(w->parentWidget()->layout(), w, &boite, &index)) {
                qWarning("OngletIA : %s n'est pas dans une mise en page à boîte, module %s",
                         w->objectName().toLocal8Bit().constData(), e.carte->id().toLocal8Bit().constData());
                continue;
            }
            Restitution r;
            r.widget = w;
            r.boite = boite;
            // The index is taken after the earlier removals: borrowing a then b from a box [a, b,
            // c] records 0 for both.
            r.index = index;
            // Stretch and alignment belong to the layout item, which removeWidget discards, so
            // they are read before it.
            r.etirement = boite->stretch(index);
            r.alignement = boite->itemAt(index)->alignment();
            restitutions_.append(r);
            boite->removeWidget(w);
            e.carte->corpsLayout()->addWidget(w);
        }
    }
}

void OngletIA::rendreTout() {
    while (!restitutions_.isEmpty()) {
        // Last borrowed, first returned, which undoes the shifted indexes: from [c], b goes in at
        // 0, then a at 0, giving [a, b, c]. The opposite order would give [b, a, c].
        const Restitution r = restitutions_.takeLast();
        if (r.widget.isNull() || r.boite.isNull()) continue;
        if (QWidget* parent = r.widget->parentWidget(); parent != nullptr && parent->layout() != nullptr)
            parent->layout()->removeWidget(r.widget);
        // The index is capped at the box's present count in case it lost items meanwhile.
        // insertWidget also gives the widget back to the box's parent.
        r.boite->insertWidget(std::min(r.index, r.boite->count()), r.widget, r.etirement, r.alignement);
    }
}

} // namespace vantorel

#include "moc_onglet_ia.cpp"
