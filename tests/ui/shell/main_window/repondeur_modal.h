#pragma once
// Plays the user in the window tests: each modal dialog that appears is
// handed to the next answer of the queue; an answer that returns false is
// not for that dialog and is tried again on the next one.

#include "tests/ui/shell/main_window/application_fenetre.h"

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace vantorel::testsfenetre {

class RepondeurModal : public QObject {
public:
    using Reponse = std::function<bool(QWidget*)>;
    std::deque<Reponse> reponses;

    RepondeurModal() {
        application();  // its timer needs the application's event loop
        minuterie_.setInterval(5);
        QObject::connect(&minuterie_, &QTimer::timeout, this, [this] { regarder(); });
        minuterie_.start();
    }
    bool toutRepondu() const { return reponses.empty(); }

private:
    void regarder() {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w == traite_ || reponses.empty() || !w->isVisible()) return;
        if (reponses.front()(w)) {
            traite_ = w;
            reponses.pop_front();
        }
    }
    QTimer minuterie_;
    QPointer<QWidget> traite_;
};

}  // namespace vantorel::testsfenetre
