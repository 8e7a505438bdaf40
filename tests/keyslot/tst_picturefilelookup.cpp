// Which files a state picture's name stands for, kept while the folder
// holding them is unchanged: every change a user or a plugin update makes
// there is seen on the next look.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "keyslot/ovpicturefilelookup.h"

namespace {

// Creates or truncates the file and writes one byte. The result is true only when both steps
// succeed, so a failed write fails the test through QVERIFY.
bool touch(const QString &file)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write("x") == 1;
}

} // namespace

class TestPictureFileLookup : public QObject
{
    Q_OBJECT

private slots:
    void followsTheFolder_data();
    void followsTheFolder();
};

void TestPictureFileLookup::followsTheFolder_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("foundBefore");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("foundAfter");

    // When both "icon" and "icon.png" exist, only the exact name is found. Removing it makes the
    // same lookup fall back to "icon.png".
    QTest::newRow("the exact name wins") << QStringList{"icon", "icon.png"} << "icon"
                                         << QStringList{"icon"} << QStringList{"icon"}
                                         << QStringList{} << QStringList{"icon.png"};
    QTest::newRow("an extension is found, then replaced")
        << QStringList{"icon.png"} << "icon" << QStringList{"icon.png"}
        << QStringList{"icon.png"} << QStringList{"icon.jpg"} << QStringList{"icon.jpg"};
    QTest::newRow("a picture put in later") << QStringList{} << "icon" << QStringList{}
                                            << QStringList{} << QStringList{"icon.png"}
                                            << QStringList{"icon.png"};
    QTest::newRow("a picture taken away") << QStringList{"icon.png"} << "icon"
                                          << QStringList{"icon.png"} << QStringList{"icon.png"}
                                          << QStringList{} << QStringList{};
    // The name may hold a folder part, and the picture is then looked for inside "images".
    QTest::newRow("in a subfolder") << QStringList{"images/key.png"} << "images/key"
                                    << QStringList{"images/key.png"}
                                    << QStringList{"images/key.png"}
                                    << QStringList{"images/key.gif"}
                                    << QStringList{"images/key.gif"};
}

void TestPictureFileLookup::followsTheFolder()
{
    QFETCH(QStringList, before);
    QFETCH(QString, name);
    QFETCH(QStringList, foundBefore);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    QFETCH(QStringList, foundAfter);

    QTemporaryDir folder;
    // The subfolder is made for every row, before any file is written, so the subfolder row can
    // put its file there.
    QVERIFY(QDir(folder.path()).mkpath("images"));
    for (const QString &file : before)
        QVERIFY(touch(folder.filePath(file)));
    // Names resolve inside the temporary folder.
    const auto resolve = [&folder](const QString &n) { return folder.filePath(n); };
    // Found paths become folder-relative, so rows can list them as short names such as
    // "images/key.png".
    const auto relative = [&folder](const QStringList &files) {
        QStringList names;
        for (const QString &file : files)
            names.append(QDir(folder.path()).relativeFilePath(file));
        return names;
    };
    OVPictureFileLookup lookup;
    QCOMPARE(relative(lookup.existing('p', name, resolve)), foundBefore);
    // A second look at the unchanged folder must give the same answer.
    QCOMPARE(relative(lookup.existing('p', name, resolve)), foundBefore);

    for (const QString &file : removed)
        QVERIFY(QFile::remove(folder.filePath(file)));
    for (const QString &file : added)
        QVERIFY(touch(folder.filePath(file)));
    // After files are removed and added, the same lookup object must report the folder's new
    // contents.
    QCOMPARE(relative(lookup.existing('p', name, resolve)), foundAfter);
}

QTEST_GUILESS_MAIN(TestPictureFileLookup)
#include "tst_picturefilelookup.moc"
