#include "ovlibrary/ui/custommessagebox.h"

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
