// The web site, app or file, password and mouse-event panels, and the
// check boxes the text and password panels share.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QUrl>
#include <QtDebug>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "actioneditors/mouseeventpluginwidget.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/system/hook.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "propertypanel/ovdroptextedit.h"
#include "propertypanel/ovpasswordwriter.h"

namespace {

// Chooser installed only through setPathChooserForTesting. While it is set, selectDir, selectFile
// and choosePath call it instead of opening a QFileDialog, passing true when a folder is wanted
// and false for a file. An empty string from it is handled like a cancelled dialog.
std::function<QString(bool folder)> s_pathChooser;

// The tool tip repeats the label text. The fixed 24-pixel height keeps each box as one row in the
// panel's vertical layout.
QCheckBox *newCheckBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setToolTip(text);
    box->setFixedHeight(24);
    return box;
}

// Shown in the red line under the password box when the writer answers with a refusal for the key
// still shown. %1 takes the error text from that answer.
QString passwordNotSavedText(const QString &error)
{
    return LanguageUtilities::translated(
               "PasswordNotSaved",
               "The password was not saved in the keyring (%1). The key keeps the password it had.")
        .arg(error);
}

// Sets the box without emitting stateChanged. Loading a key's values therefore does not run
// textCheckStateChanged or useCopyAndPasteStateChanged, which would write the same values straight
// back into that key's settings.
void setCheckedQuietly(QCheckBox *box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

} // namespace

// The chooser lives in a file-level static, so installing it affects every inspector instance.
// Passing an empty function brings the dialogs back.
void OVPropertyInspectorWidget::setPathChooserForTesting(
    std::function<QString(bool folder)> chooser)
{
    s_pathChooser = std::move(chooser);
}

// Only textEdited reaches webUrlChanged. It fires for typing but not for the setText in
// loadWebSitePanel, so loading a key writes nothing back and needs no signal blocker.
void OVPropertyInspectorWidget::buildWebSitePanel()
{
    m_webSiteWidget = newPanel(QStringLiteral("webSitePanel"));
    m_urlEdit = new QLineEdit(m_webSiteWidget);
    m_urlEdit->setObjectName(QStringLiteral("urlEdit"));
    addFieldRow(m_webSiteWidget, LanguageUtilities::translated("Url_", "URL："))->addWidget(m_urlEdit, 1);
    // Kept for the stored value; the option is never offered.
    m_getRequestBox = newCheckBox(QStringLiteral("ExecuteGETRequest"),
                                  LanguageUtilities::translated("ExecuteGETRequest", "在后台执行GET请求。"),
                                  m_webSiteWidget);
    // Hidden but still connected. A programmatic setChecked would still reach
    // webCheckStateChanged.
    m_getRequestBox->hide();
    connect(m_urlEdit, &QLineEdit::textEdited, this, &OVPropertyInspectorWidget::webUrlChanged);
    connect(m_getRequestBox, &QCheckBox::stateChanged, this,
            &OVPropertyInspectorWidget::webCheckStateChanged);
}

// The path box, the folder button and the file button share one field row, and the box takes all
// the spare width (stretch 1).
void OVPropertyInspectorWidget::buildOpenPanel()
{
    m_openWidget = newPanel(QStringLiteral("openPanel"));
    m_pathBox = new OVDropTextEdit(m_openWidget);
    m_pathBox->setObjectName(QStringLiteral("pathBox"));
    m_pathBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pathBox->setFixedHeight(24);
    auto *folderButton = new QPushButton(m_openWidget);
    folderButton->setObjectName(QStringLiteral("openFolderSelectButton"));
    folderButton->setFixedSize(24, 24);
    folderButton->setToolTip(LanguageUtilities::translated("SelectDir", "选择文件夹"));
    auto *fileButton = new QPushButton(m_openWidget);
    fileButton->setObjectName(QStringLiteral("openFileSelectButton"));
    fileButton->setFixedSize(24, 24);
    fileButton->setToolTip(LanguageUtilities::translated("SelectFile", "选择文件"));
    QHBoxLayout *row = addFieldRow(m_openWidget, LanguageUtilities::translated("AppOrFile_", "应用/文件："));
    row->addWidget(m_pathBox, 1);
    row->addWidget(folderButton);
    row->addWidget(fileButton);
    // QTextEdit::textChanged fires for setPlainText as well as for typing or dropping. selectDir
    // and selectFile rely on this: they only fill the box and let filePathChanged apply the path.
    // loadOpenPanel must block it.
    connect(m_pathBox, &QTextEdit::textChanged, this, &OVPropertyInspectorWidget::filePathChanged);
    connect(folderButton, &QPushButton::clicked, this, &OVPropertyInspectorWidget::selectDir);
    connect(fileButton, &QPushButton::clicked, this, &OVPropertyInspectorWidget::selectFile);
}

