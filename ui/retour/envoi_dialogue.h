#pragma once
// The modal dialog that sends one photo to the maker's render-feedback
// service: what leaves the machine, an optional comment and e-mail address,
// explicit consent, then the upload's steps and progress, the receipt with
// its number, or the failure or cancellation report with the number of an
// unfinished upload and a resume button. Interface thread.

#include "retour/envoi_ardelune.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vantorel {

class EnvoiArdeluneClient;

class EnvoiArdeluneDialog : public QDialog {
    Q_OBJECT
public:
    EnvoiArdeluneDialog(const EnvoiArdelune& envoi, QWidget* parent);
    EnvoiArdeluneDialog(const EnvoiArdelune& envoi, const QString& adresse, QWidget* parent);

    static QString texteConsentement();
    // How many settings of a develop settings JSON text differ from the
    // defaults; 0 for a text that is not an object.
    static int compterReglagesModifies(const QString& reglages);
    // The comment as sent: its first 4000 UTF-16 units, one fewer when the
    // cut would split a surrogate pair.
    static QString commentaireCoupe(const QString& texte);

    // Cancels a run in progress first.
    void reject() override;

private:
    void construire();
    void mettreAJourBoutons();
    void lancerEnvoi();
    void afficherProgression(qint64 envoyes, qint64 total);
    void afficherAccuse(const QString& jeton);
    void verrouillerSaisie(bool verrou);
    void demarrerAttente();
    void masquerJeton();
    void afficherEchec(const QString& message, bool reprenable, bool montrerNumero);

    EnvoiArdelune envoi_;
    EnvoiArdeluneClient* client_ = nullptr;
    QPlainTextEdit* champCommentaire_ = nullptr;
    QLineEdit* champEmail_ = nullptr;
    QCheckBox* caseConsentement_ = nullptr;
    QLabel* libelleEtat_ = nullptr;
    QWidget* zoneProgression_ = nullptr;
    QProgressBar* barreProgression_ = nullptr;
    QLabel* libelleAccuse_ = nullptr;
    QLineEdit* champJeton_ = nullptr;
    QPushButton* boutonEnvoyer_ = nullptr;
    QPushButton* boutonReprendre_ = nullptr;
    QPushButton* boutonAnnuler_ = nullptr;
    QPushButton* boutonFermer_ = nullptr;
    bool fini_ = false;
    bool annulationDemandee_ = false;
};

}  // namespace vantorel
