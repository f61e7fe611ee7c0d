#pragma once

class QAbstractButton;

namespace quillane {

// What assistive technology is told of the navigation column: a list of pages (role page tab
// list, named "Pages") whose buttons are page tabs, the one shown announced as selected, each
// pressed by its default action. Without it the buttons read as check boxes.
// Installed once; Qt asks for it only while assistive technology listens.
void install_navigation_accessibility();

// Tells listening assistive technology that a page button was selected or unselected.
void announce_page_selection(QAbstractButton* button);

} // namespace quillane
