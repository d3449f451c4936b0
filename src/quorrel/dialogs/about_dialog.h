// The about dialog: the program's name, version and purpose, the libraries it is built with (each with
// its version, licence, role and rights notice) and the attribution the FreeType licence asks for.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "wyui/label.h"

namespace uikit {
class WyuiRuntime;
}

namespace editor {

class FormDialog;

// One credited library: its line (name, version where there is one, " - ", licence) and its role line
// (what the program uses it for, then its rights notice).
struct AboutCredit {
    std::string library;
    std::string role;
};

// The credits in display order. The versions are those of the headers the program was compiled with.
const std::vector<AboutCredit>& aboutCredits();

// A label with the text and the object name its style rules select ("Label#" + name), growing across;
// left-aligned, or centred with the flag.
std::shared_ptr<wy::ui::Label> makeAboutLabel(const std::string& text, const char* objectName);
std::shared_ptr<wy::ui::Label> makeAboutLabel(const std::string& text, const char* objectName, bool centred);

// Applies the about style rules to the runtime's skin, then builds and opens the dialog. Only the title,
// the credits frame's title and the button are translated. The caller may drop the result: the root
// keeps the open dialog.
std::shared_ptr<FormDialog> showAboutDialog(uikit::WyuiRuntime& runtime);

} // namespace editor
