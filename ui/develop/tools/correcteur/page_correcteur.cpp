// The heal page's spots: the hint, the list of the photo's spots (a click
// selects one) and the selected spot's size, feather, opacity and source.

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

QString texteRetouchesPage(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

bool OutilCorrecteur::pageEnSynchronisation() const {
    // True during the tool's own updates or those of the view, whose callback is optional.
    // Handlers ask this first, to tell a change made by code from one made by the user.
    return synchronisation_ || (operations_.synchronisationVue && operations_.synchronisationVue());
}

void OutilCorrecteur::construireRetouches(QWidget* contenu, QVBoxLayout* lc) {
    // One help text shared by the hint, the caption and the list; the list puts its own sentence,
    // ending in a space, in front of it.
    const QString aideIndice = texteRetouchesPage(
        "Cliquez sur l'image pour retoucher. Glissez le cercle source pour choisir les pixels empruntés.");
    // Shown only without a valid selection; syncHealControls toggles it.
    page_.indiceCorrecteur = hintLabel(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aucune retouche choisie.")), contenu);
    page_.indiceCorrecteur->setObjectName(QStringLiteral("healHint"));
    poserAideWidget(page_.indiceCorrecteur, aideIndice);
    lc->addWidget(page_.indiceCorrecteur);
    QLabel* legende = flatCaption(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retouches")), contenu);
    poserAideWidget(legende, aideIndice);
    lc->addWidget(legende);
    // The parent passed here owns the widget; page_ only keeps a pointer for later updates.
    page_.listeRetouches = new QListWidget(contenu);
    poserAideWidget(page_.listeRetouches,
                    texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retouches de cette photo\u00a0; cliquer sélectionne. ")) + aideIndice);
    page_.listeRetouches->setFrameShape(QFrame::NoFrame);
    page_.listeRetouches->setMaximumHeight(120);
    styleListesPlates(page_.listeRetouches);
    lc->addWidget(page_.listeRetouches);
    connect(page_.listeRetouches, &QListWidget::currentRowChanged, this, [this](int ligne) {
        // reloadHealList and syncHealControls also move the current row; without this test their
        // changes would be taken for clicks.
        if (pageEnSynchronisation()) return;
        // Row -1 means that no row is current, so the selection is cleared and the tool is not
        // activated.
        if (ligne < 0 || ligne >= int(session().params().heals.size())) {
            selection_ = -1;
        } else {
            selection_ = ligne;
            if (operations_.activerDepuisListe) operations_.activerDepuisListe();
        }
        oublierGestes();
        // Reads selection_, so it must come after the assignment above. It finds the list already
        // on the right row and leaves it there.
        syncHealControls();
        emit repeindre();
    });

    lc->addWidget(softDivider(contenu));
    lc->addWidget(flatCaption(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Réglages de la retouche")), contenu));
    auto* reglages = new QWidget(contenu);
    auto* lr = new QVBoxLayout(reglages);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    // Builds one slider row with its tooltip and both handlers, and returns it for page_. The
    // three sliders share the same handler code, whichever of them moved.
    const auto curseur = [this, reglages, lr](const QString& libelle, double min, double max, double defaut, double pas,
                                              const QString& aide) {
        auto* r = new SliderRow(libelle, min, max, defaut, pas, reglages);
        r->setToolTip(aide);
        lr->addWidget(r);
        connect(r, &SliderRow::valueChanged, this, [this] {
            // Values set by syncHealControls must not be written back to the spot, and without a
            // photo there is nothing to edit.
            if (pageEnSynchronisation() || !session().photo()) return;
            ControlesCorrecteur& p = page_;
            const int sel = selection_;
            // Without a selected spot the sliders still matter: addHealSpot and addHealStroke read
            // them for the next spot.
            if (sel >= 0 && sel < int(session().params().heals.size())) {
                engine::HealSpot& spot = session().params().heals[size_t(sel)];
                // All three values are written whichever slider moved, so all three sliders must
                // exist and already show this spot's values. A size of 5 is stored as radius 0.05,
                // a feather of 50 as 0.5, and opacity as it stands.
                spot.radius = p.tailleRetouche->value() / 100.0;
                spot.feather = p.contourRetouche->value() / 100.0;
                spot.opacity = p.opaciteRetouche->value();
            }
            if (operations_.editionEnDirect) operations_.editionEnDirect();
        });
        // Moving the slider changes the spot live, but the commit waits for the end of the edit,
        // so that one drag does not commit at every intermediate value.
        connect(r, &SliderRow::editingFinished, this, [this] { session().commit(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correcteur"))); });
        return r;
    };
    // The size is a radius in percent of the width, while the list shows a diameter: the default
    // of 5 reads as 10.0 there.
    page_.tailleRetouche = curseur(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Taille")), 0.1, 25, 5, 0.1,
                                   texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rayon de la retouche (% de la largeur)")));
    page_.tailleRetouche->setObjectName(QStringLiteral("healRadiusSlider"));
    page_.contourRetouche = curseur(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Contour")), 0, 100, 50, 1,
                                    texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Adoucissement du bord de la retouche (%)")));
    page_.opaciteRetouche =
        curseur(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Opacité")), 0, 100, 100, 1, texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Opacité de la retouche (%)")));
    // Shares its place with the "Autre proposition" button below: syncHealControls shows one or
    // the other by the selected spot's mode, this one also when nothing is selected.
    page_.actualiserSource = new QPushButton(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Actualiser la source")), reglages);
    page_.actualiserSource->setMinimumHeight(22);
    page_.actualiserSource->setToolTip(
        texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Choisit une autre zone source pour la retouche sélectionnée.")));
    lr->addWidget(page_.actualiserSource);
    // Each click raises the attempt number passed to the engine; a new spot or stroke sets it back
    // to 0.
    connect(page_.actualiserSource, &QPushButton::clicked, this, &OutilCorrecteur::refreshHealSource);
    page_.autreProposition = new QPushButton(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Autre proposition")), reglages);
    page_.autreProposition->setMinimumHeight(22);
    page_.autreProposition->setToolTip(texteRetouchesPage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Relance la resynthèse pour obtenir une autre variante.")));
    lr->addWidget(page_.autreProposition);
    // The slot checks the selection and the mode itself, so it does not depend on the button
    // having been hidden in time.
    connect(page_.autreProposition, &QPushButton::clicked, this, &OutilCorrecteur::autreProposition);
    lc->addWidget(reglages);
}

}  // namespace vantorel
