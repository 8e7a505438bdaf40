/*
 * Builds little-endian RIFF/WAVE bytes in memory. header writes the 44-byte PCM header, pcm16
 * appends 16-bit frames from a Sample callback after it, and chunk wraps any body as a RIFF chunk.
 */
#include "wavfile.h"

#include <QtEndian>

#include <cmath>

namespace WavFile {

void appendLE16(QByteArray &out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void appendLE32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    QByteArray out = id;
    appendLE32(out, quint32(body.size()));
    out += body;
    // RIFF chunks end on an even byte; the pad byte is not counted in the size field.
    if (body.size() % 2)
        out += '\0';
    return out;
}

QByteArray header(int rate, int channels, int bitsPerSample, quint32 dataBytes)
{
    const int frameBytes = channels * bitsPerSample / 8;
    QByteArray out = "RIFF";
    // 36 is the rest of the header after this size field: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data chunk header.
    appendLE32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    appendLE32(out, 16);
    appendLE16(out, 1); // PCM
    appendLE16(out, quint16(channels));
    appendLE32(out, quint32(rate));
    // Byte rate; for example, 44100 Hz stereo 16-bit gives 44100 * 4 = 176400.
    appendLE32(out, quint32(rate * frameBytes));
    appendLE16(out, quint16(frameBytes));
    appendLE16(out, quint16(bitsPerSample));
    out += "data";
    appendLE32(out, dataBytes);
    return out;
}

QByteArray pcm16(int rate, int channels, qint64 frames, const Sample &sample, qint64 declaredBytes)
{
    const qint64 dataBytes = frames * channels * 2;
    // A negative declaredBytes uses the real size; whatever the header claims, only `frames`
    // frames are appended.
    QByteArray out = header(rate, channels, 16, quint32(declaredBytes < 0 ? dataBytes : declaredBytes));
    out.reserve(out.size() + qsizetype(dataBytes));
    for (qint64 frame = 0; frame < frames; ++frame) {
        // The signed sample's 16-bit pattern is written unchanged to every channel of the frame.
        const auto value = quint16(sample(frame));
        for (int channel = 0; channel < channels; ++channel)
            appendLE16(out, value);
    }
    return out;
}

Sample sine(int rate, double hz, int amplitude)
{
    return [rate, hz, amplitude](qint64 frame) {
        return qint16(std::lround(amplitude * std::sin(2 * M_PI * hz * double(frame) / rate)));
    };
}

} // namespace WavFile
