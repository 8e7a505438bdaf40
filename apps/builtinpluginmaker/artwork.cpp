/*
 * Paints key pictures into square images: an optional gradient tile with a white glyph on top,
 * where the glyph is either a named vector shape or a line of text. ArtworkPainter::draw prepares
 * a transparent 144-pixel image and paints the tile. It then sets a white brush with no pen, which
 * the shape helpers rely on for their filled parts. Helpers that need strokes go through outlined,
 * which swaps in a white pen and restores the painter afterwards. Shapes are looked up by the name
 * after '@' in a table built once, and isKnownGlyph checks that same table so callers can reject a
 * glyph before draw would call an empty entry.
 */
#include "artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <functional>

namespace {

using Shape = std::function<void(QPainter &)>;

// All shapes are drawn on a 144 x 144 canvas centred on (72, 72).
void triangle(QPainter &p, qreal left, qreal top, qreal width, qreal height, bool pointsRight)
{
    // The tip sits on the pointing side at mid-height and the base on the other side; e.g. play's
    // (52, 40, 48, 64, right) gives a base at x 52 from y 40 to 104 and a tip at (100, 72),
    // centred vertically on the canvas.
    const qreal tip = pointsRight ? left + width : left;
    const qreal base = pointsRight ? left : left + width;
    p.drawPolygon(QPolygonF{{base, top}, {base, top + height}, {tip, top + height / 2}});
}

void bar(QPainter &p, qreal left, qreal top, qreal width, qreal height)
{
    p.drawRect(QRectF(left, top, width, height));
}

void sign(QPainter &p, qreal x, qreal y, qreal half, bool plus)
{
    // A horizontal bar 2*half long and 8 thick through (x, y), plus an upright one of the same
    // size for plus; e.g. volume+ at (96, 72) with half 16 spans x 80 to 112 and, for the cross, y
    // 56 to 88.
    bar(p, x - half, y - 4, 2 * half, 8);
    if (plus)
        bar(p, x - 4, y - half, 8, 2 * half);
}

void speaker(QPainter &p)
{
    // A box from x 30 to 46 with a cone widening out to x 66; waves centres its arcs on that right
    // edge.
    p.drawPolygon(QPolygonF{{30, 58}, {46, 58}, {66, 40}, {66, 104}, {46, 86}, {30, 86}});
}

void waves(QPainter &p, int count)
{
    // save/restore hands the fill-only setup back for whatever is drawn next.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        // Radii 14, 28, ... all centred at (66, 72). Qt angles are in sixteenths of a degree, so a
        // start of -45° with a span of 90° gives the right-facing quarter beside the speaker.
        const qreal r = 14 + 14 * i;
        p.drawArc(QRectF(66 - r, 72 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    p.restore();
}

void sun(QPainter &p, qreal cx, qreal cy)
{
    // A filled disc of radius 14; the rays start 7 px outside it, at distance 21.
    p.drawEllipse(QPointF(cx, cy), 14, 14);
    p.save();
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        // Each ray is drawn straight down in a frame translated to the centre and rotated by 45°
        // steps, which gives eight rays. The inner restore undoes each transform so they do not
        // add up.
        p.save();
        p.translate(cx, cy);
        p.rotate(45 * i);
        p.drawLine(QPointF(0, 21), QPointF(0, 29));
        p.restore();
    }
    p.restore();
}

void keyboard(QPainter &p)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 6));
    // Only the case is stroked (x 30 to 114, y 66 to 108); the keys inside are filled.
    p.drawRoundedRect(QRectF(30, 66, 84, 42), 6, 6);
    p.restore();
    // Five 8 px keys at x 40, 54, 68, 82 and 96 leave 6 px gaps; the space bar below spans x 50 to
    // 94.
    for (int i = 0; i < 5; ++i)
        bar(p, 40 + 14 * i, 76, 8, 8);
    bar(p, 50, 92, 44, 7);
}

// Runs draw with a white, round-capped, round-joined pen and no brush, so whatever it draws is
// stroked only. restore then brings back the caller's pen and brush. The width defaults to 7 px.
void outlined(QPainter &p, const std::function<void()> &draw, qreal width = 7)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw();
    p.restore();
}

