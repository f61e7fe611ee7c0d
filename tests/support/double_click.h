#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

// What Qt delivers for a real double click: press, release, press, double click, release. Qt
// Test's own mouseDClick leaves out the second press, which item views need to report it.
inline void double_click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}
