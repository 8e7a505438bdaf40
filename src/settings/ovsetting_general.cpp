// The General and Plugins pages of the settings window.
#include "settings/ovsetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "widgets/ovfolderopener.h"

// Builds the page as a centred column of the version row, the language row, the boot-up list and
// the folder and reset buttons. It sets m_versionLabel, m_languageBox and m_bootUpList;
// switchLanguage later reads m_languageBox.
QWidget *OVSetting::buildGeneralPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("GeneralPage"));
    page->setStyleSheet(buttonPageStyleSheet());
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_versionLabel = rowLabel(QStringLiteral(ORVANE_APPLICATION_VERSION));
    m_versionLabel->setObjectName(QStringLiteral("VersionLabel"));
    m_versionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The filter is installed on the version label, so the label's events also pass through
    // OVSetting's eventFilter before the label handles them.
    m_versionLabel->installEventFilter(this);
    QPushButton *updates = rowButton(translated("CheckForUpdates", QStringLiteral("检查更新")));
    connect(updates, &QPushButton::clicked, this, &OVSetting::checkForUpdates);
    QHBoxLayout *versionRow =
        settingRow({rowLabel(translated("SoftwareVersion_", QStringLiteral("软件版本："))),
                    m_versionLabel, updates});
    // Only the button gets a stretch factor, so it takes the row's spare width and the two labels
    // keep their natural size.
    versionRow->setStretchFactor(updates, 1);

    // This has to run before the row is built, because it creates m_languageBox. buildBootUpList
    // below must likewise run before m_bootUpList is added to the column.
    buildLanguageBox();
    QHBoxLayout *languageRow =
        settingRow({rowLabel(translated("Language_", QStringLiteral("语言："))), m_languageBox});
    languageRow->setStretchFactor(m_languageBox, 1);

    buildBootUpList();

    QPushButton *folder =
        rowButton(translated("OpenApplicationFolder", QStringLiteral("打开应用数据目录")));
    folder->setObjectName(QStringLiteral("OpenApplicationFolderButton"));
    connect(folder, &QPushButton::clicked, this, &OVSetting::openCacheFolder);
    QPushButton *reset = rowButton(translated("ResetData", QStringLiteral("重置数据")));
    reset->setObjectName(QStringLiteral("ResetDataButton"));
    connect(reset, &QPushButton::clicked, this, &OVSetting::resetApplicationData);

    auto *column = new QVBoxLayout;
    column->addLayout(versionRow);
    column->addLayout(languageRow);
    column->addWidget(m_bootUpList);
    column->addWidget(folder);
    column->addWidget(reset);
    centreColumn(page, column);
    return page;
}

// Stores nothing, and updateDisplay hides it on every show.
void OVSetting::buildBootUpList()
{
    m_bootUpList = new QTreeWidget;
    m_bootUpList->setObjectName(QStringLiteral("BootUpList"));
    // Items are 30 pixels high in the style sheet. So 30 to 60 pixels fits PowerOn and, when
    // expanded, its Minimize child, with both scroll bars turned off.
    m_bootUpList->setMinimumHeight(30);
    m_bootUpList->setMaximumHeight(60);
    m_bootUpList->setHeaderHidden(true);
    m_bootUpList->setRootIsDecorated(false);
    m_bootUpList->setExpandsOnDoubleClick(false);
    m_bootUpList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bootUpList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bootUpList->setAnimated(true);
    m_bootUpList->setStyleSheet(QStringLiteral(
        "QTreeWidget, QTreeWidget::item, QTreeWidget::item:hover, QTreeWidget::item:selected {"
        " color: rgb(230, 230, 230); background-color: rgb(48, 48, 48); border: none; }"
        "QTreeWidget::item { height: 30px; }"));
    // Both items get these flags. Minimize is then disabled at once, and only bootUpItemClicked
    // enables it again.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    auto *powerOn = new QTreeWidgetItem(m_bootUpList, {translated("PowerOn", QStringLiteral("开机启动"))});
    powerOn->setToolTip(0, translated("PowerOnToolTips", QStringLiteral("登录系统时自动启动应用程序")));
    powerOn->setFlags(flags);
    // Minimize is created as PowerOn's child, and bootUpItemClicked relies on this when it fetches
    // it as child(0) of the clicked top-level item.
    auto *minimize = new QTreeWidgetItem(powerOn, {translated("Minimize", QStringLiteral("最小化"))});
    minimize->setToolTip(0, translated("MinimizeToolTips", QStringLiteral("启动时最小化到系统托盘")));
    minimize->setFlags(flags);
    minimize->setDisabled(true);
    // The item is expanded from the start. setExpandsOnDoubleClick(false) stops a double click
    // from collapsing it, so the Minimize row stays visible.
    powerOn->setExpanded(true);
    // Only user clicks reach bootUpItemClicked. A check state set in code does not pass through
    // it.
    connect(m_bootUpList, &QTreeWidget::itemClicked, this, &OVSetting::bootUpItemClicked);
}

