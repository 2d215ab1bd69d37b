// The meter's face: shapes, display labels, keys, name plate and status line; painting of the
// clear-prompt and normal screens; the keypad.
#include "front_panel/panel.h"

#include "meter_link/decode.h"
#include "meter_link/meter.h"
#include "meter_link/settled_unit.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <functional>

using platform::designFont;
using platform::px;
using platform::rectTwips;

namespace {

// The desktop's system colours, as a classic desktop has them.
const QColor kWindowFrame(0, 0, 0);
// Grey of the bezel, Shape3.
const QColor kScrollBar(192, 192, 192);
const QColor kHighlightText(255, 255, 255);
const QColor kLabelText(0, 0, 0); // default label text

// Colour of the display glass. It is also the text colour of the black marks LblH, LblM and LblR.
const QColor kGlass(255, 255, 128);
// Colour of the large display digits in LblValue and LblOLCLR.
const QColor kDigits(0, 0, 255);
// Bodies and circles of keys 0 to 4; key 5 and the power symbol are green.
const QColor kKeyOrange(255, 128, 0);
const QColor kKeyGreen(0, 255, 0);
// Background of the name plate and of the H, M and R marks.
const QColor kMarkBack(0, 0, 0);
// Text colour of the port caption LblCOM.
const QColor kNameRed(255, 0, 0);

// Property names under which makeLabel stores each label's anchor and design box. fitLabel reads
// both back every time a caption changes.
const char* const kAnchor = "faceAnchor";
const char* const kDesign = "faceDesign";

// Where a label stays put when its text changes its size.
enum class Anchor { Left, Centre, Right };

// A filled rectangle, filled circle, circle outline or vertical line, as the face's shapes.
class FaceShape : public QWidget {
public:
    // Rect and Line paint the same way, filling the whole widget, so a line is simply a narrow
    // widget.
    enum class Kind { Rect, Circle, Ring, Line };
    FaceShape(Kind kind, const QColor& colour, int lineWidth, QWidget* parent)
        : QWidget(parent), kind_(kind), colour_(colour), lineWidth_(lineWidth) {
        // Shapes take no mouse input; what lies behind them (or the window) gets it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        switch (kind_) {
        case Kind::Rect:
        case Kind::Line:
            p.fillRect(rect(), colour_);
            break;
        case Kind::Circle:
            // Antialiasing is turned on only for the round shapes; rectangles and lines are filled
            // on whole pixels.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colour_);
            p.drawEllipse(QRectF(rect()));
            break;
        // The pen is centred on the ellipse outline, so the rectangle is inset by half the pen
        // width to keep the stroke inside the widget. With the power symbol's width of 3, that is
        // 1.5 px on each side.
        case Kind::Ring: {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colour_, lineWidth_));
            p.setBrush(Qt::NoBrush);
            const qreal in = lineWidth_ / 2.0;
            p.drawEllipse(QRectF(rect()).adjusted(in, in, -in, -in));
            break;
        }
        }
    }

private:
    Kind kind_;
    QColor colour_;
    int lineWidth_;
};

// A key's click area: transparent, in front of everything. Any mouse button works; Space or
// Enter with the keyboard focus on it works as a press held for as long as the key is down.
class KeyArea : public QLabel {
public:
    // down and up are the press and release actions. buildFace binds them to LblCmd_MouseDown and
    // LblCmd_MouseUp with the key's index.
    KeyArea(QWidget* parent, std::function<void()> down, std::function<void()> up)
        : QLabel(parent), down_(std::move(down)), up_(std::move(up)) {
        // With tab focus only, a mouse click does not give the area the focus. The focus frame
        // therefore appears only when the user tabs to a key.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // The button is not checked, so every mouse button presses the key.
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        down_();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        up_();
    }
    // Keys other than Space and Enter go on to QLabel as usual.
    void keyPressEvent(QKeyEvent* e) override {
        if (!isKeyKey(e))
            return QLabel::keyPressEvent(e);
        e->accept();
        // Auto-repeats are dropped, and keyDown_ stops a second down_. So a Space held down, or
        // Space then Enter, sends one press until the matching release.
        if (!e->isAutoRepeat() && !keyDown_) {
            keyDown_ = true;
            down_();
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (!isKeyKey(e))
            return QLabel::keyReleaseEvent(e);
        e->accept();
        // up_ fires only for a press that started from the keyboard. A release of a key pressed
        // while another widget had the focus does nothing.
        if (!e->isAutoRepeat() && keyDown_) {
            keyDown_ = false;
            up_();
        }
    }
    void focusOutEvent(QFocusEvent* e) override {
        // A key held from the keyboard is let go when the focus leaves, so its picture comes back.
        if (keyDown_) {
            keyDown_ = false;
            up_();
        }
        QLabel::focusOutEvent(e);
    }
    // The area draws nothing but the focus frame, and only while it has the focus. The key
    // pictures behind it show through.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus())
            return;
        QStylePainter p(this);
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, opt);
    }

