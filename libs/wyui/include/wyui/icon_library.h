// Named vector icons and shapes of the icon-shape language, defined from text or files.
//
// For now the library only learns the names of the `icon` blocks it is given; their layers (and so what
// the icon atlas rasterizes) come with the shape-language reader.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "wyui/geometry.h"

namespace wy {

class IconLibrary {
public:
    virtual ~IconLibrary();

    // True when an icon or shape of that name is defined.
    virtual bool contains(const std::string& name) const;

    // Adds or replaces every icon the text defines; problems go to messages(), nothing is thrown.
    // `defaultViewBox` is the view box of icons that name none.
    void loadText(const std::string& text, Size defaultViewBox);
    // The same from a file; one that cannot be opened adds "cannot open '<path>'" to the messages.
    void loadFile(const std::string& path, Size defaultViewBox);

    const std::vector<std::string>& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }
    // The defined names in sorted order.
    const std::set<std::string>& names() const { return names_; }

private:
    std::set<std::string> names_;
    std::vector<std::string> messages_;
};

} // namespace wy
