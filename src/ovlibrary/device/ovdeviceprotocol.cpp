/*
 * Turns a message into a run of fixed-size reports, each a 20-byte header (the bytes 'O' and 'V',
 * code, flags, sequence, two arguments, payload total, chunk offset and chunk length, numbers
 * little-endian) followed by one chunk of payload, and Decoder rebuilds messages from such
 * reports, checking each header against the message being assembled and stopping at the first
 * broken rule. writeHeader and readHeader share one byte layout, so they must change together. The
 * rest names, creates and checks the per-user folder of virtual keypad sockets and maps keypad ids
 * to socket file names and back.
 */
#include "ovlibrary/device/ovdeviceprotocol.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace OVDeviceProtocol {

namespace {

// Set in the flags byte of a message's final report; the decoder hands out a message only once it
// sees this bit.
constexpr quint8 LastReportFlag = 0x01;
// The chunk length is a 16-bit field, which bounds the report size.
constexpr int MaxReportSize = HeaderSize + 0xFFFF;

// In-memory form of a report header, fields in the order they sit on the wire after the two magic
// bytes.
struct Header
{
    quint8 code = 0;
    quint8 flags = 0;
    quint16 sequence = 0;
    quint16 argA = 0;
    quint16 argB = 0;
    quint32 total = 0;
    quint32 offset = 0;
    quint16 length = 0;
};

// The report must leave room for at least one payload byte, and the 16-bit length field caps a
// chunk at 0xFFFF bytes, so sizes 21 through 65555 pass.
bool validReportSize(int reportSize)
{
    return reportSize > HeaderSize && reportSize <= MaxReportSize;
}

// `out` needs HeaderSize bytes: code at byte 2, flags 3, sequence 4, argA 6, argB 8, total 10,
// offset 14, length 18.
void writeHeader(char *out, const Header &h)
{
    out[0] = 'O';
    out[1] = 'V';
    out[2] = char(h.code);
    out[3] = char(h.flags);
    qToLittleEndian<quint16>(h.sequence, out + 4);
    qToLittleEndian<quint16>(h.argA, out + 6);
    qToLittleEndian<quint16>(h.argB, out + 8);
    qToLittleEndian<quint32>(h.total, out + 10);
    qToLittleEndian<quint32>(h.offset, out + 14);
    qToLittleEndian<quint16>(h.length, out + 18);
}

// Does not look at the magic bytes; Decoder::feed checks them before calling this.
Header readHeader(const char *in)
{
    Header h;
    h.code = quint8(in[2]);
    h.flags = quint8(in[3]);
    h.sequence = qFromLittleEndian<quint16>(in + 4);
    h.argA = qFromLittleEndian<quint16>(in + 6);
    h.argB = qFromLittleEndian<quint16>(in + 8);
    h.total = qFromLittleEndian<quint32>(in + 10);
    h.offset = qFromLittleEndian<quint32>(in + 14);
    h.length = qFromLittleEndian<quint16>(in + 18);
    return h;
}

} // namespace

// An empty array stands for "nothing to send" when the size or the payload is out of range.
QByteArray encodeReports(const Message &message, int reportSize)
{
    if (!validReportSize(reportSize) || quint32(message.payload.size()) > MaxPayload)
        return {};

    const int capacity = reportSize - HeaderSize;
    const int total = int(message.payload.size());
    // An empty payload still gives one report of length 0 carrying the last flag, so payload-less
    // commands go out. Example: 1000 bytes at report size 512 gives capacity 492 and
    // ceil(1000/492) = 3 reports carrying 492, 492 and 16 bytes.
    const int count = qMax(1, (total + capacity - 1) / capacity);
    // Zero-filled, so the unused tail of the last report is zeros.
    QByteArray reports(qsizetype(count) * reportSize, '\0');
    Header h;
    h.code = message.code;
    h.argA = message.argA;
    h.argB = message.argB;
    h.total = quint32(total);
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const int length = qMin(capacity, total - offset);
        h.offset = quint32(offset);
        h.length = quint16(length);
        // The flag goes on the report that reaches the total; with an empty payload 0 >= 0 puts it
        // on the only report.
        h.flags = offset + length >= total ? LastReportFlag : 0;
        char *report = reports.data() + qsizetype(i) * reportSize;
        writeHeader(report, h);
        if (length > 0)
            memcpy(report + HeaderSize, message.payload.constData() + offset, size_t(length));
        offset += length;
        ++h.sequence; // wraps at 65536 on long messages of small reports
    }
    return reports;
}

QList<QByteArray> encode(const Message &message, int reportSize)
{
    const QByteArray all = encodeReports(message, reportSize);
    QList<QByteArray> reports;
    // An empty `all` gives an empty list.
    for (qsizetype at = 0; at < all.size(); at += reportSize)
        reports.append(all.mid(at, reportSize));
    return reports;
}

Decoder::Decoder(int reportSize)
    : m_reportSize(reportSize)
{
}

// Drops only the partial message; messages finished earlier stay in m_ready and can still be
// taken.
bool Decoder::fail(const QString &why)
{
    m_error = why;
    m_assembling = false;
    m_current = Message();
    m_total = 0;
    m_nextSequence = 0;
    return false;
}

