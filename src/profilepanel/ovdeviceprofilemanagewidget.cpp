/*
 * Shows the profiles of the current device model as a column of radio buttons, with tool buttons
 * to create, remove and edit profiles and a box to pick the device. Each button is mapped to its
 * ProfileInformation in m_profileButtonInformation, and the order of the buttons in
 * m_profileListLayout is the display order. That order is written back through
 * Utilities::updateDisplayProfileList after each change. Selections end in sigSelectProfile,
 * either emitted directly or through a button click that reaches onClickProfileItem. For a model
 * other than the current device, switching works on the profile manager's list and the saved
 * device configuration instead of on buttons. The scene model never gets buttons.
 */
#include "profilepanel/ovdeviceprofilemanagewidget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovactionlibrarystyle.h"
#include "widgets/ovbaseselectbutton.h"
#include "core/ovcoreconfiguration.h"
#include "profiles/ovprofilemanager.h"
#include "widgets/ovradiobutton.h"
#include "OVCommon/src/utilities.h"

namespace {

// The model with its own scene handling: it never lists profile buttons.
const QLatin1String kSceneModel("Orvane[Q58]");
// The only model whose profile can be saved to the device as a whole.
const QLatin1String kStandaloneModel("Orvane[Q54]");

QString translation(const char *key)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(QLatin1String(key),
                                                                QLatin1String(key), QString());
}

QString modelPicture(const QString &model)
{
    // The table is built once, on the first call, and several model names share a picture. An
    // unknown model gives an empty path, which updateEquipmentModelImage turns into an empty
    // pixmap.
    static const QHash<QString, QString> pictures = [] {
        QHash<QString, QString> table;
        const auto add = [&table](const QStringList &models, const QString &file) {
            for (const QString &m : models)
                table.insert(m, QStringLiteral(":/images/EquipmentModel/") + file);
        };
        add({"Orvane[Q51]", "PQN-L6201", "Orvane[Q51V2]", "ZenloPro", "LF-730",
             "KivoDeviceVision02", "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D",
             "Orvane[Q54]"},
            "Q51.png");
        add({"Orvane[Q51S]", "ZenloProV2", "UW-371", "L6202L", "WZR-ONE", "NT280",
             "KivoDeviceVision01", "JRMQ51S-ARA", "PQN-L6203L", "VDR620", "VDR620E", "VDR620R",
             "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27"},
            "Q51S.png");
        add({"Hesk-YV4"}, "Q51YV4.png");
        add({"Hesk-YV7"}, "Q51YV7.png");
        add({"Orvane[Q64]", "orvaneQ64", "JRMQ64_QZT"}, "Q64.png");
        add({"KEBA"}, "KEBA.png");
        add({"Orvane[Q09K]"}, "Q09K.png");
        add({"Orvane[Q57K]"}, "Q57K.png");
        return table;
    }();
    return pictures.value(model);
}

// The object name lets the edition style sheet address each button; the button gets no text, only
// a translated tooltip.
QPushButton *toolButton(QWidget *parent, const char *objectName, const char *tooltip)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumHeight(24);
    button->setMaximumHeight(32);
    button->setToolTip(translation(tooltip));
    return button;
}

} // namespace

OVDeviceProfileManageWidget::OVDeviceProfileManageWidget(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVDeviceProfileManageWidget>(this)
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    setStyleSheet(readEditionStyleSheet(QStringLiteral("DeviceProfileManageWidget"), edition));

    m_profileListWidget = new QWidget(this);
    m_profileListLayout = new QVBoxLayout(m_profileListWidget);
    m_profileListLayout->setContentsMargins(6, 0, 0, 0);
    m_profileListLayout->setAlignment(Qt::AlignTop);
    m_profileListLayout->setSpacing(0);

    m_profileScrollArea = new QScrollArea(this);
    m_profileScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_profileScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_profileScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_profileScrollArea->setMinimumHeight(height());
    m_profileScrollArea->setWidget(m_profileListWidget);
    m_profileScrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_profileScrollArea->setFrameShape(QFrame::NoFrame);
    m_profileScrollArea->setWidgetResizable(true);

    // Both rows must exist before arrangeForEdition, which places them and the scroll area in an
    // order that depends on the edition.
    buildToolRow();
    buildDeviceBox();
    arrangeForEdition(edition);
    setFixedWidth(200);

    initProfileWidgetDisplay(Utilities::getCurrentDevice());
    updateEquipmentModelImage(Utilities::getCurrentDevice());
}

