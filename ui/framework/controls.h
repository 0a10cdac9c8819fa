#pragma once

// The control kinds a design can hold, one class per file in controls/.

#include "controls/commandbutton.h"
#include "controls/frame.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/line.h"
#include "controls/optionbutton.h"
#include "controls/picturebox.h"
