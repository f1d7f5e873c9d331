// The updater module's controller: fetches the feed and its detached
// signature, checks the signature with the build's key, and tells the user of
// a newer version with its notes and a button that opens the download
// address in the browser. Nothing downloaded is ever run or even saved.

#include "maj/appcast.h"
#include "maj/module_maj.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace vantorel::maj {
namespace {

constexpr int kDelaiReseauMs = 30000;
// One day is 86,400,000 ms, which fits the int interval of QTimer.
constexpr int kIntervalleVerificationMs = 24 * 3600 * 1000;

// The updater: its automatic-check switch and the schedule it drives.
class Updater : public QObject {
public:
    explicit Updater(QObject* parent, std::function<void()> verifier) : QObject(parent), verifier_(std::move(verifier)) {
        setObjectName(QStringLiteral("arlMajUpdater"));
        setProperty("verificationAutomatique", false);
        minuterie_.setInterval(kIntervalleVerificationMs);
        connect(&minuterie_, &QTimer::timeout, this, [this] { verifier_(); });
    }
    // Switching on starts the daily timer and queues a first check for the event loop. That check
    // reads the property again, so switching off in the meantime cancels it. Switching on when
    // already on neither restarts the timer nor adds a check.
    void poserAutomatique(bool actif) {
        setProperty("verificationAutomatique", actif);
        if (actif && !minuterie_.isActive()) {
            minuterie_.start();
            QTimer::singleShot(0, this, [this] {
                if (property("verificationAutomatique").toBool()) verifier_();
            });
        } else if (!actif) {
            minuterie_.stop();
        }
    }

private:
    std::function<void()> verifier_;
    QTimer minuterie_;
};

// Runs one check at a time: the feed, its signature, then parsing and the choice of a version. The
// steps are chained through network callbacks, so verifier returns before the outcome is known.
// The application object owns the controller, which in turn owns its Updater and network manager.
class Controleur : public QObject {
public:
    explicit Controleur(const ConfigurationMaj& c) : QObject(QCoreApplication::instance()), configuration_(c) {
        setObjectName(QStringLiteral("arlMajControleur"));
        reseau_ = new QNetworkAccessManager(this);
        updater_ = new Updater(this, [this] { verifier(false); });
    }
    Updater* updater() const { return updater_; }

    void verifier(bool parUtilisateur) {
        // A request made during a check starts no second one but can make its outcome visible:
        // when the user asks while an automatic check is running, the result is shown. An
        // automatic request never lowers the flag.
        if (enCours_) {
            parUtilisateur_ = parUtilisateur_ || parUtilisateur;
            return;
        }
        enCours_ = true;
        parUtilisateur_ = parUtilisateur;
        const QUrl adresse(configuration_.adresseFlux);
        lire(adresse, kTailleMaxFlux, [this, adresse](const QByteArray& flux, const QString& erreur) {
            if (!erreur.isEmpty()) return terminer(QStringLiteral("Vérification impossible%1: %2").arg(QChar(0xA0), erreur));
            QUrl adresseSignature = adresse;
            // The suffix is added to the path alone, so a query stays after it: "/flux.xml?a=1"
            // becomes "/flux.xml.sig?a=1".
            adresseSignature.setPath(adresse.path() + QStringLiteral(".sig"));
            lire(adresseSignature, kTailleMaxSignature, [this, flux](const QByteArray& sig, const QString& erreurSig) {
                // The signature covers the exact bytes received, and it is checked before lireFlux
                // sees them, so no entry is taken from a feed that fails the check.
                if (!erreurSig.isEmpty() ||
                    !signatureValide(flux, decoderSignature(sig), configuration_.clePublique))
                    return terminer(QStringLiteral("Flux de mises à jour ignoré%1: sa signature est absente ou "
                                                   "invalide.")
                                        .arg(QChar(0xA0)));
                QString erreurLecture;
                const auto entrees = lireFlux(flux, &erreurLecture);
                if (!entrees)
                    return terminer(QStringLiteral("Flux de mises à jour ignoré%1: %2.").arg(QChar(0xA0), erreurLecture));
                const std::optional<EntreeFlux> nouvelle = plusRecente(*entrees, configuration_.versionCourante);
                if (nouvelle) {
                    // This branch does not pass through terminer, so it must clear enCours_
                    // itself; otherwise later checks would stop at the guard. A newer version is
                    // shown after automatic checks too.
                    enCours_ = false;
                    montrerNouvelle(*nouvelle);
                    return;
                }
                // With false, an automatic check that finds nothing newer stays silent.
                terminer(QStringLiteral("Ardelune Studio est à jour (version %1).").arg(configuration_.versionCourante),
                         false);
            });
        });
    }

private:
    using Suite = std::function<void(const QByteArray&, const QString&)>;

