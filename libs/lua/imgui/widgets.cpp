// Text, buttons, the combo box, widgets of one value, text input, trees, selectables and the list box
// frame; the widgets over tables of numbers; the choices over tables of strings.
#include "tables.h"

#include "forms.h"
#include "guard.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace lua::imgui {

namespace {

// ---- Texts and formats -------------------------------------------------------------------------------

} // namespace

std::string displayText(std::string_view text) {
    // What ImGui shows for the text used as its format with every lone '%' doubled: "%%" becomes one
    // '%', everything else stays. Shown through "%s", so that no value is ever read.
    std::string shown;
    // The result can shrink but not grow, so one allocation is enough.
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        shown += text[i];
        // Skips the second sign of a pair: "100%%" becomes "100%" and "%%%" becomes "%%", while a
        // lone '%', even as the last character, stays as it is.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return shown;
}

// Walks each directive in printf's order: flags, width, precision, conversion letter. With
// `floating`, "%5.2f m" fits; "%f %f" fails on its count of two, "%s" on its letter. A '*' or a
// length modifier such as the 'l' of "%ld" is skipped by no step, lands on the letter test and
// fails there, so a format can't ask printf for an argument of another size or for an extra one.
bool formatFits(std::string_view format, bool floating) {
    int directives = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // "%%" takes no argument, so it is passed over whole and not counted.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        }
        // The format ended inside a directive, as in "%" or "%5".
        if (i >= format.size()) return false;
        // Leaves out 's', 'n', 'p' and 'c': with the first three printf would take the number for
        // a pointer.
        std::string_view fits = floating ? "fFeEgGaA" : "diuxXo";
        if (fits.find(format[i]) == std::string_view::npos) return false;
        ++directives;
    }
    // Zero directives pass too: such a format, or an empty one, shows the same text whatever the
    // value.
    return directives <= 1;
}

