// The upload progress dialog follows the device it was given, and only
// while shown; closing it forgets the device unless the program is
// shutting down; a bar never reads full before the device says so.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/device/ovdevice.h"
#include "settings/ovuploaddialog.h"
#include "testsupport.h"

#include <memory>

class TestOVUploadDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressBelowTheMaximumOnly_data();
    void progressBelowTheMaximumOnly();
    void followsTheDeviceWhileShown();
    void anotherDeviceReplacesTheFirst();
    void closingForgetsTheDeviceUnlessShuttingDown_data();
    void closingForgetsTheDeviceUnlessShuttingDown();
    void deviceThatGoesAwayIsForgotten();
};

void TestOVUploadDialog::initTestCase()
{
    // Stops early unless the test runs with a private home.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // Loads the English strings so that the status texts compared below match.
    LanguageUtilities::instance(nullptr)->initLanguage("Common");
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
}

void TestOVUploadDialog::progressBelowTheMaximumOnly_data()
{
    // The values are fed in order, and shown is the value the bar must end at with a maximum of 8.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("shown");
    QTest::newRow("below") << QList<int>{3} << 3;
    // 8 equals the maximum, so it is ignored and 3 stays.
    QTest::newRow("equal to the maximum ignored") << QList<int>{3, 8} << 3;
    QTest::newRow("above ignored") << QList<int>{5, 9} << 5;
    // A smaller value after a larger one is ignored as well.
    QTest::newRow("never backwards") << QList<int>{5, 3} << 5;
}

void TestOVUploadDialog::progressBelowTheMaximumOnly()
{
    QFETCH(QList<int>, values);
    QFETCH(int, shown);
    OVUploadDialog dialog(nullptr);
    // The bar starts at 100 until setMaxProgressSize replaces the maximum.
    QCOMPARE(dialog.progressBar()->maximum(), 100);
    dialog.setMaxProgressSize(8);
    for (int value : values)
        dialog.updateUploadProgress(value);
    QCOMPARE(dialog.progressBar()->value(), shown);
    // Progress alone never enables closing; only a finished upload does.
    QVERIFY(!dialog.closeButton()->isEnabled());
}

void TestOVUploadDialog::followsTheDeviceWhileShown()
{
    OVDevice device(nullptr, nullptr);
    OVUploadDialog dialog(nullptr);
    QSignalSpy finished(&dialog, &OVUploadDialog::sigUploadFinihed);
    dialog.setCurrentDevice(&device);
    emit device.sigLogoUploadError(); // not connected before the show
    // Status text from before the first show.
    QCOMPARE(dialog.statusLabel()->text(), QString("Uploading..."));

    dialog.show();
    // Showing resets the status and starts following the device.
    QCOMPARE(dialog.statusLabel()->text(), QString("Starting the upload..."));
    emit device.sigSetUploadProgressMaxSize(10);
    emit device.sigUpdateLogoUploadProgress(4);
    QCOMPARE(dialog.progressBar()->maximum(), 10);
    QCOMPARE(dialog.progressBar()->value(), 4);
    emit device.sigLogoUploaded();
    // Finishing fills the bar to the device's maximum and enables the close button.
    QCOMPARE(dialog.progressBar()->value(), 10);
    QCOMPARE(dialog.statusLabel()->text(), QString("Upload successful"));
    QVERIFY(dialog.closeButton()->isEnabled());
    QCOMPARE(finished.count(), 0); // on the next turn of the event loop
    QVERIFY(finished.wait(2000));

    // An error after success still reaches the status, so the dialog keeps following the device
    // once the upload is done.
    emit device.sigExceededLogoSizeLimit();
    QCOMPARE(dialog.statusLabel()->text(), QString("The file exceeds the size limit"));
    dialog.hide();
    dialog.show(); // a second show does not connect twice
    emit device.sigLogoUploaded();
    QVERIFY(finished.wait(2000));
    // Two signals in all, one per finished upload; the second show did not double it.
    QCOMPARE(finished.count(), 2);
}

void TestOVUploadDialog::anotherDeviceReplacesTheFirst()
{
    OVDevice first(nullptr, nullptr);
    OVDevice second(nullptr, nullptr);
    OVUploadDialog dialog(nullptr);
    dialog.setCurrentDevice(&first);
    dialog.show();
    dialog.setCurrentDevice(&second); // on screen already: followed at once
    emit first.sigLogoUploadError();
    // The first device is no longer followed, so its error leaves the status as it was.
    QCOMPARE(dialog.statusLabel()->text(), QString("Starting the upload..."));
    emit second.sigSetUploadProgressMaxSize(4);
    emit second.sigUpdateLogoUploadProgress(2);
    QCOMPARE(dialog.progressBar()->value(), 2);
    emit second.sigLogoUploadError();
    QCOMPARE(dialog.statusLabel()->text(), QString("Upload failed"));
    dialog.hide();
    dialog.setCurrentDevice(&first); // hidden: from the next show on
    emit first.sigLogoUploaded();
    // The status still shows the second device's last outcome.
    QCOMPARE(dialog.statusLabel()->text(), QString("Upload failed"));
}

void TestOVUploadDialog::closingForgetsTheDeviceUnlessShuttingDown_data()
{
    QTest::addColumn<bool>("release");
    QTest::newRow("user closes") << false;
    QTest::newRow("program shuts down") << true;
}

void TestOVUploadDialog::closingForgetsTheDeviceUnlessShuttingDown()
{
    QFETCH(bool, release);
    OVDevice device(nullptr, nullptr);
    OVUploadDialog dialog(nullptr);
    dialog.setCurrentDevice(&device);
    dialog.show();
    emit device.sigSetUploadProgressMaxSize(5); // unfinished: a user's close cancels it
    // With release true, the close below is treated as part of a shutdown.
    dialog.setSoftwareRelease(release);
    dialog.close();
    // A user's close drops the device and stops following it, while a shutdown close keeps both,
    // so the device's later error still reaches the status.
    QCOMPARE(dialog.currentDevice(), release ? &device : nullptr);
    emit device.sigLogoUploadError();
    // The status reads Upload failed exactly when the device was kept.
    QCOMPARE(dialog.statusLabel()->text() == "Upload failed", release);
}

void TestOVUploadDialog::deviceThatGoesAwayIsForgotten()
{
    auto device = std::make_unique<OVDevice>(nullptr, nullptr);
    OVUploadDialog dialog(nullptr);
    dialog.setCurrentDevice(device.get());
    dialog.show();
    // Destroying the device clears the dialog's pointer to it, so a later close finds no dangling
    // device.
    device.reset();
    QVERIFY(!dialog.currentDevice());
    dialog.close(); // touches no device
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestOVUploadDialog)
#include "tst_ovuploaddialog.moc"
