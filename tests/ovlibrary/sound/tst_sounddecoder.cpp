// Decoding whole sound files into memory: the containers and codecs users
// pick for their keys, and the files that must fail (quickly) instead.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

#include "ovlibrary/sound/sounddecoder.h"
#include "testsupport.h"
#include "wavfile.h"

namespace {

// Each decodesFormats row expects a decoded length within kDurationSlackMs of this, so 300 ± 40
// accepts 260 to 340 ms.
constexpr int kToneMs = 300;
// Compressed formats pad the start and the end of the stream.
constexpr int kDurationSlackMs = 40;
// The tone is at an eighth of full scale; silence or garbage stays far below.
constexpr int kMinimumPeak = 1000;

// OV_SOUND_DATA_DIR must be a string literal, because it is joined to "/" at compile time.
QString fixture(const char *name)
{
    return QStringLiteral(OV_SOUND_DATA_DIR "/") + QLatin1String(name);
}

// Reads the bytes as little-endian signed 16-bit samples, with channels interleaved and treated
// alike. A trailing odd byte is skipped by the i + 1 guard, and empty PCM gives 0. Samples are
// widened to int before std::abs, so -32768 yields 32768.
int peakLevel(const QByteArray &pcm)
{
    int peak = 0;
    const auto *samples = reinterpret_cast<const uchar *>(pcm.constData());
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(samples + i))));
    return peak;
}

// A slow square wave at full level, `count` mono samples at `rate`.
QByteArray squareWav(int rate, int count)
{
    // WavFile::pcm16 calls the generator once per frame index, and every sample is ±16000, well
    // above kMinimumPeak.
    return WavFile::pcm16(rate, 1, count, [](qint64 frame) { return qint16(frame % 2 ? 16000 : -16000); });
}

} // namespace

class TestSoundDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesFormats_data();
    void decodesFormats();
    void refusesFiles_data();
    void refusesFiles();
    void refusesOverBounds_data();
    void refusesOverBounds();
    void resamplesRatesNoOutputTakes_data();
    void resamplesRatesNoOutputTakes();

private:
    // Shared by every slot and _data function. It lives as long as the test object, so files
    // written while rows are built still exist when their test runs.
    QTemporaryDir dir_;
};

void TestSoundDecoder::decodesFormats_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");

    // The expected rate and channel count of each fixture, checked against what decode reports.
    QTest::newRow("mp3") << fixture("tone.mp3") << 1 << 22050;
    QTest::newRow("wav stereo") << fixture("tone.wav") << 2 << 22050;
    QTest::newRow("m4a") << fixture("tone.m4a") << 1 << 22050;
    QTest::newRow("m4b") << fixture("tone.m4b") << 1 << 22050;
    QTest::newRow("mp4 with video") << fixture("tone.mp4") << 1 << 22050;
    QTest::newRow("mov with video") << fixture("tone.mov") << 1 << 22050;
    QTest::newRow("aiff") << fixture("tone.aiff") << 1 << 22050;
    QTest::newRow("flac") << fixture("tone.flac") << 1 << 22050;
    // Cover art can make a tag far longer than what is read to tell the format.
    QVERIFY(dir_.isValid());
    QFile mp3(fixture("tone.mp3"));
    QVERIFY(mp3.open(QIODevice::ReadOnly));
    constexpr int kTagBytes = 200000;
    // An ID3v2.3 header: "ID3", version 3.0, no flags, then four size bytes.
    QByteArray tag("ID3\x03\x00\x00", 6);
    // The size is syncsafe, seven bits per byte with the most significant first: 200000 gives
    // 0x00, 0x0C, 0x1A, 0x40.
    for (int shift : {21, 14, 7, 0})
        tag.append(char((kTagBytes >> shift) & 0x7f));
    // The zero tag body, so the MP3 frames start 200010 bytes into the file.
    tag.append(QByteArray(kTagBytes, '\0'));
    QFile tagged(dir_.filePath(QStringLiteral("tagged.mp3")));
    QVERIFY(tagged.open(QIODevice::WriteOnly));
    tagged.write(tag + mp3.readAll());
    tagged.close();
    QTest::newRow("mp3 behind a long tag") << tagged.fileName() << 1 << 22050;
}

void TestSoundDecoder::decodesFormats()
{
    QFETCH(QString, path);
    QFETCH(int, channels);
    QFETCH(int, rate);

    DecodedSound sound;
    QString error;
    // On failure the decoder's own message becomes the test's failure text.
    QVERIFY2(SoundDecoder::decode(path, &sound, &error), qPrintable(error));
    QCOMPARE(sound.format.sampleFormat(), QAudioFormat::Int16);
    QCOMPARE(sound.format.channelCount(), channels);
    QCOMPARE(sound.format.sampleRate(), rate);
    // Besides the count, the channel layout must be the default one for that count.
    QCOMPARE(sound.format.channelConfig(), QAudioFormat::defaultChannelConfigForChannelCount(channels));
    // PCM holds whole frames only; for stereo Int16, bytesPerFrame is 4.
    QCOMPARE(sound.pcm.size() % sound.format.bytesPerFrame(), 0);
    QVERIFY2(qAbs(sound.durationMs() - kToneMs) <= kDurationSlackMs,
             qPrintable(QStringLiteral("%1 ms").arg(sound.durationMs())));
    // Catches a decode that has the right length but is silent or garbage.
    QVERIFY2(peakLevel(sound.pcm) > kMinimumPeak, qPrintable(QString::number(peakLevel(sound.pcm))));
}

