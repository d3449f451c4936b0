// Named vector icons written in the icon-shape language, read from shape files and style sheets, and
// rasterized one layer at a time through FreeType's outline and stroker.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "wyui/geometry.h"

struct FT_LibraryRec_;

namespace wy {

class IconLibrary {
public:
    enum class PaintKind : std::uint8_t { Fill = 0, Stroke = 1 };
    enum class LineCap : std::int32_t { Butt = 0, Round = 1, Square = 2 };
    enum class LineJoin : std::int32_t { Miter = 0, Round = 1, Bevel = 2 };
    // FreeType's own outline tags.
    enum PointTag : std::uint8_t { Conic = 0, OnCurve = 1, Cubic = 2 };

    // View-box units, y down as written in the icon text.
    struct Point {
        float x = 0, y = 0;
        std::uint8_t tag = OnCurve;
    };

    struct Contour {
        std::int32_t first = 0;
        std::int32_t count = 0;
        // Stroked with caps at both ends; a closed contour joins its last point to its first.
        bool open = false;
    };

    struct Layer {
        PaintKind kind = PaintKind::Fill;
        bool useCurrentColor = true;
        Color color{255, 255, 255, 255};
        float opacity = 1;
        bool evenOdd = false;
        float width = 0;
        LineCap cap = LineCap::Butt;
        LineJoin join = LineJoin::Miter;
        // A stroke paint over the fill, only while parsing: split into a layer of its own afterwards.
        bool hasSecondStroke = false;
        bool secondUseCurrentColor = true;
        Color secondColor{255, 255, 255, 255};
        float secondOpacity = 1;
        float secondWidth = 0;
        LineCap secondCap = LineCap::Butt;
        LineJoin secondJoin = LineJoin::Miter;
        std::vector<Point> points;
        std::vector<Contour> contours;
    };

    struct Icon {
        float viewBoxWidth = 24, viewBoxHeight = 24;
        std::vector<Layer> layers; // drawn first to last
    };

    // One layer's anti-aliased coverage, first row at the top, rows `width` bytes apart. `left` and `top`
    // place it in the fitted icon box of iconWidth × iconHeight pixels (negative where it reaches out).
    struct LayerBitmap {
        std::vector<std::uint8_t> coverage;
        int width = 0, height = 0;
        int left = 0, top = 0;
        int iconWidth = 0, iconHeight = 0;
    };

    IconLibrary();
    virtual ~IconLibrary();
    IconLibrary(const IconLibrary&) = delete;
    IconLibrary& operator=(const IconLibrary&) = delete;

    // Adds or replaces every icon the text defines and passes over every other block; problems go to
    // messages(), nothing is thrown. A view-box side that is not positive becomes 24. Always true.
    bool loadText(const std::string& text, Size defaultViewBox);
    // The same from a file; false (and a message at line 0) when it cannot be opened.
    bool loadFile(const std::string& path, Size defaultViewBox);
    // "shape:<line>: <text>", oldest first.
    const std::vector<std::string>& messages() const { return messages_; }

    // True also for an icon without layers.
    virtual bool contains(const std::string& name) const;
    // 0 for a name the library does not hold.
    virtual int layerCount(const std::string& name) const;
    // The layer's colour for this current colour, its opacity applied to the alpha; false for an unknown
    // name or layer.
    virtual bool layerColor(const std::string& name, int layer, Color current, Color& out) const;
    // The same, a stroke layer taking `currentStroke` and any other `currentFill`.
    virtual bool layerColor(const std::string& name, int layer, Color currentFill, Color currentStroke,
                            Color& out) const;
    // The layer fitted, proportions kept, into a box of boxWidth × boxHeight pixels; false for an unknown
    // name or layer or a layer that draws nothing.
    virtual bool rasterizeLayer(const std::string& name, int layer, int boxWidth, int boxHeight,
                                LayerBitmap& out) const;

    // The icon of that name, null when none.
    const Icon* icon(const std::string& name) const;

    // ---- outline building, in view-box units ---------------------------------------------------------
    static void beginContour(Layer& layer);
    static void addOnPoint(Layer& layer, float x, float y);
    static void addCubicPoint(Layer& layer, float x, float y);
    static void addRect(Layer& layer, float x, float y, float w, float h);
    static void addRoundRect(Layer& layer, float x, float y, float w, float h, float r);
    static void addEllipse(Layer& layer, float cx, float cy, float rx, float ry);
    // Pairs of numbers; fewer than six numbers add nothing, an unpaired last one is ignored.
    static void addPolygon(Layer& layer, const std::vector<float>& numbers);
    // The values of "path" and "shape" statements; `line` is the icon block's, for messages.
    void parsePath(const std::string& text, Layer& layer, int line);
    void parseShape(const std::string& text, Layer& layer, int line);

    // ---- text helpers of the language ------------------------------------------------------------------
    static std::string trimSpaces(const std::string& text);
    // Cut at blanks and commas outside parentheses; empty tokens are dropped.
    static std::vector<std::string> tokenize(const std::string& text);
    // Cut at `separator` outside parentheses; empty pieces are kept, an empty text gives one.
    static std::vector<std::string> splitOutsideParens(const std::string& text, char separator);

private:
    using Variables = std::unordered_map<std::string, std::string>;

    void addMessage(int line, const std::string& text);
    std::string expandVariables(const std::string& text, int line, const Variables& variables);
    void parseIconBody(const std::string& name, const std::string& body, int line, float viewBoxWidth,
                       float viewBoxHeight);
    void parsePaint(const std::string& value, Layer& layer, int line);
    static void splitStrokeLayers(Icon& icon);
    const Layer* findLayer(const std::string& name, int layer, const Icon** icon = nullptr) const;

    // Made on the first rasterization; a failed attempt is tried again next time.
    mutable FT_LibraryRec_* freetype_ = nullptr;
    std::unordered_map<std::string, Icon> icons_;
    std::vector<std::string> messages_;
};

} // namespace wy
