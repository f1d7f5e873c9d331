#pragma once
// The process's memory-pressure source: on the UI thread it polls the
// kernel's pressure stall figures and the available memory every 2 s and
// signals when the level changes. Unprivileged processes get no pressure
// triggers from the kernel, hence the poll.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

namespace vantorel {

class SourcePressionMemoire : public QObject {
    Q_OBJECT

public:
    enum Niveau : int { Normal = 0, Avertissement = 1, Critique = 2 };

    // The process's source, made on first call (child of the application)
    // and polling from then on.
    static SourcePressionMemoire* instance();

    // Reads `meminfo` and `pression` at each poll (files of /proc by default).
    explicit SourcePressionMemoire(QObject* parent = nullptr, QString meminfo = QStringLiteral("/proc/meminfo"),
                                   QString pression = QStringLiteral("/proc/pressure/memory"));
    ~SourcePressionMemoire() override;

    // The level the two texts describe: critical below 5 % of memory
    // available or "full avg10" at 10 or more; warning below 10 % or "some
    // avg10" at 20 or more; else normal. A text missing or without its
    // figures counts for nothing.
    static int niveauDepuis(const QByteArray& meminfo, const QByteArray& pression);

    int niveau() const { return niveau_; }
    // One poll: reads both files and takes the level they give.
    void sonder();
    // Takes a level (a poll's, or one a test hands in): niveauChange when it differs.
    void poserNiveau(int niveau);
    QTimer* minuteur() const { return minuteur_; }

signals:
    void niveauChange(int niveau);

private:
    QString meminfo_;
    QString pression_;
    QTimer* minuteur_ = nullptr;
    int niveau_ = Normal;
};

}  // namespace vantorel
