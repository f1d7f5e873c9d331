#pragma once
// Keeps a widget's minimum height at least at the height its content needs
// (its size hint), also after a change of font, style or appearance, without
// losing a minimum its owner set. Interface thread only.

#include <QObject>
#include <QPointer>

class QWidget;

namespace vantorel {

namespace theme {

// The guard of one widget: its child, installed as its event filter. On Show,
// Polish, FontChange and StyleChange it queues one adjustment (several events
// before it runs give one), run after the event when the new size hint holds.
class GardeHauteurDuContenu : public QObject {
public:
    explicit GardeHauteurDuContenu(QWidget* widget);
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    // Minimum height = max(size-hint height, the owner's minimum); a minimum
    // that differs from the last one applied is the owner's new one.
    void ajuster();

    int hauteurDeBase() const { return base_; }
    int derniereHauteur() const { return derniere_; }

private:
    QPointer<QWidget> widget_;
    int base_ = 0;
    int derniere_ = -1;
    bool enAttente_ = false;
};

} // namespace theme

// Guards `widget` once (the property "arlHauteurDuContenu" marks it) and
// adjusts it at once. A null widget is ignored.
void suivreHauteurDuContenu(QWidget* widget);

} // namespace vantorel
