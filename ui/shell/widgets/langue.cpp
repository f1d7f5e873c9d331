/*
 * Keeps the interface language in the settings and in two process-wide translators, of which at
 * most one is installed at a time. The first-launch dialog stores a code and passes it to
 * langue::installer, which swaps the translators. A live change goes instead through
 * demanderBascule to whatever function gesteBascule currently holds.
 */
#include "ui/shell/widgets/langue.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both live until process exit, whatever application objects come and go.
QTranslator& traducteurApplication() {
    static QTranslator* t = new QTranslator;
    return *t;
}
QTranslator& traducteurQt() {
    static QTranslator* t = new QTranslator;
    return *t;
}

const QString kCleLangue = QStringLiteral("interface/langue");

} // namespace

namespace vantorel {

QString lireLangueInterface() {
    // The default QSettings depends on the organisation and application names, which must be set
    // before this is called.
    return QSettings().value(kCleLangue).toString() == QLatin1String("fr") ? QStringLiteral("fr")
                                                                            : QStringLiteral("en");
}

namespace langue {

bool installer(const QString& code) {
    QTranslator& app = traducteurApplication();
    QTranslator& qt = traducteurQt();
    // Both are removed first, so a switch from one language to the other does not leave the old
    // texts active; removing one that is not installed does nothing.
    QCoreApplication::removeTranslator(&app);
    QCoreApplication::removeTranslator(&qt);
    const bool fr = code == QLatin1String("fr");
    const QString normalise = fr ? QStringLiteral("fr") : QStringLiteral("en");
    // The property and the default locale change before the file is loaded, so they hold the new
    // language even when false is returned.
    if (QCoreApplication* a = QCoreApplication::instance()) a->setProperty("arlLangueInterface", normalise);
    QLocale::setDefault(QLocale(fr ? QLocale::French : QLocale::English));
    QTranslator& choisi = fr ? qt : app;
    if (!choisi.load(fr ? QStringLiteral(":/i18n/qtbase_fr.qm") : QStringLiteral(":/i18n/ardelune_en.qm")))
        return false;
    QCoreApplication::installTranslator(&choisi);
    return true;
}

std::function<void(const QString&)>& gesteBascule() {
    static std::function<void(const QString&)> geste;
    return geste;
}

bool demanderBascule(const QString& code) {
    const std::function<void(const QString&)>& geste = gesteBascule();
    // Calling an empty std::function would throw, hence the test.
    if (!geste) return false;
    geste(code == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en"));
    return true;
}

} // namespace langue

bool demanderLanguePremierLancement() {
    {
        QSettings reglages;
        // The presence of the key counts, not its value: a stored "de" brings no question and
        // reads as English.
        if (reglages.contains(kCleLangue)) return true;
    }
    QDialog dialogue;
    dialogue.setObjectName(QStringLiteral("premierChoixLangue"));
    dialogue.setWindowTitle(QStringLiteral("Choose your language"));
    dialogue.setModal(true);
    auto* mise = new QVBoxLayout(&dialogue);
    mise->addWidget(new QLabel(QStringLiteral("Choose your language"), &dialogue));
    auto* choix = new QComboBox(&dialogue);
    choix->setObjectName(QStringLiteral("premiereLangue"));
    choix->setAccessibleName(QStringLiteral("Language / Langue"));
    choix->addItem(QStringLiteral("English"), QStringLiteral("en"));
    // The literal is split because "a" is a hexadecimal digit and would otherwise be taken into
    // the \xa7 escape.
    choix->addItem(QString::fromUtf8("Fran\xc3\xa7" "ais"), QStringLiteral("fr"));
    choix->setCurrentIndex(0);
    mise->addWidget(choix);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogue);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    mise->addWidget(boutons);
    // Leaving before anything is written means the question comes back at the next launch.
    if (dialogue.exec() != QDialog::Accepted) return false;
    const QString code = choix->currentData().toString();
    {
        QSettings reglages;
        reglages.setValue(kCleLangue, code);
        // Writes the choice out at once instead of waiting for the settings' own delayed write.
        reglages.sync();
    }
    langue::installer(code);
    return true;
}

} // namespace vantorel
