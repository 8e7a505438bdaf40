#pragma once

#include <QByteArray>

#include <functional>

// Sound files for the tests and benchmarks, made in memory: PCM WAV files
// and the RIFF pieces they are made of, little-endian.
namespace WavFile {

// One sample of every channel of a frame, by the frame's number.
using Sample = std::function<qint16(qint64 frame)>;

void appendLE16(QByteArray &out, quint16 value);
void appendLE32(QByteArray &out, quint32 value);
// A RIFF chunk: its id, size and body, padded to an even size.
QByteArray chunk(const QByteArray &id, const QByteArray &body);
// The 44-byte header of a PCM file whose samples take `dataBytes`.
QByteArray header(int rate, int channels, int bitsPerSample, quint32 dataBytes);
// A 16-bit file of `frames` frames; its header claims `declaredBytes` of
// samples when given (a truncated file claims more than it holds).
QByteArray pcm16(int rate, int channels, qint64 frames, const Sample &sample, qint64 declaredBytes = -1);
// A sine of `hz` at `amplitude`, from its zero crossing.
Sample sine(int rate, double hz, int amplitude);

} // namespace WavFile
