#pragma once
// The first-run dialog: automatic lens corrections at import and the AI
// model packages downloaded in the background. Closing it in any way stores
// the choices, marks it seen and starts the model installation. Also the
// accessors of these settings. Interface thread.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QRadioButton;
class QScrollArea;
class QToolButton;

namespace vantorel {

class EcranAccueil : public QDialog {
    Q_OBJECT

public:
    // False once seen; else true with ARL_ACCUEIL exactly "1", and off the
    // offscreen platform.
    static bool aProposer();
    static bool dejaVu();
    static QString modeInterface();
    static void poserModeInterface(const QString& mode);
    static bool correctionsObjectifAuto();
    static void poserCorrectionsObjectifAuto(bool oui);
    static QList<QString> modelesSelectionnes();
    // Keeps the installable keys of cles, in the installer's order.
    static void poserModelesSelectionnes(const QList<QString>& cles);

    explicit EcranAccueil(QWidget* parent = nullptr);

    QFrame* carte(const QString& titre, const QString& description, QWidget* aDroite, QLabel** descriptionCreee);
    void mettreAJourChoixGlobal();
    void basculerListeModeles();
    void enregistrer();
    void ajusterHauteurDialogue();
    QList<QString> lireChoixModeles() const;

    QRadioButton* ouiCorrections() const { return ouiCorrections_; }
    QCheckBox* caseTous() const { return caseTous_; }
    QToolButton* boutonChoisir() const { return boutonChoisir_; }
    QScrollArea* listeModeles() const { return listeModeles_; }
    QScrollArea* defilement() const { return defilement_; }
    const QHash<QString, QCheckBox*>& casesModeles() const { return casesModeles_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString feuille() const;

    QRadioButton* ouiCorrections_ = nullptr;
    QCheckBox* caseTous_ = nullptr;
    QToolButton* boutonChoisir_ = nullptr;
    QScrollArea* defilement_ = nullptr;
    QWidget* contenu_ = nullptr;
    QScrollArea* listeModeles_ = nullptr;
    QHash<QString, QCheckBox*> casesModeles_;
    bool choixOfferts_ = false;  // the models card lists packages to choose
};

}  // namespace vantorel
