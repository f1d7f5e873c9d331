// The lock of an AI tool's button while its model waits for preparation or
// is being prepared.
#include "ai/installation/service_preparation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

namespace vantorel {

namespace {

// The filter is a child of its button, so Qt destroys both together. It keeps no locked flag: each
// event asks bloque again, so the button works normally as soon as that answer turns false.
class VerrouBouton : public QObject {
public:
    VerrouBouton(QAbstractButton* b, ai::OutilIA o) : QObject(b), bouton(b), outil(o) {
        setObjectName(QStringLiteral("verrouPreparation"));
    }

    // Returning true swallows the event and returning false lets the button handle it. Types not
    // listed, such as resize or focus changes, go through even while the tool is locked.
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (objet != bouton) return false;
        if (!ServicePreparation::instance()->bloque(outil)) return false;
        switch (evenement->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        case QEvent::MouseButtonPress:
            // The press does not reach the button, so no click starts, but it still calls
            // prioriser for this tool.
            ServicePreparation::instance()->prioriser(outil);
            return true;
        case QEvent::Paint:
            peindre();
            return true;
        case QEvent::ToolTip:
            QToolTip::showText(static_cast<QHelpEvent*>(evenement)->globalPos(),
                               QCoreApplication::translate("ServicePreparation",
                                                           "Ardelune prépare ce modèle pour cet ordinateur, une "
                                                           "seule fois%1; le bouton se débloque seul.")
                                   .arg(QChar(0x00a0)),
                               bouton);
            return true;
        default:
            return false;
        }
    }

private:
    void peindre() {
        QPainter peintre(bouton);
        peintre.setRenderHint(QPainter::SmoothPixmapTransform);
        QStyleOptionButton option;
        option.initFrom(bouton);
        // Only the copied style option loses these states, so the button is drawn greyed and flat
        // while the widget itself is left unchanged.
        option.state &= ~(QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_On | QStyle::State_MouseOver);
        option.text = ServicePreparation::texteAttente(ServicePreparation::instance()->secondesAvantPret(outil));
        bouton->style()->drawControl(QStyle::CE_PushButton, &option, &peintre, bouton);
    }

    QAbstractButton* bouton;
    ai::OutilIA outil;
};

}  // namespace

void ServicePreparation::lierBouton(QAbstractButton* bouton, ai::OutilIA outil) {
    if (!bouton) return;
    auto* verrou = new VerrouBouton(bouton, outil);
    bouton->installEventFilter(verrou);
    // The waiting text is computed only while painting, so each signal must request a repaint or
    // the old text would stay. Using verrou as context drops the connection when the button goes,
    // before the captured pointer can dangle.
    connect(this, &ServicePreparation::avancement, verrou, [bouton] { bouton->update(); });
    connect(this, &ServicePreparation::terminee, verrou, [bouton] { bouton->update(); });
}

}  // namespace vantorel
