// "pixlib.dat": the 221 library pictures of the menus, unpacked picture records drawn here from
// shapes. Pictures 0-22 are loaded by the front end and the match, 23-42 by the front end; the rest
// are named by picture commands of the screen kit. Colour index 0 is transparent.
#include "archivewriter.h"
#include "mkdata.h"
#include "picturewriter.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr uint32_t LIBRARYPICTURES = 221;

// Packs a colour as a1r5g5b5 with the top bit set, dropping the low three bits of each channel.
// rgb(255, 140, 20) gives 31, 17 and 2, which makes 0xFE22.
constexpr uint16_t rgb(int r, int g, int b) { return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

// A picture being drawn: one colour index per pixel.
struct Canvas {
    int width, height;
    std::vector<uint8_t> pixels;
    // Starts with every pixel at index 0, so whatever a picture does not draw stays transparent.
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w * h), 0) {}
    // Drops points outside the canvas. The shapes below all draw through it, so they may run over
    // the edge.
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y * width + x)] = c;
    }
    // Both corners are included: rect(3, 2, 4, 31, c) is two pixels wide and thirty high.
    void rect(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int x = x0; x <= x1; x++) set(x, y0, c), set(x, y1, c);
        for (int y = y0; y <= y1; y++) set(x0, y, c), set(x1, y, c);
    }
    // Measures from pixel centres, hence the 0.5. A centre at a whole number lies between two
    // pixels, so a disc at 16 is symmetrical on a canvas 32 wide.
    void disc(double cx, double cy, double r, uint8_t c) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) set(x, y, c);
    }
    void ellipse(double cx, double cy, double rx, double ry, uint8_t c) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) set(x, y, c);
            }
    }
    void line(int x0, int y0, int x1, int y1, uint8_t c) {
        // One step for each pixel of the longer side leaves no gaps. When both ends are the same
        // point, steps is 0 and the test below avoids dividing by it, so one pixel is set.
        int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; i++) {
            double t = steps ? double(i) / steps : 0.0;
            set(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), c);
        }
    }
    // A filled triangle pointing in direction d (0 up, 1 right, 2 down, 3 left) in the box.
    void arrow(int x0, int y0, int size, int d, uint8_t c) {
        for (int i = 0; i < size; i++)
            for (int j = -i / 2; j <= i / 2; j++) {
                // `a` is the distance from the tip and `b` the place across the arrow; the next
                // two lines swap or mirror them for the direction. At size 16 the arrow grows from
                // one pixel at the tip to 15 at the base.
                int a = i, b = size / 2 + j;
                int x = d == 0 ? b : d == 1 ? size - 1 - a : d == 2 ? b : a;
                int y = d == 0 ? a : d == 1 ? b : d == 2 ? size - 1 - a : b;
                set(x0 + x, y0 + y, c);
            }
    }
};

// Palette shared by the pictures: 16 colours (4-bit pictures use it as is).
const std::vector<uint16_t> basecolours = {
    0,                 rgb(255, 255, 255), rgb(16, 16, 24),   rgb(40, 60, 150),  // 0 key, 1 white, 2 ink, 3 blue
    rgb(230, 180, 40), rgb(200, 40, 40),   rgb(40, 150, 60),  rgb(150, 150, 160),  // 4 gold, 5 red, 6 green, 7 grey
    rgb(120, 70, 30),  rgb(90, 90, 100),   rgb(180, 210, 255), rgb(250, 220, 80),  // 8 brown, 9 dark grey, 10 sky, 11 sun
    rgb(70, 110, 200), rgb(230, 230, 240), rgb(30, 90, 40),   rgb(255, 140, 20)};  // 12 rain, 13 snow, 14 turf, 15 orange

// Packs two pixels to a byte with the left one high, so 5 and 3 become 0x53; an odd width is
// filled up with index 0. Indexes must be below 16, since a larger one would lose its high bits or
// spill into its neighbour.
std::vector<uint8_t> record4(const Canvas& canvas) {
    std::vector<uint8_t> packed;
    for (int y = 0; y < canvas.height; y++)
        for (int x = 0; x < canvas.width; x += 2)
            packed.push_back(uint8_t(canvas.pixels[size_t(y * canvas.width + x)] << 4 |
                                     (x + 1 < canvas.width ? canvas.pixels[size_t(y * canvas.width + x + 1)] : 0)));
    return MKPIC_record(uint16_t(canvas.width), uint16_t(canvas.height), 4, packed, basecolours);
}

