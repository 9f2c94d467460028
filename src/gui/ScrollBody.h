#pragma once
// A page whose content scrolls when the page gets less room than the content needs, instead of
// being squeezed until its groups overlap. The content keeps filling the page when it fits.
class QWidget;

namespace vor {

// Fills page with a frameless scroll area and returns the widget inside it, on which the page
// sets its layout; widgets made as children of page move into it when the layout takes them.
QWidget* scrollBody(QWidget* page);

}  // namespace vor
