/*
 * Lets the user bind a profile to an application, so that the profile is used while that
 * application is in front. AppIdentifierSelectButton keeps two lists. The base list holds a none
 * entry, candidate program paths and an "Other..." entry. The shown list is the same, with the
 * current pick moved to second place, and it backs a popup menu. A pick from that menu, or from a
 * file dialog, leaves as sigOptionsChanged. OVProfileConfigurator fills the base list once,
 * switches between a hint and the binding block, keeps the default-scene check box in step with
 * the selector, and passes picks on as sigAppIdentifierChanged: an empty string means no binding
 * and "*" means the default scene.
 */
#include "profilepanel/ovprofileconfigurator.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "OVCommon/src/utilities.h"
#include "widgets/widgetutilities.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/system/utilitiesmac.h"
#include "ovlibrary/ui/ovfiledialog.h"

namespace {

// The identifier for the default scene: the selector shows it with the default-scene text, and the
// check box stands for it.
const QString kDefaultIdentifier = QStringLiteral("*");
// The model whose profiles have no default profile to choose.
const QString kModelWithoutDefaultProfile = QStringLiteral("Orvane[Q58]");

// Looks up the key in the current language; the given text is the fallback.
QString translated(const char *key, const char *defaultText)
{
    return Utilities::getCurrentLanguageSceneName(QString::fromUtf8(key), QString::fromUtf8(defaultText));
}

QString noneText()
{
    return translated("None", "无");
}

QString otherText()
{
    return translated("Other...", "其它...");
}

QString defaultSceneText()
{
    return translated("DefaultScene", "默认场景");
}

// An identifier that names a file on disk (a relative name never does: it
// would depend on the working folder).
bool isExistingPath(const QString &item)
{
    return QDir::isAbsolutePath(item) && QFileInfo::exists(item);
}

// The identifier of a file picked in the dialog: the program a desktop
// entry starts, else the file itself with its links resolved, the way the
// front-application monitor sees a running program.
QString applicationOfChosenFile(const QString &path)
{
    const QFileInfo info(path);
    // A .desktop file resolves to the program it starts; an empty result means none was found, and
    // chooseOtherApplication reports that.
    if (info.suffix() == QLatin1String("desktop") && info.isFile())
        return UtilitiesMac::applicationOfDesktopEntry(path);
    // canonicalFilePath is empty for a file that does not exist, so the path is then only tidied:
    // "/a/./b" becomes "/a/b".
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

// The menu is a child of the button and is at least 160 px wide.
AppIdentifierSelectButton::AppIdentifierSelectButton(QWidget *parent)
    : QPushButton(parent), m_menu(new QMenu(this))
{
    m_menu->setMinimumSize(160, height());
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 3px; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
        "QMenu::separator { height: 1px; background-color: rgb(122, 122, 122); margin: 2px 0px; }"));
    setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(61, 61, 61); border: 1px solid rgb(122, 122, 122);"
        " color: rgb(255, 255, 255); font-size: 12px; text-align: left;"
        " padding-left: 4px; padding-right: 4px;"
        " background-image: url(:/images/arrow_down_icon.png); background-position: right;"
        " background-origin: content; background-repeat: no-repeat; }"
        "QPushButton:hover { background-color: rgb(71, 71, 71); }"));
}

AppIdentifierSelectButton::~AppIdentifierSelectButton()
{
    m_menu->clear();
    m_menu->deleteLater();
}

// Appends to both lists, so the shown order starts as the base order.
void AppIdentifierSelectButton::addItem(QString item)
{
    m_base.append(item);
    m_shown.append(item);
}

void AppIdentifierSelectButton::setItem(QList<QString> items)
{
    m_base = items;
    m_shown = std::move(items);
}