private:
    // Space, Return and the keypad's Enter count as the key.
    static bool isKeyKey(const QKeyEvent* e) {
        return e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    }
    std::function<void()> down_, up_;
    bool keyDown_ = false;
};

// Sets the WindowText role, the role QLabel draws its text with.
void setTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

// Sizes a label to its text, keeping its design top and its anchor; an empty text keeps the
// design box.
void fitLabel(QLabel* l) {
    // The design box in pixels, stored by makeLabel; it gives the fixed top and the anchor point.
    const QRect d = l->property(kDesign).toRect();
    if (l->text().isEmpty()) {
        l->setGeometry(d);
        return;
    }
    const QSize s = l->sizeHint();
    int x = d.x();
    switch (static_cast<Anchor>(l->property(kAnchor).toInt())) {
    case Anchor::Left:
        break;
    case Anchor::Centre:
        // The middle of the design box stays put. For example, a design box at x 100, 20 wide,
        // with text 30 wide gives x = 100 + 10 − 15 = 95.
        x = qRound(d.x() + d.width() / 2.0 - s.width() / 2.0);
        break;
    case Anchor::Right:
        // The right edge stays put. The same box with text 30 wide gives x = 100 + 20 − 30 = 90.
        x = d.x() + d.width() - s.width();
        break;
    }
    // Width and height come from sizeHint, so a label may grow past its design box. The design
    // width only decides where the anchor lies.
    l->setGeometry(x, d.y(), s.width(), s.height());
}

// One display label's design: the box in pixels, the first caption, font, text colour, anchor, and
// whether it starts out visible.
struct LabelSpec {
    QString name;
    QRect design;
    QString caption;
    QFont font;
    QColor colour = kLabelText;
    Anchor anchor = Anchor::Centre;
    bool visible = true;
};

QLabel* makeLabel(QWidget* parent, const LabelSpec& s) {
    auto* l = new QLabel(s.caption, parent);
    l->setObjectName(s.name);
    l->setFont(s.font);
    setTextColour(l, s.colour);
    // Text is aligned inside the label the same way as its anchor, and always to the top.
    const Qt::Alignment h = s.anchor == Anchor::Left    ? Qt::AlignLeft
                            : s.anchor == Anchor::Right ? Qt::AlignRight
                                                        : Qt::AlignHCenter;
    l->setAlignment(h | Qt::AlignTop);
    l->setProperty(kDesign, s.design);
    l->setProperty(kAnchor, static_cast<int>(s.anchor));
    // fitLabel reads both properties, so it must run after they are set.
    fitLabel(l);
    l->setVisible(s.visible);
    return l;
}

QLabel* makePicture(QWidget* parent, const QString& name, const QRect& r, const QString& resource,
                    bool visible) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(r);
    // The picture is centred in the fixed rectangle r; the label is not resized to the picture.
    l->setPixmap(QPixmap(resource));
    l->setAlignment(Qt::AlignCenter);
    l->setVisible(visible);
    return l;
}

QWidget* makeShape(QWidget* parent, const QString& name, FaceShape::Kind kind, const QRect& r,
                   const QColor& c, int lineWidth = 1) {
    auto* s = new FaceShape(kind, c, lineWidth, parent);
    s->setObjectName(name);
    s->setGeometry(r);
    return s;
}

// For example, indexed("Img", 2) gives "Img(2)", the design's name for an element of a control
// array.
QString indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

QFont arialBold(double pt) {
    return designFont(QStringLiteral("Arial"), pt, true);
}

