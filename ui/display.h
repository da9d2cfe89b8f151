#pragma once
// Image display node body: shows every image that reaches it in a window of its own.
//
// In:  "image", T (zb::types::Matrix<uint8, 3>, red-green-blue, for "DisplayColor";
//      zb::types::Matrix<uint8, 1> for "DisplayGrayscale"), on whatever thread sends it.
// Out: nothing. No property, no lifecycle callback.
//
// The constructor asks the Qt application for a window showing "qrc:/2d/ImageDisplay.qml"; off
// the GUI thread it blocks until the GUI thread's event loop runs (see QtApplication). Each image
// is copied once, on the delivering thread, into a frame object that then belongs to the GUI
// thread; the frame shown before is deleted there afterwards. Deliveries on several threads at
// once are served one at a time. The window stays open, with its last frame, after the node is
// gone.
//
// A body has no settings to hand over, and its window, item and frames are its own: a body
// copied or moved by construction has no window (setting its title does nothing, and no input
// feeds it), and assignment leaves a body as it was.
#include <memory>
#include <mutex>
#include <string>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "platform/core/node_base.h"
#include "ui/export.h"

namespace zb::ui {

class QtWindow;
class ImageDisplay;
class Matrix;

template <typename T>
class Display {
public:
    explicit Display(NodeBase& node);
    Display(const Display& other);
    Display(Display&& other);
    Display& operator=(const Display& other);
    Display& operator=(Display&& other);
    ~Display() = default;

    // The window's title, from UTF-8; off the GUI thread it blocks until the GUI thread has set it.
    void setWindowName(const std::string& name);

private:
    void onImageIn(const std::shared_ptr<Message<T>>& message);

    QtWindow* window;
    ImageDisplay* item;
    Matrix* matrix;
    // Orders hand-overs, so that the frame the item holds is never the one scheduled for deletion.
    std::mutex handOver;
};

extern template class ZB_UI_API Display<types::Matrix<uint8, 3>>;
extern template class ZB_UI_API Display<types::Matrix<uint8, 1>>;

}  // namespace zb::ui
