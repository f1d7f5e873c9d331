#include "ui/retour/envoi_dialogue.h"

#include "engine/model/develop_json.h"
#include "platform/fenetre_native.h"
#include "retour/envoi_client.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace vantorel {

namespace {

const QString kProduit = QStringLiteral("Ardelune");
constexpr qsizetype kCommentaireMax = 4000;

// Clicking the consent text toggles the box while it is enabled.
class LibelleDeCase : public QObject {
public:
    LibelleDeCase(QCheckBox* caseACocher, QObject* parent) : QObject(parent), case_(caseACocher) {}
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (evenement->type() == QEvent::MouseButtonRelease && case_ != nullptr && case_->isEnabled()) {
            case_->toggle();
            return true;
        }
        return QObject::eventFilter(objet, evenement);
    }

private:
    QPointer<QCheckBox> case_;
};

int compter(const QJsonValue& photo, const QJsonValue& defaut) {
    if (photo.isObject()) {
        const QJsonObject o = photo.toObject();
        const QJsonObject d = defaut.toObject();
        int n = 0;
        for (auto it = o.begin(); it != o.end(); ++it) n += compter(it.value(), d.value(it.key()));
        return n;
    }
    return photo == defaut ? 0 : 1;
}

bool preuveActive() {
    static const bool actif = modePreuveActif();
    return actif;
}

const QRegularExpression& motifEmail() {
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return re;
}

}  // namespace

EnvoiArdeluneDialog::EnvoiArdeluneDialog(const EnvoiArdelune& envoi, QWidget* parent)
    : EnvoiArdeluneDialog(envoi, EnvoiArdeluneClient::urlParDefaut(), parent) {}

EnvoiArdeluneDialog::EnvoiArdeluneDialog(const EnvoiArdelune& envoi, const QString& adresse, QWidget* parent)
    : QDialog(parent), envoi_(envoi) {
    envoi_.consentement = false;
    client_ = new EnvoiArdeluneClient(adresse, this);
    construire();
}

QString EnvoiArdeluneDialog::texteConsentement() {
    return QStringLiteral("J'autorise %1 à conserver ce fichier et ces réglages pour améliorer le logiciel. Ils ne "
                          "sont jamais publiés ni transmis à un tiers, et je peux en demander la suppression à tout "
                          "moment.")
        .arg(kProduit);
}

int EnvoiArdeluneDialog::compterReglagesModifies(const QString& reglages) {
    const QJsonDocument doc = QJsonDocument::fromJson(reglages.toUtf8());
    if (!doc.isObject()) return 0;
    QJsonObject photo = doc.object();
    photo.remove(QStringLiteral("v"));
    photo.remove(QStringLiteral("renderVersion"));
    const QJsonObject defaut =
        QJsonDocument::fromJson(QByteArray::fromStdString(engine::toJson(engine::DevelopParams{}))).object();
    return compter(photo, defaut);
}

QString EnvoiArdeluneDialog::commentaireCoupe(const QString& texte) {
    if (texte.size() <= kCommentaireMax) return texte;
    qsizetype fin = kCommentaireMax;
    // A pair cut in two would reach the server as U+FFFD.
    if (texte.at(fin - 1).isHighSurrogate()) --fin;
    return texte.left(fin);
}