// One key of a keyboard seen from above: its base, the top face set back
// from the lower edge, and the slopes joining their corners.
void keycap(QPainter &p)
{
    outlined(p, [&p] {
        // The base spans x 28 to 116 and y 32 to 114. The top face (x 40 to 104, y 40 to 96) sits
        // toward the upper edge, so the slopes from its lower corners down to y 108 show.
        p.drawRoundedRect(QRectF(28, 32, 88, 82), 12, 12);
        p.drawRoundedRect(QRectF(40, 40, 64, 56), 8, 8);
        p.drawLine(QPointF(42, 94), QPointF(33, 108));
        p.drawLine(QPointF(102, 94), QPointF(111, 108));
    }, 6);
}

// The key with an arrow on its top face.
void keycapArrow(QPainter &p, bool up)
{
    keycap(p);
    // Up: the head runs from tip y 52 to back y 66 and the stem from y 64 to 82. Down: the head
    // runs from y 70 to 84 and the stem from y 54 to 72. In both cases the 2 px overlap joins stem
    // and head.
    const qreal tip = up ? 52 : 84;
    const qreal back = up ? 66 : 70;
    p.drawPolygon(QPolygonF{{72, tip}, {86, back}, {58, back}});
    bar(p, 68, up ? 64 : 54, 8, 18);
}

// A whole keyboard: three rows of keys and the space bar.
void fullKeyboard(QPainter &p)
{
    outlined(p, [&p] { p.drawRoundedRect(QRectF(20, 40, 104, 64), 10, 10); }, 6);
    // Rows sit at y 50, 64 and 78. The first two have six keys 14 px apart, the middle row shifted
    // 4 px right. The last row has only the keys at x 32 and 100, which flank the space bar.
    for (int row = 0; row < 3; ++row) {
        const int keys = row == 2 ? 2 : 6;
        for (int i = 0; i < keys; ++i) {
            const qreal x = row == 2 ? 32 + 68 * i : 32 + 14 * i + (row == 1 ? 4 : 0);
            bar(p, x, 50 + 14 * row, 9, 9);
        }
    }
    // The space bar spans x 48 to 96 on the third row, between its two keys.
    bar(p, 48, 78, 48, 9);
}

// A video camera: the body and the lens hood on its right.
void camera(QPainter &p)
{
    p.drawRoundedRect(QRectF(24, 46, 66, 52), 10, 10);
    p.drawPolygon(QPolygonF{{94, 66}, {120, 50}, {120, 94}, {94, 78}});
}

// A dot sending waves to both sides.
void broadcast(QPainter &p)
{
    p.drawEllipse(QPointF(72, 72), 11, 11);
    outlined(p, [&p] {
        // Two rings of radius 26 and 44, each drawn as an 80° arc to the right (-40° to 40°) and
        // one to the left (140° to 220°).
        for (const qreal r : {26.0, 44.0}) {
            const QRectF circle(72 - r, 72 - r, 2 * r, 2 * r);
            p.drawArc(circle, -40 * 16, 80 * 16);
            p.drawArc(circle, 140 * 16, 80 * 16);
        }
    });
}

void bulb(QPainter &p)
{
    p.drawEllipse(QPointF(72, 58), 28, 28);
    p.drawPolygon(QPolygonF{{56, 76}, {88, 76}, {84, 94}, {60, 94}});
    p.drawRoundedRect(QRectF(58, 98, 28, 7), 3, 3);
    p.drawRoundedRect(QRectF(62, 109, 20, 7), 3, 3);
}

// A cup on a saucer with two wisps of steam.
void cup(QPainter &p)
{
    // The cup body is flat on top from x 34 to 94; quadratic curves round its lower corners down
    // to y 104.
    QPainterPath body;
    body.moveTo(34, 62);
    body.lineTo(94, 62);
    body.lineTo(94, 84);
    body.quadTo(94, 104, 74, 104);
    body.lineTo(54, 104);
    body.quadTo(34, 104, 34, 84);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRoundedRect(QRectF(28, 110, 82, 7), 3, 3);
    outlined(p, [&p] {
        // The handle ring overlaps the body's right side at x 88 to 110.
        p.drawEllipse(QRectF(88, 68, 22, 22));
        for (const qreal x : {54.0, 74.0}) {
            QPainterPath steam;
            steam.moveTo(x, 52);
            // Each wisp rises from y 52 to 28, its two control points swinging it left and then
            // right.
            steam.cubicTo(x - 8, 44, x + 8, 38, x, 28);
            p.drawPath(steam);
        }
    }, 6);
}

