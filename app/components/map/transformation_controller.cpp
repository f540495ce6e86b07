#include "app/components/map/transformation_controller.h"
