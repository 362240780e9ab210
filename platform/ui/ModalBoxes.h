#pragma once

namespace plat {

// Closes the application's modal windows, innermost first, as a Cancel or Escape would;
// true when there was one.
bool CloseModalBoxes();

} // namespace plat
