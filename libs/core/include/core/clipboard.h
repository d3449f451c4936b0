// The system clipboard as the document sees it; the window layer provides the real one, the headless
// program one that holds nothing.
#pragma once

#include <string>

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Puts the text on the clipboard.
    virtual void setText(const std::string& text) = 0;
    // The clipboard's current text; empty when there is none.
    virtual std::string getText() = 0;

protected:
    Clipboard() = default;
    Clipboard(const Clipboard&) = default;
    Clipboard& operator=(const Clipboard&) = default;
};