// Top-left corners in twips of the click area, the key body, the circle and the symbol, plus the
// face picture's rectangle. The sizes are fixed in buildFace: body 1335×495, circle 495, symbol
// 480, area 1635×555.
struct KeySpec {
    int cmdLeft, cmdTop, bodyLeft, bodyTop, circleLeft, circleTop, symLeft, symTop;
    const char* symbol;
    QRect img; // twips
    const char* imgPicture;
    const char* accessibleName;
};

// Keys 0 to 2 are the right column (circle at the right end), 3 to 5 the left column.
const KeySpec kKeys[Panel::KeyCount] = {
    {2520, 2925, 2580, 2985, 3660, 2985, 3000, 3000, ":/face/sym_mode.png", QRect(2880, 3150, 690, 180),
     ":/face/word_mode.png", "HOLD"},
    {2520, 3975, 2580, 4035, 3660, 4035, 3000, 4020, ":/face/sym_up.png", QRect(3000, 4035, 480, 480),
     ":/face/sym_up.png", "POWER / %"},
    {2520, 4995, 2580, 5070, 3660, 5070, 3000, 5080, ":/face/sym_down.png", QRect(3000, 5085, 480, 480),
     ":/face/sym_down.png", "READ"},
    {600, 4995, 900, 5070, 660, 5070, 1320, 5070, ":/face/sym_right.png", QRect(1350, 5055, 480, 480),
     ":/face/sym_right.png", "MEMORY"},
    {600, 3975, 900, 4035, 660, 4035, 1200, 4080, ":/face/sym_return.png", QRect(1260, 4065, 480, 480),
     ":/face/sym_return.png", "SET"},
    {600, 2925, 900, 2970, 660, 2970, 1200, 3000, ":/face/sym_time.png", QRect(1260, 3150, 555, 180),
     ":/face/word_time.png", "POWER"},
};

// Converts a design rectangle in twips to pixels.
QRect twips(const QRect& r) {
    return rectTwips(r.x(), r.y(), r.width(), r.height());
}

} // namespace

