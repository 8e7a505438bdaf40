#include "orvanestore/oviconlibrary.h"

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/utilities.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

OVIconLibrary::OVIconLibrary(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_ShowModal);
    setMinimumSize(480, 500);
    setWindowTitle(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("IconLibrary"), QStringLiteral("图标库"), QString()));

    auto *container = new QWidget;
    m_packLayout = new QVBoxLayout(container);
    m_packLayout->setAlignment(Qt::AlignTop);
    m_packLayout->setContentsMargins(0, 0, 0, 0);
    m_packLayout->setSpacing(0);
    loadPacksOf(OVLibrary::resourcePath(QStringLiteral("icons")), true);
    loadPacksOf(Utilities::getOrvaneIconsPath(), false);

    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll);
}

void OVIconLibrary::loadPacksOf(const QString &folder, bool builtIn)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names)
        loadIconPack(name, QDir::toNativeSeparators(dir.absolutePath()), builtIn);
}

void OVIconLibrary::loadIconPack(QString name, QString folder, bool builtIn)
{
    qInfo().noquote() << "loadIconPack" << folder << name;
    if (!OVStoreCacheHandler::isStoreItemName(QStringLiteral("icons"), name))
        return;
    auto *header = new QLabel(name, m_packLayout->parentWidget());
    header->setFixedHeight(50);
    m_packLayout->addWidget(header);
    m_packs.append({name, QDir::toNativeSeparators(folder), builtIn, header});
}

void OVIconLibrary::requestUninstallIconPack(QString name, QString folder)
{
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    for (qsizetype i = 0; i < m_packs.size(); ++i) {
        const Pack &pack = m_packs.at(i);
        if (pack.name != name || pack.folder != nativeFolder)
            continue;
        // Only a user pack of the list, whose name passed the check on load.
        if (!pack.builtIn)
            Utilities::deleteFileOrFolder(QDir(pack.folder).filePath(pack.name));
        pack.header->deleteLater();
        m_packs.removeAt(i);
        return;
    }
}

QStringList OVIconLibrary::loadedPacks() const
{
    QStringList packs;
    for (const Pack &pack : m_packs)
        packs << QDir::toNativeSeparators(QDir(pack.folder).filePath(pack.name));
    return packs;
}

void OVIconLibrary::closeEvent(QCloseEvent *event)
{
    emit sigReleaseIconLibrary();
    QWidget::closeEvent(event);
}