namespace {

// The display format of a value widget: the script's when it fits one value of the element type, else
// the form's default. ImGui hands the format to printf with the value.
const char* valueFormat(const Call& c, int k, bool floating, const char* fallback) {
    // A text with an inner zero byte is refused as well, because ImGui stops reading at that byte
    // while formatFits judged the whole text.
    return formatFits(c.text(k), floating) && c.text(k).find('\0') == std::string::npos ? c.s(k) : fallback;
}

// ---- Flags and ranges --------------------------------------------------------------------------------

// Input flags without the callbacks (no callback is ever passed; CallbackResize without one aborts)
// and without ImGui's internal bits (Multiline aborts on a single line).
constexpr int publicInputFlags = (1 << 20) - 1;
// These bits lie inside the public range, so the mask above would let them through; inputFlags
// clears them separately.
constexpr int callbackInputFlags = ImGuiInputTextFlags_CallbackCompletion |
                                   ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways |
                                   ImGuiInputTextFlags_CallbackCharFilter |
                                   ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit;

int inputFlags(int flags) {
    // Unwanted bits are dropped silently: the script gets its widget without them and no error.
    return flags & publicInputFlags & ~callbackInputFlags;
}

// ImGui aborts on the bits it reads as a miscast float power.
int sliderFlags(int flags) {
    return flags & ~ImGuiSliderFlags_InvalidMask_;
}

// Selectables keep bits 0 to 4 and tree nodes bits 0 to 13. Higher bits are dropped without an
// error, unlike the contradictory colour and combo flags below, which fail the call.
constexpr int publicSelectableFlags = (1 << 5) - 1;
constexpr int publicTreeNodeFlags = (1 << 14) - 1;

// ImGui's sliders abort on limits beyond half of the type's range.
float sliderLimit(float v) {
    // Halving both ends keeps max - min finite: limits of -FLT_MAX and FLT_MAX become -FLT_MAX / 2
    // and FLT_MAX / 2, whose distance is FLT_MAX and not infinity.
    return std::clamp(v, -FLT_MAX / 2, FLT_MAX / 2);
}
int sliderLimit(int v) {
    // With 32-bit ints the limits end at -1073741824 and 1073741823, whose difference, 2147483647,
    // just fits an int.
    return std::clamp(v, INT_MIN / 2, INT_MAX / 2);
}

// Returns the script's flags unchanged, or fails the call when one of the four groups has more
// than one option set, which ImGui asserts against. An empty group passes and leaves the choice to
// ImGui's defaults.
int colorEditFlags(const Call& c, int k) {
    int flags = c.i(k);
    for (int group : {ImGuiColorEditFlags_DisplayMask_, ImGuiColorEditFlags_DataTypeMask_,
                      ImGuiColorEditFlags_PickerMask_, ImGuiColorEditFlags_InputMask_}) {
        int bits = flags & group;
        // bits & (bits - 1) clears the lowest set bit, so it is nonzero when two or more are set:
        // 6 & 5 is 4 and fails, 4 & 3 is 0 and passes, and so does 0.
        if (bits & (bits - 1)) c.fail("flags " + std::to_string(flags) + " choose two options of one kind");
    }
    return flags;
}

int comboFlags(const Call& c, int k) {
    int flags = c.i(k);
    int heights = flags & ImGuiComboFlags_HeightMask_;
    // The same test as in colorEditFlags: at most one height bit may be set, and none leaves
    // ImGui's default height.
    if (heights & (heights - 1)) c.fail("flags " + std::to_string(flags) + " choose two heights");
    // A combo without arrow and preview would have nothing left to draw, and ImGui asserts on the
    // pair.
    if ((flags & ImGuiComboFlags_NoArrowButton) && (flags & ImGuiComboFlags_NoPreview))
        c.fail("flags " + std::to_string(flags) + " hide both the arrow and the preview");
    return flags;
}

// ---- Text input --------------------------------------------------------------------------------------

constexpr int maxTextBuffer = 1 << 20;

// The editing buffer of a text input: bufSize bytes (at least 1, at most 1 MiB) holding the text cut
// at a UTF-8 boundary so that its zero byte fits.
std::vector<char> editBuffer(const std::string& text, int bufSize) {
    // A size of zero or less becomes 1, which leaves room for the zero byte alone and gives an
    // empty text. One byte is kept back for that zero: "abc" with a bufSize of 3 is cut to "ab".
    std::size_t size = static_cast<std::size_t>(std::clamp(bufSize, 1, maxTextBuffer));
    std::size_t length = std::min(text.size(), size - 1);
    // text[length] is the first byte cut off. While it is a UTF-8 continuation byte (binary
    // 10xxxxxx), the cut would split a character, so it moves back: a two-byte "é" with a bufSize
    // of 2 starts at length 1 and ends at 0. A text that fits whole has length == text.size() and
    // skips the loop.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    // Filled with zeros throughout, so the copied text is terminated without a further step.
    std::vector<char> buffer(size, '\0');
    std::copy_n(text.data(), length, buffer.data());
    return buffer;
}

int textResult(Call& c, const std::vector<char>& buffer, bool changed) {
    // Reads up to the first zero byte, so the script gets the edited text without the unused rest
    // of the buffer. The text goes on the stack first, then `changed`; the sum returned is the
    // number of Lua results.
    lua_pushstring(c.L, buffer.data());
    return 1 + c.push(changed);
}

// ---- Tables ------------------------------------------------------------------------------------------

// Element i (1-based) of the table at `index` read the ordinary way (metamethods run): a number, or
// nothing.
bool numberElement(lua_State* L, int index, int i, lua_Number& value) {
    // `index` must be an absolute stack position: the key pushed here would shift a negative one
    // by a slot before lua_gettable uses it.
    lua_pushinteger(L, i);
    lua_gettable(L, index);
    // A strict type test, so the string "5" does not count as a number, although lua_tonumber
    // would convert it.
    bool isNumber = lua_type(L, -1) == LUA_TNUMBER;
    value = isNumber ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    return isNumber;
}

// Copies elements 1 to N into a C++ array that ImGui can edit in place; the script's own table is
// not written to. An element that is absent or not a number becomes 0, so {1, "x"} read with N = 3
// gives 1, 0, 0. Elements after N are ignored.
template <int N>
std::array<float, N> floatElements(const Call& c, int k) {
    std::array<float, N> v{};
    for (int i = 0; i < N; ++i) {
        lua_Number n = 0;
        numberElement(c.L, c.index(k), i + 1, n);
        v[i] = toFloat(n);
    }
    return v;
}

// The integer counterpart of floatElements, with the same rule for absent and non-number elements.
template <int N>
std::array<int, N> intElements(const Call& c, int k) {
    std::array<int, N> v{};
    for (int i = 0; i < N; ++i) {
        lua_Number n = 0;
        numberElement(c.L, c.index(k), i + 1, n);
        // Infinities and NaN have no int value, so they become 0 here and do not reach
        // truncateToInt.
        v[i] = std::isfinite(n) ? truncateToInt(n) : 0;
    }
    return v;
}

// Hands the values back in a new table of N elements, followed by `changed`. The script must take
// the returned table to see an edit, since the one it passed keeps its old numbers.
template <class T, std::size_t N>
int tableResult(Call& c, const std::array<T, N>& v, bool changed) {
    lua_createtable(c.L, static_cast<int>(N), 0);
    for (std::size_t i = 0; i < N; ++i) {
        lua_pushnumber(c.L, v[i]);
        // The number is on top, so the table is at -2; lua_rawseti pops the number and leaves the
        // table there for the next round. Lua's indices start at 1, hence the + 1.
        lua_rawseti(c.L, -2, static_cast<int>(i) + 1);
    }
    return 1 + c.push(changed);
}

// Bounds the work of one call: a script may pass a huge count with a short table, and the entries
// it lacks would still be asked for as "Missing".
constexpr int maxListItems = 65536;
constexpr const char* missingItem = "Missing";

// The texts of a choice over a table, entries 1 to count (at most 65,536), "Missing" for those that are
// not strings, as ImGui asks for them. A plain table (no metatable) is read in place: no Lua code runs
// until ImGui returns, and the table keeps its strings alive. Anything else is read once, through its
// metamethods, into copies.
class ItemSource {
public:
    ItemSource(const Call& c, int k, int count)
        : L(c.L), index_(c.index(k)), count_(std::min(count, maxListItems)) {
        // lua_getmetatable pushes the metatable when there is one and nothing otherwise. A raw
        // source therefore leaves the stack as it was, and the constructor can return at once.
        raw_ = lua_type(L, index_) == LUA_TTABLE && !lua_getmetatable(L, index_);
        if (raw_) return;
        // Takes off the metatable that the test above left behind. For a value that is no table,
        // && stopped before lua_getmetatable, so there is nothing to pop.
        lua_pop(L, lua_type(L, index_) == LUA_TTABLE ? 1 : 0);
        // A negative count has to be raised to 0 first, or the cast would turn it into an enormous
        // size.
        texts_.reserve(static_cast<std::size_t>(std::max(count_, 0)));
        // Puts one text in for each position, strings or not, so that the vector index stays the
        // Lua index minus 1. For {"a", 5, "b"} and a count of 4 the texts are "a", "Missing", "b",
        // "Missing".
        for (int i = 1; i <= count_; ++i) {
            lua_pushinteger(L, i);
            lua_gettable(L, index_);
            if (lua_type(L, -1) == LUA_TSTRING) {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -1, &n);
                texts_.emplace_back(s, n);
            } else {
                texts_.emplace_back(missingItem);
            }
            lua_pop(L, 1);
        }
    }

