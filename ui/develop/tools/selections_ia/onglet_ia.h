#pragma once
// The effects tab of the develop side panel: a vertical list of module cards
// with a used-only filter, an explicit order, the solo mode shared with the
// collapsible sections ("sections/modeSolo"), an open state kept per card
// ("develop/carteIA/" + id), and widgets of other panels borrowed into their
// cards while the tab is active and given back where they came from (index,
// stretch, alignment) when it is not, or when it is destroyed. Interface
// thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/shell/widgets/tool_rail.h"

class QBoxLayout;
class QComboBox;
class QLayout;
class QVBoxLayout;

namespace vantorel {

class CarteIA;

class OngletIA : public QWidget {
    Q_OBJECT

public:
    // Builds the hidden filter ("iaFiltreUtilises") and the card list
    // ("iaListeModules"), then moves the older "develop/carteIA" setting (the
    // id of the one open card) to the card's own key.
    explicit OngletIA(QWidget* parent = nullptr);
    // Gives the borrowed widgets back first.
    ~OngletIA() override;

    // Appends a card holding `contenu` (may be null); its stored open state
    // is restored without the solo rule, a signal or a write.
    CarteIA* ajouterCarte(const QString& id, const QString& titre, ToolRail::Icon icone, const QString& infobulle,
                          QWidget* contenu);
    // Appends a card whose body borrows `widgets` (null ones dropped) while
    // the tab is active; at once when it is.
    CarteIA* ajouterCarteEmpruntee(const QString& id, const QString& titre, ToolRail::Icon icone,
                                   const QString& infobulle, const QList<QWidget*>& widgets);

    // Active: the borrowed widgets are in their cards.
    void setActif(bool actif);
    bool actif() const { return actif_; }

    void setUtiliseesSeulement(bool seul);
    bool utiliseesSeulement() const { return utiliseesSeulement_; }
    // Every card visible, or only the modified ones under the filter.
    void filtrerUtilisees();

    // Opens or closes a card (solo mode closing the others first), stores its
    // state and signals a change; a direct-access card is clicked instead.
    // An unknown id does nothing.
    void ouvrirCarte(const QString& id, bool ouvrir);
    // Opens the card `id`; an empty id closes them all.
    void deplier(const QString& id);
    // Cards sorted stably by their position in `ids`; those not named follow
    // in their previous order.
    void ordonner(const QList<QString>& ids);

    CarteIA* carte(const QString& id) const;
    QList<CarteIA*> cartes() const { return cartes_; }
    QList<QString> cartesDepliees() const;
    QComboBox* filtre() const { return filtre_; }

    // Finds `w` among the items of `layout`, sub-layouts searched first, and
    // succeeds only when the layout holding it is a box layout.
    static bool trouverDansBoite(QLayout* layout, QWidget* w, QBoxLayout** boite, int* index);

signals:
    void carteDeplieeChangee(const QString& id, bool depliee);

private:
    struct Emprunt {
        CarteIA* carte = nullptr;
        QList<QPointer<QWidget>> widgets;
    };
    struct Restitution {
        QPointer<QWidget> widget;
        QPointer<QBoxLayout> boite;
        int index = 0;
        int etirement = 0;
        Qt::Alignment alignement;
    };

    void emprunterTout();
    void rendreTout();

    bool utiliseesSeulement_ = false;
    QComboBox* filtre_ = nullptr;
    QWidget* liste_ = nullptr;
    QVBoxLayout* listeLayout_ = nullptr;
    QList<CarteIA*> cartes_;
    QList<Emprunt> emprunts_;
    QList<Restitution> restitutions_;
    bool actif_ = false;
};

} // namespace vantorel
