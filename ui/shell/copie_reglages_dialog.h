#pragma once
// The "Copier les réglages" dialog: one box per group of develop settings, in
// the dialog order of engine::kGroupesReglages, and a chooser of named
// subsets ("Tout", "Aucun", "Modifié" and the saved ones, kept in
// "developpement/sousEnsemblesColler"). Interface thread only.

#include <QDialog>
#include <QList>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vantorel {

class CopieReglagesDialog : public QDialog {
    Q_OBJECT

public:
    // nomSource: the source photo's file name; groupesModifies: asked once,
    // when "Modifié" is first chosen (the groups of the source that differ
    // from the defaults); masqueInitial: the boxes checked at opening.
    CopieReglagesDialog(const QString& nomSource, std::function<unsigned()> groupesModifies, unsigned masqueInitial,
                        QWidget* parent = nullptr);

    // OR of the bits of the checked boxes.
    unsigned masque() const;
    // Checks exactly the boxes whose bit is in m.
    void poserMasque(unsigned m);
    // Entry `index` of the subset chooser: 0 nothing, 1 all, 2 none,
    // 3 the modified groups, from 4 the saved subset of that name (none
    // checked for an unknown name).
    void choisirEntree(int index);
    // Stores the checked boxes under the trimmed name (replacing a subset of
    // that exact name) and lists the name once; false for a blank name.
    bool enregistrerSousEnsemble(const QString& nom);

    const QList<QCheckBox*>& cases() const { return cases_; }
    QComboBox* choixSousEnsemble() const { return choix_; }
    QPushButton* boutonEnregistrer() const { return enregistrer_; }

    static QVariantMap sousEnsemblesEnregistres();

private:
    void demanderNom();

    QList<QCheckBox*> cases_;
    QComboBox* choix_ = nullptr;
    QPushButton* enregistrer_ = nullptr;
    std::function<unsigned()> groupesModifies_;
    bool modifiesConnus_ = false;
    unsigned modifies_ = 0;
    QVariantMap sousEnsembles_;
};

}  // namespace vantorel
