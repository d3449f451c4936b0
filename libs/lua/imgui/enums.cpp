// The nineteen read-only enumeration tables through which scripts name ImGui's flags and indices. The
// values are the scripts' interface and stay as scripts know them; where the linked ImGui numbers a
// constant differently, the binding translates (the style colours, in windows.cpp), and every other
// value is checked here against the linked ImGui at compile time.
#include "lua/imgui_bindings.h"

#include "lua/binding.h"

#include <imgui.h>

namespace lua {

namespace {

// Shifts an unsigned one, so n may run from 0 to 31 without touching a sign bit. The result is a
// Lua number, which has no bitwise OR, so the tables below combine flags with +. That equals OR
// only while no bit appears twice in a sum: bit(0) + bit(1) + bit(3) + bit(5) is 1 + 2 + 8 + 32 =
// 43, but bit(0) + bit(0) would be 2, a different flag.
constexpr lua_Number bit(int n) {
    return static_cast<lua_Number>(1u << n);
}

// Values that equal the linked ImGui's constants of the same meaning.
static_assert(ImGuiWindowFlags_NoDecoration == 43 && ImGuiWindowFlags_NavFlattened == 1 << 23 &&
              ImGuiWindowFlags_UnsavedDocument == 1 << 20 && ImGuiWindowFlags_NoNavFocus == 1 << 19 &&
              ImGuiWindowFlags_ChildMenu == 1 << 28 && ImGuiWindowFlags_AlwaysUseWindowPadding == 1 << 16);
// RootAndChildWindows is 1 + 2, so AnyWindow at 4 must be the next bit up and stay outside that
// sum.
static_assert(ImGuiFocusedFlags_RootAndChildWindows == 3 && ImGuiFocusedFlags_AnyWindow == 4);
// RectOnly is 32 + 128 + 256 = 416, that is bits 5, 7 and 8. Bit 6 is not part of it, so this
// check also fails if ImGui moves one of the three into the gap.
static_assert(ImGuiHoveredFlags_RectOnly == 416 && ImGuiHoveredFlags_AllowWhenDisabled == 1 << 9 &&
              ImGuiHoveredFlags_RootAndChildWindows == 3 && ImGuiHoveredFlags_AnyWindow == 4);
// The conditions are spaced like bits, but ImGui takes one of them at a time, so each number is
// pinned by itself and no sum is checked.
static_assert(ImGuiCond_None == 0 && ImGuiCond_Always == 1 && ImGuiCond_Once == 2 &&
              ImGuiCond_FirstUseEver == 4 && ImGuiCond_Appearing == 8);
// The right-hand sides are written as the script's number minus 2. Up to TabUnfocusedActive, 37,
// both numberings agree; the script table then has two docking colours at 38 and 39 that the
// linked enumeration does not count, so PlotLines is 40 for scripts and 38 here. If this check
// fails after an ImGui update, the translation of colours has to change along with the literals.
static_assert(ImGuiCol_TabUnfocusedActive == 37 && ImGuiCol_PlotLines == 40 - 2 &&
              ImGuiCol_TextSelectedBg == 49 - 2 && ImGuiCol_ModalWindowDimBg == 54 - 2 &&
              ImGuiCol_COUNT == 55 - 2);
// These are plain consecutive indices, so an entry inserted into ImGui's list moves all later
// ones. Pinning the last entry at 24 and COUNT at 25 catches an insertion at any earlier place.
static_assert(ImGuiStyleVar_ItemInnerSpacing == 15 && ImGuiStyleVar_CellPadding == 17 &&
              ImGuiStyleVar_SelectableTextAlign == 24 && ImGuiStyleVar_COUNT == 25);
// With None at -1, Down at 3 and COUNT at 4, the four real directions have to fill 0 to 3.
static_assert(ImGuiDir_None == -1 && ImGuiDir_Down == 3 && ImGuiDir_COUNT == 4);
// The checks sit at the start, in the middle and at the end of the run of bits, so a flag inserted
// or removed between them shows up as a shifted constant.
static_assert(ImGuiInputTextFlags_CharsDecimal == 1 && ImGuiInputTextFlags_AlwaysOverwrite == 1 << 13 &&
              ImGuiInputTextFlags_CharsScientific == 1 << 17 && ImGuiInputTextFlags_CallbackEdit == 1 << 19);
// The mask is 2 + 4 + 8 + 16 = 30, the four height bits. ImGui's constant ends in an underscore,
// while the key that scripts use for it, HeightMask, does not.
static_assert(ImGuiComboFlags_PopupAlignLeft == 1 && ImGuiComboFlags_NoPreview == 1 << 6 &&
              ImGuiComboFlags_HeightMask_ == 30);
// NoAlpha is 2 rather than 1, because numbering starts at bit 1. The defaults and the four masks
// are compared as whole ORs, which pins which bit belongs to which group: display 20 to 22, data
// type 23 and 24, picker 25 and 26, input 27 and 28.
static_assert(ImGuiColorEditFlags_NoAlpha == 2 && ImGuiColorEditFlags_NoBorder == 1 << 10 &&
              ImGuiColorEditFlags_AlphaBar == 1 << 16 && ImGuiColorEditFlags_InputHSV == 1 << 28 &&
              ImGuiColorEditFlags_DefaultOptions_ == (1 << 23 | 1 << 20 | 1 << 27 | 1 << 25) &&
              ImGuiColorEditFlags_DisplayMask_ == (1 << 20 | 1 << 21 | 1 << 22) &&
              ImGuiColorEditFlags_DataTypeMask_ == (1 << 23 | 1 << 24) &&
              ImGuiColorEditFlags_PickerMask_ == (1 << 25 | 1 << 26) &&
              ImGuiColorEditFlags_InputMask_ == (1 << 27 | 1 << 28));
// CollapsingHeader is 2 + 8 + 16 = 26, which is Framed, NoTreePushOnOpen and NoAutoOpenOnLog
// together.
static_assert(ImGuiTreeNodeFlags_Selected == 1 && ImGuiTreeNodeFlags_NavLeftJumpsBackHere == 1 << 13 &&
              ImGuiTreeNodeFlags_CollapsingHeader == 26);
// The first and last flags are pinned, so the ones between them have just bits 1 to 3 to occupy.
static_assert(ImGuiSelectableFlags_DontClosePopups == 1 && ImGuiSelectableFlags_AllowItemOverlap == 1 << 4);
// The low five bits hold a mouse button number and are not flags, hence the mask of 31 and the
// first true flag at bit 5, just above it. AnyPopup is 128 + 256 = 384.
static_assert(ImGuiPopupFlags_MouseButtonMiddle == 2 && ImGuiPopupFlags_MouseButtonMask_ == 31 &&
              ImGuiPopupFlags_MouseButtonDefault_ == 1 && ImGuiPopupFlags_NoOpenOverExistingPopup == 1 << 5 &&
              ImGuiPopupFlags_AnyPopup == 384);
// The mask of 192 is 64 + 128, one bit for each fitting policy, and the default of 64 selects the
// lower one, FittingPolicyResizeDown.
static_assert(ImGuiTabBarFlags_Reorderable == 1 && ImGuiTabBarFlags_FittingPolicyMask_ == 192 &&
              ImGuiTabBarFlags_FittingPolicyDefault_ == 64);
// UnsavedDocument at bit 0 and NoTooltip at bit 4 fix both ends of the five flags.
static_assert(ImGuiTabItemFlags_UnsavedDocument == 1 && ImGuiTabItemFlags_NoTooltip == 1 << 4);
// COUNT is 5 although just three buttons have names; indices 3 and 4 are valid for ImGui too.
static_assert(ImGuiMouseButton_Right == 1 && ImGuiMouseButton_COUNT == 5);
// None lies outside the shapes at -1, and COUNT at 9 fixes the shapes to 0 to 8.
static_assert(ImGuiMouseCursor_None == -1 && ImGuiMouseCursor_Hand == 7 && ImGuiMouseCursor_NotAllowed == 8 &&
              ImGuiMouseCursor_COUNT == 9);

} // namespace

// Builds the tables one after another, each from its global name and a list of keys and numbers;
// no call uses the result of another. The checks above compare ImGui's constants with literals and
// do not look at these rows, so a changed row and its literal must be edited together. Keys are
// spelled as scripts write them, and renaming one breaks the scripts that use it.
void registerImGuiEnums(lua_State* L) {
    // The combined entries are sums of the single flags listed around them: NoNav is 262144 +
    // 524288 = 786432, and NoInputs adds NoMouseInputs, 512, to give 786944. Bits 17 and 22 have
    // no name here. When a combined flag gains a part, add the part's bit once, since a repeated
    // bit would carry into its neighbour.
    makeReadOnlyEnum(L, "ImGuiWindowFlags",
                     {{"None", 0},
                      {"NoTitleBar", bit(0)},
                      {"NoResize", bit(1)},
                      {"NoMove", bit(2)},
                      {"NoScrollbar", bit(3)},
                      {"NoScrollWithMouse", bit(4)},
                      {"NoCollapse", bit(5)},
                      {"AlwaysAutoResize", bit(6)},
                      {"NoBackground", bit(7)},
                      {"NoSavedSettings", bit(8)},
                      {"NoMouseInputs", bit(9)},
                      {"MenuBar", bit(10)},
                      {"HorizontalScrollbar", bit(11)},
                      {"NoFocusOnAppearing", bit(12)},
                      {"NoBringToFrontOnFocus", bit(13)},
                      {"AlwaysVerticalScrollbar", bit(14)},
                      {"AlwaysHorizontalScrollbar", bit(15)},
                      {"AlwaysUseWindowPadding", bit(16)},
                      {"NoNavInputs", bit(18)},
                      {"NoNavFocus", bit(19)},
                      {"UnsavedDocument", bit(20)},
                      {"NoDocking", bit(21)},
                      {"NoNav", bit(18) + bit(19)},
                      {"NoDecoration", bit(0) + bit(1) + bit(3) + bit(5)},
                      {"NoInputs", bit(9) + bit(18) + bit(19)},
                      {"NavFlattened", bit(23)},
                      {"ChildWindow", bit(24)},
                      {"Tooltip", bit(25)},
                      {"Popup", bit(26)},
                      {"Modal", bit(27)},
                      {"ChildMenu", bit(28)},
                      {"DockNodeHost", bit(29)}});
    // RootAndChildWindows already contains ChildWindows and RootWindow. A script that adds
    // ChildWindows to it with + gets 4, which is AnyWindow.
    makeReadOnlyEnum(L, "ImGuiFocusedFlags",
                     {{"None", 0},
                      {"ChildWindows", bit(0)},
                      {"RootWindow", bit(1)},
                      {"AnyWindow", bit(2)},
                      {"RootAndChildWindows", bit(0) + bit(1)}});
    // Bits 3, 4 and 6 have no name in this table. RectOnly joins the three AllowWhen flags at bits
    // 5, 7 and 8 and leaves out AllowWhenDisabled at bit 9.
    makeReadOnlyEnum(L, "ImGuiHoveredFlags",
                     {{"None", 0},
                      {"ChildWindows", bit(0)},
                      {"RootWindow", bit(1)},
                      {"AnyWindow", bit(2)},
                      {"AllowWhenBlockedByPopup", bit(5)},
                      {"AllowWhenBlockedByActiveItem", bit(7)},
                      {"AllowWhenOverlapped", bit(8)},
                      {"AllowWhenDisabled", bit(9)},
                      {"RectOnly", bit(5) + bit(7) + bit(8)},
                      {"RootAndChildWindows", bit(0) + bit(1)}});
    // The step from Once, 2, to FirstUseEver, 4, is deliberate spacing by powers of two, not a
    // skipped entry.
    makeReadOnlyEnum(L, "ImGuiCond",
                     {{"None", 0}, {"Always", 1}, {"Once", 2}, {"FirstUseEver", 4}, {"Appearing", 8}});
    // These are the scripts' own colour numbers and must not be passed to the linked ImGui
    // untranslated from 38 up: TextSelectedBg, 49 here, is 47 there. The numbering jumps from 43
    // to 49, so 44 to 48 have no name. ModalWindowDimBg and ModalWindowDarkening share 54, two
    // keys for one colour. COUNT is 55, two more than ImGui's, and so is no bound for an index
    // that has already been translated.
    makeReadOnlyEnum(L, "ImGuiCol",
                     {{"Text", 0},
                      {"TextDisabled", 1},
                      {"WindowBg", 2},
                      {"ChildBg", 3},
                      {"PopupBg", 4},
                      {"Border", 5},
                      {"BorderShadow", 6},
                      {"FrameBg", 7},
                      {"FrameBgHovered", 8},
                      {"FrameBgActive", 9},
                      {"TitleBg", 10},
                      {"TitleBgActive", 11},
                      {"TitleBgCollapsed", 12},
                      {"MenuBarBg", 13},
                      {"ScrollbarBg", 14},
                      {"ScrollbarGrab", 15},
                      {"ScrollbarGrabHovered", 16},
                      {"ScrollbarGrabActive", 17},
                      {"CheckMark", 18},
                      {"SliderGrab", 19},
                      {"SliderGrabActive", 20},
                      {"Button", 21},
                      {"ButtonHovered", 22},
                      {"ButtonActive", 23},
                      {"Header", 24},
                      {"HeaderHovered", 25},
                      {"HeaderActive", 26},
                      {"Separator", 27},
                      {"SeparatorHovered", 28},
                      {"SeparatorActive", 29},
                      {"ResizeGrip", 30},
                      {"ResizeGripHovered", 31},
                      {"ResizeGripActive", 32},
                      {"Tab", 33},
                      {"TabHovered", 34},
                      {"TabActive", 35},
                      {"TabUnfocused", 36},
                      {"TabUnfocusedActive", 37},
                      {"DockingPreview", 38},
                      {"DockingEmptyBg", 39},
                      {"PlotLines", 40},
                      {"PlotLinesHovered", 41},
                      {"PlotHistogram", 42},
                      {"PlotHistogramHovered", 43},
                      {"TextSelectedBg", 49},
                      {"DragDropTarget", 50},
                      {"NavHighlight", 51},
                      {"NavWindowingHighlight", 52},
                      {"NavWindowingDimBg", 53},
                      {"ModalWindowDimBg", 54},
                      {"ModalWindowDarkening", 54},
                      {"COUNT", 55}});
    // The indices run from 0 to 24 without a gap and match ImGui's directly, with no shift as for
    // the colours. An index says nothing about how many numbers its variable takes: in ImGui Alpha
    // is a single float, while WindowPadding is a pair.
    makeReadOnlyEnum(L, "ImGuiStyleVar",
                     {{"Alpha", 0},
                      {"DisabledAlpha", 1},
                      {"WindowPadding", 2},
                      {"WindowRounding", 3},
                      {"WindowBorderSize", 4},
                      {"WindowMinSize", 5},
                      {"WindowTitleAlign", 6},
                      {"ChildRounding", 7},
                      {"ChildBorderSize", 8},
                      {"PopupRounding", 9},
                      {"PopupBorderSize", 10},
                      {"FramePadding", 11},
                      {"FrameRounding", 12},
                      {"FrameBorderSize", 13},
                      {"ItemSpacing", 14},
                      {"ItemInnerSpace", 15},
                      {"IndentSpacing", 16},
                      {"CellPadding", 17},
                      {"ScrollbarSize", 18},
                      {"ScrollbarRounding", 19},
                      {"GrabMinSize", 20},
                      {"GrabRounding", 21},
                      {"TabRounding", 22},
                      {"ButtonTextAlign", 23},
                      {"SelectableTextAlign", 24},
                      {"COUNT", 25}});
    // Zero is Left, a real direction, so a missing direction has to be given as -1 and not as 0.
    makeReadOnlyEnum(L, "ImGuiDir",
                     {{"None", -1}, {"Left", 0}, {"Right", 1}, {"Up", 2}, {"Down", 3}, {"COUNT", 4}});
    // The flags fill bits 0 to 19 without a gap, so scripts can add different ones freely:
    // CharsDecimal + CharsNoBlank is 1 + 8 = 9.
    makeReadOnlyEnum(L, "ImGuiInputTextFlags",
                     {{"None", 0},
                      {"CharsDecimal", bit(0)},
                      {"CharsHexadecimal", bit(1)},
                      {"CharsUppercase", bit(2)},
                      {"CharsNoBlank", bit(3)},
                      {"AutoSelectAll", bit(4)},
                      {"EnterReturnsTrue", bit(5)},
                      {"CallbackCompletion", bit(6)},
                      {"CallbackHistory", bit(7)},
                      {"CallbackAlways", bit(8)},
                      {"CallbackCharFilter", bit(9)},
                      {"AllowTabInput", bit(10)},
                      {"CtrlEnterForNewLine", bit(11)},
                      {"NoHorizontalScroll", bit(12)},
                      {"AlwaysOverwrite", bit(13)},
                      {"ReadOnly", bit(14)},
                      {"Password", bit(15)},
                      {"NoUndoRedo", bit(16)},
                      {"CharsScientific", bit(17)},
                      {"CallbackResize", bit(18)},
                      {"CallbackEdit", bit(19)}});
    // HeightMask is the sum of the four height flags and serves to pick the height out of a
    // combined value; it is not itself a height to ask for.
    makeReadOnlyEnum(L, "ImGuiComboFlags",
                     {{"None", 0},
                      {"PopupAlignLeft", bit(0)},
                      {"HeightSmall", bit(1)},
                      {"HeightRegular", bit(2)},
                      {"HeightLarge", bit(3)},
                      {"HeightLargest", bit(4)},
                      {"NoArrowButton", bit(5)},
                      {"NoPreview", bit(6)},
                      {"HeightMask", bit(1) + bit(2) + bit(3) + bit(4)}});
    // Bits 0 and 11 to 15 have no name here. DefaultOptions_ takes one choice from each of the
    // four groups: Uint8, DisplayRGB, InputRGB and PickerHueBar, in all 8388608 + 1048576 +
    // 134217728 + 33554432 = 177209344. Each mask is the sum of its group's members, so a member
    // added to a group has to be added to the mask as well.
    makeReadOnlyEnum(L, "ImGuiColorEditFlags",
                     {{"None", 0},
                      {"NoAlpha", bit(1)},
                      {"NoPicker", bit(2)},
                      {"NoOptions", bit(3)},
                      {"NoSmallPreview", bit(4)},
                      {"NoInputs", bit(5)},
                      {"NoTooltip", bit(6)},
                      {"NoLabel", bit(7)},
                      {"NoSidePreview", bit(8)},
                      {"NoDragDrop", bit(9)},
                      {"NoBorder", bit(10)},
                      {"AlphaBar", bit(16)},
                      {"AlphaPreview", bit(17)},
                      {"AlphaPreviewHalf", bit(18)},
                      {"HDR", bit(19)},
                      {"DisplayRGB", bit(20)},
                      {"DisplayHSV", bit(21)},
                      {"DisplayHex", bit(22)},
                      {"Uint8", bit(23)},
                      {"Float", bit(24)},
                      {"PickerHueBar", bit(25)},
                      {"PickerHueWheel", bit(26)},
                      {"InputRGB", bit(27)},
                      {"InputHSV", bit(28)},
                      {"DefaultOptions_", bit(23) + bit(20) + bit(27) + bit(25)},
                      {"DisplayMask_", bit(20) + bit(21) + bit(22)},
                      {"DataTypeMask_", bit(23) + bit(24)},
                      {"PickerMask_", bit(26) + bit(25)},
                      {"InputMask_", bit(27) + bit(28)}});
    // CollapsingHeader contains Framed, so a script that adds both with + turns 26 + 2 into 28 and
    // changes which flags are set.
    makeReadOnlyEnum(L, "ImGuiTreeNodeFlags",
                     {{"None", 0},
                      {"Selected", bit(0)},
                      {"Framed", bit(1)},
                      {"AllowItemOverlap", bit(2)},
                      {"NoTreePushOnOpen", bit(3)},
                      {"NoAutoOpenOnLog", bit(4)},
                      {"DefaultOpen", bit(5)},
                      {"OpenOnDoubleClick", bit(6)},
                      {"OpenOnArrow", bit(7)},
                      {"Leaf", bit(8)},
                      {"Bullet", bit(9)},
                      {"FramePadding", bit(10)},
                      {"SpanAvailWidth", bit(11)},
                      {"SpanFullWidth", bit(12)},
                      {"NavLeftJumpsBackHere", bit(13)},
                      {"CollapsingHeader", bit(1) + bit(3) + bit(4)}});
    // Five independent flags in bits 0 to 4; all of them together make 31.
    makeReadOnlyEnum(L, "ImGuiSelectableFlags",
                     {{"None", 0},
                      {"DontClosePopups", bit(0)},
                      {"SpanAllColumns", bit(1)},
                      {"AllowDoubleClick", bit(2)},
                      {"Disabled", bit(3)},
                      {"AllowItemOverlap", bit(4)}});
    // None and MouseButtonLeft are both 0, so passing None asks for the left button, while the
    // default button is the right one, 1. The button is a number and cannot be combined: Right +
    // Middle gives 3, not both buttons. It can be joined with the flags from bit 5 up, as in
    // MouseButtonMiddle + NoOpenOverItems, 2 + 64 = 66, from which the mask of 31 recovers 2.
    makeReadOnlyEnum(L, "ImGuiPopupFlags",
                     {{"None", 0},
                      {"MouseButtonLeft", 0},
                      {"MouseButtonRight", 1},
                      {"MouseButtonMiddle", 2},
                      {"MouseButtonMask_", 31},
                      {"MouseButtonDefault_", 1},
                      {"NoOpenOverExistingPopup", bit(5)},
                      {"NoOpenOverItems", bit(6)},
                      {"AnyPopupId", bit(7)},
                      {"AnyPopupLevel", bit(8)},
                      {"AnyPopup", bit(7) + bit(8)}});
    // The two policies are alternatives within the mask, 64 + 128 = 192. FittingPolicyDefault_
    // repeats the value of FittingPolicyResizeDown and has to follow it if the default changes.
    makeReadOnlyEnum(L, "ImGuiTabBarFlags",
                     {{"None", 0},
                      {"Reorderable", bit(0)},
                      {"AutoSelectNewTabs", bit(1)},
                      {"TabListPopupButton", bit(2)},
                      {"NoCloseWithMiddleMouseButton", bit(3)},
                      {"NoTabListScrollingButtons", bit(4)},
                      {"NoTooltip", bit(5)},
                      {"FittingPolicyResizeDown", bit(6)},
                      {"FittingPolicyScroll", bit(7)},
                      {"FittingPolicyMask_", bit(6) + bit(7)},
                      {"FittingPolicyDefault_", bit(6)}});
    // NoCloseWithMiddleMouseButton is bit 2 here but bit 3 among the tab bar flags, and NoTooltip
    // differs likewise, so the two tables are not interchangeable.
    makeReadOnlyEnum(L, "ImGuiTabItemFlags",
                     {{"None", 0},
                      {"UnsavedDocument", bit(0)},
                      {"SetSelected", bit(1)},
                      {"NoCloseWithMiddleMouseButton", bit(2)},
                      {"NoPushId", bit(3)},
                      {"NoTooltip", bit(4)}});
    // Bit 1 is skipped, so NoDockingInCentralNode is 4 and not 2. No check above covers these
    // numbers; this table alone defines them.
    makeReadOnlyEnum(L, "ImGuiDockNodeFlags",
                     {{"None", 0},
                      {"KeepAliveOnly", bit(0)},
                      {"NoDockingInCentralNode", bit(2)},
                      {"PassthruCentralNode", bit(3)},
                      {"NoSplit", bit(4)},
                      {"NoResize", bit(5)},
                      {"AutoHideTabBar", bit(6)}});
    // The keys here carry the whole constant name, unlike those of the other tables, so scripts
    // write ImGuiMouseButton.ImGuiMouseButton_Left. Shortening them would make those lookups miss.
    makeReadOnlyEnum(L, "ImGuiMouseButton",
                     {{"ImGuiMouseButton_Left", 0},
                      {"ImGuiMouseButton_Right", 1},
                      {"ImGuiMouseButton_Middle", 2},
                      {"ImGuiMouseButton_COUNT", 5}});
    // The named-key numbering scripts use; only GetKeyIndex reads it, and maps it to the linked ImGui's.
    makeReadOnlyEnum(L, "ImGuiKey",
                     {{"Tab", 512},       {"LeftArrow", 513}, {"RightArrow", 514}, {"UpArrow", 515},
                      {"DownArrow", 516}, {"PageUp", 517},    {"PageDown", 518},   {"Home", 519},
                      {"End", 520},       {"Insert", 521},    {"Delete", 522},     {"Backspace", 523},
                      {"Space", 524},     {"Enter", 525},     {"Escape", 526},     {"KeyPadEnter", 615},
                      {"A", 546},         {"C", 548},         {"V", 567},          {"X", 569},
                      {"Y", 570},         {"Z", 571},         {"COUNT", 652}});
    // None is -1 because 0 is already a shape, the arrow. COUNT is one past NotAllowed, the last
    // shape.
    makeReadOnlyEnum(L, "ImGuiMouseCursor",
                     {{"None", -1},
                      {"Arrow", 0},
                      {"TextInput", 1},
                      {"ResizeAll", 2},
                      {"ResizeNS", 3},
                      {"ResizeEW", 4},
                      {"ResizeNESW", 5},
                      {"ResizeNWSE", 6},
                      {"Hand", 7},
                      {"NotAllowed", 8},
                      {"COUNT", 9}});
}

} // namespace lua
