#include "ovdeviceprofilemanagewidget.h"

#include <QVBoxLayout>

#include "ovprofilemanager.h"
#include "ovradiobutton.h"
#include "utilities.h"

OVDeviceProfileManageWidget::OVDeviceProfileManageWidget(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVDeviceProfileManageWidget>(this)
{
    profileListWidget = new QWidget(this);
    profileListLayout = new QVBoxLayout(profileListWidget);
    profileListLayout->setContentsMargins(6, 0, 0, 0);
    profileListLayout->setAlignment(Qt::AlignTop);
    profileListLayout->setSpacing(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(profileListWidget);
}

QList<OVRadioButton *> OVDeviceProfileManageWidget::profileButtons() const
{
    QList<OVRadioButton *> buttons;
    for (int i = 0; i < profileListLayout->count(); ++i) {
        if (auto *button = qobject_cast<OVRadioButton *>(profileListLayout->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

void OVDeviceProfileManageWidget::onAddProfile(const ProfileInformation &information)
{
    auto *button = new OVRadioButton(profileListWidget);
    button->setFixedHeight(36);
    button->setText(information.name);
    profileButtonInformation.insert(button, information);
    profileListLayout->addWidget(button);
    button->setChecked(true);
    currentClickedButton = button;
    connect(button, &OVRadioButton::clicked, this,
            &OVDeviceProfileManageWidget::onClickProfileItem);
}

void OVDeviceProfileManageWidget::onClickProfileItem(bool)
{
    auto *button = qobject_cast<OVRadioButton *>(sender());
    if (!button)
        return;
    currentClickedButton = button;
    emit sigSelectProfile(profileButtonInformation.value(button));
}

void OVDeviceProfileManageWidget::clickUnlessChecked(OVRadioButton *button)
{
    if (!button->isChecked())
        button->click();
}

void OVDeviceProfileManageWidget::onSwitchProfile(const QString &model, const QString &profileId)
{
    if (model == Utilities::getCurrentDevice()) {
        if (!profileId.isEmpty()) {
            for (OVRadioButton *button : profileButtons()) {
                if (profileButtonInformation.value(button).profileName.startsWith(profileId)) {
                    clickUnlessChecked(button);
                    return;
                }
            }
        }
    } else {
        const QList<ProfileInformation> profiles =
            OVProfileManager::instance()->getProfileInformationList(model);
        if (profiles.size() >= 2) {
            for (const ProfileInformation &profile : profiles) {
                if (profile.profileName == profileId) {
                    emit sigSelectProfile(profile);
                    return;
                }
            }
        }
    }
    if (profileId == QLatin1String("PreviousScene"))
        onSwitchToPreviousProfile(model);
    else
        onSwitchToNextProfile(model);
}

void OVDeviceProfileManageWidget::onSwitchToPreviousProfile(const QString &model)
{
    switchBy(model, -1);
}

void OVDeviceProfileManageWidget::onSwitchToNextProfile(const QString &model)
{
    switchBy(model, 1);
}

void OVDeviceProfileManageWidget::switchBy(const QString &model, int step)
{
    const auto wrap = [step](int i, int size) { return (i + step + size) % size; };
    if (model == Utilities::getCurrentDevice()) {
        const QList<OVRadioButton *> buttons = profileButtons();
        if (buttons.size() < 2)
            return;
        for (int i = 0; i < buttons.size(); ++i) {
            if (buttons.at(i)->isChecked()) {
                buttons.at(wrap(i, buttons.size()))->click();
                return;
            }
        }
        return;
    }
    const QList<ProfileInformation> profiles =
        OVProfileManager::instance()->getProfileInformationList(model);
    if (profiles.size() < 2)
        return;
    QString savedName;
    QString savedPath;
    Utilities::getDeviceConfig(model, savedName, savedPath);
    for (int i = 0; i < profiles.size(); ++i) {
        if (profiles.at(i).profileName == savedName) {
            emit sigSelectProfile(profiles.at(wrap(i, profiles.size())));
            return;
        }
    }
}
