#pragma once

namespace results {

// A PDF needs fonts and a painter but no screen: without a display the offscreen platform
// serves. Called before the application object is made. One file per platform
// (offscreen_unix.cpp, offscreen_other.cpp), chosen in CMakeLists.txt.
void UseOffscreenWithoutDisplay();

}  // namespace results
