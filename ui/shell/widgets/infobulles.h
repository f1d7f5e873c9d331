#pragma once
// Tooltip machinery: a proxy style with the application's tooltip delays, and
// an application event filter that keeps tooltips off a just-clicked control
// and places them beside compact controls. Interface thread only.

#include <QPoint>
#include <QPointer>
#include <QProxyStyle>

class QApplication;
class QHelpEvent;
class QWidget;

namespace vantorel::infobulles {

// Over the given base style: tooltips wake after 2000 ms and fall asleep at
// once; the line edits' clear button, without an icon theme that has one,
// shows Qt's own clear icon read as PNG by name (an icon file of unnamed
// format makes Qt load every image plug-in to ask them); everything else
// goes to the base style.
class Style : public QProxyStyle {
public:
    explicit Style(QStyle* base = nullptr);
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* retour = nullptr) const override;
    QIcon standardIcon(StandardPixmap icone, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

class Garde : public QObject {
    Q_OBJECT
public:
    explicit Garde(QObject* parent);
    bool eventFilter(QObject* objet, QEvent* evenement) override;

    // Where the tooltip label of `widget` goes, for a request at global
    // `pointeur`; the label's current place when the widget is not compact.
    static QPoint placeInfobulle(QWidget* widget, const QPoint& pointeur, const QSize& etiquette,
                                 const QPoint& actuelle);

private:
    bool supprimer(QWidget* widget, const QPoint& pointeur) const;

    QPointer<QWidget> appuye_;
    QPoint positionAppui_;
    bool enTransit_ = false;
};

// Makes Style over `base` the application style and installs the guard on the
// application once.
void installer(QApplication* application, QStyle* base);

} // namespace vantorel::infobulles
