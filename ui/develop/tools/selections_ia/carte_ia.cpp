/*
 * Stacks a header row on an initially hidden body and keeps the open, direct-access and modified
 * states in step with both. A header click changes nothing here: it emits an action request with
 * direct access, otherwise a request for the opposite of the present state, and the body moves
 * once setDepliee is called.
 */
#include "ui/develop/tools/selections_ia/carte_ia.h"

#include <QVBoxLayout>

#include "ui/develop/tools/selections_ia/rangee_ia.h"

namespace vantorel {

CarteIA::CarteIA(const QString& id, const QString& titre, ToolRail::Icon icone, const QString& infobulle,
                 QWidget* parent)
    : QWidget(parent), id_(id), titre_(titre), infobulle_(infobulle), icone_(icone) {
    setObjectName(QStringLiteral("carteIA-") + id);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("carteIA", true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    entete_ = new RangeeIA(titre, this);
    entete_->setObjectName(QStringLiteral("carteIAEntete-") + id);
    entete_->setToolTip(infobulle);
    entete_->setAccessibleDescription(infobulle);
    l->addWidget(entete_);

    corps_ = new QWidget(this);
    corps_->setObjectName(QStringLiteral("carteIACorps-") + id);
    corpsLayout_ = new QVBoxLayout(corps_);
    corpsLayout_->setContentsMargins(8, 8, 8, 8);
    corpsLayout_->setSpacing(6);
    corps_->hide();
    l->addWidget(corps_);

    connect(entete_, &QAbstractButton::clicked, this, [this] {
        if (accesDirect_)
            emit actionDemandee();
        else
            emit depliageDemande(!depliee_);
    });
}

CarteIA::~CarteIA() = default;

void CarteIA::setDepliee(bool d) {
    // With direct access a request to open counts as a close, so an already closed card returns on
    // the next line.
    const bool effectif = d && !accesDirect_;
    if (effectif == depliee_) return;
    depliee_ = effectif;
    corps_->setVisible(effectif);
    entete_->setOuverte(effectif);
    entete_->setAccessibleDescription(infobulle_ + (effectif ? tr(" (ouverte)") : tr(" (fermée)")));
}

void CarteIA::setAccesDirect(bool acces) {
    accesDirect_ = acces;
    // Turning direct access off does not reopen the card.
    if (acces) setDepliee(false);
}

void CarteIA::setModifiee(bool m) {
    // Repeated calls with the same value emit nothing.
    if (m == modifiee_) return;
    modifiee_ = m;
    entete_->setPoint(m);
    emit modifieeChangee(m);
}

} // namespace vantorel

#include "moc_carte_ia.cpp"