// Siblings made later paint in front of those made earlier, so the order of creation here is the
// stacking order. It runs from the body at the back to the KeyArea click areas at the front, which
// receive the mouse.
void Panel::buildFace() {
    using Kind = FaceShape::Kind;

    // Back of the face: body, bezel, glass.
    Shape2 =
        makeShape(this, QStringLiteral("Shape2"), Kind::Rect, rectTwips(0, 480, 4815, 5775), kWindowFrame);
    Shape3 =
        makeShape(this, QStringLiteral("Shape3"), Kind::Rect, rectTwips(120, 600, 4575, 1815), kScrollBar);
    Sh0 = makeShape(this, QStringLiteral("Sh(0)"), Kind::Rect, rectTwips(240, 720, 4335, 1575), kGlass);

    // The power symbol, the legend of key 5. The line is 3 pixels wide around x 1440.
    Shape1 =
        makeShape(this, QStringLiteral("Shape1"), Kind::Ring, rectTwips(1260, 2475, 375, 375), kKeyGreen, 3);
    // Built in pixels rather than twips: it starts one pixel left of px(1440) and is 3 px wide, so
    // it is centred on that x.
    Line1 = makeShape(this, QStringLiteral("Line1"), Kind::Line,
                      QRect(px(1440) - 1, px(2595), 3, px(2715 - 2595)), kKeyGreen);

    // The face pictures under the key bodies.
    for (int i = 0; i < KeyCount; ++i)
        Img[i] = makePicture(this, indexed("Img", i), twips(kKeys[i].img),
                             QString::fromLatin1(kKeys[i].imgPicture), true);

    // Key bodies, legends, circles.
    for (int i = 0; i < KeyCount; ++i) {
        const KeySpec& k = kKeys[i];
        // Only key 5, the power key, is green; the others are orange.
        const QColor c = i == 5 ? kKeyGreen : kKeyOrange;
        ShapeR[i] =
            makeShape(this, indexed("ShapeR", i), Kind::Rect, rectTwips(k.bodyLeft, k.bodyTop, 1335, 495), c);
        ShapeC[i] = makeShape(this, indexed("ShapeC", i), Kind::Circle,
                              rectTwips(k.circleLeft, k.circleTop, 495, 495), c);
    }
    // Legends have a zero-size design box. With the Left anchor, each legend grows right and down
    // from its design corner.
    const auto legend = [this](const char* name, const char* text, int left, int top) {
        return makeLabel(this, {name, rectTwips(left, top, 0, 0), QString::fromLatin1(text), arialBold(12),
                                kHighlightText, Anchor::Left});
    };
    Label1 = legend("Label1", "HOLD", 2880, 2640);
    Label2 = legend("Label2", "MEMORY", 960, 4785);
    Label3 = legend("Label3", "SET", 1260, 3720);
    Label4 = legend("Label4", "POWER / %", 2760, 3720);
    Label5 = legend("Label5", "READ", 2820, 4785);

    // The name plate.
    LblName = makeLabel(this, {"LblName", rectTwips(600, 5760, 3585, 360),
                               QStringLiteral("SOLAR POWER METER"), arialBold(15.75), kHighlightText});
    // Paints the name plate's whole box black behind its white text.
    platform::fillBackground(*LblName, kMarkBack);

    // Display texts and indicators.
    LblValue = makeLabel(this, {"LblValue", rectTwips(2100, 1065, 285, 1125), {}, arialBold(48), kDigits});
    // Same font and box as LblValue, set slightly to its left. ShowClearPrompt fills this one and
    // clears LblValue, and ShowNormal does the reverse.
    LblOLCLR = makeLabel(this, {"LblOLCLR", rectTwips(1980, 1065, 285, 1125), {}, arialBold(48), kDigits});
    LblYESNO = makeLabel(this, {"LblYESNO", rectTwips(675, 1365, 75, 225), {}, arialBold(9)});
    // Two memory digits, 180 twips apart: k = 1 sits at 825.
    for (int k = 0; k < 2; ++k)
        LblMem[k] = makeLabel(
            this, {indexed("LblMem", k), rectTwips(645 + 180 * k, 1665, 90, 360), {}, arialBold(15.75)});
    // The four small digits of the upper left field, set by ShowNormal from frame bytes 7 and 8.
    const int calLeft[4] = {420, 570, 720, 855};
    for (int k = 0; k < 4; ++k)
        LblCal[k] = makeLabel(this, {indexed("LblCal", k),
                                     rectTwips(calLeft[k], 1365, 60, 285),
                                     {},
                                     arialBold(12),
                                     kLabelText,
                                     Anchor::Left});
    // Starts hidden; ShowNormal shows it according to AnnCalDot.
    CalDot = makeLabel(this, {"CalDot", rectTwips(525, 1365, 60, 285), QStringLiteral("."), arialBold(12),
                              kLabelText, Anchor::Left, false});
    MarkCal = makeLabel(this, {"MarkCal", rectTwips(420, 1125, 510, 285), QStringLiteral("CAL"),
                               arialBold(12), kLabelText, Anchor::Centre, false});
    const int tLeft[4] = {3045, 3225, 3525, 3705};
    for (int k = 0; k < 4; ++k)
        LblT[k] =
            makeLabel(this, {indexed("LblT", k), rectTwips(tLeft[k], 765, 90, 360), {}, arialBold(15.75)});
    // The ":" and "-" almost overlap at 3360 and 3345, and ShowNormal sets each one from its own
    // flag.
    LblAutoDot = makeLabel(this, {"LblAutoDot", rectTwips(3360, 720, 135, 360), QStringLiteral(":"),
                                  arialBold(15.75), kLabelText, Anchor::Centre, false});
    LblAutoDash = makeLabel(this, {"LblAutoDash", rectTwips(3345, 720, 135, 360), QStringLiteral("-"),
                                   arialBold(15.75), kLabelText, Anchor::Centre, false});
    // Made hidden and never shown. Its text is what KeyLetter reads for the HOLD key.
    LblMMA = makeLabel(this, {"LblMMA", rectTwips(1620, 825, 540, 285), QStringLiteral("MAX"), arialBold(12),
                              kLabelText, Anchor::Centre, false});
    // Marks are glass-coloured letters on a black box 285 twips tall; each starts hidden.
    const auto mark = [this](const char* name, const char* text, int left, int top, int width) {
        QLabel* l = makeLabel(this, {name, rectTwips(left, top, width, 285), QString::fromLatin1(text),
                                     arialBold(12), kGlass, Anchor::Centre, false});
        platform::fillBackground(*l, kMarkBack);
        return l;
    };
    LblH = mark("LblH", "H", 540, 825, 180);
    LblM = mark("LblM", "M", 360, 1665, 210);
    LblR = mark("LblR", "R", 360, 1665, 210); // made after LblM, so it lies in front
    ImgBT = makePicture(this, QStringLiteral("ImgBT"), rectTwips(3900, 825, 480, 480),
                        QStringLiteral(":/face/battery.png"), false);

    // Unit labels: upper row at 1365, lower row at 1785; the two "2"s are raised and left-aligned.
    const auto unit = [this](const char* name, const char* text, int left, int width, bool upper) {
        // Upper-row units are 225 twips tall at 9 pt; lower-row units are 210 twips tall at 8.25
        // pt.
        return makeLabel(this, {name, rectTwips(left, upper ? 1365 : 1785, width, upper ? 225 : 210),
                                QString::fromLatin1(text), arialBold(upper ? 9 : 8.25), kLabelText,
                                Anchor::Centre, false});
    };
    // The raised "2" of the square units: not bold, Left anchor, 90×210 twips.
    const auto square = [this](const char* name, int left, int top) {
        return makeLabel(this,
                         {name, rectTwips(left, top, 90, 210), QStringLiteral("2"),
                          designFont(QStringLiteral("Arial"), 8.25, false), kLabelText, Anchor::Left, false});
    };
    UnitKUp = unit("UnitKUp", "k", 3420, 120, true);
    UnitW = unit("UnitW", "W", 3525, 180, true);
    Unith = unit("Unith", "h", 3705, 120, true);
    UnitM = unit("UnitM", "/M", 3810, 210, true);
    UnitM2 = square("UnitM2", 3960, 1245);
    UnitHUp = unit("UnitHUp", "/h", 4020, 150, true);
    UnitDUp = unit("UnitDUp", "d", 4170, 120, true);
    UnitPercent = unit("UnitPercent", "%", 4290, 150, true);
    UnitKDown = unit("UnitKDown", "k", 3405, 120, false);
    UnitBtu = unit("UnitBtu", "Btu/", 3495, 330, false);
    // The spaces inside the brackets leave room for UnitF2, whose x of 4020 falls inside this
    // label's span from 3855 to 4275.
    UnitF = unit("UnitF", "(ft    )", 3855, 420, false);
    UnitF2 = square("UnitF2", 4020, 1665);
    UnitDotH = unit("UnitDotH", ".h", 4050, 150, false);
    UnitHDown = unit("UnitHDown", "/h", 4260, 150, false);
    UnitDDown = unit("UnitDDown", "d", 4380, 120, false);

    // Key symbols, then the click areas in front of everything.
    for (int i = 0; i < KeyCount; ++i)
        Sym[i] = makePicture(this, indexed("Sym", i), rectTwips(kKeys[i].symLeft, kKeys[i].symTop, 480, 480),
                             QString::fromLatin1(kKeys[i].symbol), true);
    // The click areas come last, so they lie in front of the symbols and the pictures and receive
    // every click.
    for (int i = 0; i < KeyCount; ++i) {
        auto* area = new KeyArea(
            this, [this, i] { LblCmd_MouseDown(i); }, [this, i] { LblCmd_MouseUp(i); });
        area->setObjectName(indexed("LblCmd", i));
        // 1635×555 twips, larger than the 1335×495 body, so the area also covers the body's
        // surroundings.
        area->setGeometry(rectTwips(kKeys[i].cmdLeft, kKeys[i].cmdTop, 1635, 555));
        // The key's legend is given as the name for accessibility tools, since the area has no
        // text.
        area->setAccessibleName(QString::fromLatin1(kKeys[i].accessibleName));
        LblCmd[i] = area;
    }

    // Status line, below the body. These captions are written elsewhere, so their boxes are wide
    // enough for any caption and the text is aligned inside them.
    const QFont windowFont = designFont(QStringLiteral("MS Sans Serif"), 8.25);
    // "COM2" is only the design caption, used for sizing below; Form_Load and statusChanged
    // replace it.
    LblCOM = new QLabel(QStringLiteral("COM2"), this);
    LblCOM->setObjectName(QStringLiteral("LblCOM"));
    LblCOM->setFont(designFont(QStringLiteral("Times New Roman"), 24, true));
    setTextColour(LblCOM, kNameRed);
    LblCOM->setAlignment(Qt::AlignRight | Qt::AlignTop);
    {
        // Right-aligned: the right edge stays where the design caption ends.
        const QSize s = LblCOM->sizeHint();
        // The right edge sits where the design caption ends and the left edge is fixed at
        // px(2600). With right alignment, a longer caption grows leftwards inside this box.
        const int right = px(3360) + s.width();
        const int left = px(2600);
        LblCOM->setGeometry(left, px(6360), right - left, s.height());
    }
    // Status captions keep a fixed design box, since fitLabel is not used on them.
    const auto status = [&](const char* name, int left, int top, int width) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(windowFont);
        setTextColour(l, kHighlightText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(rectTwips(left, top, width, 240));
        return l;
    };
    LblFileName = status("LblFileName", 375, 6360, 2985);
    LblRec = status("LblRec", 120, 6720, 1035);
    LblCount = status("LblCount", 1155, 6720, 2000);
}

