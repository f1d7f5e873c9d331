#pragma once
// Sets (or, with null, removes) one environment variable for the life of the
// guard, then puts back what the process had.

#include <QByteArray>
#include <QtGlobal>

namespace arl_essai {

class VariableEnvironnement {
public:
    VariableEnvironnement(const char* nom, const char* valeur)
        : nom_(nom), avait_(qEnvironmentVariableIsSet(nom)), avant_(qgetenv(nom)) {
        if (valeur != nullptr)
            qputenv(nom, valeur);
        else
            qunsetenv(nom);
    }
    ~VariableEnvironnement() {
        if (avait_)
            qputenv(nom_, avant_);
        else
            qunsetenv(nom_);
    }
    VariableEnvironnement(const VariableEnvironnement&) = delete;
    VariableEnvironnement& operator=(const VariableEnvironnement&) = delete;

private:
    const char* nom_;
    bool avait_;
    QByteArray avant_;
};

}  // namespace arl_essai
