// A child process that draws on the console: process includes nothing.
#pragma once

#include "console/conio.h"