// A speech bubble with three dots.
void bubble(QPainter &p)
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(26, 32, 92, 62), 18, 18);
    QPainterPath tail;
    tail.addPolygon(QPolygonF{{44, 84}, {38, 114}, {70, 90}});
    // Uniting the rectangle and the tail into one path before stroking draws only the outer
    // outline, with no line where the tail meets the bubble. The united path is captured by value
    // into the lambda.
    outlined(p, [&p, shape = outline.united(tail)] { p.drawPath(shape); });
    for (const qreal x : {52.0, 72.0, 92.0})
        p.drawEllipse(QPointF(x, 63), 7, 7);
}

// A note sounding: the note on the left, its waves to the right.
void soundingNote(QPainter &p)
{
    p.save();
    // The note head is an ellipse rotated -20° about (46, 98); restore undoes the rotation before
    // the upright stem is drawn.
    p.translate(46, 98);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 15, 11);
    p.restore();
    // The stem spans x 54 to 61 and y 36 to 96, reaching down into the head.
    bar(p, 54, 36, 7, 60);
    QPainterPath flag;
    // The flag leaves the top right of the stem, curves down to (78, 72) and comes back to (61,
    // 54).
    flag.moveTo(61, 36);
    flag.cubicTo(64, 50, 82, 52, 78, 72);
    flag.cubicTo(76, 60, 68, 56, 61, 54);
    flag.closeSubpath();
    p.drawPath(flag);
    outlined(p, [&p] {
        for (const qreal r : {14.0, 28.0}) {
            // Arcs of radius 14 and 28 around (86, 76), to the right of the note.
            const QRectF circle(86 - r, 76 - r, 2 * r, 2 * r);
            p.drawArc(circle, -45 * 16, 90 * 16);
        }
    });
}

// Four tiles: the icon of a pack of pictures.
void tiles(QPainter &p)
{
    // Tiles start at 34 and 76 on each axis and are 34 px wide, so they cover 34 to 68 and 76 to
    // 110 with an 8 px gap between them.
    for (const qreal x : {34.0, 76.0}) {
        for (const qreal y : {34.0, 76.0})
            p.drawRoundedRect(QRectF(x, y, 34, 34), 8, 8);
    }
}

