/*
 * Draws a window's client area and keeps its size in step with the window's stored width and
 * height, which both sizeHint and resizeEvent use.
 */
#include "framework/qt/Client.h"

#include <QPainter>
#include <QResizeEvent>

#include "framework/qt/PictureImpl.h"
#include "framework/qt/WindowImpl.h"

namespace fw {

QSize Client::sizeHint() const { return {window_.impl().width, window_.impl().height}; }

void Client::resizeEvent(QResizeEvent* e) {
  // The user resized a resizeable window: its size is now the window's.
  Window::Impl& d = window_.impl();
  // While `sizing` is set, a resize is not taken as the user's own.
  if (d.resizeable && !d.sizing) {
    d.width = e->size().width();
    d.height = e->size().height();
  }
  QWidget::resizeEvent(e);
}

void Client::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Window::Impl& d = window_.impl();
  if (d.has_back_color) p.fillRect(rect(), QColor::fromRgb(d.back_color));
  // Drawn after the fill, at the top left, so the backdrop covers the colour.
  if (d.backdrop) p.drawImage(0, 0, d.backdrop->impl().image);
}

}  // namespace fw
