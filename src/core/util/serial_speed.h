#pragma once
#include <termios.h>

namespace vendara {

// The termios speed of a serial line's baud rate; B0 for a rate the devices we drive never use.
inline speed_t termios_speed(int baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B0;
    }
}

}  // namespace vendara