void EnvoiArdeluneDialog::construire() {
    const QString& nbsp = theme::kNbsp;
    setWindowTitle(QStringLiteral("Envoyer cette photo à %1").arg(kProduit));
    setMinimumWidth(480);
    auto* colonne = new QVBoxLayout(this);

    auto* intro = new QLabel(QStringLiteral("Le fichier original et ses réglages partent vers %1, pour que le logiciel "
                                            "progresse sur des photos comme les vôtres.")
                                 .arg(kProduit),
                             this);
    intro->setWordWrap(true);
    colonne->addWidget(intro);

    auto* resume = new QFormLayout;
    const auto ligne = [&](const QString& nom, const char* objet, const QString& valeur) {
        auto* v = new QLabel(valeur, this);
        v->setObjectName(QString::fromLatin1(objet));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setTextFormat(Qt::PlainText);
        resume->addRow(QStringLiteral("%1%2:").arg(nom, nbsp), v);
    };
    const QString boitier = (envoi_.boitierMarque + QLatin1Char(' ') + envoi_.boitierModele).trimmed();
    ligne(QStringLiteral("Fichier"), "resumeFichier", QFileInfo(envoi_.cheminFichier).fileName());
    ligne(QStringLiteral("Taille"), "resumeTaille", formaterTaille(QFileInfo(envoi_.cheminFichier).size()));
    ligne(QStringLiteral("Boîtier"), "resumeBoitier", boitier.isEmpty() ? QStringLiteral("inconnu") : boitier);
    ligne(QStringLiteral("Version de rendu"), "resumeRendu", QString::number(envoi_.versionRendu));
    ligne(QStringLiteral("Réglages modifiés"), "resumeReglages", QString::number(compterReglagesModifies(envoi_.reglages)));
    colonne->addLayout(resume);

    colonne->addWidget(new QLabel(QStringLiteral("Commentaire, facultatif"), this));
    champCommentaire_ = new QPlainTextEdit(this);
    champCommentaire_->setObjectName(QStringLiteral("commentaire"));
    champCommentaire_->setPlaceholderText(QStringLiteral("Ce que vous attendiez du rendu, ce qui vous gêne"));
    champCommentaire_->setFixedHeight(84);
    colonne->addWidget(champCommentaire_);
    colonne->addWidget(new QLabel(QStringLiteral("Adresse e-mail, facultative"), this));
    champEmail_ = new QLineEdit(this);
    champEmail_->setObjectName(QStringLiteral("email"));
    champEmail_->setPlaceholderText(QStringLiteral("Pour être recontacté au sujet de cet envoi"));
    colonne->addWidget(champEmail_);

    auto* grille = new QGridLayout;
    caseConsentement_ = new QCheckBox(this);
    caseConsentement_->setObjectName(QStringLiteral("consentement"));
    caseConsentement_->setAccessibleName(texteConsentement());
    grille->addWidget(caseConsentement_, 0, 0, Qt::AlignTop);
    auto* texte = new QLabel(texteConsentement(), this);
    texte->setObjectName(QStringLiteral("texteConsentement"));
    texte->setWordWrap(true);
    texte->installEventFilter(new LibelleDeCase(caseConsentement_, texte));
    grille->addWidget(texte, 0, 1);
    auto* detail = new QLabel(QStringLiteral("Le fichier part intact, avec les métadonnées qu'il contient%1position GPS et "
                                             "numéro de série du boîtier compris, s'il les porte.")
                                  .arg(nbsp),
                              this);
    detail->setObjectName(QStringLiteral("detailConsentement"));
    detail->setWordWrap(true);
    detail->setIndent(0);
    grille->addWidget(detail, 1, 1);
    grille->setColumnStretch(1, 1);
    colonne->addLayout(grille);

    if (!client_->ouvert()) {
        auto* ferme = new QLabel(QStringLiteral("L'envoi n'est pas encore ouvert%1: le serveur de %2 n'est pas encore en "
                                                "ligne. Rien ne part d'ici là.")
                                     .arg(nbsp, kProduit),
                                 this);
        ferme->setObjectName(QStringLiteral("envoiNonOuvert"));
        ferme->setWordWrap(true);
        colonne->addWidget(ferme);
    }

    libelleEtat_ = new QLabel(this);
    libelleEtat_->setObjectName(QStringLiteral("etat"));
    libelleEtat_->setWordWrap(true);
    libelleEtat_->hide();
    colonne->addWidget(libelleEtat_);
    zoneProgression_ = new QWidget(this);
    zoneProgression_->setFixedHeight(18);
    auto* pile = new QVBoxLayout(zoneProgression_);
    pile->setContentsMargins(0, 0, 0, 0);
    barreProgression_ = new QProgressBar(zoneProgression_);
    barreProgression_->setObjectName(QStringLiteral("progression"));
    barreProgression_->setRange(0, 1000);
    barreProgression_->hide();
    pile->addWidget(barreProgression_, 0, Qt::AlignVCenter);
    zoneProgression_->hide();
    colonne->addWidget(zoneProgression_);
    libelleAccuse_ = new QLabel(this);
    libelleAccuse_->setObjectName(QStringLiteral("accuse"));
    libelleAccuse_->setWordWrap(true);
    libelleAccuse_->hide();
    colonne->addWidget(libelleAccuse_);
    champJeton_ = new QLineEdit(this);
    champJeton_->setObjectName(QStringLiteral("jeton"));
    champJeton_->setReadOnly(true);
    champJeton_->hide();
    colonne->addWidget(champJeton_);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    const auto bouton = [&](const QString& texteBouton, const char* objet) {
        auto* b = new QPushButton(texteBouton, this);
        b->setObjectName(QString::fromLatin1(objet));
        b->setAutoDefault(false);
        boutons->addWidget(b);
        return b;
    };
    boutonFermer_ = bouton(QStringLiteral("Fermer"), "fermer");
    boutonAnnuler_ = bouton(QStringLiteral("Annuler"), "annulerEnvoi");
    boutonAnnuler_->setProperty("arAnnuler", true);
    poserAideWidget(boutonAnnuler_, QStringLiteral("Arrête l'envoi%1; rien de plus ne part.").arg(nbsp));
    boutonReprendre_ = bouton(QStringLiteral("Reprendre l'envoi"), "reprendre");
    boutonReprendre_->setProperty("primaire", true);
    boutonEnvoyer_ = bouton(QStringLiteral("Envoyer"), "envoyer");
    boutonEnvoyer_->setProperty("primaire", true);
    boutonEnvoyer_->setDefault(true);
    colonne->addLayout(boutons);

    connect(caseConsentement_, &QCheckBox::toggled, this, [this] { mettreAJourBoutons(); });
    connect(boutonFermer_, &QPushButton::clicked, this, [this] {
        if (fini_)
            accept();
        else
            reject();
    });
    connect(boutonEnvoyer_, &QPushButton::clicked, this, [this] { lancerEnvoi(); });
    connect(boutonReprendre_, &QPushButton::clicked, this, [this] {
        libelleEtat_->hide();
        masquerJeton();
        if (client_->reprendre()) {
            demarrerAttente();
            verrouillerSaisie(true);
            mettreAJourBoutons();
        }
    });
    connect(boutonAnnuler_, &QPushButton::clicked, this, [this] {
        annulationDemandee_ = true;
        boutonAnnuler_->setEnabled(false);
        libelleEtat_->setText(QStringLiteral("Annulation en cours…"));
        libelleEtat_->show();
        client_->annuler();
    });
    connect(client_, &EnvoiArdeluneClient::etape, this, [this](const QString& libelle) {
        if (annulationDemandee_) return;
        libelleEtat_->setText(libelle);
        libelleEtat_->show();
    });
    connect(client_, &EnvoiArdeluneClient::progression, this,
            [this](qint64 envoyes, qint64 total) { afficherProgression(envoyes, total); });
    connect(client_, &EnvoiArdeluneClient::termine, this, [this](const QString& jeton) { afficherAccuse(jeton); });
    connect(client_, &EnvoiArdeluneClient::echec, this,
            [this](const QString& message, bool reprenable) { afficherEchec(message, reprenable, true); });
    connect(client_, &EnvoiArdeluneClient::annule, this,
            [this](const QString& bilan) { afficherEchec(bilan, client_->peutReprendre(), false); });
    mettreAJourBoutons();
}