// The order matches the shown[] flags in ShowNormal: index i of one belongs to index i of the
// other.
std::array<QLabel*, 15> Panel::unitLabels() const {
    return {UnitKUp,   UnitW,   Unith, UnitM,  UnitM2,   UnitHUp,   UnitDUp,  UnitPercent,
            UnitKDown, UnitBtu, UnitF, UnitF2, UnitDotH, UnitHDown, UnitDDown};
}

// Every caption change of a display label goes through here, so each label stays at its anchor.
void Panel::setCaption(QLabel* label, const QString& text) {
    label->setText(text);
    fitLabel(label);
}

// The frame is not read here; everything comes from app_.display, which PaintFrame has just
// decoded.
void Panel::ShowClearPrompt(const QByteArray&) {
    const DisplayState& d = app_.display;
    // YES takes precedence when both flags are set; neither flag gives an empty caption.
    setCaption(LblYESNO, d.AnnYes ? QStringLiteral("YES") : d.AnnNo ? QStringLiteral("NO") : QString());
    setCaption(LblOLCLR, QStringLiteral("CLR"));
    for (QLabel* u : unitLabels())
        u->hide();
    LblH->hide();
    // Only the text is cleared; the label stays hidden, so it is not refitted.
    LblMMA->setText(QString());
    // Every indicator of the normal screen is hidden on the clear prompt.
    for (QLabel* l : {ImgBT, MarkCal, LblM, LblR, CalDot, LblAutoDash, LblAutoDot})
        l->hide();
    for (int k = 0; k < 4; ++k) {
        setCaption(LblCal[k], QString());
        setCaption(LblT[k], QString());
    }
    setCaption(LblValue, QString());
    setCaption(LblMem[0], QString());
    setCaption(LblMem[1], QString());
}