// The text panel's box is built by buildTextPanel; these are its options.
void OVPropertyInspectorWidget::buildTextOptions()
{
    // Must run after buildTextPanel, because it adds to m_textWidget's layout. buildPanels keeps
    // that order.
    m_textEnterBox
        = newCheckBox(QStringLiteral("TextEnter"),
                      LanguageUtilities::translated("TextEnter", "在发出信息后按“回车”键"), m_textWidget);
    m_textPasteBox = newCheckBox(QStringLiteral("UseCopyAndPaste"),
                                 LanguageUtilities::translated("UseCopyAndPaste", "使用复制粘贴的方式输入"),
                                 m_textWidget);
    m_textWidget->layout()->addWidget(m_textEnterBox);
    m_textWidget->layout()->addWidget(m_textPasteBox);
    // The text and password panels use the same two handlers. Each writes isSendingEnter or
    // useCopyAndPaste into whichever key is shown, so both action types store these options under
    // the same names.
    connect(m_textEnterBox, &QCheckBox::stateChanged, this,
            &OVPropertyInspectorWidget::textCheckStateChanged);
    connect(m_textPasteBox, &QCheckBox::stateChanged, this,
            &OVPropertyInspectorWidget::useCopyAndPasteStateChanged);
}

// At most 32 characters, none of them CJK ideographs; kept in the keychain.
void OVPropertyInspectorWidget::buildPasswordOptions()
{
    // Must run after buildPasswordPanel, which creates m_passwordEdit and m_passwordWidget.
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setPlaceholderText(
        LanguageUtilities::translated("PasswordPlaceholderText", "在此处输入密码。"));
    m_passwordEdit->setContextMenuPolicy(Qt::NoContextMenu);
    // With the input method off, composed text cannot be entered through an input method. The
    // validator below also refuses the excluded range when the text is typed or pasted directly.
    m_passwordEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // A shorter entry is a partial match, which QRegularExpressionValidator reports as
    // Intermediate, and QLineEdit keeps it. A 33rd character, or any character in the excluded
    // range, can never lead to a match and is refused. For example, 5 allowed characters stay in
    // the box, and a 33rd keystroke is dropped.
    m_passwordEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\x{4E00}-\\x{9FA5}]{32}")), m_passwordEdit));
    m_passwordEnterBox
        = newCheckBox(QStringLiteral("PasswordEnter"),
                      LanguageUtilities::translated("PasswordEnter", "自动输入“回车”键"), m_passwordWidget);
    m_passwordPasteBox = newCheckBox(
        QStringLiteral("UseCopyAndPaste"),
        LanguageUtilities::translated("UseCopyAndPaste", "使用复制粘贴的方式输入"), m_passwordWidget);
    m_passwordWidget->layout()->addWidget(m_passwordEnterBox);
    m_passwordWidget->layout()->addWidget(m_passwordPasteBox);
    // textEdited rather than textChanged. The clear() and the keychain setText() in
    // loadPasswordPanel therefore never reach the writer; only what the user types does.
    connect(m_passwordEdit, &QLineEdit::textEdited, this,
            &OVPropertyInspectorWidget::passwordLineEditContentChanged);
    // The writer is a child of this widget and is deleted with it. An answer for the shown key
    // appears under the box. A refusal that arrives after the key was left pops up a separate
    // warning.
    m_passwordWriter = new OVPasswordWriter(m_passwordEdit, this);
    connect(m_passwordWriter, &OVPasswordWriter::sigWriteAnswered, this,
            &OVPropertyInspectorWidget::showPasswordAnswer);
    connect(m_passwordWriter, &OVPasswordWriter::sigWriteRefusedAfterLeaving, this,
            &OVPropertyInspectorWidget::tellPasswordNotSaved);
    connect(m_passwordEnterBox, &QCheckBox::stateChanged, this,
            &OVPropertyInspectorWidget::textCheckStateChanged);
    connect(m_passwordPasteBox, &QCheckBox::stateChanged, this,
            &OVPropertyInspectorWidget::useCopyAndPasteStateChanged);
}

