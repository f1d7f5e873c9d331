/*
 * Builds the header strip and title style shared by the spaces that show one. creerEntete returns
 * the strip and hands out its layout for the caller to fill, and styliserTitre dresses a title
 * label placed in it. Both pass a function that builds the style text, so colours and the glass
 * test are read each time that function is called.
 */
#include "ui/publish/entete_espace.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace vantorel::espace {

bool sousVerre() {
    using namespace theme::detail;
    return gVerre && gTheme == 1 && !verre::detail::gOpaque;
}

QWidget* creerEntete(QWidget* parent, QHBoxLayout** ligne) {
    auto* entete = new QWidget(parent);
    entete->setObjectName(QStringLiteral("espaceHeader"));
    entete->setMinimumHeight(densiteInterface() == 2 ? 54 : 36);
    entete->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    entete->setAttribute(Qt::WA_StyledBackground, true);
    auto* disposition = new QHBoxLayout(entete);
    disposition->setContentsMargins(12, 3, 12, 3);
    theme::reappliquerApparence(entete, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        // Under glass the strip paints nothing of its own, so what lies behind it shows through.
        // The selector names the object, which keeps the border off the child widgets.
        if (sousVerre()) return QStringLiteral("#espaceHeader{background:transparent;border:0;}");
        // HexArgb writes the alpha too, so a translucent colour stays translucent.
        return QStringLiteral("#espaceHeader{background:%1; border-bottom:1px solid %2;}")
            .arg(j.island.name(QColor::HexArgb), j.bord.name(QColor::HexArgb));
    });
    // Callers that don't need the layout may pass null. The strip owns the layout either way.
    if (ligne != nullptr) *ligne = disposition;
    return entete;
}

void styliserTitre(QLabel* titre) {
    QFont f = titre->font();
    f.setWeight(QFont::Weight(650));
    titre->setFont(f);
    theme::reappliquerApparence(titre, [] {
        return QStringLiteral("color:%1; font-size:%2px;").arg(theme::detail::gJetons.txt.name(QColor::HexArgb)).arg(29);
    });
}

}  // namespace vantorel::espace