void AppIdentifierSelectButton::setSelectedItem(const QString &identifier)
{
    // An empty identifier leaves the selection and text untouched.
    if (identifier.isEmpty())
        return;
    // The first entry (the none text, in the configurator's list) restores the base order and
    // shows its own text.
    if (!m_shown.isEmpty() && identifier == m_shown.first()) {
        m_shown = m_base;
        m_selection = identifier;
        setText(identifier);
        setToolTip(QString());
        return;
    }
    // The pick moves to second place. With base [None, /a, /b, Other...], picking /b gives [None,
    // /b, /a, Other...]. An identifier missing from the base list, such as "*" or a file from the
    // dialog, is only inserted, so the shown list grows by one until the next pick rebuilds it
    // from the base.
    m_shown = m_base;
    m_shown.removeOne(identifier);
    m_shown.insert(qMin(qsizetype(1), m_shown.size()), identifier);
    m_selection = identifier;
    if (identifier == kDefaultIdentifier) {
        setText(defaultSceneText());
        setToolTip(QString());
    } else {
        setText(Utilities::getApplicationFileName(identifier));
        setToolTip(identifier);
    }
}

// Same display rule as setSelectedItem, without changing any state.
QString AppIdentifierSelectButton::textOf(const QString &identifier) const
{
    if (!m_shown.isEmpty() && identifier == m_shown.first())
        return identifier;
    if (identifier == kDefaultIdentifier)
        return defaultSceneText();
    return Utilities::getApplicationFileName(identifier);
}

void AppIdentifierSelectButton::showMenu()
{
    if (m_shown.isEmpty())
        return;
    m_menu->clear();
    // The current choice stands on top, set apart by a separator.
    const int separatorAfter = m_selection == m_shown.first() ? 0 : 1;
    QString longest;
    for (int i = 0; i < m_shown.size(); ++i) {
        const QString &item = m_shown.at(i);
        QAction *entry = nullptr;
        if (item == kDefaultIdentifier) {
            entry = m_menu->addAction(QIcon(QStringLiteral(":/images/app.png")), defaultSceneText());
        } else if (isExistingPath(item)) {
            entry = m_menu->addAction(QIcon(WidgetUtilities::getApplicationIcon(item)),
                                      Utilities::getApplicationFileName(item));
        } else {
            // "None", "Other..." and a path that is gone: their own text, no icon.
            entry = m_menu->addAction(item);
        }
        // The index into m_shown, read back after exec to find the picked entry.
        entry->setData(i);
        // The longest text by character count sets the menu width below.
        if (entry->text().size() > longest.size())
            longest = entry->text();
        // separatorAfter is 0 with nothing bound, so the line falls under the none entry;
        // otherwise it is 1, under the pick that setSelectedItem put second. The i + 1 check keeps
        // the menu from ending in a separator.
        if (i == separatorAfter && i + 1 < m_shown.size())
            m_menu->addSeparator();
    }
    // Refreshes the button text so the comparison after exec uses the current selection.
    setText(textOf(m_selection));
    // Adds 64 px to the longest entry. With text 100 px wide and a 150 px button, the minimum
    // width is max(150, 164) = 164.
    const int textWidth = QFontMetrics(m_menu->font()).horizontalAdvance(longest) + 64;
    m_menu->setMinimumWidth(qMax(width(), textWidth));

    const QAction *chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
    // A closed menu, or a pick whose text matches the current one, changes nothing.
    if (!chosen || chosen->text() == text())
        return;
    const int position = chosen->data().toInt();
    if (position < 0 || position >= m_shown.size())
        return;
    // Index 0 is the none entry: it clears the binding and emits an empty string. The last index
    // is the "Other..." entry, which opens the file dialog and leaves selecting and emitting to
    // chooseOtherApplication.
    if (position == 0) {
        setSelectedItem(m_shown.first());
        emit sigOptionsChanged(QString());
    } else if (position == m_shown.size() - 1) {
        chooseOtherApplication();
    } else {
        const QString entry = m_shown.at(position);
        setSelectedItem(entry);
        emit sigOptionsChanged(entry);
    }
}