    // The count after the cap. ImGui must be given this one and not the script's, because texts_
    // holds no entries beyond it and get does not check its index.
    int count() const { return count_; }

    // ImGui's item getter.
    static bool get(void* data, int i, const char** text) {
        // `data` is the ItemSource given to ImGui along with this function. ImGui counts items
        // from 0, which matches texts_ directly, while the Lua table needs i + 1.
        auto* source = static_cast<ItemSource*>(data);
        if (!source->raw_) {
            *text = source->texts_[static_cast<std::size_t>(i)].c_str();
            return true;
        }
        // The raw read runs no metamethod. A number is shown as "Missing" here too, so both kinds
        // of source treat the same entries alike.
        lua_rawgeti(source->L, source->index_, i + 1);
        *text = lua_type(source->L, -1) == LUA_TSTRING ? lua_tostring(source->L, -1) : missingItem;
        // Popped on every call, since ImGui may ask for thousands of items before it returns and
        // the Lua stack must not grow with them.
        lua_pop(source->L, 1);
        return true;
    }

private:
    // The state and stack position are borrowed from the Call: the object may be used only while
    // the parameters are still on the Lua stack, as it is when kept local to an adapter.
    lua_State* L;
    int index_;
    int count_;
    // True when get reads the Lua table itself; texts_ then stays empty.
    bool raw_ = false;
    std::vector<std::string> texts_;
};

// ---- Adapters ----------------------------------------------------------------------------------------

int combo(Call& c) {
    // The selection is ImGui's zero-based index, also over a Lua table: a current of 0 marks the
    // table's entry 1.
    int current = c.i(1);
    bool changed = false;
    requireItemLabel(c.name, c.s(0));
    requireComboNotOpen(c.name);
    // Forms 0 and 1 carry the items in one string, forms 2 and 3 in a table with a count. The
    // height, parameter 3, is present in forms 1 and 3; the others pass -1 for ImGui's default.
    if (c.form < 2) {
        // The items string, closed by two zero bytes even when its last item lacks its own.
        std::string items = c.text(2);
        // ImGui reads items until it meets an empty one: "One\0Two" becomes "One\0Two\0\0" and
        // gives two items. An empty item in the middle therefore ends the list early.
        items.append(2, '\0');
        changed = ImGui::Combo(c.s(0), &current, items.c_str(), c.form == 1 ? c.i(3) : -1);
    } else {
        // ImGui gets a pointer to this object through the getter, so it has to live until Combo
        // returns.
        ItemSource items(c, 4, c.i(5));
        changed = ImGui::Combo(c.s(0), &current, &ItemSource::get, &items, items.count(),
                               c.form == 3 ? c.i(3) : -1);
    }
    return c.push(current) + c.push(changed);
}

int listBox(Call& c) {
    int current = c.i(1);
    // Built before the checks and before GetID: reading through metamethods may run Lua code that
    // changes ImGui's windows or ID stack, and the checks have to see the state that ListBox will
    // meet. A negative count becomes an empty list.
    ItemSource items(c, 2, std::max(c.i(3), 0));
    requireItemLabel(c.name, c.s(0));
    // GetID combines the label with the current ID stack, so the same label under another pushed
    // ID counts as a different list box.
    requireChildNotOpen(c.name, nullptr, ImGui::GetID(c.s(0)));
    bool changed =
        ImGui::ListBox(c.s(0), &current, &ItemSource::get, &items, items.count(), c.form == 1 ? c.i(4) : -1);
    return c.push(current) + c.push(changed);
}

// The forms of the widgets over tables that add `extra` parameters after the label and the table:
// (label, t); (label, t, extra 1); ... up to all of them.
std::vector<std::vector<int>> tableForms(int first, int last) {
    // Counts of extra parameters become lists of positions: tableForms(0, 2) gives {0, 1}, {0, 1,
    // 2} and {0, 1, 2, 3}. Form numbers start at 0 whatever `first` is, so with tableForms(2, 4)
    // form 0 already holds the first two extras. The c.form tests in the adapters depend on this.
    std::vector<std::vector<int>> forms;
    for (int n = first; n <= last; ++n) {
        std::vector<int> form;
        for (int k = 0; k < 2 + n; ++k) form.push_back(k);
        forms.push_back(form);
    }
    return forms;
}

