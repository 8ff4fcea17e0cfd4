#pragma once
#include <QWidget>

namespace fw {

class Window;

// A window's client area: the window's size (fixed unless the window is
// resizeable), draws the back colour and the backdrop.
class Client : public QWidget {
 public:
  explicit Client(Window& w) : window_(w) {}
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  Window& window_;
};

}  // namespace fw