const QHash<QString, Shape> &shapes()
{
    // Built on the first call and kept. Names are stored without the '@'. Both lambdas and plain
    // functions convert to Shape.
    static const QHash<QString, Shape> table{
        {"play", [](QPainter &p) { triangle(p, 52, 40, 48, 64, true); }},
        {"pause", [](QPainter &p) { bar(p, 48, 42, 16, 60); bar(p, 80, 42, 16, 60); }},
        {"playpause", [](QPainter &p) { triangle(p, 30, 44, 40, 56, true); bar(p, 80, 44, 12, 56); bar(p, 100, 44, 12, 56); }},
        {"next", [](QPainter &p) { triangle(p, 40, 44, 44, 56, true); bar(p, 88, 44, 12, 56); }},
        {"prev", [](QPainter &p) { bar(p, 44, 44, 12, 56); triangle(p, 60, 44, 44, 56, false); }},
        {"ff", [](QPainter &p) { triangle(p, 32, 46, 40, 52, true); triangle(p, 72, 46, 40, 52, true); }},
        {"rewind", [](QPainter &p) { triangle(p, 32, 46, 40, 52, false); triangle(p, 72, 46, 40, 52, false); }},
        {"stop", [](QPainter &p) { bar(p, 46, 46, 52, 52); }},
        {"eject", [](QPainter &p) { p.drawPolygon(QPolygonF{{72, 38}, {106, 78}, {38, 78}}); bar(p, 38, 88, 68, 14); }},
        {"record", [](QPainter &p) { p.drawEllipse(QPointF(72, 72), 30, 30); }},
        {"speaker", [](QPainter &p) { speaker(p); waves(p, 2); }},
        {"volume+", [](QPainter &p) { speaker(p); sign(p, 96, 72, 16, true); }},
        {"volume-", [](QPainter &p) { speaker(p); sign(p, 96, 72, 16, false); }},
        {"mute", [](QPainter &p) {
             speaker(p);
             outlined(p, [&p] { p.drawLine(QPointF(80, 58), QPointF(108, 86)); p.drawLine(QPointF(108, 58), QPointF(80, 86)); });
         }},
        {"sun+", [](QPainter &p) { sun(p, 60, 72); sign(p, 106, 72, 12, true); }},
        {"sun-", [](QPainter &p) { sun(p, 60, 72); sign(p, 106, 72, 12, false); }},
        {"contrast+", [](QPainter &p) {
             outlined(p, [&p] { p.drawEllipse(QPointF(58, 72), 24, 24); }, 6);
             // The pie fills the left half (start 90°, span 180°) of the same circle the outline
             // strokes, because the rect 34 to 82 has centre 58 and radius 24. It is filled by the
             // caller's white brush.
             p.drawPie(QRectF(34, 48, 48, 48), 90 * 16, 180 * 16);
             sign(p, 106, 72, 12, true);
         }},
        {"contrast-", [](QPainter &p) {
             outlined(p, [&p] { p.drawEllipse(QPointF(58, 72), 24, 24); }, 6);
             p.drawPie(QRectF(34, 48, 48, 48), 90 * 16, 180 * 16);
             sign(p, 106, 72, 12, false);
         }},
        {"kbd+", [](QPainter &p) { keyboard(p); sign(p, 72, 44, 12, true); }},
        {"kbd-", [](QPainter &p) { keyboard(p); sign(p, 72, 44, 12, false); }},
        {"kbdlight", [](QPainter &p) { keyboard(p); p.drawEllipse(QPointF(72, 42), 10, 10); }},
        {"mirror", [](QPainter &p) {
             outlined(p, [&p] { p.drawRect(QRectF(26, 46, 40, 30)); p.drawRect(QRectF(78, 46, 40, 30)); }, 6);
             bar(p, 40, 86, 12, 10); bar(p, 92, 86, 12, 10);
         }},
        {"folder", [](QPainter &p) {
             p.drawPolygon(QPolygonF{{30, 44}, {62, 44}, {70, 54}, {114, 54}, {114, 102}, {30, 102}});
         }},
        {"left", [](QPainter &p) { triangle(p, 34, 44, 40, 56, false); bar(p, 72, 62, 38, 20); }},
        {"right", [](QPainter &p) { bar(p, 34, 62, 38, 20); triangle(p, 70, 44, 40, 56, true); }},
        {"mic", [](QPainter &p) {
             p.drawRoundedRect(QRectF(58, 30, 28, 50), 14, 14);
             outlined(p, [&p] { p.drawArc(QRectF(46, 52, 52, 44), 180 * 16, 180 * 16); p.drawLine(QPointF(72, 96), QPointF(72, 112)); });
         }},
        {"mouse", [](QPainter &p) {
             outlined(p, [&p] { p.drawRoundedRect(QRectF(48, 32, 48, 80), 24, 24); p.drawLine(QPointF(72, 34), QPointF(72, 60)); }, 6);
         }},
        {"clock", [](QPainter &p) {
             outlined(p, [&p] { p.drawEllipse(QPointF(72, 72), 34, 34); p.drawLine(QPointF(72, 72), QPointF(72, 50)); p.drawLine(QPointF(72, 72), QPointF(88, 80)); }, 7);
         }},
        {"lock", [](QPainter &p) {
             // The shackle is the top half of an ellipse in x 52 to 92, y 32 to 76. Its ends at y
             // 54 are extended down to 66, into the body that starts at y 64.
             outlined(p, [&p] { p.drawArc(QRectF(52, 32, 40, 44), 0, 180 * 16); p.drawLine(QPointF(52, 54), QPointF(52, 66)); p.drawLine(QPointF(92, 54), QPointF(92, 66)); }, 8);
             p.drawRoundedRect(QRectF(42, 64, 60, 46), 6, 6);
         }},
        {"search", [](QPainter &p) {
             outlined(p, [&p] { p.drawEllipse(QPointF(64, 64), 24, 24); }, 8);
             // The handle uses a thicker 12 px pen and starts at (82, 82), just outside the ring's
             // 24 px radius.
             outlined(p, [&p] { p.drawLine(QPointF(82, 82), QPointF(106, 106)); }, 12);
         }},
        {"frame", [](QPainter &p) {
             outlined(p, [&p] {
                 // Four corner brackets with 18 px arms, at the corners of the square x 34 to 110,
                 // y 38 to 106.
                 p.drawPolyline(QPolygonF{{34, 56}, {34, 38}, {52, 38}});
                 p.drawPolyline(QPolygonF{{92, 38}, {110, 38}, {110, 56}});
                 p.drawPolyline(QPolygonF{{110, 88}, {110, 106}, {92, 106}});
                 p.drawPolyline(QPolygonF{{52, 106}, {34, 106}, {34, 88}});
             }, 8);
             p.drawEllipse(QPointF(72, 72), 14, 14);
         }},
        {"stack", [](QPainter &p) {
             outlined(p, [&p] { p.drawRoundedRect(QRectF(30, 30, 60, 50), 6, 6); p.drawRoundedRect(QRectF(54, 62, 60, 50), 6, 6); }, 6);
         }},
        {"camera", camera},
        {"broadcast", broadcast},
        {"bulb", bulb},
        {"cup", cup},
        {"bubble", bubble},
        {"tiles", tiles},
        {"sounding", soundingNote},
        {"keycap", keycap},
        {"keycap-up", [](QPainter &p) { keycapArrow(p, true); }},
        {"keycap-down", [](QPainter &p) { keycapArrow(p, false); }},
        {"keyboard", fullKeyboard},
    };
    return table;
}