    // One bounded GET; the body or a French reason.
    void lire(const QUrl& adresse, qint64 maximum, Suite suite) {
        QNetworkRequest requete(adresse);
        requete.setTransferTimeout(kDelaiReseauMs);
        // Redirects are followed, except from https to http.
        requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reponse = reseau_->get(requete);
        // The two callbacks run after this method has returned and share these values, hence the
        // shared pointers.
        auto corps = std::make_shared<QByteArray>();
        auto tropGrand = std::make_shared<bool>(false);
        connect(reponse, &QNetworkReply::readyRead, reponse, [reponse, corps, tropGrand, maximum] {
            corps->append(reponse->readAll());
            // The size is tested as data arrives, so an oversized response is cut short. The flag
            // is set before abort() because the finished handler reads it first; without it the
            // reason given would be that of a cancelled request.
            if (corps->size() > maximum) {
                *tropGrand = true;
                reponse->abort();
            }
        });
        connect(reponse, &QNetworkReply::finished, this, [reponse, corps, tropGrand, suite = std::move(suite)] {
            reponse->deleteLater();
            corps->append(reponse->readAll());
            if (*tropGrand) return suite({}, QStringLiteral("réponse trop grande"));
            if (reponse->error() != QNetworkReply::NoError) return suite({}, reponse->errorString());
            const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A status of 0 means the reply carried no HTTP status, as with a file address; it is
            // accepted once the error test above has passed.
            if (statut != 0 && statut != 200) return suite({}, QStringLiteral("réponse HTTP %1").arg(statut));
            suite(*corps, {});
        });
    }

    // The end of a check without a newer version: shown when the user asked,
    // else written on standard error when it is a failure.
    void terminer(const QString& message, bool echec = true) {
        enCours_ = false;
        if (parUtilisateur_) {
            montrer(message, nullptr);
        } else if (echec) {
            std::fprintf(stderr, "Ardelune : %s\n", message.toLocal8Bit().constData());
        }
    }

    void montrerNouvelle(const EntreeFlux& entree) {
        montrer(QStringLiteral("Ardelune Studio, version %1 disponible (version installée%2: %3).")
                    .arg(entree.version, QString(QChar(0xA0)), configuration_.versionCourante),
                &entree);
    }

    void montrer(const QString& texte, const EntreeFlux* entree) {
        // One dialogue at most is kept open. Closing deletes it through WA_DeleteOnClose, and the
        // QPointer then becomes null, so this test never meets a dangling pointer.
        if (dialogue_) dialogue_->close();
        auto* dialogue = new QDialog;
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->setObjectName(QStringLiteral("dialogueMiseAJour"));
        dialogue->setWindowTitle(QStringLiteral("Mises à jour"));
        auto* colonne = new QVBoxLayout(dialogue);
        auto* libelle = new QLabel(texte, dialogue);
        libelle->setObjectName(QStringLiteral("texteMiseAJour"));
        // Markup in a version or an error text is shown literally instead of being rendered.
        libelle->setTextFormat(Qt::PlainText);
        libelle->setWordWrap(true);
        colonne->addWidget(libelle);
        auto* boutons = new QDialogButtonBox(dialogue);
        boutons->addButton(QStringLiteral("Fermer"), QDialogButtonBox::RejectRole);
        if (entree != nullptr) {
            if (!entree->notes.isEmpty()) {
                auto* notes = new QPlainTextEdit(dialogue);
                notes->setObjectName(QStringLiteral("notesMiseAJour"));
                notes->setReadOnly(true);
                notes->setPlainText(entree->notes);
                colonne->addWidget(notes);
            }
            QPushButton* ouvrir =
                boutons->addButton(QStringLiteral("Ouvrir la page de téléchargement"), QDialogButtonBox::AcceptRole);
            ouvrir->setObjectName(QStringLiteral("boutonTelechargement"));
            // The address is copied because entree points to a value that is gone by the time the
            // button is clicked.
            const QUrl adresse = entree->adresse;
            QObject::connect(ouvrir, &QPushButton::clicked, dialogue, [adresse, dialogue] {
                QDesktopServices::openUrl(adresse);
                dialogue->accept();
            });
        }
        QObject::connect(boutons, &QDialogButtonBox::rejected, dialogue, &QDialog::reject);
        colonne->addWidget(boutons);
        dialogue_ = dialogue;
        dialogue->show();
    }

    ConfigurationMaj configuration_;
    QNetworkAccessManager* reseau_ = nullptr;
    Updater* updater_ = nullptr;
    QPointer<QDialog> dialogue_;
    bool enCours_ = false;
    bool parUtilisateur_ = false;
};

// Gives null without a configuration or an application object. The controller keeps its own copy
// of the configuration. The void pointer is made from a Controleur pointer, the type that
// updaterDe and verifierMaintenant cast it back to; returning a base class pointer would break
// that match.
void* creerControleur(const ConfigurationMaj* configuration) {
    if (configuration == nullptr || QCoreApplication::instance() == nullptr) return nullptr;
    return new Controleur(*configuration);
}

void* updaterDe(void* controleur) {
    // The result is made from an Updater pointer, as poserVerificationAutomatique expects.
    return controleur != nullptr ? static_cast<Controleur*>(controleur)->updater() : nullptr;
}

void poserVerificationAutomatique(void* updater, bool actif) {
    if (updater != nullptr) static_cast<Updater*>(updater)->poserAutomatique(actif);
}

void verifierMaintenant(void* controleur) {
    if (controleur != nullptr) static_cast<Controleur*>(controleur)->verifier(true);
}

const ModuleMaj kModule{kVersionModuleMaj, &creerControleur, &updaterDe, &poserVerificationAutomatique,
                        &verifierMaintenant};

}  // namespace
}  // namespace vantorel::maj

// C linkage and default visibility let the symbol be looked up by its plain name in the loaded
// library. The table is a static constant: the caller does not free it, and it lasts as long as
// the module stays loaded.
extern "C" __attribute__((visibility("default"))) const vantorel::maj::ModuleMaj* arl_module_maj() {
    return &vantorel::maj::kModule;
}
