/*
 * Builds the import button and keeps its look in step with the appearance. The factory hands the
 * theme helpers two functions rather than finished values: one redraws the icon, the other
 * composes the style sheet. Both read the theme's current colours when they run, so neither result
 * may be cached across a change.
 */
#include "ui/presets/bouton_plus_presets.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include "platform/apparence_systeme.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

constexpr int kCote = 26;

// Keeps the alpha channel that a plain name() would drop: white at alpha 0x12 becomes "#12ffffff".
QString argb(const QColor& c) { return c.name(QColor::HexArgb); }

QString feuillePlus() {
    using theme::detail::gJetons;
    if (verreflottant::actif())
        return QStringLiteral("QToolButton{background:%1;border:1px solid %2;border-radius:6px;padding:0;margin:0;"
                              "min-width:%5px;max-width:%5px;min-height:%5px;max-height:%5px;}"
                              "QToolButton:hover{background:%3;}QToolButton:focus{border-color:%4;}")
            .arg(argb(QColor(255, 255, 255, 0x12)), argb(verreflottant::lisere()), argb(QColor(255, 255, 255, 0x2A)),
                 theme::detail::gAccentSysteme.name(QColor::HexRgb), QString::number(kCote));
    return QStringLiteral("QToolButton{background:%1;border:1px solid %2;border-radius:6px;padding:0;margin:0;"
                          "min-width:%4px;max-width:%4px;min-height:%4px;max-height:%4px;}"
                          "QToolButton:hover{background:%3;}")
        .arg(gJetons.island.name(), gJetons.bord.name(), gJetons.hoverbg.name(), QString::number(kCote));
}

QIcon iconePlus() {
    QPixmap image(28, 28);
    // 28 device pixels at ratio 2 make a surface of 14 x 14 logical units, hence the 14-unit
    // rectangle drawn into below.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ToolRail::paintToolIcon(p, ToolRail::Add, QRectF(0, 0, 14, 14), theme::detail::gJetons.txt);
    p.end();
    return QIcon(image);
}

}  // namespace

QToolButton* boutonPlusPresets(QWidget* parent) {
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(QStringLiteral("presetsPlusBtn"));
    bouton->setToolTip(QCoreApplication::translate(
        "ImportFormats", "Importer des presets, profils ou LUT (.xmp, .lrtemplate, .costyle, .cube, .3dl)"));
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setFixedSize(kCote, kCote);
    const QPointer<QToolButton> garde(bouton);
    // The callback holds a guarded pointer, so a call that comes after the button's deletion does
    // nothing.
    theme::attacherGesteApparence(bouton, [garde] {
        if (garde != nullptr) garde->setIcon(iconePlus());
    });
    theme::reappliquerApparence(bouton, feuillePlus);
    return bouton;
}

}  // namespace vantorel
