#include "ui/shell/widgets/formulation.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

bool interfaceAnglaise() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->property("arlLangueInterface").toString() == QLatin1String("en");
}

} // namespace

namespace vantorel {

QString accorderPluriel(int n, const QString& mot) {
    const bool en = interfaceAnglaise();
    if (en ? n == 1 : n <= 1) return mot;
    if (!en) {
        static const struct {
            const char* singulier;
            const char* pluriel;
        } irreguliers[] = {{"photo ajoutée", "photos ajoutées"}, {"photo retirée", "photos retirées"},
                           {"mot-clé", "mots-clés"}};
        for (const auto& i : irreguliers)
            if (mot == QString::fromUtf8(i.singulier)) return QString::fromUtf8(i.pluriel);
        return mot + QLatin1Char('s');
    }
    if (mot == QLatin1String("series")) return mot;
    if (mot == QLatin1String("person")) return QStringLiteral("people");
    if (mot == QLatin1String("Person")) return QStringLiteral("People");
    if (mot.size() >= 2 && mot.endsWith(QLatin1Char('y')) &&
        !QStringLiteral("aeiou").contains(mot.at(mot.size() - 2).toLower()))
        return mot.left(mot.size() - 1) + QStringLiteral("ies");
    for (const char* fin : {"ch", "sh", "s", "x", "z"})
        if (mot.endsWith(QLatin1String(fin))) return mot + QStringLiteral("es");
    return mot + QLatin1Char('s');
}

QString compteEtNom(int n, const QString& nom) { return QString::number(n) + QLatin1Char(' ') + accorderPluriel(n, nom); }

QString accorderAdjectif(int n, const QString& adjectif) {
    return interfaceAnglaise() ? adjectif : accorderPluriel(n, adjectif);
}

QString compteNomEtAdjectif(int n, const QString& nom, const QString& adjectif) {
    if (interfaceAnglaise())
        return QString::number(n) + QLatin1Char(' ') + adjectif + QLatin1Char(' ') + accorderPluriel(n, nom);
    return compteEtNom(n, nom) + QLatin1Char(' ') + accorderAdjectif(n, adjectif);
}

void poserAideWidget(QWidget* widget, const QString& texte) {
    if (widget == nullptr) return;
    widget->setToolTip(texte);
    widget->setAccessibleDescription(texte);
    if (widget->property("aideSurvol").toBool()) return;
    static QPointer<aide::detail::FiltreFocus> filtre;
    if (filtre.isNull()) filtre = new aide::detail::FiltreFocus(QCoreApplication::instance());
    widget->installEventFilter(filtre);
    widget->setProperty("aideSurvol", true);
}

namespace aide::detail {

bool FiltreFocus::eventFilter(QObject* objet, QEvent* e) {
    if (!objet->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(objet);
    if (e->type() == QEvent::FocusIn) {
        const Qt::FocusReason raison = static_cast<QFocusEvent*>(e)->reason();
        if ((raison == Qt::TabFocusReason || raison == Qt::BacktabFocusReason) && !w->toolTip().isEmpty()) {
            // Shown once the focus change is over: the tooltip closes itself on
            // the focus events that still follow this one.
            QTimer::singleShot(0, w, [w] {
                if (w->hasFocus() && !w->toolTip().isEmpty())
                    QToolTip::showText(w->mapToGlobal(w->rect().bottomLeft()), w->toolTip(), w);
            });
        }
    } else if (e->type() == QEvent::FocusOut) {
        QToolTip::hideText();
    }
    return false;
}

} // namespace aide::detail

} // namespace vantorel
