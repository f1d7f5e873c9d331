#pragma once
// An application that keeps the time of the longest event dispatched from
// the event loop (nested dispatches count in their outer one), for the
// window benchmarks that bound how long the interface is held; and the
// longest stall over the timed parts of one benchmark, as its counter
// "blocage_max_ms".

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>
#if __has_include(<QApplication>)
#include <QApplication>
#endif

#include <algorithm>
#include <cstdio>
#include <utility>

namespace arlbench {

// What the timing application keeps, whatever its Qt class.
struct Chronometre {
    virtual ~Chronometre() = default;
    // Forgets the longest event kept so far.
    void remettre() {
        plusLong = 0;
        pire.clear();
    }
    double plusLong = 0;  // milliseconds
    QString pire;
    // Start of the outermost event being dispatched.
    QElapsedTimer debutEvenement;
};

template <class Base>
class ChronometreeDe : public Base, public Chronometre {
public:
    using Base::Base;
    bool notify(QObject* objet, QEvent* evenement) override {
        if (profondeur_++ > 0) {
            const bool r = Base::notify(objet, evenement);
            --profondeur_;
            return r;
        }
        // What held the loop, read before the event may delete its receiver;
        // the text is made only for a new longest event.
        const char* classe = objet->metaObject()->className();
        const QObject* parent = objet->parent();
        const char* classeParent = parent != nullptr ? parent->metaObject()->className() : nullptr;
        const QString nomObjet = objet->objectName();
        const int type = int(evenement->type());
        QElapsedTimer& t = debutEvenement;
        t.start();
        const bool r = Base::notify(objet, evenement);
        --profondeur_;
        const double ms = t.nsecsElapsed() / 1e6;
        if (ms > plusLong) {
            plusLong = ms;
            const QString nom = classeParent != nullptr ? nomObjet + QLatin1String(" < ") + QLatin1String(classeParent)
                                                        : nomObjet;
            pire = QString::fromLatin1("%1 \"%2\" type %3").arg(QString::fromLatin1(classe), nom).arg(type);
        }
        return r;
    }

private:
    int profondeur_ = 0;
};

// Classes rather than aliases: the benchmarks that derive from them name
// their base by its own name.
#if __has_include(<QApplication>)
class ApplicationChronometree : public ChronometreeDe<QApplication> {
public:
    using ChronometreeDe::ChronometreeDe;
};
#endif
class ApplicationGuiChronometree : public ChronometreeDe<QGuiApplication> {
public:
    using ChronometreeDe::ChronometreeDe;
};

// The longest stall of the interface thread over the timed parts of one
// benchmark, read from the running timing application: debut() at the start
// of each timed part, fin() at its end. A call of the road made outside any
// event holds the thread for its whole length: appel() counts it as one
// stall. publier() sets "blocage_max_ms" and, under ARL_BENCH_DETAIL, prints
// what held the thread.
class BlocageRoute {
public:
    BlocageRoute() : app_(dynamic_cast<Chronometre*>(QCoreApplication::instance())) {
        if (app_ == nullptr) qFatal("the benchmark's application does not time its events");
    }
    void debut() { app_->remettre(); }
    void fin() { retenir(app_->plusLong, app_->pire); }
    template <class F>
    void appel(const char* quoi, F&& f) {
        QElapsedTimer t;
        t.start();
        std::forward<F>(f)();
        const double ms = t.nsecsElapsed() / 1e6;
        fin();
        retenir(ms, app_->pire.isEmpty() ? QString::fromLatin1(quoi)
                                         : QString::fromLatin1("%1 (longest event of the part so far: %2)")
                                               .arg(QString::fromLatin1(quoi), app_->pire));
    }
    void publier(benchmark::State& state, const char* route) const {
        state.counters["blocage_max_ms"] = ms_;
        if (qEnvironmentVariableIsSet("ARL_BENCH_DETAIL"))
            std::fprintf(stderr, "%s: blocage_max_ms %.2f, %s\n", route, ms_, qPrintable(pire_));
    }
    double ms() const { return ms_; }

private:
    void retenir(double ms, const QString& quoi) {
        if (ms > ms_) {
            ms_ = ms;
            pire_ = quoi;
        }
    }
    Chronometre* app_;
    double ms_ = 0;
    QString pire_;
};

}  // namespace arlbench