void AppIdentifierSelectButton::chooseOtherApplication()
{
    const QString chosen = OVFileDialog::getOpenFileName(translated("SelectApp", "选择应用"),
                                                         Utilities::getOpenFilePath(),
                                                         translated("All", "全部") + QStringLiteral(" (*)"));
    // A cancelled dialog keeps the current selection.
    if (chosen.isEmpty())
        return;
    // The folder is remembered as the start of the next dialog.
    Utilities::saveOpenFilePath(QFileInfo(chosen).absolutePath());
    const QString application = applicationOfChosenFile(chosen);
    if (application.isEmpty()) {
        qWarning("The desktop entry %s starts no program that can be found", qPrintable(chosen));
        return;
    }
    // The picked program goes second in the shown order even though it is not in the base list.
    setSelectedItem(application);
    emit sigOptionsChanged(application);
}

void AppIdentifierSelectButton::mousePressEvent(QMouseEvent *event)
{
    // A press only widens the menu to the button; the menu opens on release.
    if (event->button() != Qt::LeftButton)
        return;
    if (m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void AppIdentifierSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    showMenu();
}

OVProfileConfigurator::OVProfileConfigurator(QWidget *parent)
    : QWidget(parent),
      m_hintLabel(new QLabel(translated("SelectScene", "请选择场景"), this)),
      m_bindingBlock(new QWidget(this)),
      m_explanationLabel(new QLabel(m_bindingBlock)),
      m_applicationLabel(new QLabel(translated("App_", "应用："), m_bindingBlock)),
      m_selector(new AppIdentifierSelectButton(m_bindingBlock)),
      m_warningIcon(new QLabel(m_bindingBlock)),
      m_conflictLabel(new QLabel(m_bindingBlock)),
      m_defaultCheckBox(new QCheckBox(translated("SetDefaultScene", "设为默认场景"), m_bindingBlock)),
      m_defaultTipsLabel(new QLabel(translated("SetDefaultSceneTips", "默认场景适用于所有未绑定场景的应用。"),
                                    m_bindingBlock))
{
    m_hintLabel->setObjectName(QStringLiteral("hintLabel"));
    m_bindingBlock->setObjectName(QStringLiteral("bindingBlock"));
    m_explanationLabel->setObjectName(QStringLiteral("explanationLabel"));
    m_selector->setObjectName(QStringLiteral("appIdentifierSelector"));
    m_warningIcon->setObjectName(QStringLiteral("warningIcon"));
    m_conflictLabel->setObjectName(QStringLiteral("conflictLabel"));
    m_defaultCheckBox->setObjectName(QStringLiteral("defaultSceneCheckBox"));
    m_defaultTipsLabel->setObjectName(QStringLiteral("defaultSceneTips"));

    m_hintLabel->setAlignment(Qt::AlignCenter);

    // Both placeholders receive the software name.
    const QString software = OVCoreConfiguration::getSoftwareName();
    m_explanationLabel->setText(translated("WorkingPrincipleTips",
                                           "当所选应用位于前台时，%1 会切换到此场景；离开该应用后，%2 会切换回之前的场景。")
                                    .replace(QLatin1String("%1"), software)
                                    .replace(QLatin1String("%2"), software));
    WidgetUtilities::QLabelDisplaysTextAdaptively(m_explanationLabel);
    WidgetUtilities::QLabelDisplaysTextAdaptively(m_conflictLabel);
    WidgetUtilities::QLabelDisplaysTextAdaptively(m_defaultTipsLabel);

    m_selector->setFixedHeight(24);
    m_warningIcon->setFixedSize(32, 32);
    m_warningIcon->setPixmap(QPixmap(QStringLiteral(":/images/warning.png"))
                                 .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_conflictLabel->setMinimumHeight(32);

    auto *applicationRow = new QHBoxLayout;
    applicationRow->addWidget(m_applicationLabel);
    applicationRow->addWidget(m_selector, 1);
    auto *warningRow = new QHBoxLayout;
    warningRow->addWidget(m_warningIcon);
    warningRow->addWidget(m_conflictLabel, 1);

    auto *blockLayout = new QVBoxLayout(m_bindingBlock);
    blockLayout->setAlignment(Qt::AlignTop);
    blockLayout->addWidget(m_explanationLabel, 1);
    blockLayout->addLayout(applicationRow, 1);
    blockLayout->addLayout(warningRow, 1);
    blockLayout->addWidget(m_defaultCheckBox, 1);
    blockLayout->addWidget(m_defaultTipsLabel, 1);

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(m_hintLabel);
    mainLayout->addWidget(m_bindingBlock);

    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }"
                                 "QLabel { color: rgb(150, 150, 150); }"
                                 "QCheckBox { color: rgb(230, 230, 230); }"));

    // Selector picks go through onSelectAppIdentifier, so the check box follows them.
    connect(m_selector, &AppIdentifierSelectButton::sigOptionsChanged, this,
            &OVProfileConfigurator::onSelectAppIdentifier);
    connectCheckBox();
}

