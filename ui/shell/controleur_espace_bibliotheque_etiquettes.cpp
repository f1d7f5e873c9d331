// The colour-label entries of a menu, each with a swatch painted in the
// label's colour of the current theme.
#include "ui/shell/main_window.h"

#include "ui/shell/widgets/couleurs_etiquettes.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace vantorel {

// Sizes here are in logical pixels: a square of 14 with a rounded square of 12 inside, which
// leaves one transparent pixel around the colour.
QPixmap ControleurEspaceBibliotheque::pastilleEtiquette(const QString& cle) {
    // Studio modes paint at twice the density; classic at one.
    const qreal ratio = theme::detail::gTheme != 0 ? 2.0 : 1.0;
    // At ratio 2 the pixmap holds 28 by 28 device pixels. Setting the ratio before the painter
    // opens lets the drawing below keep the same 14-pixel coordinates at either density.
    QPixmap pastille(QSize(14, 14) * ratio);
    pastille.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content, so the margin and the rounded corners need this fill.
    pastille.fill(Qt::transparent);
    QPainter p(&pastille);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(couleurEtiquette(cle));
    p.drawRoundedRect(QRectF(1, 1, 12, 12), 3, 3);
    p.end();
    return pastille;
}

void ControleurEspaceBibliotheque::addLabelActions(QMenu* menu) {
    if (menu == nullptr) return;
    struct Etiquette {
        const char* cle;
        const char* texte;
    };
    // `cle` is the key handed to the label command, whatever the language; `texte` is just marked
    // for translation here and goes through tr() when the entry is built.
    static constexpr Etiquette kEtiquettes[] = {
        {"red", QT_TRANSLATE_NOOP("vantorel::MainWindow", "Rouge")},
        {"yellow", QT_TRANSLATE_NOOP("vantorel::MainWindow", "Jaune")},
        {"green", QT_TRANSLATE_NOOP("vantorel::MainWindow", "Vert")},
        {"blue", QT_TRANSLATE_NOOP("vantorel::MainWindow", "Bleu")},
        {"purple", QT_TRANSLATE_NOOP("vantorel::MainWindow", "Violet")},
    };
    for (const Etiquette& e : kEtiquettes) {
        const QString cle = QString::fromLatin1(e.cle);
        QAction* a = menu->addAction(QIcon(pastilleEtiquette(cle)), tr(e.texte));
        QObject::connect(a, &QAction::triggered, fenetre_, [this, cle] { setColorLabelOnSelection(cle); });
    }
    menu->addSeparator();
    QAction* aucun = menu->addAction(QCoreApplication::translate("vantorel::MainWindow", "Aucun"));
    // An empty key removes the label.
    QObject::connect(aucun, &QAction::triggered, fenetre_, [this] { setColorLabelOnSelection(QString()); });
}

}  // namespace vantorel