void OVDeviceProfileManageWidget::buildToolRow()
{
    m_profileEditToolWidget = new QWidget(this);
    m_profileEditToolWidget->setObjectName(QStringLiteral("profileEditToolWidget"));
    m_profileEditToolWidget->setFixedHeight(32);
    auto *row = new QHBoxLayout(m_profileEditToolWidget);
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->setContentsMargins(2, 2, 2, 2);
    // Create and edit only emit signals. Remove goes through onClickRemoveProfile first, to find
    // the profile to remove.
    QPushButton *create = toolButton(m_profileEditToolWidget, "createProfileButton", "CreateScene");
    QPushButton *remove =
        toolButton(m_profileEditToolWidget, "removeProfileButton", "RemoveSelectedScene");
    QPushButton *edit = toolButton(m_profileEditToolWidget, "editProfileButton", "EditScene");
    row->addWidget(create);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(edit);
    connect(create, &QPushButton::clicked, this, &OVDeviceProfileManageWidget::sigCreateProfile);
    connect(remove, &QPushButton::clicked, this, &OVDeviceProfileManageWidget::onClickRemoveProfile);
    connect(edit, &QPushButton::clicked, this,
            &OVDeviceProfileManageWidget::sigOpenEditProfileWidget);
}

void OVDeviceProfileManageWidget::buildDeviceBox()
{
    m_deviceManageWidget = new QWidget(this);
    m_deviceManageWidget->setObjectName(QStringLiteral("deviceManageWidget"));
    m_deviceTipsLabel = new QLabel(translation("Device"), m_deviceManageWidget);
    m_deviceTipsLabel->setObjectName(QStringLiteral("deviceTipsLabel"));
    m_deviceTipsLabel->setFixedHeight(32);
    m_deviceTipsLabel->setAlignment(Qt::AlignCenter);

    m_deviceSelectButton = new OVBaseSelectButton(m_deviceManageWidget);
    m_deviceSelectButton->setFixedHeight(32);
    m_deviceSelectButton->setItems(OVCoreConfiguration::getDisplayDeviceList());
    // The current device is shown by its display name; when it has none, the supported default
    // device is shown instead.
    QString current = OVCoreConfiguration::getDeviceInfoName(Utilities::getCurrentDevice());
    if (current.isEmpty())
        current = OVCoreConfiguration::getSupportedDefaultDevice();
    m_deviceSelectButton->setDefaultItem(current);
    // onDeviceChanged reads the index it receives against getDisplayDeviceList(), the list the
    // button's items were set from.
    connect(m_deviceSelectButton, &OVBaseSelectButton::sigIndexChanged, this,
            &OVDeviceProfileManageWidget::onDeviceChanged);

    m_saveSettingsButton = new QPushButton(translation("Save"), this);
    m_saveSettingsButton->setObjectName(QStringLiteral("saveSettings"));
    m_saveSettingsButton->setToolTip(translation("SaveToDevice"));
    m_saveSettingsButton->setFixedHeight(32);
    // Saving to the device is offered only for the standalone model; updateEquipmentModelImage
    // keeps this in step on each device change.
    m_saveSettingsButton->setVisible(Utilities::getCurrentDevice() == kStandaloneModel);
    connect(m_saveSettingsButton, &QPushButton::clicked, this,
            &OVDeviceProfileManageWidget::sigSaveSettings);

    // The picture is only added to the box by arrangeForEdition, and only for editions other than
    // the two named there.
    m_equipmentModelLabel = new QLabel(m_deviceManageWidget);
    m_equipmentModelLabel->setObjectName(QStringLiteral("equipmentModelLabel"));
    m_equipmentModelLabel->setScaledContents(true);
    m_equipmentModelLabel->setAlignment(Qt::AlignCenter);

    auto *box = new QVBoxLayout(m_deviceManageWidget);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    box->addWidget(m_deviceTipsLabel);
    box->addWidget(m_deviceSelectButton);
    box->addWidget(m_saveSettingsButton);
}

