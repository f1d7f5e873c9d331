#include "ui/library/views/identite.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace vantorel::identite {

QString auteurParDefaut() { return QSettings().value(QStringLiteral("import/auteurDefaut")).toString().trimmed(); }

QString copyrightParDefaut() {
    const QString copyright = QSettings().value(QStringLiteral("import/copyrightDefaut")).toString().trimmed();
    if (!copyright.isEmpty()) return copyright;
    const QString auteur = auteurParDefaut();
    if (auteur.isEmpty()) return {};
    return QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(auteur);
}

QString indicationCopyright() {
    const QString copyright = copyrightParDefaut();
    if (!copyright.isEmpty()) return copyright;
    return QStringLiteral("© %1 %2")
        .arg(QDate::currentDate().year())
        .arg(QCoreApplication::translate("Identite", "Votre nom"));
}

void memoriserParDefaut(const QString& auteur, const QString& copyright) {
    QSettings reglages;
    reglages.setValue(QStringLiteral("import/auteurDefaut"), auteur.trimmed());
    reglages.setValue(QStringLiteral("import/copyrightDefaut"), copyright.trimmed());
}

bool demanderParDialogue(QWidget* parent, QString* auteur, QString* copyright) {
    const QString nb = QStringLiteral("\u00a0");
    QDialog boite(parent);
    boite.setObjectName(QStringLiteral("identiteDialogue"));
    boite.setWindowTitle(QCoreApplication::translate("Identite", "Identité du photographe"));
    auto* mise = new QVBoxLayout(&boite);
    auto* explication = new QLabel(QCoreApplication::translate("Identite", "Votre nom signe vos photos%1: copyright et auteur à l'import, filigrane et "
                                      "métadonnées à l'export. Il n'est demandé qu'une fois et se change dans "
                                      "Réglages › Métadonnées.")
                                       .arg(nb),
                                   &boite);
    explication->setWordWrap(true);
    mise->addWidget(explication);
    auto* formulaire = new QFormLayout;
    auto* nom = new QLineEdit(&boite);
    nom->setObjectName(QStringLiteral("identiteNom"));
    nom->setPlaceholderText(QCoreApplication::translate("Identite", "Votre nom"));
    auto* droits = new QLineEdit(&boite);
    droits->setObjectName(QStringLiteral("identiteCopyright"));
    formulaire->addRow(QCoreApplication::translate("Identite", "Nom du photographe%1:").arg(nb), nom);
    formulaire->addRow(QCoreApplication::translate("Identite", "Copyright%1:").arg(nb), droits);
    mise->addLayout(formulaire);
    auto* boutons = new QDialogButtonBox(&boite);
    QPushButton* enregistrer = boutons->addButton(QCoreApplication::translate("Identite", "Enregistrer"), QDialogButtonBox::AcceptRole);
    boutons->addButton(QCoreApplication::translate("Identite", "Plus tard"), QDialogButtonBox::RejectRole);
    mise->addWidget(boutons);
    auto suivreNom = [&] {
        const QString n = nom->text().trimmed();
        droits->setPlaceholderText(
            QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(n.isEmpty() ? QCoreApplication::translate("Identite", "Votre nom") : n));
        enregistrer->setEnabled(!n.isEmpty());
    };
    // Called once by hand, since textChanged does not fire for the initial empty field and the
    // save button would start enabled.
    suivreNom();
    QObject::connect(nom, &QLineEdit::textChanged, &boite, suivreNom);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &boite, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &boite, &QDialog::reject);
    if (boite.exec() != QDialog::Accepted) return false;
    const QString n = nom->text().trimmed();
    // Tested before the outputs are written, so each false return leaves them as they were.
    if (n.isEmpty()) return false;
    *auteur = n;
    *copyright = droits->text().trimmed();
    return true;
}

std::function<bool(QWidget*, QString*, QString*)>& demandeurCourant() {
    // Created on the first call and then shared; assigning through the returned reference changes
    // the asker for later calls.
    static std::function<bool(QWidget*, QString*, QString*)> demandeur;
    return demandeur;
}

bool dejaDemandee() { return QSettings().value(QStringLiteral("identite/demandee"), false).toBool(); }

bool demanderUneFois(QWidget* parent) {
    if (!auteurParDefaut().isEmpty() || dejaDemandee()) return false;
    // Works on a copy, so falling back to the dialog below does not fill the shared asker.
    std::function<bool(QWidget*, QString*, QString*)> demandeur = demandeurCourant();
    if (!demandeur) {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        demandeur = demanderParDialogue;
    }
    // Marked before asking because the dialog runs its own event loop: a second call made
    // meanwhile stops at the first test. It also means that choosing "Plus tard" counts as asked.
    QSettings().setValue(QStringLiteral("identite/demandee"), true);
    QString auteur;
    QString copyright;
    const bool saisi = demandeur(parent, &auteur, &copyright);
    if (saisi) memoriserParDefaut(auteur, copyright);
    return saisi;
}

}  // namespace vantorel::identite
