// The dock panel "layers": one scrolling column of rows for the drawing (the circuit row), the trace
// layers and the reference images, with the opacity of the selected image above them, the action
// buttons below, and a summary of the current trace layer and the image count at the bottom.
//
// Every change goes straight into the document. Adding, renaming, recolouring, reordering and deleting
// a trace layer are history records (scope 1); visibility, lock, opacity and every image change are
// not, but mark the document modified, since the file saves them. Results go to the document's log.
//
// Contents
//   layerPaletteKeys                    the catalog keys of the nine layer colours (editor::layerPalette)
//   referenceImageName, layerCaption,
//   layerPositionHint                   the panel's texts
//   layerRowHeight, checkIndicatorSize  the two derived sizes of the rows
//   LayerPanel                          the panel; its actions (layer_panel_actions.cpp) and its image
//                                       placement dialog (image_placement_dialog.cpp)
#pragma once

#include "layer_row_widgets.h"

#include "wyui/box_layout.h"
#include "wyui/check_box.h"
#include "wyui/dock_widget.h"
#include "wyui/label.h"
#include "wyui/push_button.h"
#include "wyui/scroll_area.h"
#include "wyui/slider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace wy::ui {
class Skin;
}

namespace editor {

class DockHost;
class Editor;
class SwatchButton;
struct ImageLayer;

// Catalog keys of the colour names, in the order of editor::layerPalette.
inline constexpr const char* layerPaletteKeys[9] = {"color.orange", "color.grey",    "color.cyan",
                                                    "color.green",  "color.fuchsia", "color.yellow",
                                                    "color.azure",  "color.violet",  "color.white"};

// The file name without folders ('/' or '\') and without its extension; a leading dot is no extension.
// "(no file)" for an empty path.
std::string referenceImageName(const ImageLayer& image);
// The name, or the "status.layer_n" text of index + 1 for an empty one.
std::string layerCaption(std::uint64_t index, const std::string& name);
// "(1)" to "(9)" for the first nine positions, else empty.
std::string layerPositionHint(std::uint64_t index);
// Pixels: the largest of 16, the check-box indicator height and the line height plus 8 style units.
int layerRowHeight(const wy::ui::Skin& skin);
// Pixels: the check-box indicator width.
int checkIndicatorSize(const wy::ui::Skin& skin);

class LayerPanel {
public:
    enum RowKind : int { Circuit = 0, Image = 1, Trace = 2 };

    // One listed row; widgets a kind does not have stay null.
    struct Row {
        int kind = Circuit;
        std::uint64_t index = 0; // the image or trace layer index
        std::uint64_t bit = 0;   // the visibility mask bit of a Circuit (0) or Image (index + 1) row
        std::shared_ptr<wy::ui::CheckBox> visibleBox;
        std::shared_ptr<wy::ui::CheckBox> lockBox;
        std::shared_ptr<LayerNameEdit> nameEdit;
        std::shared_ptr<wy::ui::Label> positionLabel;
        std::shared_ptr<SwatchButton> swatch;
        std::shared_ptr<wy::ui::CheckBox> placeToggle;
        std::shared_ptr<wy::ui::PushButton> propertiesButton;
        std::shared_ptr<ElidedLabel> label;
        std::shared_ptr<LayerRowLayout> layout;
        std::string name; // a Trace row's layer name as last committed or synchronised
    };

    // Builds the widgets, registers the dock "layers" (hidden), installs the placement tool's properties
    // hook and rebuilds. The three references must outlive the panel.
    LayerPanel(uikit::WyuiRuntime& runtime, Editor& editor, DockHost& dockHost);
    // Cuts every widget and hook off the panel: the dock stays registered with the host.
    ~LayerPanel();
    LayerPanel(const LayerPanel&) = delete;
    LayerPanel& operator=(const LayerPanel&) = delete;