void TestSoundDecoder::refusesFiles_data()
{
    QVERIFY(dir_.isValid());
    const QString junk = dir_.filePath(QStringLiteral("junk.mp3"));
    const QString empty = dir_.filePath(QStringLiteral("empty.wav"));
    QFile junkFile(junk);
    QVERIFY(junkFile.open(QIODevice::WriteOnly));
    junkFile.write(QByteArray(4096, 'x'));
    junkFile.close();
    QFile emptyFile(empty);
    QVERIFY(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();

    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    // An empty reason accepts any non-empty error; only "video only" checks the exact text.
    QTest::newRow("junk") << junk << QString();
    QTest::newRow("missing") << dir_.filePath(QStringLiteral("missing.mp3")) << QString();
    QTest::newRow("empty") << empty << QString();
    QTest::newRow("folder") << dir_.path() << QString();
    QTest::newRow("video only") << fixture("video-only.mp4") << QStringLiteral("no audio stream");
    // A playlist naming itself would be opened again and again.
    const QString playlist = dir_.filePath(QStringLiteral("self.m3u8"));
    QFile playlistFile(playlist);
    QVERIFY(playlistFile.open(QIODevice::WriteOnly));
    // The single entry names the playlist itself.
    playlistFile.write("#EXTM3U\n#EXTINF:1,\nself.m3u8\n");
    playlistFile.close();
    QTest::newRow("playlist") << playlist << QString();
}

void TestSoundDecoder::refusesFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    DecodedSound sound;
    QString error;
    // Every refusal must return false, set an error and leave pcm empty.
    QVERIFY(!SoundDecoder::decode(path, &sound, &error));
    QVERIFY(!error.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(error, reason);
    QVERIFY(sound.pcm.isEmpty());
}

// A sparse file, quick to make: a small 8-bit WAV whose samples take twice
// its size once widened to 16 bits.
void TestSoundDecoder::refusesOverBounds_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("reason");

    // For a bound B, the file is 5B/8 bytes, and its 5B/8 − 44 one-byte samples widen to about
    // 5B/4 bytes. That is over B, while the file itself stays under it.
    const qint64 widenedOverBound = SoundDecoder::kMaxPcmBytes * 5 / 8;
    // The data chunk is sized as the file minus 44 header bytes, so the declared samples end
    // exactly at the end of the file.
    QTest::newRow("samples") << WavFile::header(8000, 1, 8, quint32(widenedOverBound - 44)) << widenedOverBound
                             << QStringLiteral("the decoded sound is too large");
}

void TestSoundDecoder::refusesOverBounds()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, size);
    QFETCH(QString, reason);

    QVERIFY(dir_.isValid());
    QFile file(dir_.filePath(QStringLiteral("big.wav")));
    // Truncate replaces a big.wav left by an earlier row.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(header), header.size());
    // Growing the file by resize writes no data, so the zeros cost no time where the filesystem
    // keeps files sparse.
    QVERIFY(file.resize(size));
    file.close();

    DecodedSound sound;
    QString error;
    QVERIFY(!SoundDecoder::decode(file.fileName(), &sound, &error));
    QCOMPARE(error, reason);
}

void TestSoundDecoder::resamplesRatesNoOutputTakes_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("decodedRate");
    // Very low rates give tiny files; 8 Hz for 2 s is only 16 frames, all raised to kMinRate.
    QTest::newRow("8 Hz") << 8 << 2 << int(SoundDecoder::kMinRate);
    QTest::newRow("49 Hz") << 49 << 1 << int(SoundDecoder::kMinRate);
    QTest::newRow("7999 Hz") << 7999 << 1 << int(SoundDecoder::kMinRate);
    QTest::newRow("8000 Hz kept") << 8000 << 1 << 8000;
    QTest::newRow("192 kHz kept") << 192000 << 1 << 192000;
    // Rates above kMaxRate are lowered to it, while 8000 and 192000 are kept as they are.
    QTest::newRow("384 kHz") << 384000 << 1 << int(SoundDecoder::kMaxRate);
}

// Resampled to the nearest rate an output takes, its length kept.
void TestSoundDecoder::resamplesRatesNoOutputTakes()
{
    QFETCH(int, rate);
    QFETCH(int, seconds);
    QFETCH(int, decodedRate);
    // rate × seconds frames, so the file lasts exactly `seconds` at its own rate.
    const QString path = TestSupport::writeFileIn(dir_, QStringLiteral("rate.wav"), squareWav(rate, rate * seconds));
    QVERIFY(!path.isEmpty());

    DecodedSound sound;
    QString error;
    QVERIFY2(SoundDecoder::decode(path, &sound, &error), qPrintable(error));
    QCOMPARE(sound.format.sampleRate(), decodedRate);
    // Resampling may shift the length by at most 50 ms.
    QVERIFY2(qAbs(sound.durationMs() - seconds * 1000) <= 50, qPrintable(QString::number(sound.durationMs())));
}

QTEST_GUILESS_MAIN(TestSoundDecoder)
#include "tst_sounddecoder.moc"
