// The order of the edit page's sections: the default lists, the stored order
// and hidden list, the column laid out from them, and the dialog that lets the
// user reorder and hide them.

#include "ui/develop/ordre_sections.h"
#include "ui/develop/panneau_edition.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QVBoxLayout>

#include <utility>

#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

const QString kCleOrdre = QStringLiteral("panneau/ordre");
const QString kCleMasques = QStringLiteral("panneau/masques");
const QString kCleOrdreLightroom = QStringLiteral("panneau/ordreLightroom-2026-10-27");

void deplacerEnFin(QStringList& ordre, const QString& id) {
    if (!ordre.contains(id)) return;
    ordre.removeAll(id);
    ordre.append(id);
}

// The stored order (or the default one) without the AI tab's sections, then
// the registered sections it lacks, in registration order.
QStringList ordreDeBase(const QList<SectionEnregistree>& sections) {
    QStringList ordre = QSettings().value(kCleOrdre).toStringList();
    // No key and an empty list look the same here, which is how removing the key brings the
    // default order back.
    if (ordre.isEmpty()) ordre = ordre_sections::parDefaut();
    const QStringList reservees = ordre_sections::reserveesOngletIA();
    // The default list names four reserved sections (vignetting, grain, diffusion, halation), so
    // its 19 ids come down to 15 here.
    for (const QString& id : reservees) ordre.removeAll(id);
    // A registered section that the stored order lacks still gets a place, at the end. The
    // reverse, an id with no registered section, is skipped by the callers, which match ids
    // against the sections.
    for (const SectionEnregistree& s : sections)
        if (!ordre.contains(s.id) && !reservees.contains(s.id)) ordre.append(s.id);
    return ordre;
}

// Shows or hides `w` only when its own state differs: a widget never
// hidden is shown with its parent, and showing it now would polish its
// whole tree before the page is on screen.
void montrerSiChange(QWidget* w, bool visible) {
    // Qt marks a new widget hidden too, but without ExplicitShowHide; both together mean it was
    // hidden by a call. So a fresh widget that should be visible is left alone, and one that
    // should be hidden gets the explicit hide that keeps it out when its parent is shown.
    const bool cacheExpres = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (visible ? cacheExpres : !cacheExpres) w->setVisible(visible);
}

}  // namespace

QStringList ordre_sections::parDefaut() {
    return {"edition-profil",        "edition-balance-des-blancs", "edition-tons",          "edition-presence",
            "edition-courbe",        "edition-couleur",            "edition-detail",        "edition-optique",
            "edition-vignettage",    "edition-grain",              "edition-diffusion",     "edition-halation",
            "edition-etalonnage",    "edition-harmonisation",      "edition-couleur-ciblee", "edition-negatif",
            "edition-version-rendu", "edition-debruitage-ia",      "edition-deflou"};
}

// "edition-base" must stay first: deBase reads the front entry.
QList<std::pair<QString, QStringList>> ordre_sections::groupesParDefaut() {
    return {{"edition-base", {"edition-profil", "edition-balance-des-blancs", "edition-tons", "edition-presence"}},
            {"edition-avance",
             {"edition-harmonisation", "edition-couleur-ciblee", "edition-negatif", "edition-version-rendu"}}};
}

QStringList ordre_sections::reserveesOngletIA() {
    return {"edition-flou-objectif", "edition-portrait",  "edition-paysage",   "edition-grain",
            "edition-diffusion",     "edition-halation", "edition-vignettage"};
}

// appliquerDisposition moves these to the end one after the other, so the last one here is the
// last of the panel.
QStringList ordre_sections::finDePanneau() { return {"edition-debruitage-ia", "edition-deflou"}; }

bool ordre_sections::deBase(const QString& id) { return groupesParDefaut().front().second.contains(id); }

// The welcome screen's interface mode is always "expert" today.
bool ordre_sections::modeEssentiel() { return false; }

// Makes the members of each group contiguous, keeping their relative order; the base group goes
// first and the advanced one last. With courbe, tons, negatif, profil, detail (prefix left out),
// the first pass gives tons, profil, courbe, negatif, detail and the second tons, profil, courbe,
// detail, negatif.
QStringList ordre_sections::regrouper(QStringList ordre) {
    for (const auto& [groupe, membres] : groupesParDefaut()) {
        QStringList pris;
        int position = -1;
        for (int i = 0; i < ordre.size();) {
            if (membres.contains(ordre[i])) {
                // takeAt shifts the rest down, so after it `i` already points at the next id and
                // must not advance. `position` stays valid because later removals happen at or
                // after it.
                if (position < 0) position = i;
                pris.append(ordre.takeAt(i));
            } else {
                ++i;
            }
        }
        if (pris.isEmpty()) continue;
        // The size is read after the members were taken out, so it is the end of what remains. A
        // group with neither id would gather where its first member stood.
        const int ou = groupe == QLatin1String("edition-base")     ? 0
                       : groupe == QLatin1String("edition-avance") ? int(ordre.size())
                                                                   : position;
        for (int k = 0; k < pris.size(); ++k) ordre.insert(ou + k, pris[k]);
    }
    return ordre;
}

