#pragma once

// Screen designs are constant data: window properties plus one entry per control.
// A screen's behaviour is a few handlers bound to control names. The entries are
// literal types, so that a table of them is constexpr; their strings are
// literals, or texts made once that live as long as the program.

#include "units.h"

#include <QString>

#include <functional>
#include <span>
#include <type_traits>
#include <vector>

namespace velmo::ui
{

class Screen;

enum class ControlKind { Label, CommandButton, Frame, OptionButton, Image, PictureBox, Line };

// A label that Tab reaches after the buttons, so that a screen reader can read
// it: its own words, or every text of the window in reading order.
enum class ReadingStop { None, Itself, WholeScreen };

// Twips, relative to the client area.
struct LineEnds {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// A caption kept in a text resource: the whole file, or its line `line` (from 0).
struct CaptionSource {
    const char *file = nullptr; // resource path; nullptr for none
    int line = -1;
};

struct ControlDesign {
    ControlKind kind = ControlKind::Label;
    const char *name = "";
    int index = -1; // array index, -1 for a plain control
    const char *caption = "";
    // Twips, relative to the client area or to the containing frame.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    FontDesign font{};
    std::uint32_t backColor = noColor;
    std::uint32_t foreColor = noColor;
    const char *container = nullptr; // name of the frame it stands in
    int tabIndex = -1;
    // Kind-specific settings.
    bool autoSize = false;              // label
    int alignment = 0;                  // label: 1 aligns right
    const char *picture = nullptr;      // image: resource path
    bool autoRedraw = false;            // picture box
    std::span<const int> wordCentres{}; // label: twips from its left, one per word
    bool visible = true;
    CaptionSource captionSource{};               // instead of the caption, when it has a file
    ReadingStop readingStop = ReadingStop::None; // label
    LineEnds ends{};                             // line: from (x1, y1) to (x2, y2)
    // Option: it has no caption, so a screen reader says this name and then
    // the question it answers.
    const char *spokenName = nullptr;
    CaptionSource question{};
};

struct WindowDesign {
    const char *caption = "";
    int clientWidth = 9765; // twips
    int clientHeight = 8595;
    bool showInTaskbar = false;
    bool autoRedraw = false;
    std::uint32_t backColor = sysHighlightText;
    const char *description = nullptr; // what a screen reader adds to the title
};

// Nothing to destroy and every member a constant: a table of them can be constexpr.
static_assert(std::is_trivially_destructible_v<ControlDesign> &&
              std::is_trivially_destructible_v<WindowDesign>);

// The product's words that the framework needs. The application hands them to
// the registry; the framework itself names no product.
struct Wording {
    QString programName;  // the title of messages, the creator of printed pages
    QString picture;      // what a screen reader calls a picture,
    QString emptyDrawing; // an empty picture box,
    QString line;         // and a drawn line
    // A caption as a screen reader should hear it (an arrow said as a word).
    std::function<QString(const QString &caption)> spokenCaption;
    // The text a caption source names.
    std::function<QString(const CaptionSource &source)> captionText;
};

struct ScreenDesign {
    WindowDesign window;
    std::vector<ControlDesign> controls;
};

class ScreenRegistry;

// A handler runs through the registry, which hands it the registry itself and
// the screen it belongs to.
using Handler = std::function<void(ScreenRegistry &, Screen &)>;

// A handler that needs only its own screen.
inline Handler onScreen(void (*handler)(Screen &))
{
    return [handler](ScreenRegistry &, Screen &screen) { handler(screen); };
}

struct ClickBinding {
    QString control; // object name, e.g. "cmdPrint" or "optToi01(3)"
    Handler handler;
};

struct ScreenDefinition {
    QString name;
    std::function<ScreenDesign()> design;
    Handler load;
    Handler activate;
    std::vector<ClickBinding> clicks;
};

// "name" or "name(index)", the object name a control carries.
QString controlObjectName(const char *name, int index = -1);

} // namespace velmo::ui