void EnvoiArdeluneDialog::mettreAJourBoutons() {
    const bool enCours = client_->enCours();
    const bool coche = caseConsentement_->isChecked();
    const bool envoyerVisible = !enCours && !fini_ && !client_->peutReprendre();
    boutonEnvoyer_->setVisible(envoyerVisible);
    boutonEnvoyer_->setEnabled(coche && client_->ouvert());
    const bool reprendreVisible = !enCours && !fini_ && client_->peutReprendre();
    boutonReprendre_->setVisible(reprendreVisible);
    boutonReprendre_->setEnabled(reprendreVisible && coche);
    boutonAnnuler_->setVisible(enCours);
    boutonAnnuler_->setEnabled(enCours && !annulationDemandee_);
    boutonFermer_->setEnabled(!enCours);
}

void EnvoiArdeluneDialog::lancerEnvoi() {
    if (!caseConsentement_->isChecked() || !client_->ouvert()) return;
    const QString email = champEmail_->text().trimmed();
    if (!email.isEmpty() && !motifEmail().match(email).hasMatch()) {
        libelleEtat_->setText(QStringLiteral("Cette adresse e-mail ne semble pas valide."));
        libelleEtat_->show();
        return;
    }
    EnvoiArdelune e = envoi_;
    e.commentaire = commentaireCoupe(champCommentaire_->toPlainText());
    e.email = email;
    e.consentement = true;
    libelleEtat_->hide();
    masquerJeton();
    if (client_->envoyer(e)) {
        demarrerAttente();
        verrouillerSaisie(true);
        mettreAJourBoutons();
    }
}

