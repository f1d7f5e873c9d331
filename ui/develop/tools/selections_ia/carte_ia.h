#pragma once
// One module card of the effects tab: a clickable header row above a body
// that holds the module's controls, hidden while the card is closed. A card
// with direct access acts as a button and never opens. The card never opens
// itself on a click: it asks, and the tab decides. Interface thread only.

#include <QString>
#include <QWidget>

#include "ui/shell/widgets/tool_rail.h"

class QVBoxLayout;

namespace vantorel {

class RangeeIA;

class CarteIA : public QWidget {
    Q_OBJECT

public:
    // Object names "carteIA-", "carteIAEntete-" and "carteIACorps-" + id;
    // the header's tooltip and accessible description are `infobulle`.
    CarteIA(const QString& id, const QString& titre, ToolRail::Icon icone, const QString& infobulle,
            QWidget* parent = nullptr);
    ~CarteIA() override;

    const QString& id() const { return id_; }
    const QString& titre() const { return titre_; }
    const QString& infobulle() const { return infobulle_; }
    ToolRail::Icon icone() const { return icone_; }
    bool accesDirect() const { return accesDirect_; }
    bool depliee() const { return depliee_; }
    bool modifiee() const { return modifiee_; }
    RangeeIA* entete() const { return entete_; }
    QWidget* corps() const { return corps_; }
    // Margins 8, spacing 6.
    QVBoxLayout* corpsLayout() const { return corpsLayout_; }

    // Open when `d` and not direct access; shows or hides the body and
    // tells the header. Nothing when unchanged.
    void setDepliee(bool d);
    // Setting it closes the card.
    void setAccesDirect(bool acces);
    // Passes the mark to the header and emits modifieeChangee when it changes.
    void setModifiee(bool m);

signals:
    void actionDemandee();
    void depliageDemande(bool depliee);
    void modifieeChangee(bool modifiee);

private:
    QString id_;
    QString titre_;
    QString infobulle_;
    ToolRail::Icon icone_;
    bool accesDirect_ = false;
    bool depliee_ = false;
    bool modifiee_ = false;
    RangeeIA* entete_ = nullptr;
    QWidget* corps_ = nullptr;
    QVBoxLayout* corpsLayout_ = nullptr;
};

} // namespace vantorel