// 8-bit pictures: the 16 base colours, then a ramp of 240 shades between two colours.
std::vector<uint8_t> record8(const Canvas& canvas, uint16_t from, uint16_t to) {
    // The 16 base colours and 240 shades make the full 256 entries, so shade i of the ramp is
    // pixel value 16 + i.
    std::vector<uint16_t> colours = basecolours;
    for (int i = 0; i < 240; i++) {
        auto channel = [&](int shift) {
            int a = (from >> shift) & 31, b = (to >> shift) & 31;
            // Dividing by 239 makes the last shade exactly `to`, as the first is `from`. From 3 to
            // 28, shade 120 is 3 + 25 * 120 / 239 = 15.
            return (a + (b - a) * i / 239) & 31;
        };
        colours.push_back(uint16_t(0x8000 | channel(10) << 10 | channel(5) << 5 | channel(0)));
    }
    return MKPIC_record(uint16_t(canvas.width), uint16_t(canvas.height), 8, canvas.pixels, colours);
}

// `slot` counts from 0 and shows as slot + 1 gold dots, five pixels apart: slot 3 has them at 4,
// 9, 14 and 19. They are drawn last, over the device.
std::vector<uint8_t> controller(int kind, int slot) {
    Canvas c(32, 32);
    switch (kind) {
        case 0:  // pad
            c.ellipse(16, 18, 14, 9, 2);
            c.rect(7, 16, 11, 18, 1), c.rect(8, 15, 10, 19, 1);
            c.disc(21, 16, 2, 5), c.disc(25, 19, 2, 6);
            break;
        case 1:  // joystick
            c.rect(6, 24, 26, 29, 2);
            c.rect(15, 8, 17, 24, 9);
            c.disc(16, 7, 5, 5);
            break;
        case 2:  // keyboard
            c.rect(2, 10, 29, 24, 2);
            for (int row = 0; row < 3; row++)
                for (int key = 0; key < 8; key++) c.rect(4 + key * 3, 12 + row * 4, 5 + key * 3, 13 + row * 4, 1);
            break;
        default:  // mouse
            c.ellipse(16, 17, 9, 13, 2);
            c.line(16, 4, 16, 14, 7), c.line(8, 14, 24, 14, 7);
            break;
    }
    // The slot number as dots in the corner.
    for (int i = 0; i <= slot; i++) c.disc(4 + i * 5, 4, 2, 4);
    return record4(c);
}

// The arrow fills its square canvas, so `size` is also the picture's width and height.
std::vector<uint8_t> arrow(int direction, int size, uint8_t colour) {
    Canvas c(size, size);
    c.arrow(0, 0, size, direction, colour);
    return record4(c);
}

std::vector<uint8_t> checkmark(bool radio, bool on) {
    Canvas c(16, 16);
    if (radio) {
        // The ring is a white disc with an ink disc one pixel smaller over it; the gold dot has to
        // come after both.
        c.disc(8, 8, 7, 1), c.disc(8, 8, 6, 2);
        if (on) c.disc(8, 8, 3.5, 4);
    } else {
        c.frame(0, 0, 15, 15, 1), c.rect(1, 1, 14, 14, 2);
        // Draws the tick twice, one row apart, to make it two pixels thick.
        if (on)
            for (int i = 0; i < 2; i++) c.line(3, 8 + i, 6, 11 + i, 4), c.line(6, 11 + i, 12, 4 + i, 4);
    }
    return record4(c);
}

std::vector<uint8_t> ball() {
    Canvas c(32, 20);
    c.ellipse(16, 10, 15, 9, 8);
    c.line(9, 10, 23, 10, 1);
    // Six stitches, at 11 to 21 in steps of two, across the lace drawn above.
    for (int x = 11; x <= 21; x += 2) c.line(x, 8, x, 12, 1);
    return record4(c);
}

std::vector<uint8_t> whistle() {
    Canvas c(32, 24);
    // Order matters here: the ink hole is cut into the grey body, so it follows the disc and the
    // bar.
    c.disc(12, 14, 8, 7), c.rect(12, 6, 30, 12, 7), c.disc(12, 14, 3, 2), c.line(2, 2, 10, 8, 5);
    return record4(c);
}

std::vector<uint8_t> flag() {
    Canvas c(24, 32);
    c.rect(3, 2, 4, 31, 9);
    c.rect(5, 3, 21, 14, 11);
    return record4(c);
}

std::vector<uint8_t> clock() {
    Canvas c(32, 32);
    c.disc(16, 16, 15, 1), c.disc(16, 16, 13, 2);
    for (int h = 0; h < 12; h++) {
        // The angle starts at the top and goes clockwise, hence sine for x and minus cosine for y:
        // hour 0 lands at (16, 5).
        double a = h * 3.14159265 / 6;
        c.set(int(16 + 11 * std::sin(a)), int(16 - 11 * std::cos(a)), 1);
    }
    // The long gold hand points up and the short white one right, so the clock reads three.
    c.line(16, 16, 16, 6, 4), c.line(16, 16, 23, 16, 1);
    return record4(c);
}