void OVProfileConfigurator::connectCheckBox()
{
    // The handle is kept so that onSelectAppIdentifier can cut this connection while it sets the
    // box.
    m_checkBoxConnection = connect(m_defaultCheckBox, &QCheckBox::stateChanged, this,
                                   &OVProfileConfigurator::onDefaultProfileCheckBoxStateChanged);
}

// Call once: addItem appends. The none entry must stay first and "Other..." last, because showMenu
// treats index 0 and the last index specially.
void OVProfileConfigurator::initAppIdentifier(const QList<QString> &paths)
{
    m_selector->addItem(noneText());
    const QString applicationFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    const QString ownProgram = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // An application is an executable file; a folder is no program here.
        if (path.isEmpty() || !info.isFile() || !info.isExecutable())
            continue;
        // Skips a path whose native form occurs inside the program's own folder path.
        if (applicationFolder.contains(QDir::toNativeSeparators(path)))
            continue;
        // Compared by canonical path, so a link to this program is skipped too.
        if (info.canonicalFilePath() == ownProgram)
            continue;
        m_selector->addItem(path);
    }
    m_selector->addItem(otherText());
}

void OVProfileConfigurator::showSelectProfileTips()
{
    m_hintLabel->show();
    m_bindingBlock->hide();
}

void OVProfileConfigurator::showProfileConfigurator(const QString &identifier)
{
    m_hintLabel->hide();
    // The warning stays hidden until onConflictDetected reports one.
    m_warningIcon->hide();
    m_conflictLabel->hide();
    // No binding shows the none entry.
    m_selector->setSelectedItem(identifier.isEmpty() ? noneText() : identifier);
    // Syncs the check box and emits the identifier, even when it has not changed.
    onSelectAppIdentifier(identifier);
    m_bindingBlock->show();
    // Only this one model hides the default-scene choice.
    const bool offersDefault = Utilities::getCurrentDevice() != kModelWithoutDefaultProfile;
    m_defaultCheckBox->setVisible(offersDefault);
    m_defaultTipsLabel->setVisible(offersDefault);
}

void OVProfileConfigurator::onConflictDetected(const QString &message)
{
    // The message stays until the next showProfileConfigurator hides it.
    m_conflictLabel->setText(message);
    m_warningIcon->show();
    m_conflictLabel->show();
}

void OVProfileConfigurator::onSelectAppIdentifier(const QString &identifier)
{
    // With the handler detached, setting the box cannot re-select the selector and emit a second
    // signal.
    disconnect(m_checkBoxConnection);
    const bool isDefault = identifier == kDefaultIdentifier;
    if (m_defaultCheckBox->isChecked() != isDefault)
        m_defaultCheckBox->setChecked(isDefault);
    connectCheckBox();
    emit sigAppIdentifierChanged(identifier);
}

void OVProfileConfigurator::onDefaultProfileCheckBoxStateChanged(int state)
{
    // The partially checked state is ignored.
    if (state == Qt::Checked) {
        m_selector->setSelectedItem(kDefaultIdentifier);
        emit sigAppIdentifierChanged(kDefaultIdentifier);
    } else if (state == Qt::Unchecked) {
        // Unchecking clears the binding rather than restoring an earlier pick.
        m_selector->setSelectedItem(noneText());
        emit sigAppIdentifierChanged(QString());
    }
}