void OVDeviceProfileManageWidget::arrangeForEdition(const QString &edition)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Three layouts are possible. The two named editions put the device box on top and hide the
    // picture; they differ only in whether the tools sit above or below the list. Every other
    // edition puts the list first and the device box last, with the picture filling the box at a
    // fixed height of 288.
    if (edition == QLatin1String("KRAVON_DECK")) {
        layout->addWidget(m_deviceManageWidget);
        layout->addWidget(m_profileEditToolWidget);
        layout->addWidget(m_profileScrollArea, 1);
        m_equipmentModelLabel->hide();
    } else if (edition == QLatin1String("Cadmira")) {
        layout->addWidget(m_deviceManageWidget);
        layout->addWidget(m_profileScrollArea, 1);
        layout->addWidget(m_profileEditToolWidget);
        m_equipmentModelLabel->hide();
    } else {
        layout->addWidget(m_profileScrollArea);
        layout->addWidget(m_profileEditToolWidget);
        layout->addWidget(m_deviceManageWidget);
        // The cast relies on buildDeviceBox having given the device box a QVBoxLayout; stretch 1
        // lets the picture take the box's spare height.
        static_cast<QVBoxLayout *>(m_deviceManageWidget->layout())->addWidget(m_equipmentModelLabel, 1);
        m_deviceManageWidget->setFixedHeight(288);
    }
}

