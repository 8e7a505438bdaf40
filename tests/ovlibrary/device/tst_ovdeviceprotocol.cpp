/*
 * Checks the framing that cuts a device message into reports of one fixed size and joins them
 * back. encode splits a Message into reports, each a 20-byte header (magic, code, flags, sequence,
 * two arguments, total, offset, chunk length) followed by a chunk. A Decoder fed those reports in
 * order rebuilds the messages and queues them. Hand-built reports break one header rule at a time
 * to show the decoder refusing them and staying in error until reset. The remaining cases check
 * how virtual keypad socket names are built and parsed, and where their folder lives and with
 * which permissions.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include "ovlibrary/device/ovdeviceprotocol.h"

using namespace OVDeviceProtocol;

namespace {

// Header values for makeReport; the defaults make a single report with the last-report bit set, so
// each bad-input row changes only the field it tests.
struct Fields
{
    quint8 code = KeyImage;
    quint8 flags = 1;
    quint16 sequence = 0;
    quint16 argA = 3;
    quint16 argB = 0;
    quint32 total = 0;
    quint32 offset = 0;
    quint16 length = 0;
};

// A report written field by field, so that each rule can be broken alone.
QByteArray makeReport(int size, const Fields &f, const QByteArray &chunk = {})
{
    // The report starts zeroed, so any bytes past the header that the chunk does not fill stay
    // zero.
    QByteArray r(size, '\0');
    r[0] = 'O';
    r[1] = 'V';
    r[2] = char(f.code);
    r[3] = char(f.flags);
    // Multi-byte fields are little-endian at fixed offsets: sequence at 4, argA at 6, argB at 8,
    // total at 10, offset at 14 and chunk length at 18.
    qToLittleEndian<quint16>(f.sequence, r.data() + 4);
    qToLittleEndian<quint16>(f.argA, r.data() + 6);
    qToLittleEndian<quint16>(f.argB, r.data() + 8);
    qToLittleEndian<quint32>(f.total, r.data() + 10);
    qToLittleEndian<quint32>(f.offset, r.data() + 14);
    qToLittleEndian<quint16>(f.length, r.data() + 18);
    // Copies at most the room after the header, so a longer chunk is cut rather than overrunning;
    // the length field is written on its own, letting a row claim more bytes than the report
    // holds.
    memcpy(r.data() + HeaderSize, chunk.constData(), size_t(qMin<qsizetype>(chunk.size(), size - HeaderSize)));
    return r;
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    // i*7 alone repeats every 256 bytes; adding i/251 shifts each later block, so a chunk placed
    // 256 bytes off would still mismatch.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

class TestOVDeviceProtocol : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void messagesFollowEachOther();
    void sequenceWrapsOnLongMessages();
    void encodeRefusesWhatCannotTravel();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void errorStateHoldsUntilReset();
    void socketNames_data();
    void socketNames();
    void socketFolderFollowsRuntimeDir();
    void socketFolderOpenToOthersIsRefused();
};

// The expected count is the payload size divided by the chunk size, rounded up, with one report
// even for an empty payload; for 64-byte reports the chunk is 44, so 15000 bytes need (15000 + 43)
// / 44 = 341 reports.
void TestOVDeviceProtocol::roundTrip_data()
{
    QTest::addColumn<int>("reportSize");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<int>("reports");
    for (int size : {64, 512, 1024}) {
        const int chunk = size - HeaderSize;
        const QByteArray n = QByteArray::number(size);
        QTest::newRow(n + " empty") << size << 0 << 1;
        QTest::newRow(n + " one byte") << size << 1 << 1;
        QTest::newRow(n + " one full chunk") << size << chunk << 1;
        QTest::newRow(n + " one byte over") << size << chunk + 1 << 2;
        QTest::newRow(n + " exact multiple") << size << 3 * chunk << 3;
        QTest::newRow(n + " key image") << size << 15000 << (15000 + chunk - 1) / chunk;
    }
}

void TestOVDeviceProtocol::roundTrip()
{
    QFETCH(int, reportSize);
    QFETCH(int, payloadSize);
    QFETCH(int, reports);

    // Arguments 14 and 0xBEEF are checked after decoding, to show they survive every report of the
    // message.
    const Message sent{KeyImage, 14, 0xBEEF, pattern(payloadSize)};
    const QList<QByteArray> encoded = encode(sent, reportSize);
    QCOMPARE(encoded.size(), reports);
    for (int i = 0; i < encoded.size(); ++i) {
        QCOMPARE(encoded.at(i).size(), reportSize);
        // Bit 0 of the flags byte marks the last report and must be set on that report alone.
        QCOMPARE(bool(encoded.at(i).at(3) & 1), i == encoded.size() - 1);
    }

    Decoder decoder(reportSize);
    for (const QByteArray &report : encoded) {
        // No message is offered until the final report has been fed.
        QVERIFY(!decoder.hasMessage());
        QVERIFY2(decoder.feed(report), qPrintable(decoder.error()));
    }
    QVERIFY(decoder.hasMessage());
    const Message got = decoder.take();
    QCOMPARE(got.code, sent.code);
    QCOMPARE(got.argA, sent.argA);
    QCOMPARE(got.argB, sent.argB);
    QCOMPARE(got.payload, sent.payload);
    // take removes the message, leaving the queue empty.
    QVERIFY(!decoder.hasMessage());
}

void TestOVDeviceProtocol::messagesFollowEachOther()
{
    Decoder decoder(64);
    // The three messages must come out in the order they were fed; the 100-byte one spans three
    // 64-byte reports (44 + 44 + 12).
    const QList<Message> sent = {{ClearAll, 0, 0, {}}, {KeyImage, 1, 0, pattern(100)}, {Finish, 0, 0, {}}};
    for (const Message &m : sent)
        for (const QByteArray &report : encode(m, 64))
            QVERIFY(decoder.feed(report));
    for (const Message &m : sent) {
        QVERIFY(decoder.hasMessage());
        const Message got = decoder.take();
        QCOMPARE(got.code, m.code);
        QCOMPARE(got.payload, m.payload);
    }
}

// 64-byte reports carry 44 bytes each: a 3 MB picture needs more reports
// than a 16-bit sequence counts.
void TestOVDeviceProtocol::sequenceWrapsOnLongMessages()
{
    const Message sent{Screensaver, 1, 0, pattern(3 * 1024 * 1024)};
    const QList<QByteArray> reports = encode(sent, 64);
    // 3 MiB at 44 bytes per report gives 71494 reports, more than the 65536 values of the sequence
    // field.
    QVERIFY(reports.size() > 0x10000);
    // The report at index 65536 carries sequence 0 again: the counter wraps modulo 2^16, and the
    // decoder must take the wrap as the next number.
    QCOMPARE(qFromLittleEndian<quint16>(reports.at(0x10000).constData() + 4), quint16(0));
    Decoder decoder(64);
    for (const QByteArray &report : reports)
        QVERIFY2(decoder.feed(report), qPrintable(decoder.error()));
    QCOMPARE(decoder.take().payload, sent.payload);
}

void TestOVDeviceProtocol::encodeRefusesWhatCannotTravel()
{
    // A report of exactly HeaderSize leaves no room for payload, so nothing is encoded.
    QVERIFY(encode({Finish, 0, 0, {}}, HeaderSize).isEmpty());
    // One byte over MaxPayload gives an empty list, not a partial one; MaxPayload itself fits in
    // ceil(MaxPayload / 1004) reports, 1004 being the chunk of a 1024-byte report.
    QVERIFY(encode({BootLogo, 0, 0, QByteArray(int(MaxPayload) + 1, 'x')}, 1024).isEmpty());
    QCOMPARE(encode({BootLogo, 0, 0, QByteArray(int(MaxPayload), 'x')}, 1024).size(),
             int((MaxPayload + 1003) / 1004));
}

void TestOVDeviceProtocol::badInputIsRefused_data()
{
    QTest::addColumn<int>("reportSize");
    QTest::addColumn<QList<QByteArray>>("reports");

    const int n = 64;
    const QByteArray chunk = pattern(n - HeaderSize);
    // first and second are two reports of a 100-byte message that the decoder must accept: 44
    // bytes at offset 0 with sequence 0, then sequence 1 at offset 44, neither marked last.
    Fields first; // first report of a 100-byte message
    first.flags = 0;
    first.total = 100;
    first.length = quint16(chunk.size());
    Fields second = first;
    second.sequence = 1;
    second.offset = first.length;

    QByteArray wrongMagic = makeReport(n, Fields());
    wrongMagic[1] = 'W';
    QTest::newRow("wrong magic") << n << QList<QByteArray>{wrongMagic};
    QTest::newRow("short report") << n << QList<QByteArray>{makeReport(n, Fields()).left(n - 1)};
    QTest::newRow("long report") << n << QList<QByteArray>{makeReport(n, Fields()) + '\0'};
    QTest::newRow("empty report") << n << QList<QByteArray>{QByteArray()};
    QTest::newRow("header only") << n << QList<QByteArray>{makeReport(n, Fields()).left(HeaderSize)};

    Fields f = first;
    f.sequence = 1;
    // A message must open at sequence 0 and at offset 0.
    QTest::newRow("starts past sequence 0") << n << QList<QByteArray>{makeReport(n, f, chunk)};
    f = first;
    f.offset = 44;
    QTest::newRow("starts past offset 0") << n << QList<QByteArray>{makeReport(n, f, chunk)};
    f = second;
    f.sequence = 2;
    QTest::newRow("sequence skips") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};
    f = second;
    f.sequence = 0;
    QTest::newRow("sequence repeats") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};
    f = second;
    // Offset 40 overlaps the 44 bytes already received and 50 leaves a gap: only offset 44
    // continues the message.
    f.offset = 40;
    QTest::newRow("offset overlaps") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};
    f = second;
    f.offset = 50;
    QTest::newRow("offset leaves a gap") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};

    f = first;
    // 45 bytes are claimed where a 64-byte report holds 44.
    f.length = quint16(n - HeaderSize + 1);
    QTest::newRow("chunk over report") << n << QList<QByteArray>{makeReport(n, f, chunk)};
    f = first;
    f.length = 0xFFFF;
    QTest::newRow("chunk length 65535") << n << QList<QByteArray>{makeReport(n, f, chunk)};
    f = Fields();
    // A length of 11 passes the declared total of 10, even though it fits in the report.
    f.total = 10;
    f.length = 11;
    QTest::newRow("chunk past total") << n << QList<QByteArray>{makeReport(n, f, chunk)};
    f = first;
    // Totals above MaxPayload are refused, up to the largest 32-bit value.
    f.total = MaxPayload + 1;
    QTest::newRow("total over 8 MiB") << n << QList<QByteArray>{makeReport(n, f, chunk)};
    f = first;
    f.total = 0xFFFFFFFF;
    QTest::newRow("total 4 GiB") << n << QList<QByteArray>{makeReport(n, f, chunk)};

    f = first;
    f.flags = 1;
    // The last flag is set after 44 of 100 bytes here, and after 44 + 10 = 54 bytes in the next
    // row.
    QTest::newRow("ends short of total") << n << QList<QByteArray>{makeReport(n, f, chunk)};
    f = second;
    f.flags = 1;
    f.length = 10;
    QTest::newRow("ends short after two") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};

    f = second;
    // Code, arguments and total must stay the same on every report of one message.
    f.code = Finish;
    QTest::newRow("code changes") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};
    f = second;
    f.argA = 9;
    QTest::newRow("argument changes") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};
    f = second;
    f.total = 200;
    QTest::newRow("total changes") << n << QList<QByteArray>{makeReport(n, first, chunk), makeReport(n, f, chunk)};

    // A decoder whose report size leaves no room for payload refuses even a report of exactly that
    // size.
    QTest::newRow("unusable report size") << HeaderSize << QList<QByteArray>{QByteArray(HeaderSize, 'O')};
}

void TestOVDeviceProtocol::badInputIsRefused()
{
    QFETCH(int, reportSize);
    QFETCH(QList<QByteArray>, reports);

    Decoder decoder(reportSize);
    // Every report but the last must pass, so the failure in each row comes from its final report
    // alone.
    for (int i = 0; i < reports.size() - 1; ++i)
        QVERIFY2(decoder.feed(reports.at(i)), qPrintable(decoder.error()));
    // A refused report leaves the decoder in error, with a non-empty message and no message
    // offered.
    QVERIFY(!decoder.feed(reports.last()));
    QVERIFY(decoder.hasError());
    QVERIFY(!decoder.error().isEmpty());
    QVERIFY(!decoder.hasMessage());
}

void TestOVDeviceProtocol::errorStateHoldsUntilReset()
{
    Decoder decoder(64);
    const QList<QByteArray> good = encode({KeyEvent, 5, 1, {}}, 64);
    // All-'x' bytes break the magic; after that even a well-formed report is refused.
    QVERIFY(!decoder.feed(QByteArray(64, 'x')));
    QVERIFY(!decoder.feed(good.first()));
    QVERIFY(!decoder.hasMessage());

    decoder.reset();
    QVERIFY(!decoder.hasError());
    QVERIFY(decoder.feed(good.first()));
    // A message with an empty payload encodes to one report, so its first report completes it.
    QCOMPARE(decoder.take().argA, quint16(5));
}

void TestOVDeviceProtocol::socketNames_data()
{
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    // Names are four lower-case hex digits of vid, then of pid, then the serial as given, then
    // .sock; a serial with a slash or equal to .., or an id outside 0..0xFFFF, gives an empty
    // name.
    QTest::newRow("model of the doc") << 0x0100 << 0x1000 << "SN1" << "0100_1000_SN1.sock";
    QTest::newRow("lower-case hex") << 0xABCD << 0x00EF << "x" << "abcd_00ef_x.sock";
    QTest::newRow("serial with underscore") << 1 << 2 << "A_B" << "0001_0002_A_B.sock";
    QTest::newRow("empty serial") << 1 << 2 << "" << "0001_0002_.sock";
    QTest::newRow("slash in serial") << 1 << 2 << "../x" << "";
    QTest::newRow("dot-dot serial") << 1 << 2 << ".." << "";
    QTest::newRow("vid too large") << 0x10000 << 2 << "x" << "";
    QTest::newRow("negative pid") << 1 << -1 << "x" << "";
}

void TestOVDeviceProtocol::socketNames()
{
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(QString, serial);
    QFETCH(QString, name);

    QCOMPARE(virtualKeypadSocketName(vid, pid, serial), name);
    if (name.isEmpty())
        return;
    int parsedVid = -1;
    int parsedPid = -1;
    QString parsedSerial;
    // Every name built must parse back to the same three values, even when the serial holds
    // underscores.
    QVERIFY(parseVirtualKeypadSocketName(name, &parsedVid, &parsedPid, &parsedSerial));
    QCOMPARE(parsedVid, vid);
    QCOMPARE(parsedPid, pid);
    QCOMPARE(parsedSerial, serial);
    // The upper-cased name and a name with a suffix added are both rejected, and null output
    // pointers are allowed.
    QVERIFY(!parseVirtualKeypadSocketName(name.toUpper(), nullptr, nullptr, nullptr));
    QVERIFY(!parseVirtualKeypadSocketName(name + ".ctl", nullptr, nullptr, nullptr));
}

void TestOVDeviceProtocol::socketFolderFollowsRuntimeDir()
{
    // The variable is saved and put back at the end, since virtualKeypadFolder follows
    // XDG_RUNTIME_DIR from one call to the next.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QCOMPARE(virtualKeypadFolder(), runtime.path() + "/orvane-keypads");
    // ensureVirtualKeypadFolder creates the folder with mode 0700, so only its owner has access.
    QVERIFY(ensureVirtualKeypadFolder());
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(virtualKeypadFolder()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));

    qunsetenv("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR unset, the folder falls back to /tmp with the user id appended.
    QCOMPARE(virtualKeypadFolder(), QStringLiteral("/tmp/orvane-keypads-%1").arg(getuid()));
    qputenv("XDG_RUNTIME_DIR", saved);
}

void TestOVDeviceProtocol::socketFolderOpenToOthersIsRefused()
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QVERIFY(QDir(runtime.path()).mkdir("orvane-keypads"));
    // An existing folder opened to everyone is refused rather than used, and the error names other
    // users.
    QVERIFY(::chmod(QFile::encodeName(virtualKeypadFolder()).constData(), 0777) == 0);
    QString error;
    QVERIFY(!ensureVirtualKeypadFolder(&error));
    QVERIFY(error.contains("other users"));

    // A symbolic link in its place is refused as well.
    QVERIFY(QDir(virtualKeypadFolder()).removeRecursively());
    // The link targets the runtime folder, which QTemporaryDir makes private, so the refusal comes
    // from the link itself.
    QVERIFY(QFile::link(runtime.path(), virtualKeypadFolder()));
    QVERIFY(!ensureVirtualKeypadFolder());
    qputenv("XDG_RUNTIME_DIR", saved);
}

QTEST_GUILESS_MAIN(TestOVDeviceProtocol)
#include "tst_ovdeviceprotocol.moc"