// Painted field by field from frame bytes 6 to 12 and the flags in app_.display.
void Panel::ShowNormal(const QByteArray& frame) {
    DisplayState& d = app_.display;
    setCaption(LblOLCLR, QString());
    setCaption(LblYESNO, QString());

    // Only characters 2 and 3 of the text formatted from byte 6 are used, one for each memory
    // digit.
    QString digits = FormatDigits(d, 0, ByteAt(frame, 6));
    setCaption(LblMem[0], digits.mid(2, 1));
    setCaption(LblMem[1], digits.mid(3, 1));

    digits = FormatDigits(d, ByteAt(frame, 7), ByteAt(frame, 8));
    CalDot->setVisible(d.AnnCalDot);
    for (int k = 0; k < 4; ++k)
        setCaption(LblCal[k], digits.mid(k, 1));

    // A change into or out of "OL" counts as a change of unit does, once it holds; until then
    // the last reading stays.
    Settle(d.Overload, d.AnnOverload ? QStringLiteral("OL") : QString());
    // Bytes 9 and 10 are formatted only when OL is off, and the return value is dropped.
    // LblValue's caption comes from MainValueText with d.DigitText.
    if (!d.AnnOverload)
        FormatDigits(d, ByteAt(frame, 9), ByteAt(frame, 10));
    // While a change into or out of OL is still in doubt, LblValue keeps its previous caption.
    if (!d.Overload.inDoubt)
        setCaption(LblValue, MainValueText(d, d.DigitText));

    digits = FormatDigits(d, ByteAt(frame, 11), ByteAt(frame, 12));
    for (int k = 0; k < 4; ++k)
        setCaption(LblT[k], digits.mid(k, 1));

    LblAutoDash->setVisible(d.AnnAutoDash);
    LblAutoDot->setVisible(d.AnnAutoDot);
    LblH->setVisible(d.AnnHold);

    QString mma;
    // MAX shows all three words only with both MIN and AVG set; MAX with just one of them shows
    // "MAX" alone.
    if (d.AnnMax)
        mma = d.AnnMin && d.AnnAvg ? QStringLiteral("MAX  MIN  AVG") : QStringLiteral("MAX");
    else if (d.AnnMin)
        mma = QStringLiteral("MIN");
    else if (d.AnnAvg)
        mma = QStringLiteral("AVG");
    LblMMA->setText(mma); // only read by the HOLD key; never shown

    ImgBT->setVisible(d.AnnBT);
    MarkCal->setVisible(d.AnnCal);
    LblM->setVisible(d.AnnM);
    LblR->setVisible(d.AnnR);

    // The unit text is built before SettleUnit runs, and PaintFrame afterwards checks
    // d.Unit.inDoubt to decide whether the reading is kept.
    BuildDisplayUnitText(d);
    SettleUnit(d);

    // The per-m² and per-ft² flags each appear twice, once for the unit label and once for its
    // raised "2".
    const bool shown[15] = {
        d.AnnKiloUpper,    d.AnnW,           d.AnnHourUpper, d.AnnPerM2,        d.AnnPerM2,
        d.AnnPerHourUpper, d.AnnPerDayUpper, d.AnnPercent,   d.AnnKiloLower,    d.AnnBtu,
        d.AnnPerFt2,       d.AnnPerFt2,      d.AnnDotH,      d.AnnPerHourLower, d.AnnPerDayLower};
    const auto units = unitLabels();
    for (int i = 0; i < 15; ++i)
        units[i]->setVisible(shown[i]);
}