std::vector<uint8_t> weather(int kind) {
    Canvas c(32, 32);
    // The sun returns early because the other kinds all begin with the cloud below.
    if (kind == 0) {  // sun
        c.disc(16, 16, 8, 11);
        for (int r = 0; r < 8; r++) {
            double a = r * 3.14159265 / 4;
            // Rays run from radius 10 to 14, which leaves a gap around the disc of radius 8.
            c.line(int(16 + 10 * std::cos(a)), int(16 + 10 * std::sin(a)), int(16 + 14 * std::cos(a)), int(16 + 14 * std::sin(a)), 11);
        }
        return record4(c);
    }
    // Kind 1 matches none of the tests in the loop below and so remains a plain cloud.
    c.disc(11, 14, 7, 7), c.disc(20, 12, 9, 13), c.rect(6, 14, 27, 20, 13);
    for (int i = 0; i < 4; i++) {
        int x = 8 + i * 5;
        if (kind == 2) c.line(x + 2, 23, x, 29, 12);  // rain
        if (kind == 3) c.disc(x + 1, 26, 1.5, 1);     // snow
        // The lines shorten as they go down, ending at x 30, 26, 22 and 18.
        if (kind == 4) c.line(2, 24 + i, 30 - i * 4, 24 + i, 10);  // wind
    }
    return record4(c);
}

std::vector<uint8_t> emblem() {
    Canvas c(64, 64);
    // A shield of blue fading to gold, a football across it.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            double dx = (x - 31.5) / 30.0, dy = (y - 28.0) / 34.0;
            // The sides are straight down to row 40 and then draw in by 1/24 a row: half width at
            // row 52, almost a point at row 63.
            bool inside = y < 40 ? std::abs(dx) <= 1.0 : std::abs(dx) <= 1.0 - (y - 40) / 24.0;
            // Spreads the 240 shades over the 64 rows: row 0 uses entry 16, row 32 entry 137 and
            // row 63 entry 255.
            if (inside && dy > -0.85) c.set(x, y, uint8_t(16 + std::min(239, y * 239 / 63)));
        }
    c.ellipse(32, 30, 18, 10, 8);
    c.line(20, 30, 44, 30, 1);
    for (int x = 24; x <= 40; x += 4) c.line(x, 27, x, 33, 1);
    // Needs the 8-bit form, because the shield's pixel values lie above the 16 base colours.
    return record8(c, rgb(30, 50, 140), rgb(230, 180, 40));
}

std::vector<uint8_t> buttoncap(bool right, bool pressed) {
    Canvas c(16, 32);
    // The shade moves seven entries a row, from 16 to 233 downwards; pressed, it runs the other
    // way, from 255 to 38, so the shading turns over. A taller cap would need a smaller step to
    // stay within the ramp.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 16; x++) {
            double dx = right ? x : 15 - x, dy = y - 15.5;
            if (dx >= 8 || (dx - 8) * (dx - 8) + dy * dy <= 16 * 16 / 4 + 60)
                c.set(x, y, uint8_t(16 + (pressed ? 239 - y * 7 : y * 7)));
        }
    return record8(c, rgb(60, 90, 200), rgb(20, 30, 90));
}

std::vector<uint8_t> corner(int which) {
    Canvas c(16, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // Bit 0 mirrors the picture left to right and bit 1 top to bottom, so one shape serves
            // as top left (0), top right (1), bottom left (2) and bottom right (3).
            int lx = which & 1 ? 15 - x : x, ly = which & 2 ? 15 - y : y;
            double d = std::hypot(15.5 - lx, 15.5 - ly);
            // A gold band three pixels wide around a blue inside; pixels beyond the curve are left
            // transparent.
            if (d <= 15.5 && d >= 12.5) c.set(x, y, 4);
            else if (d < 12.5) c.set(x, y, 3);
        }
    return record4(c);
}

std::vector<uint8_t> fieldthumb(int view) {
    Canvas c(64, 40);
    c.rect(0, 0, 63, 39, 14);
    for (int x = 4; x < 64; x += 6) c.line(x, 1, x, 38, 1);
    // Only whether `view` is odd counts: it swaps the red and blue ends.
    c.rect(0, 0, 3, 39, uint8_t(view % 2 ? 5 : 3)), c.rect(60, 0, 63, 39, uint8_t(view % 2 ? 3 : 5));
    return record4(c);
}

