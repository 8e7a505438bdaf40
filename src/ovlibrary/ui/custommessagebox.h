#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class LanguageUtilities;
class QWidget;

// Modal message boxes of the application. Every box goes through one place so
// that a test can answer it without a modal loop.
class CustomMessageBox
{
public:
    using Buttons = QMessageBox::StandardButtons;
    using Button = QMessageBox::StandardButton;
    // Answers a box instead of showing it; gets the icon, title and text.
    using Responder = std::function<Button(QMessageBox::Icon, const QString &, const QString &)>;

    static Button showError(LanguageUtilities *language, QWidget *parent, const QString &title,
                            const QString &text, Buttons buttons = QMessageBox::Ok,
                            Button defaultButton = QMessageBox::NoButton);
    static Button showInformation(LanguageUtilities *language, QWidget *parent,
                                  const QString &title, const QString &text,
                                  Buttons buttons = QMessageBox::Ok,
                                  Button defaultButton = QMessageBox::NoButton);
    static Button showWarning(LanguageUtilities *language, QWidget *parent, const QString &title,
                              const QString &text, Buttons buttons = QMessageBox::Ok,
                              Button defaultButton = QMessageBox::NoButton);

    // The clicked button when it is one of `buttons` (Yes, or Ok where the box
    // offers Ok and Cancel); anything else, closing the box included, answers
    // No.
    static Button showQuestion(LanguageUtilities *language, QWidget *parent, const QString &title,
                               const QString &text,
                               Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                               Button defaultButton = QMessageBox::NoButton);

    // The clicked button when it is one of `buttons`; NoButton otherwise,
    // closing the box included.
    static Button showCritical(LanguageUtilities *language, QWidget *parent, const QString &title,
                               const QString &text,
                               Buttons buttons = QMessageBox::Ok | QMessageBox::Cancel,
                               Button defaultButton = QMessageBox::NoButton);

    // An empty responder shows real boxes again.
    static void setResponder(Responder responder);

private:
    static Button askClicked(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                             const QString &text, Buttons buttons, Button defaultButton,
                             Button otherwise);
    static Button show(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                       const QString &text, Buttons buttons, Button defaultButton);
};