// Rebuilds the column from the stored settings, so it can be called again after a change. The
// steps depend on their order: the grouping puts the advanced sections last, so the two of
// finDePanneau are moved after it in order to follow them.
void PanneauEdition::appliquerDisposition() {
    PanneauEdition& pe = *this;
    if (pe.colonne == nullptr) return;
    QStringList ordre = ordreDeBase(pe.sections);
    QStringList masquees = QSettings().value(kCleMasques).toStringList();
    if (ordre.contains(QStringLiteral("edition-version-rendu"))) deplacerEnFin(ordre, QStringLiteral("edition-version-rendu"));
    if (ordre.contains(QStringLiteral("edition-profil"))) {
        ordre.removeAll(QStringLiteral("edition-profil"));
        ordre.prepend(QStringLiteral("edition-profil"));
    }
    // Hidden whatever the settings say; the addition is to the local copy and isn't stored.
    if (!masquees.contains(QStringLiteral("edition-couleur-ciblee"))) masquees.append(QStringLiteral("edition-couleur-ciblee"));
    if (!pe.groupes.isEmpty()) ordre = ordre_sections::regrouper(ordre);
    for (const QString& id : ordre_sections::finDePanneau()) deplacerEnFin(ordre, id);

    // Section id to index in `pe.groupes`. Members of a group that wasn't built get no entry and
    // go straight into the column.
    QHash<QString, int> groupeDe;
    const auto groupes = ordre_sections::groupesParDefaut();
    for (const auto& [idGroupe, membres] : groupes)
        for (int g = 0; g < pe.groupes.size(); ++g)
            if (pe.groupes[g].id == idGroupe)
                for (const QString& m : membres) groupeDe.insert(m, g);

    // removeWidget takes a widget out of a layout without deleting it, and does nothing when the
    // layout doesn't hold it, so there is no need to know where a section is now. Other items of
    // the column stay, ahead of what is added next.
    for (const GroupeSections& g : std::as_const(pe.groupes)) pe.colonne->removeWidget(g.section);
    for (const SectionEnregistree& s : std::as_const(pe.sections)) {
        for (const GroupeSections& g : std::as_const(pe.groupes)) g.contenu->removeWidget(s.widget);
        pe.colonne->removeWidget(s.widget);
    }
    QSet<int> places;
    QList<bool> groupeVisible(pe.groupes.size(), false);
    for (const QString& id : std::as_const(ordre)) {
        for (const SectionEnregistree& s : std::as_const(pe.sections)) {
            if (s.id != id) continue;
            const bool visible = !masquees.contains(id);
            const auto it = groupeDe.constFind(id);
            if (it == groupeDe.constEnd()) {
                pe.colonne->addWidget(s.widget);
            } else {
                const GroupeSections& g = pe.groupes[*it];
                // The group enters the column with its first member, even a hidden one; its own
                // visibility is settled after the loop.
                if (!places.contains(*it)) {
                    pe.colonne->addWidget(g.section);
                    places.insert(*it);
                }
                g.contenu->addWidget(s.widget);
                if (visible) groupeVisible[*it] = true;
            }
            montrerSiChange(s.widget, visible);
        }
    }
    // Hides a group whose members are all hidden, or that received none, so no empty heading is
    // left.
    for (int g = 0; g < pe.groupes.size(); ++g) montrerSiChange(pe.groupes[g].section, groupeVisible[g]);
}