// Adds the six widgets over N numbers, for N = 3 InputFloat3 to DragInt3. They share one path:
// copy the table into an array, check the label, let ImGui edit the array, return a new table and
// whether it changed.
template <int N>
void addVectorWidgets(std::vector<Binding>& out) {
    // Static, so that the c_str() pointers put into the bindings stay valid after this function
    // returns. Each N has its own set, as each instance of the template has its own statics.
    static const std::string suffix = std::to_string(N);
    static const std::string inputFloat = "InputFloat" + suffix, inputInt = "InputInt" + suffix,
                             sliderFloat = "SliderFloat" + suffix, sliderInt = "SliderInt" + suffix,
                             dragFloat = "DragFloat" + suffix, dragInt = "DragInt" + suffix;
    out.push_back({inputFloat.c_str(), {text(), table(), text(), integer()}, tableForms(0, 2), [](Call& c) {
                       // The table is read before the label check because its metamethods may run
                       // Lua code; nothing from Lua then runs between the check and the widget.
                       auto v = floatElements<N>(c, 1);
                       requireItemLabel(c.name, c.s(0));
                       // Form 0 has no format, and text() declares no default, so the format may
                       // be read from form 1 on. The flags need no such test: a parameter left out
                       // yields its declared default.
                       const char* format = c.form >= 1 ? valueFormat(c, 2, true, "%.3f") : "%.3f";
                       // The two null pointers are the step and the fast step; without them ImGui
                       // draws no - and + buttons.
                       bool changed = ImGui::InputScalarN(c.s(0), ImGuiDataType_Float, v.data(), N, nullptr,
                                                          nullptr, format, inputFlags(c.i(3)));
                       return tableResult(c, v, changed);
                   }});
    out.push_back({inputInt.c_str(), {text(), table(), integer()}, tableForms(0, 1), [](Call& c) {
                       auto v = intElements<N>(c, 1);
                       requireItemLabel(c.name, c.s(0));
                       bool changed = ImGui::InputScalarN(c.s(0), ImGuiDataType_S32, v.data(), N, nullptr,
                                                          nullptr, "%d", inputFlags(c.i(2)));
                       return tableResult(c, v, changed);
                   }});
    out.push_back({sliderFloat.c_str(),
                   {text(), table(), num(), num(), text(), flagsNumber()},
                   tableForms(2, 4),
                   [](Call& c) {
                       auto v = floatElements<N>(c, 1);
                       requireItemLabel(c.name, c.s(0));
                       // ImGui takes the limits as untyped pointers, so they must be variables of
                       // exactly the type named by ImGuiDataType_Float; ints passed here would be
                       // misread.
                       float min = sliderLimit(c.f(2)), max = sliderLimit(c.f(3));
                       // The forms start at two extras, the limits, so form 1 is the first with a
                       // format and form 2 adds the flags.
                       const char* format = c.form >= 1 ? valueFormat(c, 4, true, "%.3f") : "%.3f";
                       bool changed = ImGui::SliderScalarN(c.s(0), ImGuiDataType_Float, v.data(), N, &min,
                                                           &max, format, sliderFlags(c.i(5)));
                       return tableResult(c, v, changed);
                   }});
    out.push_back(
        {sliderInt.c_str(), {text(), table(), integer(), integer(), text()}, tableForms(2, 3), [](Call& c) {
             auto v = intElements<N>(c, 1);
             requireItemLabel(c.name, c.s(0));
             int min = sliderLimit(c.i(2)), max = sliderLimit(c.i(3));
             // `floating` is false here: "%.1f" would make printf read an int as a double, so it
             // is replaced by "%d".
             const char* format = c.form >= 1 ? valueFormat(c, 4, false, "%d") : "%d";
             bool changed =
                 ImGui::SliderScalarN(c.s(0), ImGuiDataType_S32, v.data(), N, &min, &max, format, 0);
             return tableResult(c, v, changed);
         }});
    out.push_back({dragFloat.c_str(),
                   {text(), table(), num(1), num(), num(), text(), flagsNumber()},
                   tableForms(0, 5),
                   [](Call& c) {
                       auto v = floatElements<N>(c, 1);
                       requireItemLabel(c.name, c.s(0));
                       // The extras are speed, min, max, format and flags, so form 4 is the first
                       // to reach the format at position 5.
                       const char* format = c.form >= 4 ? valueFormat(c, 5, true, "%.3f") : "%.3f";
                       // Drags take the limits without sliderLimit. When the script gives neither,
                       // both hold the same default, and ImGui reads min >= max as no limits.
                       float min = c.f(3), max = c.f(4);
                       bool changed = ImGui::DragScalarN(c.s(0), ImGuiDataType_Float, v.data(), N, c.f(2),
                                                         &min, &max, format, sliderFlags(c.i(6)));
                       return tableResult(c, v, changed);
                   }});
    out.push_back({dragInt.c_str(),
                   {text(), table(), num(1), integer(), integer(), text()},
                   tableForms(0, 4),
                   [](Call& c) {
                       auto v = intElements<N>(c, 1);
                       requireItemLabel(c.name, c.s(0));
                       // Ints, to match ImGuiDataType_S32; the speed stays a float, so a script
                       // can ask for less than one step per pixel.
                       int min = c.i(3), max = c.i(4);
                       const char* format = c.form >= 4 ? valueFormat(c, 5, false, "%d") : "%d";
                       bool changed = ImGui::DragScalarN(c.s(0), ImGuiDataType_S32, v.data(), N, c.f(2), &min,
                                                         &max, format, 0);
                       return tableResult(c, v, changed);
                   }});
}

} // namespace

