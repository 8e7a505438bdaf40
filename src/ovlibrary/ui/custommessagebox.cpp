/*
 * Shows modal message boxes, or hands them to a test responder when one is set. Errors,
 * information and warnings go through show(), which returns whatever the responder or the box's
 * exec() gives. Questions and critical boxes go through askClicked(), which keeps only answers
 * among the offered buttons and maps any other answer to a fallback. Every entry point ignores its
 * language argument. A responder set with setResponder() answers every later box until an empty
 * one replaces it.
 */
#include "ovlibrary/ui/custommessagebox.h"

#include <QAbstractButton>

namespace {
// One responder serves the whole process and starts out empty on first use. Each box function
// tests it before building any widget, so while a responder is set no modal loop runs.
CustomMessageBox::Responder &responder()
{
    static CustomMessageBox::Responder answer;
    return answer;
}
} // namespace

void CustomMessageBox::setResponder(Responder answer)
{
    responder() = std::move(answer);
}

CustomMessageBox::Button CustomMessageBox::show(QMessageBox::Icon icon, QWidget *parent,
                                                const QString &title, const QString &text,
                                                Buttons buttons, Button defaultButton)
{
    // The responder's answer is returned as it is, even when it is a button that is not in
    // buttons.
    if (responder())
        return responder()(icon, title, text);
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<Button>(box.exec());
}

CustomMessageBox::Button CustomMessageBox::showError(LanguageUtilities *, QWidget *parent,
                                                     const QString &title, const QString &text,
                                                     Buttons buttons, Button defaultButton)
{
    return show(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

CustomMessageBox::Button CustomMessageBox::showInformation(LanguageUtilities *, QWidget *parent,
                                                           const QString &title,
                                                           const QString &text, Buttons buttons,
                                                           Button defaultButton)
{
    return show(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

CustomMessageBox::Button CustomMessageBox::showWarning(LanguageUtilities *, QWidget *parent,
                                                       const QString &title, const QString &text,
                                                       Buttons buttons, Button defaultButton)
{
    return show(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

CustomMessageBox::Button CustomMessageBox::showQuestion(LanguageUtilities *, QWidget *parent,
                                                        const QString &title, const QString &text,
                                                        Buttons buttons, Button defaultButton)
{
    return askClicked(QMessageBox::Question, parent, title, text, buttons, defaultButton,
                      QMessageBox::No);
}

CustomMessageBox::Button CustomMessageBox::showCritical(LanguageUtilities *, QWidget *parent,
                                                        const QString &title, const QString &text,
                                                        Buttons buttons, Button defaultButton)
{
    return askClicked(QMessageBox::Critical, parent, title, text, buttons, defaultButton,
                      QMessageBox::NoButton);
}

CustomMessageBox::Button CustomMessageBox::askClicked(QMessageBox::Icon icon, QWidget *parent,
                                                      const QString &title, const QString &text,
                                                      Buttons buttons, Button defaultButton,
                                                      Button otherwise)
{
    // Maps NoButton, and any button that was not offered, to otherwise. With buttons Ok|Cancel and
    // an answer of Yes, showQuestion gets No and showCritical gets NoButton; an answer of Cancel
    // comes back as Cancel in both.
    const auto offered = [buttons, otherwise](Button answer) {
        return answer != QMessageBox::NoButton && buttons.testFlag(answer) ? answer : otherwise;
    };
    if (responder())
        return offered(responder()(icon, title, text));
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    box.exec();
    // exec()'s result is not the button for every style of box; the click is.
    return offered(box.standardButton(box.clickedButton()));
}
