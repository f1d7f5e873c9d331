// The flat-field reference dialog: memorise the displayed photo of a
// diffusing plate as a shoot's lighting reference, apply it, turn its dust
// into heal spots, remove the correction; and its status line.

#include "ui/develop/tools/optique/outil_optique.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "metadata/formulation_comptes.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

namespace {

// Builds the modeless flat-field dialog once and keeps its status line and buttons in step with
// the memorised frame, the session and the running fit. The widgets are stored in lcc_, which the
// handlers connected here share, so state set by a fit or an apply shows up at the next
// updateLccInfo. That method derives everything afresh from the current state and can be called at
// any time, even before the dialog exists. Closing only hides the window, so its widgets last from
// one opening to the next.
void infobulleEtDescriptionLcc(QWidget* w, const QString& texte) {
    w->setToolTip(texte);
    w->setAccessibleDescription(texte);
}

// A null nom leaves the button without an object name.
QPushButton* boutonLcc(const QString& texte, const char* nom, QWidget* parent) {
    auto* b = new QPushButton(texte, parent);
    if (nom != nullptr) b->setObjectName(QLatin1String(nom));
    b->setMinimumHeight(22);
    return b;
}

// The row always carries a QHBoxLayout, which is what lets buildLccDialog cast layout() back to
// that type to set the stretches.
QWidget* rangeeLcc(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    return w;
}

}  // namespace

void OutilOptique::buildLccDialog() {
    EtatLcc& e = lcc_;
    // Built at most once. Without a host widget nothing is made, and the other methods accept the
    // null pointers that remain.
    if (e.dialogue != nullptr) return;
    QWidget* hote = liens_.hote ? liens_.hote() : nullptr;
    if (hote == nullptr) return;
    auto* d = new QDialog(hote);
    d->setObjectName(QStringLiteral("lccDialog"));
    d->setWindowTitle(tr("Cadre de référence (LCC)"));
    // The dialog must not block the page: the user memorises the plate's photo, opens another
    // photo, then applies the frame to it.
    d->setModal(false);
    d->setMinimumWidth(320);
    const QString texte = tr("Corrige l'éclairage inégal d'un studio\u00a0: mémorisez la photo d'une plaque diffusante prise "
                             "sur place, puis appliquez-la aux photos du même shooting (ou collez le groupe Optique sur "
                             "la série).");
    infobulleEtDescriptionLcc(d, texte);
    auto* l = new QVBoxLayout(d);

    QWidget* premiere = rangeeLcc(d);
    e.memoriser = boutonLcc(tr("Mémoriser"), "lccFitBtn", premiere);
    infobulleEtDescriptionLcc(e.memoriser,
                           texte + QLatin1Char(' ') +
                               tr("Fait de la photo affichée le cadre de référence d'éclairage pour son shooting."));
    e.appliquer = boutonLcc(tr("Appliquer"), "lccApplyBtn", premiere);
    e.appliquer->setToolTip(
        tr("Applique le cadre mémorisé à la photo affichée (copiez ensuite le groupe Optique sur la série)."));
    premiere->layout()->addWidget(e.memoriser);
    premiere->layout()->addWidget(e.appliquer);
    // Equal stretches give both buttons the same share of the row. In the second row only the dust
    // button stretches, and the removal button keeps its natural width.
    static_cast<QHBoxLayout*>(premiere->layout())->setStretch(0, 1);
    static_cast<QHBoxLayout*>(premiere->layout())->setStretch(1, 1);
    l->addWidget(premiere);

    QWidget* seconde = rangeeLcc(d);
    e.poussieres = boutonLcc(tr("Poussières"), "lccDustBtn", seconde);
    e.poussieres->setToolTip(tr("Ajoute une retouche sur chaque poussière détectée dans le cadre de référence."));
    e.retirer = boutonLcc(tr("Retirer"), "lccClearBtn", seconde);
    e.retirer->setToolTip(tr("Retire la correction LCC de cette photo"));
    seconde->layout()->addWidget(e.poussieres);
    seconde->layout()->addWidget(e.retirer);
    static_cast<QHBoxLayout*>(seconde->layout())->setStretch(0, 1);
    l->addWidget(seconde);

    e.etat = hintLabel(QString(), d);
    e.etat->setObjectName(QStringLiteral("lccEtat"));
    l->addWidget(e.etat);

    auto* fermer = boutonLcc(tr("Fermer"), "lccFermer", d);
    l->addWidget(fermer, 0, Qt::AlignRight);

    connect(e.memoriser, &QPushButton::clicked, this, &OutilOptique::fitLccFromCurrent);
    connect(e.appliquer, &QPushButton::clicked, this, &OutilOptique::applyStoredLcc);
    connect(e.poussieres, &QPushButton::clicked, this, &OutilOptique::proposeLccDust);
    connect(e.retirer, &QPushButton::clicked, this, &OutilOptique::clearLcc);
    // Hiding rather than destroying keeps the widgets that lcc_ points to.
    connect(fermer, &QPushButton::clicked, d, &QDialog::hide);
    // Stored once the widgets are made and connected. The update below then sets the first enabled
    // states, since no button is disabled while it is being built.
    e.dialogue = d;
    d->hide();
    updateLccInfo();
}

void OutilOptique::updateLccInfo() {
    EtatLcc& e = lcc_;
    // The status line stands for the whole dialog: without it there is nothing to show.
    if (e.etat == nullptr) return;
    QString texte;
    if (e.cadre) {
        const int n = int(e.poussieresCadre.size());
        // The three texts are replaced in a single arg call, so a file name that contains a
        // percent sign and a digit is not taken for a placeholder.
        texte = tr("Cadre mémorisé\u00a0: %1 (%2 %3).")
                    .arg(QString::fromStdString(e.cadre->refName), compteEtNom(n, tr("poussière")),
                         accorderAdjectif(n, tr("détectée")));
    }
    const engine::LccCorrection& lcc = session().params().lcc;
    // The correction counts as active only with a photo open, whatever the settings hold.
    const bool active = session().photo() && lcc.enabled;
    if (active) {
        const QString cadre =
            lcc.refName.empty() ? QString() : tr(" (cadre %1)").arg(QString::fromStdString(lcc.refName));
        // Appended, because a memorised frame and an active correction are independent. The photo
        // may carry a correction from another frame, which is why its own reference name is given.
        texte += tr(" Correction active sur cette photo%1.").arg(cadre);
    }
    e.etat->setText(texte);
    const bool photo = session().photo().has_value();
    if (e.appliquer != nullptr) e.appliquer->setEnabled(e.cadre && photo);
    // A frame on which no dust was found can be applied but has no spots to offer.
    if (e.poussieres != nullptr) e.poussieres->setEnabled(e.cadre && !e.poussieresCadre.empty() && photo);
    if (e.retirer != nullptr) e.retirer->setEnabled(active);
    const bool decodee = rendus() != nullptr && rendus()->base();
    // The fit reads the decoded base image, so an open photo is not enough. The button also stays
    // off while a fit runs, even if something else refreshes the dialog meanwhile.
    if (e.memoriser != nullptr) e.memoriser->setEnabled(photo && decodee && !e.ajustementEnCours);
}

}  // namespace vantorel