void addWidgetFunctions(std::vector<Binding>& out) {
    // An entry holds the Lua name, the parameters, the forms as lists of parameter positions, and
    // the adapter that returns its number of Lua results. c.form is the place of the matched form
    // in its list, not a parameter count: under prefixes({1, 3}) form 1 has three parameters.
    // Reordering the forms thus changes what the c.form tests mean.
    const std::vector<Binding> bindings = {
        // Text
        {"TextUnformatted",
         {text(), text()},
         prefixes({1, 2}),
         [](Call& c) {
             // With a second text, that text marks where the first one ends; -1 says there is
             // none. The view need not end in a zero byte, so ImGui is given both of its ends.
             std::string_view t = textUpTo(c, 0, c.form == 1 ? 1 : -1);
             ImGui::TextUnformatted(t.data(), t.data() + t.size());
             return 0;
         }},
        {"Text",
         {text()},
         all(1),
         [](Call& c) {
             // The temporary string lives until the end of the statement, long enough for ImGui to
             // read its c_str(). The same holds for the other displayText calls below.
             ImGui::Text("%s", displayText(c.s(0)).c_str());
             return 0;
         }},
        {"TextDisabled",
         {text()},
         all(1),
         [](Call& c) {
             ImGui::TextDisabled("%s", displayText(c.s(0)).c_str());
             return 0;
         }},
        {"TextWrapped",
         {text()},
         all(1),
         [](Call& c) {
             ImGui::TextWrapped("%s", displayText(c.s(0)).c_str());
             return 0;
         }},
        {"BulletText",
         {text()},
         all(1),
         [](Call& c) {
             ImGui::BulletText("%s", displayText(c.s(0)).c_str());
             return 0;
         }},
        {"TextColored",
         {num(), num(), num(), num(), text()},
         all(5),
         [](Call& c) {
             ImGui::TextColored(ImVec4(c.f(0), c.f(1), c.f(2), c.f(3)), "%s", displayText(c.s(4)).c_str());
             return 0;
         }},
        {"LabelText",
         {text(), text()},
         all(2),
         [](Call& c) {
             // LabelText treats its second text as a format and its label as plain text, so only
             // the second goes through displayText.
             ImGui::LabelText(c.s(0), "%s", displayText(c.s(1)).c_str());
             return 0;
         }},
        {"Value",
         {text(), boolean(), integer(), num(), text()},
         {{0, 1}, {0, 2}, {0, 3, 4}},
         [](Call& c) {
             // The form picks the C++ overload: boolean, integer, or a number with its format. A
             // float display needs the format, as no form has parameter 3 without parameter 4.
             if (c.form == 0)
                 ImGui::Value(c.s(0), c.b(1));
             else if (c.form == 1)
                 ImGui::Value(c.s(0), c.i(2));
             else
                 ImGui::Value(c.s(0), c.f(3), valueFormat(c, 4, true, "%.3f"));
             return 0;
         }},
        {"Bullet",
         {},
         all(0),
         [](Call&) {
             ImGui::Bullet();
             return 0;
         }},

        // Buttons, check box, radio buttons, progress bar
        {"Button",
         {text(), num(), num()},
         prefixes({1, 3}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // vec2(1) joins parameters 1 and 2 into the size.
             return c.push(ImGui::Button(c.s(0), c.vec2(1)));
         }},
        {"SmallButton",
         {text()},
         all(1),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             return c.push(ImGui::SmallButton(c.s(0)));
         }},
        {"InvisibleButton",
         {text(), num(), num()},
         all(3),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // ImGui asserts on a zero width or height, so a size of (10, 0) fails the call here
             // instead. Negative sizes go through to ImGui, which measures them from the far edge
             // of the region.
             if (!(c.f(1) != 0.0f && c.f(2) != 0.0f)) c.fail("an invisible button needs a size");
             return c.push(ImGui::InvisibleButton(c.s(0), c.vec2(1)));
         }},
        {"ArrowButton",
         {text(), integer()},
         all(2),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // Left to Down are the values 0 to 3; ImGuiDir_None, -1, is refused because there is
             // no arrow to draw for it.
             if (c.i(1) < ImGuiDir_Left || c.i(1) > ImGuiDir_Down)
                 c.fail("no direction " + std::to_string(c.i(1)));
             return c.push(ImGui::ArrowButton(c.s(0), c.i(1)));
         }},
        {"Checkbox",
         {text(), boolean()},
         all(2),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // ImGui flips this copy when the box is clicked. The script gets the new state and
             // whether it was clicked, and has to store the state itself.
             bool value = c.b(1);
             bool pressed = ImGui::Checkbox(c.s(0), &value);
             return c.push(value) + c.push(pressed);
         }},
        {"RadioButton",
         {text(), boolean(), integer(), integer()},
         {{0, 1}, {0, 2, 3}},
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             if (c.form == 0) return c.push(ImGui::RadioButton(c.s(0), c.b(1)));
             // In this form ImGui sets current to the button's own value when it is pressed:
             // current 1 on a button of value 2 becomes 2. In the form above, the script merely
             // says whether the button is drawn active and learns whether it was pressed.
             int current = c.i(2);
             bool pressed = ImGui::RadioButton(c.s(0), &current, c.i(3));
             return c.push(current) + c.push(pressed);
         }},
        {"ProgressBar",
         {num(), num(-FLT_MIN), num(), text()},
         prefixes({1, 3, 4}),
         [](Call& c) {
             // Form 2 brings the overlay text; the null pointer of the other forms makes ImGui
             // write the percentage. The default width, -FLT_MIN, stretches the bar to the right
             // edge.
             ImGui::ProgressBar(c.f(0), c.vec2(1), c.form == 2 ? c.s(3) : nullptr);
             return 0;
         }},

        // Combo box
        {"BeginCombo",
         {text(), text(), integer()},
         prefixes({2, 3}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             requireComboNotOpen(c.name);
             bool open = ImGui::BeginCombo(c.s(0), c.s(1), comboFlags(c, 2));
             // ImGui wants EndCombo only after a BeginCombo that returned true, so a closed combo
             // is not announced as an opened window.
             if (open) windowOpened();
             return c.push(open);
         }},
        {"EndCombo",
         {},
         all(0),
         [](Call& c) {
             endCombo(c.name);
             return 0;
         }},
        {"Combo",
         {text(), integer(), text(), integer(-1), table(), integer()},
         {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 4, 5}, {0, 1, 4, 5, 3}},
         &combo},

        // Drags, sliders and input fields of one number
        {"DragFloat",
         {text(), num(), num(1), num(), num(), text(), flagsNumber()},
         prefixes({2, 3, 4, 5, 6, 7}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // ImGui edits this copy through the pointer; the new value goes back as a result next
             // to `changed`, as in the other widgets of one number.
             float v = c.f(1);
             // Form 4 is the one with six parameters, the first to include the format at position
             // 5. The speed, limits and flags come from their declared defaults when left out.
             bool changed = ImGui::DragFloat(c.s(0), &v, c.f(2), c.f(3), c.f(4),
                                             c.form >= 4 ? valueFormat(c, 5, true, "%.3f") : "%.3f",
                                             sliderFlags(c.i(6)));
             return c.push(v) + c.push(changed);
         }},
        {"DragInt",
         {text(), integer(), num(1), integer(), integer(), text()},
         prefixes({2, 3, 4, 5, 6}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             int v = c.i(1);
             bool changed = ImGui::DragInt(c.s(0), &v, c.f(2), c.i(3), c.i(4),
                                           c.form >= 4 ? valueFormat(c, 5, false, "%d") : "%d", 0);
             return c.push(v) + c.push(changed);
         }},
        {"SliderFloat",
         {text(), num(), num(), num(), text(), flagsNumber()},
         prefixes({4, 5, 6}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             float v = c.f(1);
             // The shortest form has four parameters and so includes both limits; the format joins
             // in form 1.
             bool changed = ImGui::SliderFloat(c.s(0), &v, sliderLimit(c.f(2)), sliderLimit(c.f(3)),
                                               c.form >= 1 ? valueFormat(c, 4, true, "%.3f") : "%.3f",
                                               sliderFlags(c.i(5)));
             return c.push(v) + c.push(changed);
         }},
        {"SliderAngle",
         {text(), num(), num(-360), num(360), text()},
         prefixes({2, 3, 4, 5}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // The value is in radians on the way in and out, while the limits and the display are
             // in degrees: 3.1416 shows as "180 deg".
             float v = c.f(1);
             // ImGui slides in degrees: the limits must stay within the slider's range once converted.
             constexpr float maxDegrees = FLT_MAX / 2 / 57.3f;
             float min = std::clamp(c.f(2), -maxDegrees, maxDegrees),
                   max = std::clamp(c.f(3), -maxDegrees, maxDegrees);
             bool changed = ImGui::SliderAngle(
                 c.s(0), &v, min, max, c.form >= 3 ? valueFormat(c, 4, true, "%.0f deg") : "%.0f deg", 0);
             return c.push(v) + c.push(changed);
         }},
        {"SliderInt",
         {text(), integer(), integer(), integer(), text()},
         prefixes({4, 5}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             int v = c.i(1);
             bool changed = ImGui::SliderInt(c.s(0), &v, sliderLimit(c.i(2)), sliderLimit(c.i(3)),
                                             c.form >= 1 ? valueFormat(c, 4, false, "%d") : "%d", 0);
             return c.push(v) + c.push(changed);
         }},
        {"VSliderFloat",
         {text(), num(), num(), num(), num(), num(), text(), flagsNumber()},
         prefixes({6, 7, 8}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             float v = c.f(3);
             // The size sits between the label and the value, so the value is parameter 3 and the
             // format, from form 1 on, parameter 6.
             bool changed = ImGui::VSliderFloat(
                 c.s(0), c.vec2(1), &v, sliderLimit(c.f(4)), sliderLimit(c.f(5)),
                 c.form >= 1 ? valueFormat(c, 6, true, "%.3f") : "%.3f", sliderFlags(c.i(7)));
             return c.push(v) + c.push(changed);
         }},
        {"VSliderInt",
         {text(), num(), num(), integer(), integer(), integer(), text()},
         prefixes({6, 7}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             int v = c.i(3);
             bool changed = ImGui::VSliderInt(c.s(0), c.vec2(1), &v, sliderLimit(c.i(4)), sliderLimit(c.i(5)),
                                              c.form >= 1 ? valueFormat(c, 6, false, "%d") : "%d", 0);
             return c.push(v) + c.push(changed);
         }},
        {"InputFloat",
         {text(), num(), num(), num(), text(), integer()},
         prefixes({2, 3, 4, 5, 6}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             float v = c.f(1);
             // Parameters 2 and 3 are the step and the fast step; ImGui shows the - and + buttons
             // for a step above 0. The format arrives with form 3, which has five parameters.
             bool changed = ImGui::InputFloat(c.s(0), &v, c.f(2), c.f(3),
                                              c.form >= 3 ? valueFormat(c, 4, true, "%.3f") : "%.3f",
                                              inputFlags(c.i(5)));
             return c.push(v) + c.push(changed);
         }},
        {"InputInt",
         {text(), integer(), integer(1), integer(100), integer()},
         prefixes({2, 3, 4, 5}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             int v = c.i(1);
             // Without steps from the script the buttons move by 1, or by 100 with Ctrl held.
             bool changed = ImGui::InputInt(c.s(0), &v, c.i(2), c.i(3), inputFlags(c.i(4)));
             return c.push(v) + c.push(changed);
         }},
        {"InputDouble",
         {text(), dbl(), dbl(), dbl(), text(), integer()},
         prefixes({2, 3, 4, 5, 6}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // Read and returned as a double, so the value is not rounded to float on its way. The
             // floating formats still fit, because printf is passed a double for either type.
             double v = c.d(1);
             bool changed = ImGui::InputDouble(c.s(0), &v, c.d(2), c.d(3),
                                               c.form >= 3 ? valueFormat(c, 4, true, "%.6f") : "%.6f",
                                               inputFlags(c.i(5)));
             return c.push(v) + c.push(changed);
         }},

        // Text input
        {"InputText",
         {text(), text(), integer(), integer()},
         prefixes({3, 4}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // The buffer is made anew for each call from the text the script passes, so the
             // script has to pass the returned text again in the next frame to keep an edit.
             std::vector<char> buffer = editBuffer(c.text(1), c.i(2));
             // The size given to ImGui counts the zero byte: a bufSize of 8 lets the user type at
             // most 7 bytes.
             bool changed = ImGui::InputText(c.s(0), buffer.data(), buffer.size(), inputFlags(c.i(3)));
             return textResult(c, buffer, changed);
         }},
        {"InputTextMultiline",
         {text(), text(), integer(), num(), num(), integer()},
         prefixes({3, 6, 5}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             std::vector<char> buffer = editBuffer(c.text(1), c.i(2));
             // The forms are listed as 3, 6 and 5 parameters, but the adapter does not look at
             // c.form: size and flags fall back to their declared defaults.
             bool changed = ImGui::InputTextMultiline(c.s(0), buffer.data(), buffer.size(), c.vec2(3),
                                                      inputFlags(c.i(5)));
             return textResult(c, buffer, changed);
         }},
        {"InputTextWithHint",
         {text(), text(), text(), integer(), integer()},
         prefixes({5, 4}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             // The hint takes position 1, so the text, size and flags sit one place further on
             // than in InputText.
             std::vector<char> buffer = editBuffer(c.text(2), c.i(3));
             bool changed =
                 ImGui::InputTextWithHint(c.s(0), c.s(1), buffer.data(), buffer.size(), inputFlags(c.i(4)));
             return textResult(c, buffer, changed);
         }},

        // Trees, headers, selectables, list box frame
        {"TreeNode",
         {text(), text()},
         {{0}, {0, 1}},
         [](Call& c) {
             if (c.form == 0) {
                 requireItemLabel(c.name, c.s(0));
                 return c.push(ImGui::TreeNode(c.s(0)));
             }
             requireItemLabel(c.name, c.s(0));
             // The first text is the node's ID and the second is what it shows, so the shown text
             // may change from frame to frame while the node stays open.
             return c.push(ImGui::TreeNode(c.s(0), "%s", displayText(c.s(1)).c_str()));
         }},
        {"TreeNodeEx",
         {text(), integer(), text()},
         {{0}, {0, 1}, {0, 1, 2}},
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             int flags = c.i(1) & publicTreeNodeFlags;
             // In forms 0 and 1 the label is both ID and shown text, and is passed as a plain
             // label, not as a format. Form 2 shows its own text under the ID of the first.
             if (c.form < 2) return c.push(ImGui::TreeNodeEx(c.s(0), flags));
             return c.push(ImGui::TreeNodeEx(c.s(0), flags, "%s", displayText(c.s(2)).c_str()));
         }},
        {"TreePush",
         {text()},
         all(1),
         [](Call& c) {
             // Pushes the text as an ID and indents; ImGui expects a matching TreePop for it.
             ImGui::TreePush(c.s(0));
             return 0;
         }},
        {"GetTreeNodeToLabelSpacing",
         {},
         all(0),
         [](Call& c) { return c.push(ImGui::GetTreeNodeToLabelSpacing()); }},
        {"CollapsingHeader",
         {text(), boolean(), integer()},
         {{0}, {0, 2}, {0, 1}, {0, 1, 2}},
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             int flags = c.i(2) & publicTreeNodeFlags;
             // Forms 0 and 1 lack the boolean, so the header gets no close button and there is a
             // single result.
             if (c.form < 2) return c.push(ImGui::CollapsingHeader(c.s(0), flags));
             // ImGui adds a close button for this pointer, sets the value to false when it is
             // clicked, and draws no header at all if it is already false. The script has to keep
             // the returned value.
             bool visible = c.b(1);
             bool open = ImGui::CollapsingHeader(c.s(0), &visible, flags);
             return c.push(visible) + c.push(open);
         }},
        {"SetNextItemOpen",
         {boolean(), integer()},
         prefixes({1, 2}),
         [](Call& c) {
             int cond = c.i(1);
             // The conditions are single bits, but ImGui reads them as an enum, so a sum such as
             // Once + FirstUseEver is refused. 0 is accepted and means the same as Always.
             if (cond != 0 && cond != ImGuiCond_Always && cond != ImGuiCond_Once &&
                 cond != ImGuiCond_FirstUseEver && cond != ImGuiCond_Appearing)
                 c.fail("no condition " + std::to_string(cond));
             ImGui::SetNextItemOpen(c.b(0), cond);
             return 0;
         }},
        {"Selectable",
         {text(), boolean(), integer(), num(), num()},
         prefixes({1, 2, 3, 5}),
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             int flags = c.i(2) & publicSelectableFlags;
             // With the label alone there is no state to flip, so the result is whether the item
             // was clicked.
             if (c.form == 0) return c.push(ImGui::Selectable(c.s(0), false, flags, c.vec2(3)));
             bool selected = c.b(1);
             // ImGui flips `selected` on a click, and that new state is the result: a selected
             // item that is clicked gives false. The click itself is not reported.
             ImGui::Selectable(c.s(0), &selected, flags, c.vec2(3));
             return c.push(selected);
         }},
        {"ListBoxHeader",
         {text(), num(), num(), integer()},
         {{0, 1, 2}, {0, 3}},
         [](Call& c) {
             requireItemLabel(c.name, c.s(0));
             requireChildNotOpen(c.name, nullptr, ImGui::GetID(c.s(0)));
             // Form 0 gives a size in pixels, form 1 a number of items, with -1 leaving the
             // visible height to ImGui.
             bool open = c.form == 0 ? ImGui::ListBoxHeader(c.s(0), c.vec2(1))
                                     : ImGui::ListBoxHeader(c.s(0), c.i(3), -1);
             // As with the combo, ImGui wants the footer only after a header that returned true.
             if (open) windowOpened(true);
             return c.push(open);
         }},
        {"ListBoxFooter",
         {},
         all(0),
         [](Call& c) {
             endListBox(c.name);
             return 0;
         }},

        // Choices over tables of strings
        {"ListBox", {text(), integer(), table(), integer(), integer()}, prefixes({4, 5}), &listBox},

        // Colours
        {"ColorEdit3",
         {text(), table(), integer()},
         tableForms(0, 1),
         [](Call& c) {
             auto v = floatElements<3>(c, 1);
             requireItemLabel(c.name, c.s(0));
             requireFirstColorWidget(c.name, c.s(0));
             // colorEditFlags runs before ImGui is entered, so contradictory flags fail the call
             // before anything is drawn.
             bool changed = ImGui::ColorEdit3(c.s(0), v.data(), colorEditFlags(c, 2));
             return tableResult(c, v, changed);
         }},
        {"ColorEdit4",
         {text(), table(), integer()},
         tableForms(0, 1),
         [](Call& c) {
             // Four elements, the last being alpha. A table with just three numbers reads its
             // alpha as 0, fully transparent.
             auto v = floatElements<4>(c, 1);
             requireItemLabel(c.name, c.s(0));
             requireFirstColorWidget(c.name, c.s(0));
             bool changed = ImGui::ColorEdit4(c.s(0), v.data(), colorEditFlags(c, 2));
             return tableResult(c, v, changed);
         }},
        {"ColorPicker3",
         {text(), table(), integer()},
         tableForms(0, 1),
         [](Call& c) {
             auto v = floatElements<3>(c, 1);
             requireItemLabel(c.name, c.s(0));
             requireFirstColorWidget(c.name, c.s(0));
             bool changed = ImGui::ColorPicker3(c.s(0), v.data(), colorEditFlags(c, 2));
             return tableResult(c, v, changed);
         }},
        {"ColorPicker4",
         {text(), table(), integer()},
         tableForms(0, 1),
         [](Call& c) {
             auto v = floatElements<4>(c, 1);
             requireItemLabel(c.name, c.s(0));
             requireFirstColorWidget(c.name, c.s(0));
             // The null pointer means no reference colour is shown beside the current one.
             bool changed = ImGui::ColorPicker4(c.s(0), v.data(), colorEditFlags(c, 2), nullptr);
             return tableResult(c, v, changed);
         }},
    };
    // Appends copies and leaves what other groups have already put into `out`.
    out.insert(out.end(), bindings.begin(), bindings.end());
    // The three calls add six widgets each, 18 in all.
    addVectorWidgets<2>(out);
    addVectorWidgets<3>(out);
    addVectorWidgets<4>(out);
}

} // namespace lua::imgui
