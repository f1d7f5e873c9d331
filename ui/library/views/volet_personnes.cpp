#include "ui/library/views/volet_personnes.h"

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantorel {

VoletPersonnes::VoletPersonnes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("volet.personnes"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    auto* retour = new BoutonRetourBibliotheque(QStringLiteral("volet.personnes.retour"), this);
    connect(retour, &QToolButton::clicked, this, &VoletPersonnes::retourDemande);
    colonne->addWidget(retour, 0, Qt::AlignLeft);
    auto* titre = new QLabel(tr("Personnes"), this);
    titre->setObjectName(QStringLiteral("volet.personnes.titre"));
    titre->setContentsMargins(12, 4, 0, 0);
    colonne->addWidget(titre);
    message_ = new QLabel(tr("Aucune personne\u00a0: l'analyse des visages n'est pas disponible dans cette version, "
                             "aucun visage n'a été regroupé sur ce catalogue."),
                          this);
    message_->setObjectName(QStringLiteral("volet.personnes.vide"));
    message_->setWordWrap(true);
    message_->setContentsMargins(12, 0, 8, 0);
    theme::reappliquerApparence(message_, [] {
        return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name());
    });
    colonne->addWidget(message_);
    colonne->addStretch(1);
}

VoletPersonnes::~VoletPersonnes() = default;

void VoletPersonnes::setCatalogue(std::shared_ptr<Catalog> catalogue, const QString& chemin) {
    catalogue_ = std::move(catalogue);
    chemin_ = chemin;
    actualiser();
}

void VoletPersonnes::actualiser() { emit personnesRelues(); }

QList<qint64> VoletPersonnes::personnesAffichees() const { return {}; }

QSet<qint64> VoletPersonnes::photosDePersonne(qint64) const { return {}; }

QSet<qint64> VoletPersonnes::photosDesPersonnes() const {
    QSet<qint64> toutes;
    for (const qint64 id : personnesAffichees()) toutes.unite(photosDePersonne(id));
    return toutes;
}

void VoletPersonnes::choisirPersonne(qint64 id) {
    if (personnesAffichees().contains(id)) emit personneChoisie(id);
}

bool VoletPersonnes::indexOuvert() const { return false; }

bool VoletPersonnes::personne(qint64, QString*) const { return false; }

} // namespace vantorel
