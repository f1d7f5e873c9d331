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
        // What held the loop, read before the event may delete its receiver.
        const char* classe = objet->metaObject()->className();
        const QString nom = objet->parent() != nullptr
                                ? objet->objectName() + QLatin1String(" < ") +
                                      QLatin1String(objet->parent()->metaObject()->className())
                                : objet->objectName();
        const int type = int(evenement->type());
        QElapsedTimer& t = debutEvenement;
        t.start();
        const bool r = QApplication::notify(objet, evenement);
        --profondeur_;
        const double ms = t.nsecsElapsed() / 1e6;
        if (ms > plusLong) {
            plusLong = ms;
            pire = QString::fromLatin1("%1 \"%2\" type %3").arg(QString::fromLatin1(classe), nom).arg(type);
        }
        return r;
    }
    double plusLong = 0;  // milliseconds
    QString pire;
    // Start of the outermost event being dispatched.
    QElapsedTimer debutEvenement;

private:
    int profondeur_ = 0;
};

}  // namespace arlbench
