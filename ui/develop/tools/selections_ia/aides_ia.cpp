/*
 * Builds the preparation bar and the wording for a model wait, turns a picture into a float plane
 * and dresses a small button. The bar's text and expected duration depend on
 * ai::modelesPrepares(), read again at each start, so a bar created before the models are prepared
 * switches to the loading wording later. Texts are looked up in the "DevelopView" translation
 * context.
 */
#include "ui/develop/tools/selections_ia/aides_ia.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "ai/modeles_prepares.h"
#include "ui/develop/aides_panneau.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace {

QString trVue(const char* texte) { return QCoreApplication::translate("DevelopView", texte); }

QString phraseModele(const QString& nomObjet) {
    struct Ligne {
        const char* nom;
        const char* phrase;
    };
    static const Ligne kPhrases[] = {
        {"flouBarreModele", QT_TRANSLATE_NOOP("DevelopView", "du modèle de profondeur du flou d'objectif")},
        {"maskFaceBarreModele", QT_TRANSLATE_NOOP("DevelopView", "du modèle de détection des visages")},
        {"detourageBarreModele", QT_TRANSLATE_NOOP("DevelopView", "du modèle de détourage du sujet")},
        {"maskPaysageBarreModele", QT_TRANSLATE_NOOP("DevelopView", "du modèle de segmentation du paysage")},
    };
    // An object name missing from the table gets the generic phrase after the loop, so a new bar
    // works without an entry but does not name its model.
    for (const Ligne& l : kPhrases)
        if (nomObjet == QLatin1String(l.nom)) return trVue(l.phrase);
    return trVue(QT_TRANSLATE_NOOP("DevelopView", "du modèle d'IA"));
}

}  // namespace

QString texteBarrePreparation(const QString& nomObjet) {
    const QString modele = phraseModele(nomObjet);
    if (ai::modelesPrepares())
        return trVue("Chargement %1 en mémoire%2: le calcul démarre dès qu'il est prêt").arg(modele, theme::kNbsp);
    return trVue("Préparation %1 pour la puce de ce Mac%2: compilation faite une seule fois, au premier usage")
        .arg(modele, theme::kNbsp);
}

BarreChargement* barrePreparationModeleSous(QLabel* label, const QString& nomObjet) {
    if (label == nullptr || label->parentWidget() == nullptr) return nullptr;
    auto* boite = qobject_cast<QBoxLayout*>(label->parentWidget()->layout());
    if (boite == nullptr) return nullptr;
    // indexOf looks only at the box's own items: a label held by a nested layout gives -1 and no
    // bar is made.
    const int index = boite->indexOf(label);
    if (index < 0) return nullptr;
    auto* barre = new BarreChargement(texteBarrePreparation(nomObjet), label->parentWidget(), 30000, 18);
    barre->setObjectName(nomObjet);
    // The name is copied into the callback because it runs at each start, after this function has
    // returned.
    barre->definirAuDemarrage([nomObjet](BarreChargement& b) {
        b.definirLibelle(texteBarrePreparation(nomObjet));
        b.definirDureeAttendue(ai::modelesPrepares() ? 10000 : 90000);
    });
    barre->hide();
    boite->insertWidget(index + 1, barre);
    return barre;
}

QString texteAttenteModele(bool attenteModele, const QString& etape, const QString& defaut, int secondes) {
    // At 0 seconds a wait still shows the default label, as "<defaut>… 0 s", and the step text is
    // ignored for as long as the wait lasts.
    if (attenteModele && secondes > 0)
        return ai::modelesPrepares() ? trVue("Chargement du modèle…")
                                     : trVue("Préparation du modèle (première utilisation)…");
    const QString libelle = !attenteModele && !etape.isEmpty() ? etape : defaut;
    return trVue("%1… %2 s").arg(libelle, QString::number(secondes));
}

ai::PlanF32 planDepuisImage(const QImage& image) {
    ai::PlanF32 plan;
    if (image.isNull()) return plan;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    plan.width = rgb.width();
    plan.height = rgb.height();
    plan.channels = 3;
    plan.data.resize(std::size_t(plan.width) * std::size_t(plan.height) * 3);
    float* sortie = plan.data.data();
    // QImage pads its scan lines to a multiple of 4 bytes: a row 5 pixels wide uses 15 bytes of
    // 16. Each row is therefore fetched by constScanLine and only its used bytes are read, which
    // leaves the plane without gaps.
    const std::size_t octetsLigne = std::size_t(plan.width) * 3;
    for (int y = 0; y < plan.height; ++y) {
        const uchar* ligne = rgb.constScanLine(y);
        for (std::size_t i = 0; i < octetsLigne; ++i) *sortie++ = float(ligne[i]) / 255.0f;
    }
    return plan;
}

void poserPetitePipette(QPushButton* bouton, const QString& texte) {
    if (bouton == nullptr) return;
    bouton->setCheckable(true);
    bouton->setFlat(true);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setToolTip(texte);
    bouton->setAccessibleName(texte);
    // The icon's colour is read from the theme tokens when the callback runs, so running it again
    // picks up the current colour.
    theme::attacherGesteApparence(bouton, [bouton] {
        bouton->setIcon(iconeOutilTeinte(ToolRail::Eyedropper, theme::detail::gJetons.txt, 14));
    });
    bouton->setIconSize(QSize(14, 14));
    bouton->setText(QString());
    theme::reappliquerApparence(bouton, [] {
        return QStringLiteral("QPushButton{padding:0px;margin:0px;border:none;background:transparent;"
                              "min-width:%1px;min-height:%1px;max-width:%1px;max-height:%1px;}"
                              "QPushButton:checked{background:%2;border-radius:4px;}")
            .arg(QString::number(18), theme::detail::gJetons.acc.name());
    });
    bouton->setFixedSize(18, 18);
}

}  // namespace vantorel