void drawTile(QPainter &p, const QColor &color)
{
    // A vertical gradient over the full image height: lighter(120) at the top, darker(120) at the
    // bottom.
    QLinearGradient fill(0, 0, 0, ArtworkPainter::kSize);
    fill.setColorAt(0, color.lighter(120));
    fill.setColorAt(1, color.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Inset 4 px on each side, this gives a 136 px tile with 26 px corners; the image stays
    // transparent outside it.
    p.drawRoundedRect(QRectF(4, 4, ArtworkPainter::kSize - 8, ArtworkPainter::kSize - 8), 26, 26);
}

void drawText(QPainter &p, const QString &text)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Starts at 72 px and shrinks in 2 px steps until the text is at most 100 px wide. It never
    // goes below 12 px, so a long text can still end up wider than 100.
    int pixels = 72;
    font.setPixelSize(pixels);
    while (pixels > 12 && QFontMetricsF(font).horizontalAdvance(text) > 100) {
        pixels -= 2;
        font.setPixelSize(pixels);
    }
    QPainterPath path;
    const QFontMetricsF metrics(font);
    // Centred horizontally by the advance. Vertically, the ascent-to-descent box is centred, since
    // its top, y - ascent, equals (144 - ascent - descent) / 2.
    const qreal x = (ArtworkPainter::kSize - metrics.horizontalAdvance(text)) / 2;
    const qreal y = (ArtworkPainter::kSize + metrics.ascent() - metrics.descent()) / 2;
    // As a path, the text is filled by the white brush that draw sets. QPainter::drawText would
    // use the pen, which is NoPen here.
    path.addText(QPointF(x, y), font, text);
    p.drawPath(path);
}

} // namespace

QImage ArtworkPainter::draw(const Artwork &art)
{
    // ARGB32 filled with transparent, so the area outside the tile, or the whole background when
    // there is no tile, stays transparent.
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (art.color.isValid())
        drawTile(p, art.color);
    // drawTile leaves its gradient brush on the painter, so the white fill and empty pen are set
    // after it for the glyph.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // An '@' glyph names a shape. The table lookup yields an empty std::function for an unknown
    // name, so isKnownGlyph has to pass first. Any other glyph is drawn as text.
    if (art.glyph.startsWith(QLatin1Char('@')))
        shapes().value(art.glyph.mid(1))(p);
    else
        drawText(p, art.glyph);
    return image;
}

bool ArtworkPainter::isKnownGlyph(const QString &glyph)
{
    // An empty glyph is rejected and any text glyph is accepted. An '@' glyph needs its name in
    // the table, so '@' alone fails.
    return !glyph.isEmpty()
        && (!glyph.startsWith(QLatin1Char('@')) || shapes().contains(glyph.mid(1)));
}
