// The image library reaching up into the application.
#include "image/core/ImageHeader.h"
#  include "app/core/Qv_Tarvik_Settings.h"