namespace {

// The key's exchange runs from the event loop: a window opened meanwhile does not hold it up.
Task<void> sendKey(Panel& panel, char letter) {
    // Nothing is sent unless this call takes the command.
    MeterCommand command(panel.line);
    if (!command.taken())
        co_return;
    const bool sent = co_await KeyCommand(panel.line, letter);
    // No message is shown when the key was sent, when the command no longer holds the line, or
    // when the line was cancelled.
    if (sent || !command.line() || panel.line.cancelled())
        co_return;
    // The command is ended before the box opens.
    command.end();
    platform::msgBox(&panel, PointerFailureText(panel.line), platform::MsgIcon::Critical);
}

} // namespace

// Returns 0 for a key outside 0 to 5. For key 0 with an empty caption, a short press gives 'H' and
// a long one 'X'; with "MAX", short gives 'X' and long gives 'E'. Keys 1 and 2 ignore the length
// of the press.
char Panel::KeyLetter(int key, bool longPress, const QString& mmaCaption) {
    switch (key) {
    case 0:
        if (mmaCaption.isEmpty())
            return longPress ? 'X' : 'H';
        return longPress ? 'E' : 'X';
    case 1:
        return 'P';
    case 2:
        return 'R';
    case 3:
        return longPress ? 'I' : 'B';
    case 4:
        return longPress ? 'C' : 'U';
    case 5:
        return longPress ? 'O' : 'T';
    default:
        return 0;
    }
}

// Bounds check, since this method is public and indexes the key arrays.
void Panel::LblCmd_MouseDown(int key) {
    if (key < 0 || key >= KeyCount)
        return;
    // Pressed: the symbol stands alone on the body colour.
    ShapeC[key]->hide();
    ShapeR[key]->hide();
    Img[key]->hide();
    // The time of day at the press, in seconds, which LblCmd_MouseUp subtracts from.
    app_.link.KeyDownTime = platform::timeOfDay();
}

void Panel::LblCmd_MouseUp(int key) {
    if (key < 0 || key >= KeyCount)
        return;
    // The pictures come back before the busy check, so a press while the line is busy still looks
    // released.
    ShapeC[key]->show();
    ShapeR[key]->show();
    Img[key]->show();
    // Held time by the time of day, before the exchange: a press across midnight comes out
    // negative, so it is short.
    const float held = platform::timeOfDay() - app_.link.KeyDownTime;
    const bool longPress = held > KeyPressThreshold;
    if (line.busy())
        return; // another command runs: nothing is sent
    // sendKey runs as a started coroutine, so this handler returns at once and the exchange goes
    // on from the event loop.
    sendKey(*this, KeyLetter(key, longPress, LblMMA->text())).start();
}