    // ---- the application's calls
    // Once per frame, while shown: rebuilds when the content signature changed, else writes the widgets
    // that differ from the document.
    void update();
    void toggle();
    void show();
    void hide();
    bool isShown() const;
    void retranslate();
    void rebuild();
    // Adds a reference image from a file and reports the result (layer_panel_actions.cpp).
    void addReferenceImage(const std::string& path);
    // The colour chooser of a trace layer (layer_panel_actions.cpp).
    void askLayerColor(std::uint64_t index);
    // The placement dialog of a reference image (image_placement_dialog.cpp).
    void askImagePlacement(std::uint64_t index);

    // ---- selection
    void selectTraceLayer(std::uint64_t index);
    void selectImage(std::uint64_t index);
    bool isSelected(int kind, std::uint64_t index) const;
    Row* findTraceRow(std::uint64_t index);

    // ---- actions (layer_panel_actions.cpp)
    void addLayer();
    // -1 up the list, +1 down.
    void moveSelected(int delta);
    void deleteSelected();
    // Typing (commit false) renames at once; finishing (commit true) records the change against the
    // row's last committed name.
    void renameLayer(std::uint64_t index, const std::string& text, bool commit);
    void recordRename(std::uint64_t index, const std::string& oldName, const std::string& newName);
    void applyLayerColor(std::uint64_t index, unsigned paletteIndex);
    void moveCurrentLayer(int delta);
    void deleteCurrentLayer();
    // A negative direction moves the image in front (a higher index), a positive one behind.
    void moveReferenceImage(std::uint64_t index, int direction);
    void removeReferenceImage(std::uint64_t index);
    // Whether any of the image reaches into the canvas.
    bool isImageOnScreen(std::uint64_t index) const;

    // ---- per-frame pieces
    void updateLayerSummary();
    void syncOpacityRow();
    // FNV-1a over the image count, each image's path bytes and texture generation, and the trace layer
    // count: what only a rebuild can follow.
    std::uint64_t contentSignature() const;

    // ---- widget handlers (ignored while syncing)
    void onOpacityChanged(int value);
    void onVisibilityToggled(int kind, std::uint64_t index, std::uint64_t bit, bool checked);
    void onLockToggled(std::uint64_t index, bool checked);
    void onPlaceToggled(std::uint64_t index, bool checked);
    // The "image_add" button: through pickImageFile, or an error without one.
    void pickReferenceImage();

    // ---- fields, in this order
    // Set by the application: lets the user pick an image file and calls the continuation with its path
    // (or never, when the user cancels).
    std::function<void(std::function<void(const std::string&)>)> pickImageFile;
    int selectionKind = Trace;
    std::uint64_t selectedImage = 0;
    uikit::WyuiRuntime& runtime;
    Editor& editorRef;
    DockHost& dockHost;
    std::shared_ptr<wy::ui::DockWidget> dock;
    std::shared_ptr<wy::ui::ScrollArea> scroll;
    std::shared_ptr<wy::ui::HBoxLayout> opacityRow;
    std::shared_ptr<wy::ui::Slider> opacitySlider;
    std::shared_ptr<wy::ui::Label> opacityCaption;
    std::shared_ptr<wy::ui::Label> opacityValue;
    std::shared_ptr<wy::ui::VBoxLayout> rowsBox;
    std::shared_ptr<ElidedLabel> imageCountLabel;
    std::shared_ptr<ElidedLabel> layerSummaryLabel;
    std::vector<Row> rows;
    std::shared_ptr<wy::ui::VBoxLayout> actionsBox;
    std::uint64_t signature = 0;
    bool syncing = false;

private:
    void buildActions();
    // One of the five recorded changes: inside an "name" record of scope 1 when the history can open
    // one, else alone.
    void recorded(const char* name, const std::function<void()>& change);
    void logEvent(const std::string& text) const;
    void logError(const std::string& text) const;
    // A handler that does nothing once the panel is gone: the widgets and the placement tool may keep
    // their callables after it.
    template <class F>
    auto guarded(F f) const {
        return [alive = std::weak_ptr<int>(alive_), f](auto&&... args) {
            if (alive.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace editor