void PanneauEdition::personnaliser(QWidget* parent) {
    const PanneauEdition& pe = *this;
    QDialog dialogue(parent);
    dialogue.setObjectName(QStringLiteral("personnaliserPanneau"));
    dialogue.setWindowTitle(QCoreApplication::translate("vantorel::DevelopView", "Personnaliser le panneau"));
    dialogue.setMinimumSize(340, 420);
    auto* l = new QVBoxLayout(&dialogue);
    auto* liste = new QListWidget(&dialogue);
    liste->setObjectName(QStringLiteral("personnaliserListe"));
    poserAideWidget(liste, QCoreApplication::translate("vantorel::DevelopView",
                                                       "Cochez les sections à afficher%1; glissez pour réordonner.")
                               .arg(theme::kNbsp));
    liste->setDragDropMode(QAbstractItemView::InternalMove);
    liste->setDefaultDropAction(Qt::MoveAction);
    const QStringList masquees = QSettings().value(kCleMasques).toStringList();
    // The rows follow the stored order, before the grouping and the fixed moves of
    // appliquerDisposition. An id with no registered section gets no row, so it drops out of the
    // order on "Appliquer".
    for (const QString& id : ordreDeBase(pe.sections))
        for (const SectionEnregistree& s : pe.sections) {
            if (s.id != id) continue;
            auto* item = new QListWidgetItem(s.titre, liste);
            item->setData(Qt::UserRole, id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            item->setCheckState(masquees.contains(id) ? Qt::Unchecked : Qt::Checked);
        }
    l->addWidget(liste);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset,
                                         &dialogue);
    const std::pair<QDialogButtonBox::StandardButton, QString> textes[] = {
        {QDialogButtonBox::Ok, QCoreApplication::translate("vantorel::DevelopView", "Appliquer")},
        {QDialogButtonBox::Cancel, QCoreApplication::translate("vantorel::DevelopView", "Annuler")},
        {QDialogButtonBox::Reset, QCoreApplication::translate("vantorel::DevelopView", "Réinitialiser")}};
    for (const auto& [bouton, texte] : textes) boutons->button(bouton)->setText(texte);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    // The Reset button emits neither accepted nor rejected, so it closes the dialog itself. 2
    // differs from QDialog's Rejected (0) and Accepted (1).
    QObject::connect(boutons->button(QDialogButtonBox::Reset), &QPushButton::clicked, &dialogue,
                     [&dialogue] { dialogue.done(2); });
    l->addWidget(boutons);

    const int resultat = dialogue.exec();
    QSettings s;
    if (resultat == QDialog::Accepted) {
        QStringList ordre, cachees;
        for (int i = 0; i < liste->count(); ++i) {
            const QListWidgetItem* item = liste->item(i);
            const QString id = item->data(Qt::UserRole).toString();
            ordre << id;
            if (item->checkState() != Qt::Checked) cachees << id;
        }
        s.setValue(kCleOrdre, ordre);
        s.setValue(kCleMasques, cachees);
    } else if (resultat == 2) {
        s.remove(kCleOrdre);
        s.remove(kCleMasques);
    } else {
        // Cancelled or closed: neither the settings nor the column change.
        return;
    }
    appliquerDisposition();
}

void ordre_sections::adopterOrdreLightroom() {
    QSettings s;
    // Takes effect once per settings store: drops the order saved until then so that the default
    // applies, and keeps the list of hidden sections. The flag spares an order saved afterwards.
    if (s.value(kCleOrdreLightroom, false).toBool()) return;
    s.setValue(kCleOrdreLightroom, true);
    s.remove(kCleOrdre);
}

void PanneauEdition::appliquerModeInterface() const {
    QSettings s;
    for (const SectionEnregistree& e : std::as_const(sections)) {
        // Folds the sections that have no key such as "sections/edition-tons"; one with a key is
        // left as it is. Widgets of another class give a null cast and are skipped.
        auto* section = qobject_cast<CollapsibleSection*>(e.widget);
        if (section != nullptr && !s.contains(QStringLiteral("sections/") + e.id)) section->setExpandedSansPersister(false);
    }
}

QStringList PanneauEdition::idsSectionsDansLOrdre() const {
    // Top to bottom as placed in the column, inside the groups too.
    QStringList ids;
    const PanneauEdition& pe = *this;
    if (pe.colonne == nullptr) return ids;
    // Empty for a widget that belongs to no section, which keeps the column's other widgets out of
    // the list.
    const auto idDe = [&pe](const QWidget* w) -> QString {
        for (const SectionEnregistree& s : pe.sections)
            if (s.widget == w) return s.id;
        return {};
    };
    // Reads the layouts and not the settings, and hidden sections are listed too. A group is
    // replaced by its members: a base group holding profil and tons, then courbe, gives profil,
    // tons, courbe.
    for (int i = 0; i < pe.colonne->count(); ++i) {
        QWidget* w = pe.colonne->itemAt(i)->widget();
        if (w == nullptr) continue;
        bool groupe = false;
        for (const GroupeSections& g : pe.groupes)
            if (g.section == w) {
                groupe = true;
                for (int k = 0; k < g.contenu->count(); ++k)
                    if (const QString id = idDe(g.contenu->itemAt(k)->widget()); !id.isEmpty()) ids << id;
            }
        if (!groupe)
            if (const QString id = idDe(w); !id.isEmpty()) ids << id;
    }
    return ids;
}

}  // namespace vantorel
