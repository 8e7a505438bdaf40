#include "ovlibrary/ui/custommessagebox.h"

#include <QAbstractButton>

namespace {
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
    if (responder())
        return responder()(QMessageBox::Question, title, text) == QMessageBox::Yes
            ? QMessageBox::Yes
            : QMessageBox::No;
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    box.exec();
    QAbstractButton *yes = box.button(QMessageBox::Yes);
    return yes && box.clickedButton() == yes ? QMessageBox::Yes : QMessageBox::No;
}