// Returns the buttons in display order; layout items that hold no OVRadioButton are skipped.
QList<OVRadioButton *> OVDeviceProfileManageWidget::profileButtons() const
{
    QList<OVRadioButton *> buttons;
    for (int i = 0; i < m_profileListLayout->count(); ++i) {
        if (auto *button = qobject_cast<OVRadioButton *>(m_profileListLayout->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

OVRadioButton *OVDeviceProfileManageWidget::buttonOf(const ProfileInformation &information) const
{
    for (OVRadioButton *button : profileButtons()) {
        if (m_profileButtonInformation.value(button) == information)
            return button;
    }
    return nullptr;
}

// Deletes every widget in the list and forgets both the map and the current button, so no pointer
// to a deleted button is kept.
void OVDeviceProfileManageWidget::clearProfileButtons()
{
    while (QLayoutItem *item = m_profileListLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_profileButtonInformation.clear();
    m_currentClickedButton = nullptr;
}

// Appends the button at the end of the list, shows name as its text, and keeps the full
// information so it can be looked up by button.
OVRadioButton *OVDeviceProfileManageWidget::addProfileButton(const ProfileInformation &information)
{
    auto *button = new OVRadioButton(m_profileListWidget);
    button->setFixedHeight(36);
    button->setText(information.name);
    m_profileButtonInformation.insert(button, information);
    m_profileListLayout->addWidget(button);
    connect(button, &OVRadioButton::clicked, this,
            &OVDeviceProfileManageWidget::onClickProfileItem);
    return button;
}

// Saves the current button order under deviceModel; buttons without a profile name are left out of
// the stored list.
void OVDeviceProfileManageWidget::storeDisplayOrder(const QString &deviceModel)
{
    QStringList names;
    for (OVRadioButton *button : profileButtons()) {
        const QString name = m_profileButtonInformation.value(button).profileName;
        if (!name.isEmpty())
            names.append(name);
    }
    Utilities::updateDisplayProfileList(OVCoreConfiguration::getSoftwareUUID(), deviceModel, names);
}

void OVDeviceProfileManageWidget::initProfileWidgetDisplay(const QString &deviceModel)
{
    // The scene model lists no profiles: its area stays empty and hidden, so
    // that no switch reaches another model's buttons.
    const bool listsButtons = deviceModel != kSceneModel;
    clearProfileButtons();
    m_profileScrollArea->setVisible(listsButtons);
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    OVProfileManager *store = OVProfileManager::instance();
    const QList<ProfileInformation> profiles =
        store->getManifestProfileNameList().value(deviceModel);
    const QString currentName = store->getCurrentMainOVProfileName();

    // The order starts from the stored display list. Names missing from it are appended in the
    // manager's order, duplicates are dropped, names with no profile are skipped, and the result
    // is stored back. Example: stored B, X, A with profiles A, B, C gives B, X, A, C, then shows
    // and stores B, A, C.
    QStringList names;
    for (const ProfileInformation &profile : profiles)
        names.append(profile.profileName);
    QStringList order = Utilities::getDisplayProfileList(edition, deviceModel, names);
    for (const QString &name : names) {
        if (!order.contains(name))
            order.append(name);
    }
    QStringList shown;
    // A name stored twice lists its profile once.
    order.removeDuplicates();
    for (const QString &name : order) {
        const auto it = std::find_if(profiles.begin(), profiles.end(),
                                     [&name](const ProfileInformation &p) {
                                         return p.profileName == name;
                                     });
        if (it == profiles.end())
            continue;
        shown.append(name);
        // For the scene model the order is still computed and stored, but no button is made.
        if (!listsButtons)
            continue;
        OVRadioButton *button = addProfileButton(*it);
        // Only the manager's current main profile is checked. It becomes m_currentClickedButton so
        // that a later click on it is not taken as a new selection.
        if (name == currentName) {
            button->setChecked(true);
            m_currentClickedButton = button;
        }
    }
    Utilities::updateDisplayProfileList(edition, deviceModel, shown);
}

void OVDeviceProfileManageWidget::updateEquipmentModelImage(const QString &deviceModel)
{
    // Hiding first and then showing makes the save button visible exactly when the model is the
    // standalone one; a model without a picture clears the label.
    m_saveSettingsButton->hide();
    if (deviceModel == kStandaloneModel)
        m_saveSettingsButton->show();
    const QString picture = modelPicture(deviceModel);
    m_equipmentModelLabel->setPixmap(picture.isEmpty() ? QPixmap() : QPixmap(picture));
}

// Adds the name to the configuration's list and to the select button, each only when the
// configuration does not list it yet.
void OVDeviceProfileManageWidget::updateDisplayDeviceList(const QString &displayName)
{
    if (OVCoreConfiguration::getDisplayDeviceList().contains(displayName))
        return;
    OVCoreConfiguration::updateDisplayDeviceList(displayName);
    m_deviceSelectButton->addItem(displayName);
}

// Does nothing when the name is already selected. Otherwise it adds the name if needed, selects
// it, emits sigUsbDeviceChanged, and updates the picture and save button for its model.
void OVDeviceProfileManageWidget::setCurrentDisplayDevice(const QString &displayName)
{
    if (m_deviceSelectButton->getDefaultItem() == displayName)
        return;
    updateDisplayDeviceList(displayName);
    m_deviceSelectButton->setDefaultItem(displayName);
    emit sigUsbDeviceChanged(displayName);
    updateEquipmentModelImage(OVCoreConfiguration::getDeviceByDeviceInfoName(displayName));
}

void OVDeviceProfileManageWidget::onDeviceChanged(int index)
{
    const QStringList devices = OVCoreConfiguration::getDisplayDeviceList();
    // An index outside the configuration's list, such as a negative one, is ignored.
    if (index < 0 || index >= devices.size())
        return;
    const QString displayName = devices.at(index);
    emit sigUsbDeviceChanged(displayName);
    updateEquipmentModelImage(OVCoreConfiguration::getDeviceByDeviceInfoName(displayName));
}

// Returns the information of the listed profiles in display order; entries without a profile name
// are skipped.
QList<ProfileInformation> OVDeviceProfileManageWidget::getProfileInformationList() const
{
    QList<ProfileInformation> list;
    for (OVRadioButton *button : profileButtons()) {
        const ProfileInformation information = m_profileButtonInformation.value(button);
        if (!information.profileName.isEmpty())
            list.append(information);
    }
    return list;
}

// from indexes the list before the move, and to indexes the list after the button is taken out; a
// to equal to the old count appends. Example with A, B, C: from 1 to 0 takes B out and inserts it
// first, giving B, A, C.
void OVDeviceProfileManageWidget::onAdjustProfileDisplaySequence(int from, int to)
{
    const int count = m_profileListLayout->count();
    if (from < 0 || to < 0 || from == to || from >= count || to > count)
        return;
    QLayoutItem *item = m_profileListLayout->takeAt(from);
    QWidget *button = item->widget();
    delete item;
    if (to == count)
        m_profileListLayout->addWidget(button);
    else
        m_profileListLayout->insertWidget(to, button);
    storeDisplayOrder(Utilities::getCurrentDevice());
}

// A new profile goes to the end of the list and becomes the checked and current button; the order
// is stored under the profile's own device.
void OVDeviceProfileManageWidget::onAddProfile(const ProfileInformation &information)
{
    if (information.deviceUUID == kSceneModel)
        return;
    OVRadioButton *button = addProfileButton(information);
    button->setChecked(true);
    m_currentClickedButton = button;
    storeDisplayOrder(information.deviceUUID);
}

// Replaces the stored information and the shown name of the matching button; nothing happens when
// no button matches.
void OVDeviceProfileManageWidget::onRenameProfile(const ProfileInformation &information)
{
    if (information.deviceUUID == kSceneModel)
        return;
    if (OVRadioButton *button = buttonOf(information)) {
        m_profileButtonInformation.insert(button, information);
        button->setText(information.name);
    }
}

// Only the stored information changes, not the text, and profiles of other devices are ignored.
void OVDeviceProfileManageWidget::onProfileAppIdentifierChanged(const ProfileInformation &information)
{
    if (information.deviceUUID != Utilities::getCurrentDevice())
        return;
    if (OVRadioButton *button = buttonOf(information))
        m_profileButtonInformation.insert(button, information);
}

void OVDeviceProfileManageWidget::onDeleteProfile(const ProfileInformation &information)
{
    if (information.deviceUUID == kSceneModel)
        return;
    // The button is taken out of the map and the layout before the checks, so the count and
    // profileButtons() no longer include it; it is deleted last.
    if (OVRadioButton *button = buttonOf(information)) {
        const bool wasChecked = button->isChecked();
        m_profileButtonInformation.remove(button);
        m_profileListLayout->removeWidget(button);
        if (m_currentClickedButton == button)
            m_currentClickedButton = nullptr;
        // With no profile left, a new one is requested. When the removed profile was checked, the
        // first remaining button is clicked, which selects its profile through onClickProfileItem.
        if (m_profileButtonInformation.isEmpty() || m_profileListLayout->count() == 0)
            emit sigCreateProfile();
        else if (wasChecked)
            profileButtons().constFirst()->click();
        delete button;
    }
    // The order is stored even when no button matched.
    storeDisplayOrder(Utilities::getCurrentDevice());
}

// Only a click that checks a button other than the current one selects a profile; a click on the
// profile already selected emits nothing.
void OVDeviceProfileManageWidget::onClickProfileItem(bool checked)
{
    auto *button = qobject_cast<OVRadioButton *>(sender());
    if (!button || !checked || button == m_currentClickedButton)
        return;
    m_currentClickedButton = button;
    emit sigSelectProfile(m_profileButtonInformation.value(button));
}

void OVDeviceProfileManageWidget::onClickRemoveProfile()
{
    // The scene model has no buttons, so it asks for removal with an empty ProfileInformation.
    if (Utilities::getCurrentDevice() == kSceneModel) {
        emit sigRemoveProfile(ProfileInformation());
        return;
    }
    // The checked profile, also after a declined question: the current
    // button stays as it is, since nothing was removed.
    const QList<OVRadioButton *> buttons = profileButtons();
    const auto checked = std::find_if(buttons.begin(), buttons.end(), [](const OVRadioButton *b) {
        return b->isChecked();
    });
    if (checked != buttons.end())
        emit sigRemoveProfile(m_profileButtonInformation.value(*checked));
}

// A checked button is left alone, so switching to the profile already shown emits nothing.
void OVDeviceProfileManageWidget::clickUnlessChecked(OVRadioButton *button)
{
    if (!button->isChecked())
        button->click();
}

// For the current device, the first profile whose name starts with profileId is clicked. For
// another model with at least two profiles, the profile named exactly profileId is selected.
// Anything else, an empty id included, steps back when the id is PreviousScene and forward
// otherwise.
void OVDeviceProfileManageWidget::onSwitchProfile(const QString &model, const QString &profileId)
{
    if (model == Utilities::getCurrentDevice()) {
        if (!profileId.isEmpty()) {
            for (OVRadioButton *button : profileButtons()) {
                if (m_profileButtonInformation.value(button).profileName.startsWith(profileId)) {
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

// Fewer than two profiles give an empty list, which leaves the callers' loops with nothing to do.
// Otherwise savedName and savedPath are filled from the model's saved device configuration.
QList<ProfileInformation> OVDeviceProfileManageWidget::switchableProfiles(const QString &model,
                                                                         QString &savedName,
                                                                         QString &savedPath)
{
    const QList<ProfileInformation> profiles =
        OVProfileManager::instance()->getProfileInformationList(model);
    if (profiles.size() < 2)
        return {};
    Utilities::getDeviceConfig(model, savedName, savedPath);
    return profiles;
}

// wrap steps one place around the list: with 3 entries, step -1 from index 0 gives (0 - 1 + 3) % 3
// = 2, and step 1 from index 2 gives 0. The current device moves from its checked button, and
// other models move from the profile named in their saved configuration. Without a match, nothing
// happens.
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
    QString savedName;
    QString savedPath;
    const QList<ProfileInformation> profiles = switchableProfiles(model, savedName, savedPath);
    for (int i = 0; i < profiles.size(); ++i) {
        if (profiles.at(i).profileName == savedName) {
            emit sigSelectProfile(profiles.at(wrap(i, profiles.size())));
            return;
        }
    }
}

void OVDeviceProfileManageWidget::onSwitchToDefaultProfile(const QString &model)
{
    // The default profile is the one whose appIdentifier is *.
    const QLatin1String defaultBinding("*");
    if (model == Utilities::getCurrentDevice()) {
        for (OVRadioButton *button : profileButtons()) {
            if (m_profileButtonInformation.value(button).appIdentifier == defaultBinding) {
                clickUnlessChecked(button);
                return;
            }
        }
        return;
    }
    QString savedName;
    QString savedPath;
    const QList<ProfileInformation> profiles = switchableProfiles(model, savedName, savedPath);
    for (const ProfileInformation &profile : profiles) {
        if (profile.appIdentifier == defaultBinding && profile.profileName != savedName
            && QDir::toNativeSeparators(profile.profilePath)
                   != QDir::toNativeSeparators(savedPath)) {
            emit sigSelectProfile(profile);
            return;
        }
    }
}

void OVDeviceProfileManageWidget::onSwitchToDefaultTheme()
{
}