// Minimize only makes sense while PowerOn is ticked.
void OVSetting::bootUpItemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item || item->parent() || item->childCount() == 0)
        return;
    // Only a non-null top-level item with children gets this far. A click on Minimize itself
    // returns early, because Minimize has a parent.
    QTreeWidgetItem *minimize = item->child(0);
    const bool on = item->checkState(0) == Qt::Checked;
    minimize->setDisabled(!on);
    // Unticking PowerOn disables Minimize and clears its tick. Ticking PowerOn only re-enables
    // Minimize and leaves it unticked.
    if (!on)
        minimize->setCheckState(0, Qt::Unchecked);
}

// Returns the names offered in this edition's box, in order. The saved language is the box index,
// so a saved index means the name at that position here. An edition not listed below gets the
// eight base names, with 中文 at index 0 and English at index 1.
QStringList OVSetting::languageNames(const QString &edition)
{
    const QStringList base = {QStringLiteral("中文"),     QStringLiteral("English"),
                              QStringLiteral("Portugués"), QStringLiteral("Español"),
                              QStringLiteral("Italiano"),  QStringLiteral("Deutsch"),
                              QStringLiteral("Français"),  QStringLiteral("日本語")};
    // Some editions replace the base list with their own. Others append to it: DORNIS keeps the
    // eight base names and adds 한국어 at index 8.
    if (edition == QLatin1String("PLENTOR"))
        return {QStringLiteral("Polski"), QStringLiteral("English")};
    if (edition == QLatin1String("DORNIS"))
        return base + QStringList{QStringLiteral("한국어")};
    if (edition == QLatin1String("WZR-ONE"))
        return {QStringLiteral("English"), QStringLiteral("Portugués"), QStringLiteral("Español"),
                QStringLiteral("Italiano"), QStringLiteral("Français")};
    if (edition == QLatin1String("QUORL_ru"))
        return {QStringLiteral("Русский")};
    if (edition == QLatin1String("Merivah"))
        return {QStringLiteral("العربية"), QStringLiteral("English")};
    if (edition == QLatin1String("QUORL_zh_CN"))
        return {QStringLiteral("中文")};
    if (edition == QLatin1String("KRAVON_DECK"))
        return {QStringLiteral("한국어"), QStringLiteral("English")};
    if (edition == QLatin1String("orvaneQ64"))
        return base + QStringList{QStringLiteral("繁体中文")};
    if (edition == QLatin1String("Fellmark"))
        return base + QStringList{QStringLiteral("Русский"), QStringLiteral("العربية")};
    if (edition == QLatin1String("QUORL"))
        return base + QStringList{QStringLiteral("Русский")};
    return base;
}

// Gives the index used when the saved one is out of range. The listed editions get 0, the first
// name of their own list (Polski for PLENTOR, Русский for QUORL_ru). DORNIS gets 8. Every other
// edition gets 1, which is English in the base list and in every list that extends it.
int OVSetting::fallbackLanguageIndex(const QString &edition)
{
    static const QStringList firstItem = {"PLENTOR",  "WZR-ONE",     "QUORL_ru",
                                          "Merivah",  "QUORL_zh_CN", "KRAVON_DECK"};
    // 8 is the ninth name of DORNIS's list, 한국어, after the eight base names.
    if (edition == QLatin1String("DORNIS"))
        return 8;
    return firstItem.contains(edition) ? 0 : 1;
}

// The shown index is saved at once, so a saved index the edition does not
// offer is replaced by the fallback before anything reads it again.
void OVSetting::buildLanguageBox()
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    m_languageBox = new QComboBox;
    m_languageBox->setObjectName(QStringLiteral("LanguageBox"));
    m_languageBox->addItems(languageNames(edition));
    setUpComboBox(m_languageBox, m_comboBoxStyleSheet);
    int index = Utilities::getLanguage(edition);
    // Any saved index outside 0 to count-1 falls back. For example, 8 saved under an edition using
    // the eight-name base list becomes 1.
    if (index < 0 || index >= m_languageBox->count())
        index = fallbackLanguageIndex(edition);
    // These two editions list a single language, so 0 is the only valid index whatever was saved.
    if (edition == QLatin1String("QUORL_ru") || edition == QLatin1String("QUORL_zh_CN"))
        index = 0;
    Utilities::saveLanguage(index);
    m_languageBox->setCurrentIndex(index);
    // addItems already made index 0 current, so setCurrentIndex with any other index emits
    // currentIndexChanged. Connecting only afterwards keeps that first change from running
    // switchLanguage and its restart during construction.
    connect(m_languageBox, &QComboBox::currentIndexChanged, this, &OVSetting::switchLanguage);
}

