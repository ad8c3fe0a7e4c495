#pragma once
// Pieces of the analysis views' forms: the header panel that the browser
// recolours by focus, and its bold captions.
#include <initializer_list>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// The panel the controller's GetHeaderPanel returns: its direct child labels
// take the focus colours.
QFrame* MakeHeaderPanel();
// The form's column layout, edge to edge, with the header panel and the page
// tabs on top; the caller adds the body below them.
QVBoxLayout* StackHeaderAndPages(QWidget* form, QWidget* header, QWidget* pages);
// A bold caption of the header; `text` is UTF-8.
QLabel* HeaderCaption(const char* text);
// A titled column of radio buttons (texts in UTF-8) whose ids in `buttons`
// count from 0; the first is chosen.
QGroupBox* RadioGroup(const char* caption, const char* objectName, std::initializer_list<const char*> texts,
                      QButtonGroup* buttons);
// The height below which a docked chart cuts its axis titles to "…"; the
// forms declare it as their chart's minimum, so that the browser gives the
// docked view room for it on a laptop screen.
inline constexpr int kReadableChartHeight = 300;
// The quantities of the segmental pages, in the order of their items.
inline constexpr std::initializer_list<const char*> kSegmentQuantities = {
    "Körperfettanteil", "Fettmasse", "Fettfreie Masse", "Hochgerechnete Muskelmasse", "Impedanz"};