// Play diagrams: a line of Os, a defence of Xs, and routes drawn from the play's number.
std::vector<uint8_t> playthumb(uint32_t play) {
    Canvas c(48, 40);
    c.rect(0, 0, 47, 39, 14);
    c.line(0, 24, 47, 24, 1);
    // The seed comes from the play number alone and wraps as unsigned arithmetic does, so a play
    // draws the same picture in every run.
    uint32_t seed = play * 2654435761u + 12345u;
    // Returns 15 bits taken from above the low 16 of the state. Adding, removing or reordering
    // calls changes every diagram.
    auto next = [&]() { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
    for (int i = 0; i < 5; i++) c.disc(12 + i * 6, 28, 2, 1);
    for (int i = 0; i < 3; i++) {
        // Gives 6 to 41, so the cross, two pixels to either side, stays on the canvas.
        int x = 6 + int(next() % 36);
        c.line(x - 2, 10 - 2, x + 2, 10 + 2, 5), c.line(x - 2, 10 + 2, x + 2, 10 - 2, 5);
    }
    for (int r = 0; r < 3; r++) {
        // Routes start at x 8, 24 and 40 and end at x 2 to 45 and y 4 to 17, above the white line
        // at row 24.
        int x0 = 8 + r * 16, x1 = int(next() % 44) + 2, y1 = 4 + int(next() % 14);
        c.disc(x0, 33, 2, 4);
        c.line(x0, 33, x0, 20, 4), c.line(x0, 20, x1, y1, 4);
    }
    return record4(c);
}

// The catalogue: every picture by name, in slot order.
struct Entry {
    std::string name;
    // Called later by MK_pixlib, after the catalogue is complete.
    std::function<std::vector<uint8_t>()> draw;
};

// The position in this list is the picture's number in the library, so a picture put in the middle
// renumbers all that follow. The controllers take 0 to 15, the arrows 16 to 21, the marks 22 to
// 25, and the play diagrams 52 to 220.
std::vector<Entry> catalogue() {
    std::vector<Entry> pictures;
    const char* kinds[4] = {"pad", "joystick", "keyboard", "mouse"};
    // The number is kind * 4 + slot, so the keyboard for slot 1 is picture 8. The lambdas capture
    // by value because they run after the loop variables are gone.
    for (int kind = 0; kind < 4; kind++)
        for (int slot = 0; slot < 4; slot++)
            pictures.push_back({std::string(kinds[kind]) + " slot " + std::to_string(slot + 1), [=] { return controller(kind, slot); }});
    const char* directions[4] = {"up", "right", "down", "left"};
    for (int d = 0; d < 4; d++) pictures.push_back({std::string("arrow ") + directions[d], [=] { return arrow(d, 16, 1); }});
    pictures.push_back({"scroll arrow up", [] { return arrow(0, 12, 4); }});
    pictures.push_back({"scroll arrow down", [] { return arrow(2, 12, 4); }});
    pictures.push_back({"check box off", [] { return checkmark(false, false); }});
    pictures.push_back({"check box on", [] { return checkmark(false, true); }});
    pictures.push_back({"radio mark off", [] { return checkmark(true, false); }});
    pictures.push_back({"radio mark on", [] { return checkmark(true, true); }});
    pictures.push_back({"ball", ball});
    pictures.push_back({"whistle", whistle});
    pictures.push_back({"flag", flag});
    pictures.push_back({"clock", clock});
    const char* skies[5] = {"sun", "cloud", "rain", "snow", "wind"};
    for (int w = 0; w < 5; w++) pictures.push_back({std::string("weather ") + skies[w], [=] { return weather(w); }});
    pictures.push_back({"emblem", emblem});
    // Gives left, left pressed, right and right pressed, as pictures 36 to 39.
    for (int side = 0; side < 2; side++)
        for (int pressed = 0; pressed < 2; pressed++)
            pictures.push_back({std::string("button cap ") + (side ? "right" : "left") + (pressed ? " pressed" : ""),
                                [=] { return buttoncap(side, pressed); }});
    for (int k = 0; k < 4; k++) pictures.push_back({"corner " + std::to_string(k), [=] { return corner(k); }});
    for (int v = 0; v < 8; v++) pictures.push_back({"field thumbnail " + std::to_string(v), [=] { return fieldthumb(v); }});
    // Fills whatever is left, now 169 diagrams; a picture added above leaves one fewer here.
    for (uint32_t p = 0; pictures.size() < LIBRARYPICTURES; p++)
        pictures.push_back({"play diagram " + std::to_string(p), [=] { return playthumb(p); }});
    return pictures;
}

}  // namespace

// Draws the whole catalogue in order and writes it as one archive. The file name is simply
// appended, so programdir must end with its separator.
void MK_pixlib(const MkContext& context) {
    std::vector<MkEntry> entries;
    for (const Entry& picture : catalogue()) entries.push_back({picture.draw(), false});
    // The filling loop stops at the right count but cannot shorten a list that was already too
    // long; this catches that case.
    if (entries.size() != LIBRARYPICTURES) MK_fail("the library picture catalogue does not hold 221 pictures");
    MK_writefile(context.programdir + "pixlib.dat", MKARC_build(entries, LIBRARYPICTURES));
}
