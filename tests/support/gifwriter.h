#pragma once

// Animated GIFs for tests and benchmarks (Qt reads GIFs but cannot write
// them): uncompressed LZW, four colours.
#include <QByteArray>
#include <QColor>
#include <QVector>

namespace GifWriter {

// LZW codes of 3 bits, least significant bit first.
class CodeWriter
{
public:
    void put(int code)
    {
        m_bits |= quint32(code) << m_count;
        m_count += 3;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray finish()
    {
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

inline void putShort(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// A looping GIF in four colours, one w x h frame per entry of `cellSizes`:
// diagonal stripes `cellSize` pixels wide, shifted by one colour per frame.
// A clear code every two pixels keeps codes at 3 bits.
inline QByteArray animatedGif(int w, int h, const QVector<int> &cellSizes,
                              int delayCentiseconds = 2)
{
    QByteArray out("GIF89a");
    putShort(out, w);
    putShort(out, h);
    out.append(char(0xf1)).append(char(0)).append(char(0)); // 4-colour global table
    for (const QColor &c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue),
                            QColor(Qt::yellow)})
        out.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < cellSizes.size(); ++f) {
        const int cell = cellSizes.at(f);
        out.append("\x21\xf9\x04\x00", 4);
        putShort(out, delayCentiseconds);
        out.append("\x00\x00", 2);
        out.append(char(0x2c));
        putShort(out, 0);
        putShort(out, 0);
        putShort(out, w);
        putShort(out, h);
        out.append(char(0)).append(char(2));
        CodeWriter codes;
        for (int i = 0; i < w * h; ++i) {
            if (i % 2 == 0)
                codes.put(4);
            codes.put(((i % w) / cell + (i / w) / cell + f) % 4);
        }
        codes.put(5);
        const QByteArray data = codes.finish();
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out.append(char(block.size())).append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}

// `frames` frames of stripes 4 pixels wide.
inline QByteArray animatedGif(int w, int h, int frames, int delayCentiseconds = 2)
{
    return animatedGif(w, h, QVector<int>(frames, 4), delayCentiseconds);
}

// Two frames: the whole w x h picture in colour 0 (red), then only a
// 2 x 2 patch of colour 2 (blue) at the bottom-right corner, drawn over
// the first frame, which stays (disposal "none").
inline QByteArray patchedGif(int w, int h)
{
    QByteArray out("GIF89a");
    putShort(out, w);
    putShort(out, h);
    out.append(char(0xf1)).append(char(0)).append(char(0));
    for (const QColor &c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue),
                            QColor(Qt::yellow)})
        out.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
    const auto frame = [&out](int x, int y, int fw, int fh, int colour) {
        out.append("\x21\xf9\x04\x04\x02\x00\x00\x00", 8); // disposal: leave in place
        out.append(char(0x2c));
        putShort(out, x);
        putShort(out, y);
        putShort(out, fw);
        putShort(out, fh);
        out.append(char(0)).append(char(2));
        CodeWriter codes;
        for (int i = 0; i < fw * fh; ++i) {
            if (i % 2 == 0)
                codes.put(4);
            codes.put(colour);
        }
        codes.put(5);
        const QByteArray data = codes.finish();
        out.append(char(data.size())).append(data).append(char(0));
    };
    frame(0, 0, w, h, 0);
    frame(w - 2, h - 2, 2, 2, 2);
    out.append(char(0x3b));
    return out;
}

} // namespace GifWriter