// Each of the editor's four signals maps to one handler below, and each handler writes into the
// shown key's settings.
void OVPropertyInspectorWidget::buildMouseEventPanel()
{
    m_mouseEventWidget = newPanel(QStringLiteral("mouseEventPanel"));
    m_mouseEditor = new MouseEventPluginWidget(m_mouseEventWidget);
    m_mouseEventWidget->layout()->addWidget(m_mouseEditor);
    connect(m_mouseEditor, &MouseEventPluginWidget::sigEventChanged, this,
            &OVPropertyInspectorWidget::mouseEventEventChanged);
    connect(m_mouseEditor, &MouseEventPluginWidget::sigButtonChanged, this,
            &OVPropertyInspectorWidget::mouseEventButtonChanged);
    connect(m_mouseEditor, &MouseEventPluginWidget::sigCoordinateChanged, this,
            &OVPropertyInspectorWidget::mouseEventCoordinateChanged);
    connect(m_mouseEditor, &MouseEventPluginWidget::sigAmountOfWheelMovementChanged, this,
            &OVPropertyInspectorWidget::amountOfWheelMovementChanged);
}

void OVPropertyInspectorWidget::loadWebSitePanel(OVActionCanvasLabel *key)
{
    // setText does not emit textEdited, so showing a key never rewrites its path or asks for an
    // icon again.
    m_urlEdit->setText(key->getSettings().value(QStringLiteral("path")).toString());
    m_webSiteWidget->show();
}

void OVPropertyInspectorWidget::loadOpenPanel(OVActionCanvasLabel *key)
{
    // Without the blocker, setPlainText would emit textChanged and run filePathChanged during
    // loading.
    const QSignalBlocker blocker(m_pathBox);
    m_pathBox->setPlainText(key->getSettings().value(QStringLiteral("path")).toString());
    m_openWidget->show();
}

void OVPropertyInspectorWidget::loadTextOptions(OVActionCanvasLabel *key)
{
    setCheckedQuietly(m_textEnterBox, key->getTextActionIsSendingEnter());
    setCheckedQuietly(m_textPasteBox, key->getTextActionUseCopyAndPaste());
}

// The box is filled when the keychain answers, if the key is still shown.
void OVPropertyInspectorWidget::loadPasswordPanel(OVActionCanvasLabel *key)
{
    // The writer now targets this key and its current multi-action item. Typing from here on is
    // written there.
    m_passwordWriter->setTarget(key, key->m_currentMultiActionItemIndex);
    // Cleared first so the previous key's password is never shown while the keychain read is
    // pending. The callback below only fills an empty box.
    m_passwordEdit->clear();
    setCheckedQuietly(m_passwordEnterBox, key->getTextActionIsSendingEnter());
    setCheckedQuietly(m_passwordPasteBox, key->getTextActionUseCopyAndPaste());
    m_passwordWidget->show();
    // The QPointer turns null if the key is deleted before the keychain answers. The lambda then
    // drops the answer instead of touching a dead object.
    QPointer<OVActionCanvasLabel> shown(key);
    const int item = key->m_currentMultiActionItemIndex;
    // The answer is used only if the key still exists, is still the shown key, is on the same
    // multi-action item, and the user has typed nothing meanwhile. Example: the read starts for
    // item 0, and the user moves the key to item 1 before the answer arrives. The index check then
    // drops item 0's password.
    key->readPasswordText(item, [this, shown, item](const QString &text) {
        if (shown && shown == shownKey() && shown->m_currentMultiActionItemIndex == item
            && m_passwordEdit->text().isEmpty())
            m_passwordEdit->setText(text);
    });
}

