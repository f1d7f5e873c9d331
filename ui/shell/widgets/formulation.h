#pragma once
// Wording helpers: counts and agreements in French or English, chosen at run
// time from the application property arlLangueInterface ("en" is English;
// anything else, or no application, is French); and the help text of a widget
// for the mouse, the keyboard and assistive technologies. Interface thread.

#include <QObject>
#include <QString>

class QWidget;

namespace vantorel {

// The word in the form that agrees with n: French plural from 2 up, English
// for every n but 1; a few irregular forms of each language.
QString accorderPluriel(int n, const QString& mot);
// "3 photos", "1 photo", "0 photo" (French) or "0 photos" (English).
QString compteEtNom(int n, const QString& nom);
// English adjectives never agree; French ones take the noun's rules.
QString accorderAdjectif(int n, const QString& adjectif);
// "3 photos sélectionnées" in French, "3 selected photos" in English.
QString compteNomEtAdjectif(int n, const QString& nom, const QString& adjectif);
// Tooltip and accessible description; the keyboard-focus help filter is
// installed once per widget. A null widget is ignored.
void poserAideWidget(QWidget* widget, const QString& texte);

namespace aide::detail {

// Shows a widget's tooltip below its bottom-left corner when Tab or Shift+Tab
// brings the focus to it; hides any tooltip when it loses the focus.
class FiltreFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* objet, QEvent* evenement) override;
};

} // namespace aide::detail

} // namespace vantorel