bool Decoder::feed(const QByteArray &report)
{
    // Once failed, every report is refused until reset().
    if (hasError())
        return false;
    if (!validReportSize(m_reportSize))
        return fail(QStringLiteral("unusable report size %1").arg(m_reportSize));
    if (report.size() != m_reportSize)
        return fail(QStringLiteral("report of %1 bytes, expected %2").arg(report.size()).arg(m_reportSize));
    if (report.at(0) != 'O' || report.at(1) != 'V')
        return fail(QStringLiteral("wrong magic"));

    const Header h = readHeader(report.constData());
    if (h.total > MaxPayload)
        return fail(QStringLiteral("message of %1 bytes is too large").arg(h.total));
    if (int(h.length) > m_reportSize - HeaderSize)
        return fail(QStringLiteral("chunk of %1 bytes does not fit the report").arg(h.length));

    // A new message must start at sequence 0 and offset 0; later reports must repeat its code,
    // arguments and total.
    if (!m_assembling) {
        if (h.sequence != 0 || h.offset != 0)
            return fail(QStringLiteral("message starts at sequence %1, offset %2").arg(h.sequence).arg(h.offset));
        m_current = Message{h.code, h.argA, h.argB, QByteArray()};
        m_total = h.total;
        m_nextSequence = 0;
        m_assembling = true;
    } else if (h.code != m_current.code || h.argA != m_current.argA || h.argB != m_current.argB
               || h.total != m_total) {
        return fail(QStringLiteral("report does not belong to the message being assembled"));
    }

    // Counting sequences per message catches a lost or repeated report; the 16-bit counter wraps
    // at the same point as the encoder's.
    if (h.sequence != m_nextSequence)
        return fail(QStringLiteral("sequence %1, expected %2").arg(h.sequence).arg(m_nextSequence));
    // Chunks must arrive back to back: the offset must equal the bytes gathered so far.
    if (h.offset != quint32(m_current.payload.size()))
        return fail(QStringLiteral("offset %1, expected %2").arg(h.offset).arg(m_current.payload.size()));
    // Summed in 64 bits so an offset near the 32-bit limit cannot wrap past the check.
    if (quint64(h.offset) + h.length > m_total)
        return fail(QStringLiteral("chunk runs past the total of %1 bytes").arg(m_total));

    m_current.payload.append(report.constData() + HeaderSize, h.length);
    ++m_nextSequence;

    if (h.flags & LastReportFlag) {
        if (quint32(m_current.payload.size()) != m_total)
            return fail(QStringLiteral("message ends after %1 of %2 bytes").arg(m_current.payload.size()).arg(m_total));
        m_ready.append(m_current);
        m_current = Message();
        m_assembling = false;
    }
    return true;
}

Message Decoder::take()
{
    // Gives an empty Message (code 0) when nothing is ready; hasMessage() tells the two apart.
    return m_ready.isEmpty() ? Message() : m_ready.takeFirst();
}

// Unlike fail(), also throws away messages that are ready but not yet taken.
void Decoder::reset()
{
    m_error.clear();
    m_assembling = false;
    m_current = Message();
    m_total = 0;
    m_nextSequence = 0;
    m_ready.clear();
}

QString virtualKeypadFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The user id in the name keeps users of a shared /tmp apart.
    if (runtime.isEmpty())
        return QStringLiteral("/tmp/orvane-keypads-%1").arg(getuid());
    return QDir(runtime).filePath(QStringLiteral("orvane-keypads"));
}

bool ensureVirtualKeypadFolder(QString *error)
{
    const QString folder = virtualKeypadFolder();
    const QByteArray path = QFile::encodeName(folder);
    auto refuse = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(folder, why);
        return false;
    };
    // EEXIST is accepted so an existing folder goes on to the ownership and mode checks below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QStringLiteral("cannot be created"));
    // In a shared /tmp someone else may have made the folder first: a socket
    // planted there would speak for a keypad.
    struct stat info = {};
    // lstat, not stat: a symbolic link put in place of the folder is refused rather than followed.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("is not a folder"));
    if (info.st_uid != getuid())
        return refuse(QStringLiteral("belongs to another user"));
    // Any group or other permission bit refuses the folder.
    if ((info.st_mode & 077) != 0)
        return refuse(QStringLiteral("is open to other users"));
    return true;
}

QString virtualKeypadSocketName(int vid, int pid, const QString &serial)
{
    // Example: vid 0x1234, pid 0xab, serial "X1" gives "1234_00ab_X1.sock"; the range keeps each
    // id within the four hex digits the parser expects.
    if (vid < 0 || vid > 0xFFFF || pid < 0 || pid > 0xFFFF)
        return QString();
    if (serial.contains(QLatin1Char('/')) || serial.contains(QChar(0)) || serial == QLatin1String(".")
        || serial == QLatin1String(".."))
        return QString();
    return QStringLiteral("%1_%2_%3.sock")
        .arg(vid, 4, 16, QLatin1Char('0'))
        .arg(pid, 4, 16, QLatin1Char('0'))
        .arg(serial);
}

bool parseVirtualKeypadSocketName(const QString &fileName, int *vid, int *pid, QString *serial)
{
    // Only lower-case hex matches, as written by virtualKeypadSocketName. The greedy serial group
    // with DotMatchesEverythingOption lets a serial hold newlines or ".sock" itself, and an empty
    // serial matches too.
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]{4})_([0-9a-f]{4})_(.*)\\.sock$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return false;
    const QString id = match.captured(3);
    if (id.contains(QLatin1Char('/')) || id.contains(QChar(0)))
        return false;
    if (vid)
        *vid = match.captured(1).toInt(nullptr, 16);
    if (pid)
        *pid = match.captured(2).toInt(nullptr, 16);
    if (serial)
        *serial = id;
    return true;
}

} // namespace OVDeviceProtocol
