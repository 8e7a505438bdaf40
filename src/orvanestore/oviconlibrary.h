#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QVBoxLayout;

// The icon library window: one section per icon pack (".ovIconPack"
// folder), built-in packs first. Application-modal while shown; closing it
// asks the owner to release it.
class OVIconLibrary : public QWidget
{
    Q_OBJECT

public:
    explicit OVIconLibrary(QWidget *parent);

    // Adds the pack `folder`/`name`; a name that is not a pack folder name
    // is skipped. `builtIn` packs cannot be uninstalled.
    void loadIconPack(QString name, QString folder, bool builtIn);
    // Removes the pack of that name in that folder and deletes its folder;
    // emits nothing.
    void requestUninstallIconPack(QString name, QString folder);

    // The packs shown, as "folder/name" with native separators, in order.
    QStringList loadedPacks() const;

signals:
    void sigReleaseIconLibrary();
    void sigUninstallIconLibrary(const QString &module, const QString &fileName);
    void sigUpdateActionIcon(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Pack
    {
        QString name;
        QString folder;
        bool builtIn = false;
        QLabel *header = nullptr;
    };
    void loadPacksOf(const QString &folder, bool builtIn);

    QVBoxLayout *m_packLayout = nullptr;
    QList<Pack> m_packs;
};
