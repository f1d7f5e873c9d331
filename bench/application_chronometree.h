#pragma once
// A QApplication that keeps the time of the longest event dispatched from
// the event loop (nested dispatches count in their outer one), for the
// window benchmarks that bound how long the interface is held.

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace arlbench {

class ApplicationChronometree : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* objet, QEvent* evenement) override {
        if (profondeur_++ > 0) {
            const bool r = QApplication::notify(objet, evenement);
            --profondeur_;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(objet, evenement);
        --profondeur_;
        plusLong = std::max(plusLong, t.nsecsElapsed() / 1e6);
        return r;
    }
    double plusLong = 0;  // milliseconds

private:
    int profondeur_ = 0;
};

}  // namespace arlbench