// There is no going back: the index is saved and the restart asked for
// however the message is closed.
void OVSetting::switchLanguage(int index)
{
    Utilities::saveLanguage(index);
    const QString text =
        translated("SwitchLanguageToolTips",
                   QStringLiteral("应用语言已经切换到%1，关闭此提示后程序将立即重启。"))
            .arg(m_languageBox->currentText());
    CustomMessageBox::showInformation(LanguageUtilities::instance(nullptr), nullptr,
                                      translated("Tips", QStringLiteral("提示")), text,
                                      QMessageBox::Ok, QMessageBox::NoButton);
    // This is emitted only after showInformation has returned, so the restart follows the closing
    // of the message.
    emit sigRestartApplication();
}

void OVSetting::openCacheFolder()
{
    OVFolderOpener::open(Utilities::getAppDataLocation(), this);
}

// The window deletes nothing: the next start clears the data. Cancel is
// the default and the answer to Escape or the close button, so only a
// deliberate OK wipes anything.
void OVSetting::resetApplicationData()
{
    const auto answer = CustomMessageBox::showWarning(
        LanguageUtilities::instance(nullptr), nullptr, translated("Warning", QStringLiteral("警告")),
        translated("ResetDataToolTips", QStringLiteral("此操作将清除所有数据并重启程序，是否继续？")),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    qInfo().noquote() << "resetApplicationData" << "resetting the data";
    // The signal carries no data. Deleting the data and restarting are left to its receiver.
    emit sigResetApplicationData();
}

QWidget *OVSetting::buildPluginsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("PluginsPage"));
    page->setStyleSheet(buttonPageStyleSheet());
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    page->setAcceptDrops(true);
    // setAcceptDrops lets drag and drop events reach the page at all. The filter then passes them
    // through OVSetting's eventFilter.
    page->installEventFilter(this);

    m_importPluginTips = new QLabel(translated(
        "ImportPluginTips", QStringLiteral("将插件文件夹或插件压缩包拖放到此处即可加载插件")));
    // Word wrap lets the long hint break across lines instead of widening the page.
    m_importPluginTips->setWordWrap(true);
    m_obsPluginBox =
        new QCheckBox(translated("EnableOBSStudsioPlugin", QStringLiteral("启用 OBS Studio 插件")));
    m_obsPluginBox->setObjectName(QStringLiteral("OBSPluginBox"));
    m_obsPluginBox->setFixedHeight(30);
    // clicked, unlike toggled, fires only on user interaction or click(). Setting the box's state
    // in code therefore does not rewrite the store cache.
    connect(m_obsPluginBox, &QCheckBox::clicked, this, &OVSetting::clickEnableOBSPluginCheckBox);

    auto *column = new QVBoxLayout;
    column->addWidget(m_importPluginTips);
    column->addWidget(m_obsPluginBox);
    centreColumn(page, column);
    return page;
}

// Drops of plugin folders and archives, examined only once the import is
// turned on; until then the page refuses every drop.
bool OVSetting::filterPluginDrop(QEvent *event)
{
    if (!m_dropImportEnabled) {
        event->setAccepted(false);
        return false;
    }
    // When import is on, other event types such as drag moves and leaves are neither marked nor
    // claimed.
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::Drop)
        return false;
    // The cast is valid for both types left: a QDragEnterEvent is a QDropEvent.
    const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
    const QString text = data ? data->text() : QString();
    // A drag with no mime data, or with no text in it, is refused.
    if (text.isEmpty()) {
        event->setAccepted(false);
        return false;
    }
    // Text that does not start as a file URL is returned unmarked and unclaimed.
    if (!text.startsWith(QLatin1String("file:///")))
        return false;
    const QString path = text.mid(7);
    const QFileInfo info(path);
    // A file must end in ".ovPlugin.zip". A folder must end in ".ovPlugin", with or without a
    // trailing slash. QFileInfo checks the disk, so a path that does not exist matches neither.
    const bool plugin = (info.isFile() && path.endsWith(QLatin1String(".ovPlugin.zip")))
        || (info.isDir()
            && (path.endsWith(QLatin1String(".ovPlugin"))
                || path.endsWith(QLatin1String(".ovPlugin/"))));
    // Accepting the DragEnter is what lets Qt deliver the later Drop. Only the Drop imports, and
    // it passes the absolute path.
    event->setAccepted(plugin);
    if (plugin && event->type() == QEvent::Drop)
        importPlugin(info.absoluteFilePath());
    return plugin;
}