void EnvoiArdeluneDialog::afficherProgression(qint64 envoyes, qint64 total) {
    if (total <= 0 || annulationDemandee_) return;
    if (barreProgression_->maximum() != 1000) barreProgression_->setRange(0, 1000);
    // In 64 bits: a 32-bit product overflows from 2.1 MB sent.
    barreProgression_->setValue(int(std::clamp<qint64>(envoyes * 1000 / total, 0, 1000)));
    libelleEtat_->setText(QStringLiteral("Envoi%1: %2 sur %3").arg(theme::kNbsp, formaterTaille(envoyes), formaterTaille(total)));
    libelleEtat_->show();
}

void EnvoiArdeluneDialog::afficherAccuse(const QString& jeton) {
    fini_ = true;
    annulationDemandee_ = false;
    verrouillerSaisie(true);
    barreProgression_->setRange(0, 1000);
    barreProgression_->setValue(1000);
    if (preuveActive() || reglages::reduireLesAnimations()) {
        barreProgression_->hide();
    } else {
        auto* effet = new QGraphicsOpacityEffect(barreProgression_);
        barreProgression_->setGraphicsEffect(effet);
        auto* animation = new QPropertyAnimation(effet, "opacity", effet);
        animation->setDuration(180);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        const QPointer<QGraphicsOpacityEffect> garde(effet);
        connect(animation, &QPropertyAnimation::finished, barreProgression_, [this, garde] {
            if (garde && barreProgression_->graphicsEffect() == garde.data()) {
                barreProgression_->hide();
                barreProgression_->setGraphicsEffect(nullptr);
            }
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    libelleEtat_->hide();
    if (client_->annulationTardive()) {
        libelleEtat_->setText(QStringLiteral("L'annulation est arrivée après la fin de l'envoi%1: %2 a reçu et conservé "
                                             "le fichier.")
                                  .arg(theme::kNbsp, kProduit));
        libelleEtat_->show();
    }
    libelleAccuse_->setText(QStringLiteral("Merci, %1 a bien reçu cette photo et ses réglages. Voici le numéro de votre "
                                           "envoi. Notez-le, il suffit à en demander la suppression à tout moment.")
                                .arg(kProduit));
    libelleAccuse_->show();
    champJeton_->setText(jeton);
    champJeton_->show();
    boutonFermer_->setText(QStringLiteral("Fermer"));
    mettreAJourBoutons();
}

void EnvoiArdeluneDialog::verrouillerSaisie(bool verrou) {
    champCommentaire_->setReadOnly(verrou);
    champEmail_->setReadOnly(verrou);
    caseConsentement_->setEnabled(!verrou);
}

void EnvoiArdeluneDialog::demarrerAttente() {
    annulationDemandee_ = false;
    barreProgression_->setRange(0, 0);
    barreProgression_->setValue(0);
    zoneProgression_->show();
    barreProgression_->setGraphicsEffect(nullptr);
    barreProgression_->show();
}

void EnvoiArdeluneDialog::masquerJeton() {
    libelleAccuse_->hide();
    champJeton_->clear();
    champJeton_->hide();
}

void EnvoiArdeluneDialog::afficherEchec(const QString& message, bool reprenable, bool montrerNumero) {
    annulationDemandee_ = false;
    barreProgression_->hide();
    verrouillerSaisie(false);
    QString texte = message;
    if (reprenable) texte += QStringLiteral(" L'envoi peut reprendre là où il s'est arrêté.");
    libelleEtat_->setText(texte);
    libelleEtat_->show();
    if (client_->numeroUtile() && !client_->jeton().isEmpty()) {
        libelleAccuse_->setText(QStringLiteral("Numéro de cet envoi inachevé%1: le serveur garde ce qui en est déjà "
                                               "arrivé jusqu'à la purge des envois inachevés, et ce numéro suffit à en "
                                               "demander la suppression sans attendre.")
                                    .arg(theme::kNbsp));
        libelleAccuse_->setVisible(montrerNumero);
        champJeton_->setText(client_->jeton());
        champJeton_->show();
    } else {
        masquerJeton();
    }
    if (!reprenable && !client_->jeton().isEmpty()) boutonEnvoyer_->setText(QStringLiteral("Recommencer l'envoi"));
    mettreAJourBoutons();
}

void EnvoiArdeluneDialog::reject() {
    if (client_->enCours()) client_->annuler();
    QDialog::reject();
}

}  // namespace vantorel

#include "moc_envoi_dialogue.cpp"
