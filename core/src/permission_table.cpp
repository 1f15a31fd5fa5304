#include "tessavin/permissions.hpp"
