// LIRC's user-space driver interface from Debian's liblirc-dev, and the
// driver record the plugin fills (Driver.cpp).
#pragma once

#include <lirc_driver.h>