// An edit still waiting goes to the key it was typed for.
void OVPropertyInspectorWidget::leavePasswordPanel()
{
    // Called for every key shown, through initAllActionsConfigWidgetDisplay. loadPasswordPanel
    // then sets the new target.
    m_passwordWriter->setTarget(nullptr, -1);
    // Hiding the line stops a refusal about one key from being shown under the next key's box.
    m_passwordError->hide();
}

// The box keeps the typed password either way; a refusal is said beside it.
void OVPropertyInspectorWidget::showPasswordAnswer(bool ok, const QString &error)
{
    // On success the label is also emptied, not just hidden.
    m_passwordErrorText->setText(ok ? QString() : passwordNotSavedText(error));
    m_passwordError->setVisible(!ok);
}

void OVPropertyInspectorWidget::tellPasswordNotSaved(const QString &error)
{
    const QString text = LanguageUtilities::translated(
        "PasswordOfLeftKeyNotSaved",
        "The password of the key you left was not saved in the keyring (%1). That key keeps "
        "the password it had.");
    // A modeless box: show() returns at once, and WA_DeleteOnClose frees the box when it closes.
    // Several refusals give several boxes.
    auto *box = new QMessageBox(QMessageBox::Warning,
                                LanguageUtilities::translated("Warning", "警告"),
                                text.arg(error), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void OVPropertyInspectorWidget::loadMouseEditor(OVActionCanvasLabel *key)
{
    // All five values come from one settings snapshot taken before any field is touched.
    const OVBuiltInActionSettings settings = key->builtInSettings();
    const int kind = settings.getMouseEventActionEventIndex();
    const int button = settings.getMouseEventActionButtonIndex();
    m_mouseEditor->setDefaultMouseEvent(kind);
    m_mouseEditor->setDefaultMouseButton(button);
    // Cleared first so that fields the key has no value for keep nothing from the previously shown
    // key.
    m_mouseEditor->clearLineEdit();
    const int x = settings.getMouseEventActionXCoordinate();
    const int y = settings.getMouseEventActionYCoordinate();
    // A negative coordinate means no value is stored, and that field stays empty. For example, x =
    // -1 and y = 200 fills only y.
    if (x >= 0)
        m_mouseEditor->setXCoordinate(x);
    if (y >= 0)
        m_mouseEditor->setYCoordinate(y);
    // No amount leaves the field empty: a "0" standing there would refuse
    // every digit typed after it.
    if (const int amount = settings.getMouseEventActionAmountOfWheelMovement())
        m_mouseEditor->setAmountOfWheelMovement(amount);
    // The view follows the stored kind and button, not the defaults just set.
    switchMouseEditorView(kind, button);
}

void OVPropertyInspectorWidget::switchMouseEditorView(int kind, int button)
{
    // Kinds 0 and 1 share the click view, 2 gets the move view and 3 the wheel view. Any other
    // index leaves whichever view was there.
    if (kind == 0 || kind == 1)
        m_mouseEditor->showMouseClickWidget(button);
    else if (kind == 2)
        m_mouseEditor->showMouseMoveWidget();
    else if (kind == 3)
        m_mouseEditor->showMouseWheelRollWidget(button);
}

void OVPropertyInspectorWidget::webUrlChanged(const QString &text)
{
    OVActionCanvasLabel *key = shownKey();
    // Typing that leaves the stored path unchanged writes nothing and asks for no icon.
    if (!key || text == key->getSettings().value(QStringLiteral("path")).toString())
        return;
    writeSetting(key, QStringLiteral("path"), text);
    // TolerantMode parses loose input. A URL with a scheme and host passes only its decoded host
    // to the icon lookup. Text that parses without a host, such as a bare word, is passed whole.
    const QUrl url(text, QUrl::TolerantMode);
    const QString host = url.isValid() ? url.host(QUrl::FullyDecoded) : QString();
    m_iconLabel->tryToGetWebUrlIconUseZizi(host.isEmpty() ? text : host, QString());
}

void OVPropertyInspectorWidget::webCheckStateChanged(int state)
{
    if (OVActionCanvasLabel *key = shownKey())
        writeSetting(key, QStringLiteral("openInBrowser"), state == Qt::Unchecked);
}

void OVPropertyInspectorWidget::filePathChanged()
{
    // One handler serves both path boxes, and sender() chooses the work. The sound path box goes
    // to soundPathChanged and then stops at the next check. A direct call has no sender and does
    // nothing.
    OVActionCanvasLabel *key = shownKey();
    if (key && sender() == m_audioPathBox)
        soundPathChanged(key);
    if (!key || sender() != m_pathBox)
        return;
    const QString path = m_pathBox->toPlainText();
    // Re-setting the same text, for example choosing the path already stored, does not apply the
    // file again. That would create another icon image.
    if (path == key->getSettings().value(QStringLiteral("path")).toString())
        return;
    // The file is applied first and the path stored afterwards.
    applyFileToKey(key, path);
    writeSetting(key, QStringLiteral("path"), path);
}

// File information, image and title of `path`; an icon that cannot be
// written leaves the key's image as it was.
void OVPropertyInspectorWidget::applyFileToKey(OVActionCanvasLabel *key, const QString &path)
{
    const FileInformation info = OVActionCanvasLabel::getFileInformation(path);
    key->setFileInformation(info);
    // info.path, not the typed text, is what gets saved.
    Utilities::saveOpenFilePath(info.path);
    // A null icon gets the built-in launch image. Otherwise the icon is saved at PNG quality 100
    // under a fresh custom image name in the key's profile, and the key switches to it only after
    // the save succeeds.
    if (info.icon.isNull()) {
        key->setImage(QStringLiteral("Images/btn_launch"));
    } else {
        const QString name =
            OVProfileManager::getCustomImagesName(key->getCurrentProfilePath(), QStringLiteral("png"));
        const QString file = key->getCustomImagesAbsolutePath(name);
        if (!file.isEmpty() && info.icon.save(file, "PNG", 100))
            key->setImage(name);
        else
            qWarning().noquote() << "Could not write the application icon" << file;
    }
    // Any title already in the box is replaced by the file's base name.
    m_titleEdit->setPlainText(info.baseName);
}

// The chosen path goes into the path box only; its change handler applies it once.
void OVPropertyInspectorWidget::selectDir()
{
    // With a chooser installed, no dialog opens. ShowDirsOnly limits the native dialog to folders.
    const QString folder = s_pathChooser
        ? s_pathChooser(true)
        : QFileDialog::getExistingDirectory(nullptr, LanguageUtilities::translated("SelectDir", "选择文件夹"),
                                            Utilities::getOpenFilePath(), QFileDialog::ShowDirsOnly);
    // Both a cancelled dialog (empty string) and having no key shown leave the box as it is.
    if (!folder.isEmpty() && shownKey())
        m_pathBox->setPlainText(folder);
}

QString OVPropertyInspectorWidget::choosePath(bool folder, const std::function<QString()> &dialog)
{
    // The dialog callable runs only when no chooser is installed.
    return s_pathChooser ? s_pathChooser(folder) : dialog();
}

void OVPropertyInspectorWidget::selectFile()
{
    QString file;
    if (s_pathChooser) {
        file = s_pathChooser(false);
    } else {
        QFileDialog dialog(nullptr, LanguageUtilities::translated("SelectFile", "选择文件"),
                           Utilities::getOpenFilePath());
        // ExistingFile allows exactly one existing file, so selectedFiles() holds one path.
        // Joining with an empty separator returns that path unchanged, for example a list of one
        // path gives that same path.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setViewMode(QFileDialog::Detail);
        // The first filter, all files, is the one selected when the dialog opens.
        dialog.setNameFilters(
            {LanguageUtilities::translated("AllFile", "所有文件") + QStringLiteral(" (*.*)"),
             LanguageUtilities::translated("App", "应用程序") + QStringLiteral(" (*.exe)"),
             LanguageUtilities::translated("Shortcut", "快捷方式") + QStringLiteral(" (*.lnk)")});
        if (dialog.exec() == QDialog::Accepted)
            file = dialog.selectedFiles().join(QString());
    }
    if (!file.isEmpty() && shownKey())
        m_pathBox->setPlainText(file);
}

void OVPropertyInspectorWidget::textCheckStateChanged(int state)
{
    if (OVActionCanvasLabel *key = shownKey())
        writeSetting(key, QStringLiteral("isSendingEnter"), state != Qt::Unchecked);
}

void OVPropertyInspectorWidget::useCopyAndPasteStateChanged(int state)
{
    if (OVActionCanvasLabel *key = shownKey())
        writeSetting(key, QStringLiteral("useCopyAndPaste"), state != Qt::Unchecked);
}

// Written once per edit (OVPasswordWriter), never per keystroke.
void OVPropertyInspectorWidget::passwordLineEditContentChanged(const QString &text)
{
    // With no key shown, the edit is dropped.
    if (shownKey())
        m_passwordWriter->edited(text);
}

void OVPropertyInspectorWidget::mouseEventEventChanged(int kind)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    // A new kind also resets the button to 0 in the same setSettings call, so a button index
    // chosen for the old kind is not carried over. For example, kind 0 with button 2 switched to
    // kind 3 stores button 0.
    if (kind != key->getMouseEventActionEventIndex()) {
        QJsonObject settings = key->getSettings();
        settings.insert(QStringLiteral("mouseEventIndex"), kind);
        settings.insert(QStringLiteral("mouseButtonIndex"), 0);
        key->setSettings(settings);
    }
    switchMouseEditorView(kind, 0);
}

void OVPropertyInspectorWidget::mouseEventButtonChanged(int button)
{
    if (OVActionCanvasLabel *key = shownKey())
        writeSetting(key, QStringLiteral("mouseButtonIndex"), button);
}

void OVPropertyInspectorWidget::mouseEventCoordinateChanged(int x, int y)
{
    OVActionCanvasLabel *key = shownKey();
    // The move is skipped only when both coordinates equal the stored ones. Otherwise both are
    // written together in one setSettings.
    if (!key || (x == key->getMouseEventActionXCoordinate()
                 && y == key->getMouseEventActionYCoordinate()))
        return;
    QJsonObject settings = key->getSettings();
    settings.insert(QStringLiteral("xCoordinate"), x);
    settings.insert(QStringLiteral("yCoordinate"), y);
    key->setSettings(settings);
}

void OVPropertyInspectorWidget::amountOfWheelMovementChanged(int amount)
{
    if (OVActionCanvasLabel *key = shownKey())
        writeSetting(key, QStringLiteral("amountOfWheelMovement"), amount);
}

void OVPropertyInspectorWidget::getCurrentMouseCoordinate(int x, int y)
{
    // isVisibleTo(this) checks the editor's visibility inside this widget, whether or not the
    // window is on screen. Coordinates are shown only while the mouse panel is the one displayed.
    if (m_mouseEditor->isVisibleTo(this))
        m_mouseEditor->updateCurrentCoordinateDisplay(x, y);
}
