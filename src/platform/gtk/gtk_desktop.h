#pragma once
// The desktop on Linux: a GTK 3 window with a WebKitGTK view that shows the page from the
// rovalt://app scheme and binds the desktop object as window.rovaltApp; GTK file dialogs; the
// file manager through org.freedesktop.FileManager1 (else xdg-open on the folder); xdg-open for
// a file's default program.
//
// Every GTK and WebKit call runs on the thread that created the object (the window's thread);
// scheme requests and bound calls run on worker threads and hop back with g_idle_add.

#include <memory>

#include "platform/platform.h"

namespace rovalt::platform {

// REQUIRES: called once, on the thread that will run the window. Throws rovalt::Error when GTK
// cannot open a display ("tidak dapat membuka layar grafis").
std::unique_ptr<Desktop> NewGtkDesktop();

}  // namespace rovalt::platform
